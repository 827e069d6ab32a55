/*
 * Parses a command's options into Arguments and checks single values: required options, flags,
 * fixed-length digit strings, database names and the server folder. Parse runs first and the other
 * helpers read its result. Each of them reports a fault by throwing BadArguments.
 */
#include "tools/host/Arguments.h"

#include <algorithm>
#include <filesystem>

namespace corvane::host {

namespace fs = std::filesystem;

Arguments Parse(int argc, char** argv, const std::vector<std::string>& valueOptions,
                const std::vector<std::string>& flagOptions) {
  Arguments args;
  // Starts at 2 because argv[1] is the command itself; an option given twice keeps its last value.
  for (int i = 2; i < argc; ++i) {
    const std::string word = argv[i];
    if (word == "--help" || word == "-h") {
      args.help = true;
    } else if (std::find(valueOptions.begin(), valueOptions.end(), word) != valueOptions.end()) {
      if (i + 1 >= argc) throw BadArguments{word + " needs a value"};
      args.values[word] = argv[++i];
    } else if (std::find(flagOptions.begin(), flagOptions.end(), word) != flagOptions.end()) {
      args.flags.push_back(word);
    } else if (word.rfind("--", 0) == 0) {
      throw BadArguments{"unknown option " + word};
    } else {
      args.words.push_back(word);
    }
  }
  return args;
}

std::string Required(const Arguments& args, const std::string& option) {
  auto found = args.values.find(option);
  // An option given with an empty value counts as missing.
  if (found == args.values.end() || found->second.empty()) {
    throw BadArguments{option + " is required"};
  }
  return found->second;
}

bool HasFlag(const Arguments& args, const std::string& flag) {
  return std::find(args.flags.begin(), args.flags.end(), flag) != args.flags.end();
}

bool IsDigits(const std::string& text, size_t length) {
  if (text.size() != length) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

bool IsDatabaseName(const std::string& name) {
  if (name.empty()) return false;
  for (char c : name) {
    bool ok =
        (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    if (!ok) return false;
  }
  return true;
}

std::string ServerFolderArgument(const Arguments& args) {
  std::string folder = Required(args, "--server");
  if (folder.find(';') != std::string::npos) {
    throw BadArguments{"--server: a folder name with \";\" cannot be used"};
  }
  // A relative folder resolves against the current directory, so "a/../srv" becomes "<cwd>/srv".
  return fs::absolute(folder).lexically_normal().string();
}

}  // namespace corvane::host
