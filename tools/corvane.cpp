// The corvane command-line host: a stand-in for a suite caller of the component.
//
//   corvane demo [--dir FOLDER]
//   corvane check --server FOLDER --database NAME [--user ID] [--no-update] [--summary]
//                 [--hold] FILE.xml...
//   corvane init --server FOLDER --account NNN --year YYYY
//   corvane init --odbc CONNECTION --account NNN --year YYYY [--data-source NAME]
//   corvane approve | reject | take-back --server FOLDER --database NAME --user ID
//           --date YYYY-MM-DD --subsystem SYS [--remark TEXT] PKID
//   corvane --version

#include <cstdio>
#include <exception>
#include <string>

#include "tools/host/Arguments.h"
#include "tools/host/CheckCommand.h"
#include "tools/host/DecideCommand.h"
#include "tools/host/DemoCommand.h"
#include "tools/host/DocumentFile.h"
#include "tools/host/ExitStatus.h"
#include "tools/host/InitCommand.h"

namespace {

using corvane::host::BadArguments;
using corvane::host::kBadArguments;
using corvane::host::kUnreadable;
using corvane::host::Unreadable;

constexpr const char* kVersion = "0.1.0";

const char kUsage[] =
    "usage: corvane demo [--dir FOLDER]\n"
    "       corvane check --server FOLDER --database NAME [--user ID] [--no-update]\n"
    "                     [--summary] [--hold] FILE.xml...\n"
    "       corvane init --server FOLDER --account NNN --year YYYY\n"
    "       corvane init --odbc CONNECTION --account NNN --year YYYY [--data-source NAME]\n"
    "       corvane approve | reject | take-back --server FOLDER --database NAME --user ID\n"
    "                     --date YYYY-MM-DD --subsystem SYS [--remark TEXT] PKID\n"
    "       corvane --version | --help | COMMAND --help\n";

int Run(int argc, char** argv) {
  if (argc < 2) throw BadArguments{"a command is needed"};
  const std::string command = argv[1];
  if (command == "demo") return corvane::host::Demo(argc, argv);
  if (command == "check") return corvane::host::Check(argc, argv);
  if (command == "init") return corvane::host::Init(argc, argv);
  if (command == "approve" || command == "reject" || command == "take-back") {
    return corvane::host::Decide(argc, argv, command);
  }
  if (command == "--help" || command == "-h" || command == "help") {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (command == "--version") {
    std::printf("%s\n", kVersion);
    return 0;
  }
  throw BadArguments{"unknown command " + command};
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return Run(argc, argv);
  } catch (const BadArguments& bad) {
    std::fprintf(stderr, "corvane: %s (see corvane --help)\n", bad.message.c_str());
    return kBadArguments;
  } catch (const Unreadable& unreadable) {
    std::fprintf(stderr, "corvane: %s\n", unreadable.message.c_str());
    return kUnreadable;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "corvane: %s\n", error.what());
    return 1;
  }
}
