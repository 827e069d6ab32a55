#pragma once

#include <sqlite3.h>

#include <string>

namespace corvane::ado {

// Raises corvane::Error (kProviderError) for an engine failure: the engine's
// text of `db`, then the first words of `sql` so the statement can be found.
// A write the storage refused (see WriteFailureOf) is described as such, and
// noted as the thread's last WriteFailure.
[[noreturn]] void RaiseSqliteError(sqlite3* db, const std::string& sql);

// Raises corvane::Error (kProviderError) with `description`, followed by the
// first words of `sql` when it is not empty.
[[noreturn]] void RaiseStatementError(const std::string& description, const std::string& sql);

// The user's words for a write the storage refused, by the engine's result
// code `code` (extended or primary) and the system's error number behind it
// (0 when unknown): "cannot write: the server folder is read-only (<file>)",
// "cannot write: <file> is read-only", "no permission to write <file>" or
// "the disk is full (writing <file>)". `file` is the file written, or the
// folder where the engine could not make a journal. "" for any other failure
// (the code alone does not tell whose a lock is).
std::string WriteFailureText(int code, int systemErrno, const std::string& file);

// WriteFailureText of the last failure of `db` running SQLite statement `sql`:
// the file is the database `sql` writes where the engine opened it read-only
// (else the first database it opened read-only), for a full disk the file
// whose write failed (FolderVfs::LastFailedWrite), else the folder of its
// databases (where the journals go, and the disk they are on). A lock that
// outlasted the busy timeout while this thread holds the folder's write lock
// (which every writer of ours takes) is another program's: "the database is
// locked by another program (<file>)", the file the folder's layer noted
// (FolderVfs::LastRefusedLock).
std::string WriteFailureOf(sqlite3* db, const std::string& sql);

// WriteFailureText of a failure with result code `code` that a connection
// to the server folder `folder` reported without its own handle (through the
// SQLite ODBC driver) running `sql`: the file is the database `sql` writes
// where this process may not write it (else the first database of the folder
// that it may not write), for a full disk the file whose write failed, for a
// lock as WriteFailureOf, else the folder.
std::string WriteFailureInFolder(int code, const std::string& folder, const std::string& sql);

}  // namespace corvane::ado
