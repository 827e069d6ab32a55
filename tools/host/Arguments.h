#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

namespace corvane::host {

// A command's options: "--name value" pairs, flags, and the remaining words.
struct Arguments {
  std::map<std::string, std::string> values;
  std::vector<std::string> flags;
  std::vector<std::string> words;
  bool help = false;
};

// Thrown for anything the user typed wrong; main prints it and exits with status 2.
struct BadArguments {
  std::string message;
};

// The options of the command argv[1], from argv[2] on.
Arguments Parse(int argc, char** argv, const std::vector<std::string>& valueOptions,
                const std::vector<std::string>& flagOptions);
std::string Required(const Arguments& args, const std::string& option);
bool HasFlag(const Arguments& args, const std::string& flag);
bool IsDigits(const std::string& text, size_t length);
// A database name becomes part of a connection string and a file name: letters, digits and
// "_" only.
bool IsDatabaseName(const std::string& name);
// The --server folder, absolute; one whose name holds ";" is refused (a server folder becomes
// the Data Source of a connection string, whose entries ";" separates).
std::string ServerFolderArgument(const Arguments& args);

}  // namespace corvane::host
