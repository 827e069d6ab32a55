#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/clsControl.h"
#include "tools/ServerFolder.h"

namespace corvane::host {

// The account databases of a folder, by their names (the files' names upper-cased).
std::vector<std::string> AccountDatabasesIn(const std::string& folder);
// Refuses a --server that names a file, or a folder inside one: a database file of a server
// folder is the likeliest such file.
void RefuseFileAsFolder(const std::string& folder);
// Tells what --server and --database name when it is not an account database of a server
// folder: no folder, a folder no init laid out, a database the folder does not hold, or a
// budget or system database.
void RequireAccountDatabase(const tools::ServerFolder& server, const std::string& database);
// The DDL and demo scripts: beside the program in the build tree, where an install puts them,
// else the source tree the program was built from.
std::string SchemaFolder();
// Settings beside the databases: the message centre's outbox (see ServerFolder).
void UseSettingsOf(const std::string& folder);
// The server folder's own settings, unless the environment names others.
void UseSettingsOfServer(const std::string& folder);
// A context on an account database of a server folder, with the user bound when given.
std::shared_ptr<clsControl> OpenControl(const tools::ServerFolder& server,
                                        const std::string& database, const std::string& user);
// The account and year of an account database named ZKDATA_NNN_YYYY; false for another name.
bool AccountYearOf(const std::string& database, std::string& account, std::string& year);

}  // namespace corvane::host
