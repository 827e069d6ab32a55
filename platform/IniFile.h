#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace corvane {

// Profile-string functions over INI files ("[section]", "key=value" lines,
// ";" comments). Section and key names compare without regard to ASCII
// letter case and without surrounding blanks; when a key appears more than
// once in a section, the last value wins on reading.
//
// Values are stored on one line: a backslash is written "\\", a line feed
// "\n" and a carriage return "\r"; GetString decodes them again.
//
// A read checks the file with one stat and reuses the parse of an earlier
// read while the file is unchanged, so a change, by any process, is seen by
// the next read.
//
// Only a regular file (or a link to one) of at most kMaxFileSize bytes that
// holds no NUL byte is read or rewritten: a folder, a FIFO, a device or a
// file grown without bound is refused before it is opened, so a read never
// hangs. A UTF-8 byte-order mark at the start is skipped, and kept on writing.
//
// Neither function throws on I/O problems. Writers in several threads or
// processes are serialized (a process-wide mutex plus an advisory lock on
// "<path>.lock"), and every write replaces the file atomically.
class IniFile {
 public:
  // 16 MiB: far more than settings need, and room for a trace log of whole
  // documents.
  static constexpr int64_t kMaxFileSize = 16 * 1024 * 1024;

  // The value of `key` in `section` of the file at `path`; `defaultValue`
  // when the file is missing, cannot be read (see Problem) or holds no such
  // key.
  static std::string GetString(const std::string& path, const std::string& section,
                               const std::string& key, const std::string& defaultValue);

  // Why the file at `path` cannot be read, for an error text that follows
  // "cannot be read: " ("it is a directory", "Permission denied", ...); ""
  // when it can be read or is missing.
  static std::string Problem(const std::string& path);

  // Every key of `section` (lower-cased) with its value; empty when the file
  // cannot be read or holds no such section.
  static std::map<std::string, std::string> GetSection(const std::string& path,
                                                       const std::string& section);

  // Sets `key` in `section` to `value`: replaces the value of the key's last
  // occurrence in place, or adds the key at the end of the section's last
  // occurrence, or adds the section at the end of the file (creating the
  // file). Other lines are kept as they are. False when the file cannot be
  // read (see Problem) or written (the folder is missing, access is denied,
  // ...).
  static bool WriteString(const std::string& path, const std::string& section,
                          const std::string& key, const std::string& value);
};

}  // namespace corvane
