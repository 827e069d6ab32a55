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

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "core/clsControl.h"
#include "core/clsCtrlObject.h"
#include "core/clsCtrlObjects.h"
#include "core/modGlobal.h"
#include "documents/clsVoucher.h"
#include "documents/clsVoucherChild.h"
#include "documents/clsVoucherChilds.h"
#include "platform/ConnectionString.h"
#include "platform/Text.h"
#include "platform/Variant.h"
#include "platform/XmlEscape.h"
#include "platform/ado/Connection.h"
#include "platform/ado/WriteFailure.h"
#include "suite/SubsystemPlugin.h"
#include "tools/ServerFolder.h"
#include "tools/SqlServerSetup.h"

namespace {

namespace fs = std::filesystem;
using corvane::ado::WriteFailure;
using corvane::tools::ServerFolder;
using corvane::tools::SqlServerSetup;

constexpr const char* kVersion = "0.1.0";
constexpr int kDecided = 0;
constexpr int kUnreadable = 1;
constexpr int kBadArguments = 2;
constexpr int kUndecided = 3;
constexpr int kWriteFailed = 4;
constexpr int kUnchecked = 5;
constexpr const char* kDemoAccount = "001";
constexpr const char* kDemoYear = "2026";
constexpr const char* kDemoUser = "demo";
constexpr const char* kDemoApprover = "boss";
constexpr const char* kDemoLoginDate = "2026-02-28";
constexpr int16_t kNeedsApproval = 1;
constexpr const char* kDefaultDataSource = "sqlserver";
// The component's messages the host adds to.
constexpr int16_t kMessageSubsystemMissing = 1001;
constexpr int16_t kMessageNoPeriodOfDate = 1003;
constexpr int16_t kMessageInvalidDate = 1004;

const char kUsage[] =
    "usage: corvane demo [--dir FOLDER]\n"
    "       corvane check --server FOLDER --database NAME [--user ID] [--no-update]\n"
    "                     [--summary] [--hold] FILE.xml...\n"
    "       corvane init --server FOLDER --account NNN --year YYYY\n"
    "       corvane init --odbc CONNECTION --account NNN --year YYYY [--data-source NAME]\n"
    "       corvane approve | reject | take-back --server FOLDER --database NAME --user ID\n"
    "                     --date YYYY-MM-DD --subsystem SYS [--remark TEXT] PKID\n"
    "       corvane --version | --help | COMMAND --help\n";

const char kDemoHelp[] =
    "usage: corvane demo [--dir FOLDER]\n"
    "Lays out a demo server folder (account ZKDATA_001_2026, its budget database and\n"
    "ZKSystem) with controlled subsystems, rules, budgets and posted actuals, checks the\n"
    "sample documents one after another and prints each verdict. The documents that need\n"
    "approval wait in their subsystem; an approver then approves the first, rejects the\n"
    "second and takes the approval back, and the stored state is printed after each step.\n"
    "FOLDER must hold no database (*.db) yet: a folder with databases is refused (exit\n"
    "status 2) and left as it is. Without --dir a new folder under the temporary folder\n"
    "is used.\n";

const char kCheckHelp[] =
    "usage: corvane check --server FOLDER --database NAME [--user ID] [--no-update]\n"
    "                     [--summary] [--hold] FILE.xml...\n"
    "Checks each document (document XML, see docs/data.md) against account database NAME of\n"
    "the server folder FOLDER and prints its over-budget result XML, one line per document.\n"
    "\n"
    "A check WRITES to the databases unless --no-update is given: when the verdict is passed\n"
    "or warning, the document's amounts are posted into the stored actuals (BG_CtrlFactDatas of\n"
    "the budget database), so checking the same document twice posts it twice; for lines\n"
    "over budget it stores audit information. --no-update checks without posting or storing.\n"
    "Either way a verdict \"needs approval\" sends its approval requests to the message\n"
    "centre (the outbox MC_Outbox of ZKSystem, as Corvane_Config.INI of FOLDER says).\n"
    "\n"
    "--user ID  the checking user: the authority service decides by this user's rights\n"
    "           whether the message of a line over budget shows the budget figures, and the\n"
    "           approval requests name this user. Without it the user is empty: figures\n"
    "           are not shown.\n"
    "--summary  prints one line per FILE, in the order given, instead of the XML, fields\n"
    "           separated by a tab: the verdict number (-1 passed, 0 blocked, 1 needs approval,\n"
    "           2 warning, 3 no budget), its word, the message and the FILE. A document\n"
    "           without a verdict has \"-\" as its number and the word \"error\" (the check\n"
    "           could not decide, exit status 3), \"unchecked\" (the check left it as it came,\n"
    "           without a verdict: it has no line, or every line is marked approved already,\n"
    "           OverFlag 2; exit status 5) or \"unreadable\": the file holds no readable\n"
    "           document (exit status 1) or cannot be read at all (missing, no regular file,\n"
    "           too large: exit status 2); the message says why. The files after one that\n"
    "           cannot be read are still checked.\n"
    "--hold     keeps a document whose verdict is \"needs approval\" waiting in its subsystem\n"
    "           (the table W7_OverVoucher of the account database, where the subsystem's\n"
    "           plug-in finds it), as the subsystem does after such a check; an approver then\n"
    "           decides it with corvane approve or reject (see docs/approval.md). A document\n"
    "           that waits already is replaced by the one checked now. One approved or\n"
    "           rejected is left as it stands until its decision is taken back: it is not\n"
    "           checked (no approver is asked again), its summary line is \"-\", \"not held\"\n"
    "           and why. One without a PKID is checked but not held: its summary line has\n"
    "           the verdict, \"not held\" and why. Either refusal is said on standard error,\n"
    "           exit status 3.\n"
    "\n"
    "Exit status: 0 when every check decided a verdict, whatever it is; 3 when a check\n"
    "could not decide because of an error in the data or the set-up (a missing subsystem or\n"
    "period, an account without budget link...: the message says which, and the host adds\n"
    "the document's ControlObject and the account's subsystems, or its VoucherDate and the\n"
    "folder's account years), or --hold was refused; 4 when a write failed (the folder\n"
    "read-only, no permission to write, the disk full: standard error says which, and the\n"
    "file) and what it was to write was not written; 5 when the check left a document\n"
    "unchecked (no line, or every line at OverFlag 2): the XML printed carries the file's\n"
    "own ControlResult, no verdict; 1 when a file holds no readable document (not\n"
    "well-formed XML, with line and column; an amount that is no number; lines sharing a\n"
    "RowID): it is not checked; 2 for bad arguments or a file that cannot be read at all\n"
    "(without --summary nothing is then checked). With several documents: 2 when a file\n"
    "could not be read at all, else 4 when a write failed, else 1 when one held no readable\n"
    "document, else 3 when one could not be decided or held, else 5 when one was left unchecked,\n"
    "else 0.\n"
    "Each FILE.xml must be a regular file of at most 16 MiB (16777216 bytes).\n";

const char kInitHelp[] =
    "usage: corvane init --server FOLDER --account NNN --year YYYY\n"
    "       corvane init --odbc CONNECTION --account NNN --year YYYY [--data-source NAME]\n"
    "\n"
    "With --server: lays out empty databases in FOLDER: the account database\n"
    "ZKDATA_NNN_YYYY, its budget database ZKBUDGET_NNN_YYYY (linked) and the periods of the\n"
    "year in ZKSystem, plus Corvane_Config.INI. A folder that holds other accounts or years\n"
    "gains this one (ZKSystem and Corvane_Config.INI are kept); one that holds this account\n"
    "year already is refused. The links name the server \"local\", which Corvane_Config.INI\n"
    "maps to FOLDER itself, so the folder can be copied or moved and then reaches only its own\n"
    "databases. What to put into the databases before a check: docs/data.md.\n"
    "All or nothing: a new folder is built beside FOLDER and renamed into place, an added\n"
    "account year under hidden names put in place at the end; an init that is killed\n"
    "leaves the folder as it was, or is finished by the next init of that account year.\n"
    "Then the account database is opened as a check opens it, with the folder's settings:\n"
    "when it cannot reach its budget database or its periods in ZKSystem, init fails (exit\n"
    "status 1) with the reason and the databases it laid out stay.\n"
    "Inits of one FOLDER run one after another (each holds the lock file\n"
    "FOLDER/.corvane-init.lock, or one beside a FOLDER not yet made, while it runs).\n"
    "\n"
    "With --odbc: creates the same databases on a SQL Server, reached through the ODBC\n"
    "connection string CONNECTION (for example\n"
    "\"DRIVER=FreeTDS;SERVER=db1;PORT=1433;TDS_Version=7.4;UID=sa;PWD=...\"; the login\n"
    "needs the right to create databases). CONNECTION \"-\" reads it from the first line\n"
    "of standard input, which keeps the password out of the process list. It creates\n"
    "ZKDATA_NNN_YYYY and ZKBUDGET_NNN_YYYY from the\n"
    "T-SQL scripts in schema/sqlserver, run batch by batch (a line holding only GO ends a\n"
    "batch), ZKSystem when the server has none, the budget link and the periods of the year.\n"
    "A server that holds the account or budget database already, or the periods of this\n"
    "account year, is refused and nothing on it is changed; when a script fails, the\n"
    "databases created by this run are dropped again. The server's collation must be\n"
    "case-insensitive and accent-sensitive and hold Chinese text (a Chinese or a UTF-8\n"
    "one), with or without _KS and _WS: Chinese_PRC_CI_AS, Chinese_PRC_CI_AS_KS_WS,\n"
    "Chinese_PRC_100_CI_AS_SC_UTF8, ...; a _CS_, _BIN or _AI collation is refused with the\n"
    "reason (see README). The login may take as long as the Connect Timeout (or\n"
    "Connection Timeout) entry of CONNECTION says, in seconds; 30 seconds without one.\n"
    "The links name the server NAME (default \"sqlserver\"; letters,\n"
    "digits, \"_\", \"-\", \".\"): each client maps NAME to the server in section\n"
    "[DataSources] of its Corvane_Config.INI, NAME=odbc:CONNECTION (see README). The\n"
    "password never appears in a message.\n";

const char kDecideHelp[] =
    "usage: corvane approve --server FOLDER --database NAME --user ID --date YYYY-MM-DD\n"
    "                       --subsystem SYS [--remark TEXT] PKID\n"
    "       corvane reject --server FOLDER --database NAME --user ID --date YYYY-MM-DD\n"
    "                      --subsystem SYS [--remark TEXT] PKID\n"
    "       corvane take-back --server FOLDER --database NAME --user ID --date YYYY-MM-DD\n"
    "                         --subsystem SYS PKID\n"
    "Decides the over-budget approval of the document PKID of subsystem SYS as the approver\n"
    "ID on the login date YYYY-MM-DD. approve posts the document's amounts into the actuals\n"
    "and reject does not; both take a waiting document (check --hold keeps one waiting) and\n"
    "store the opinion \"Approved\" or \"Rejected\" and TEXT on each of its lines.\n"
    "take-back returns a decided document to waiting; an approval's amounts are posted\n"
    "negated. The approver needs money authority (BG_MoneyAuth) for the item of each line\n"
    "over budget, covering its amount over budget, unless an admin; the document may not\n"
    "be dated after the login date. The recipients of the items (BG_CtrlInfoPass) are told.\n"
    "Prints what was done. Exit status 0; 3 when the step was refused or failed and nothing\n"
    "was changed: the reason is printed on standard error, followed by what the host finds\n"
    "of the document where that explains it (\"CLAIM-003 is approved, not waiting\", or no\n"
    "document of PKID in subsystem SYS). 4 when a write failed and nothing was written: the\n"
    "folder is read-only, this user may not write it, or the disk is full; standard error\n"
    "says which, and the file. 2 for bad arguments, nothing asked: a --date that\n"
    "is no day written YYYY-MM-DD and a TEXT that is not UTF-8 (or holds a control\n"
    "character) are refused so.\n";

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

Arguments Parse(int argc, char** argv, const std::vector<std::string>& valueOptions,
                const std::vector<std::string>& flagOptions) {
  Arguments args;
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

// A database name becomes part of a connection string and a file name: letters, digits and
// "_" only.
bool IsDatabaseName(const std::string& name) {
  if (name.empty()) return false;
  for (char c : name) {
    bool ok =
        (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    if (!ok) return false;
  }
  return true;
}

// A server folder becomes the Data Source of a connection string, whose entries ";"
// separates.
std::string ServerFolderArgument(const Arguments& args) {
  std::string folder = Required(args, "--server");
  if (folder.find(';') != std::string::npos) {
    throw BadArguments{"--server: a folder name with \";\" cannot be used"};
  }
  return fs::absolute(folder).lexically_normal().string();
}

// The account databases of a folder, by their names (the files' names upper-cased).
std::vector<std::string> AccountDatabasesIn(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code error;
  for (fs::directory_iterator entry(folder, error), end; !error && entry != end;
       entry.increment(error)) {
    std::string name = entry->path().stem().string();
    if (entry->path().extension() != ".db" || name.rfind("zkdata_", 0) != 0) continue;
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string Listed(const std::vector<std::string>& names) {
  std::string list;
  for (const std::string& name : names) list += (list.empty() ? "" : ", ") + name;
  return list;
}

bool HasTable(const ServerFolder& server, const std::string& database, const std::string& table) {
  return server
             .Query(database,
                    "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = ? "
                    "COLLATE NOCASE",
                    {table})
             .front()
             .front() != "0";
}

// Tells what --server and --database name when it is not an account database of a server
// folder: no folder, a folder no init laid out, a database the folder does not hold, or a
// budget or system database.
void RequireAccountDatabase(const ServerFolder& server, const std::string& database) {
  const std::string& folder = server.Folder();
  std::error_code error;
  if (!fs::is_directory(folder, error)) {
    if (!fs::exists(folder, error)) throw BadArguments{"--server: " + folder + " does not exist"};
    // A database file of the folder is the likeliest such file.
    throw BadArguments{"--server: " + folder +
                       " is a file, not a server folder: give its folder (" +
                       fs::path(folder).parent_path().string() + ")"};
  }
  if (!server.Holds(ServerFolder::SystemDatabase())) {
    throw BadArguments{"--server: " + folder +
                       " is not a server folder: it holds no system database zksystem.db "
                       "(corvane init lays one out)"};
  }
  if (!server.Holds(database)) {
    const std::string accounts = Listed(AccountDatabasesIn(folder));
    throw BadArguments{
        "--database: no database " + database + " in " + folder +
        (accounts.empty() ? " (it holds no account database)" : " (it holds " + accounts + ")")};
  }
  if (HasTable(server, database, "BG_BudgetAccount")) return;
  if (HasTable(server, database, "BG_CtrlAccount")) {
    std::vector<std::string> accounts;
    for (const auto& row : server.Query(database, "SELECT cConnString FROM BG_CtrlAccount", {})) {
      accounts.push_back(corvane::ConnectionString(row.front()).Get("database"));
    }
    throw BadArguments{"--database: " + database +
                       " is a budget database: give the account database linked to it (" +
                       Listed(accounts) + ")"};
  }
  throw BadArguments{"--database: " + database +
                     " is not an account database: it has no budget link (BG_BudgetAccount)"};
}

// The folder of the running program.
fs::path ProgramFolder() {
  std::error_code error;
  fs::path program = fs::read_symlink("/proc/self/exe", error);
  return error ? fs::path() : program.parent_path();
}

// The DDL and demo scripts: beside the program in the build tree, where an install puts them,
// else the source tree the program was built from.
std::string SchemaFolder() {
  fs::path built = ProgramFolder() / "schema";
  if (fs::exists(built / "account.sql")) return built.string();
  fs::path installed = (ProgramFolder() / CORVANE_INSTALLED_SCHEMA).lexically_normal();
  if (fs::exists(installed / "account.sql")) return installed.string();
#ifdef CORVANE_SOURCE_DIR
  fs::path source = fs::path(CORVANE_SOURCE_DIR) / "schema";
  if (fs::exists(source / "account.sql")) return source.string();
#endif
  throw std::runtime_error("the schema folder was not found beside " + ProgramFolder().string());
}

// Settings beside the databases: the message centre's outbox (see ServerFolder).
void UseSettingsOf(const std::string& folder) { setenv("CORVANE_CONFIG_DIR", folder.c_str(), 1); }

// The server folder's own settings, unless the environment names others.
void UseSettingsOfServer(const std::string& folder) {
  if (std::getenv("CORVANE_CONFIG_DIR") == nullptr &&
      fs::exists(fs::path(folder) / "Corvane_Config.INI")) {
    UseSettingsOf(folder);
  }
}

const char* VerdictName(int16_t result) {
  switch (result) {
    case -1:
      return "passed";
    case 0:
      return "blocked";
    case 1:
      return "needs approval";
    case 2:
      return "warning";
    case 3:
      return "no budget";
    default:
      return "?";
  }
}

// A document file is a regular file of at most this size (not a device, a pipe
// or a folder, which could block or exhaust memory).
constexpr off_t kMaxDocumentBytes = 16 << 20;

// A file descriptor closed when it goes out of scope.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() {
    if (fd_ >= 0) close(fd_);
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

// A document file that cannot be read, and why.
BadArguments CannotRead(const std::string& path, const std::string& why) {
  return BadArguments{"cannot read " + path + ": " + why};
}

// Opens a document file without blocking (a pipe's open would wait for a writer) and tests
// its type and size on what was opened, so no other file can take its place in between.
FileDescriptor OpenDocumentFile(const std::string& path, off_t& size) {
  FileDescriptor file(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  struct stat status {};
  if (file.get() < 0 || fstat(file.get(), &status) != 0) throw CannotRead(path, strerror(errno));
  if (!S_ISREG(status.st_mode)) throw CannotRead(path, "not a regular file");
  if (status.st_size > kMaxDocumentBytes) throw CannotRead(path, "larger than 16 MiB");
  size = status.st_size;
  return file;
}

std::string ReadFile(const std::string& path) {
  off_t size = 0;
  const FileDescriptor file = OpenDocumentFile(path, size);
  // One byte more than its size tells a file that grows while it is read.
  std::string text(static_cast<size_t>(size) + 1, '\0');
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t got = read(file.get(), text.data() + done, text.size() - done);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) throw CannotRead(path, strerror(errno));
    if (got == 0) break;
    done += static_cast<size_t>(got);
  }
  if (done > static_cast<size_t>(size)) throw CannotRead(path, "it grew while it was read");
  text.resize(done);
  return text;
}

void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text << "\n";
  if (!out) throw std::runtime_error("cannot write " + path);
}

// Thrown for a file that holds no readable document; main exits with status 1.
struct Unreadable {
  std::string message;
};

// A document read from a file in the document XML form. A file that holds
// no readable document (no XML, lines sharing a key) is not checked at all.
std::shared_ptr<corvane::clsVoucher> LoadDocument(const std::string& path) {
  const std::string xml = ReadFile(path);
  auto voucher = std::make_shared<corvane::clsVoucher>();
  try {
    voucher->LoadXml(xml);
  } catch (const std::exception& error) {
    throw Unreadable{path + ": unreadable document: " + error.what()};
  }
  return voucher;
}

// A context on an account database of a server folder, with the user bound when given.
std::shared_ptr<corvane::clsControl> OpenControl(const ServerFolder& server,
                                                 const std::string& database,
                                                 const std::string& user) {
  auto control = std::make_shared<corvane::clsControl>();
  if (!control->Init(corvane::Variant(server.ConnectionString(database)))) {
    throw std::runtime_error("cannot set up account " + database + ": " + control->ShareString());
  }
  if (!user.empty()) control->UserID(user);
  return control;
}

// The single-line form of a verdict message (line opinions end in carriage returns), with no
// tab that would split a summary's column.
std::string OneLine(std::string text) {
  for (char& c : text) {
    if (c == '\r' || c == '\n' || c == '\t') c = ' ';
  }
  return text;
}

// One line of --summary: the verdict number ("-" when there is none), its word, the message
// and the file it is about.
void PrintSummaryLine(const std::string& verdict, const std::string& word,
                      const std::string& message, const std::string& path) {
  std::printf("%s\t%s\t%s\t%s\n", verdict.c_str(), word.c_str(), OneLine(message).c_str(),
              OneLine(path).c_str());
}

std::string Padded(const std::string& text, size_t width) {
  return text.size() >= width ? text + " " : text + std::string(width - text.size(), ' ');
}

// Keeps a document that needs approval waiting in its subsystem, as the subsystem does after
// the check: through its stand-in plug-in, on the context's account connection. Why it was
// not held ("" when it was): a document without a key, or one decided already.
std::string HoldForApproval(corvane::clsControl& control, corvane::clsVoucher& voucher) {
  corvane::SubsystemPlugin plugin(voucher.ControlObject());
  plugin.Init(control.GetCnn());
  return plugin.HoldOverVoucher(voucher) ? "" : plugin.ShareString();
}

const char* OverFlagName(const std::string& flag) {
  if (flag == "0") return "never over";
  if (flag == "1") return "waiting";
  if (flag == "2") return "approved";
  if (flag == "3") return "rejected";
  return "?";
}

// A text as XML element content.
std::string XmlText(const std::string& text) {
  std::string xml;
  for (char c : text) {
    if (c == '&') {
      xml += "&amp;";
    } else if (c == '<') {
      xml += "&lt;";
    } else if (c == '>') {
      xml += "&gt;";
    } else {
      xml += c;
    }
  }
  return xml;
}

// Opinions of an approver on every line of a document (AuditOpinionXml).
std::string Opinions(corvane::clsVoucher& voucher, const std::string& opinion,
                     const std::string& remark) {
  std::string xml = "<Opinions>";
  for (int32_t i = 0; i < voucher.VoucherChilds()->Count(); ++i) {
    xml += "<Line><RowID>" + XmlText(voucher.VoucherChilds()->Item(corvane::Variant(i))->RowID()) +
           "</RowID><AuditOpinion>" + XmlText(opinion) + "</AuditOpinion><AuditRemark>" +
           XmlText(remark) + "</AuditRemark></Line>";
  }
  return xml + "</Opinions>";
}

std::string NumberOf(const std::string& stored) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", std::stod(stored));
  return text;
}

// The stored state of an approval round: the documents in approval as their subsystem keeps
// them, and the period amounts of the items they are posted into, by caliber.
void PrintApprovalState(const ServerFolder& server, const std::string& account,
                        const std::string& budget,
                        const std::vector<std::shared_ptr<corvane::clsVoucher>>& held) {
  for (const auto& row : server.Query(account,
                                      "SELECT cPKID, iOverFlag, cAuditor, dAuditTime, cAuditRemark "
                                      "FROM W7_OverVoucher ORDER BY cPKID",
                                      {})) {
    std::string line = "  " + Padded(row[0], 12) + Padded(row[1] + " " + OverFlagName(row[1]), 13) +
                       Padded(row[2], 7) + Padded(row[3], 12) + row[4];
    line.erase(line.find_last_not_of(' ') + 1);
    std::printf("%s\n", line.c_str());
  }
  std::vector<std::string> items;
  for (const auto& voucher : held) {
    for (int32_t i = 0; i < voucher->VoucherChilds()->Count(); ++i) {
      const std::string item = voucher->VoucherChilds()->Item(corvane::Variant(i))->itemCode();
      if (std::find(items.begin(), items.end(), item) == items.end()) items.push_back(item);
    }
  }
  for (const std::string& item : items) {
    for (const auto& row :
         server.Query(budget,
                      "SELECT i.cItemName, f.cCaliberKey1, f.cCaliberCode1, f.fPeriod2 "
                      "FROM BG_CtrlFactDatas f JOIN BG_Item i ON i.cItemCode = f.cItemCode "
                      "WHERE f.cItemCode = ? AND f.cTargetCode = '12210001'",
                      {item})) {
      std::printf("  February actual of %s (%s %s): %s\n", row[0].c_str(), row[1].c_str(),
                  row[2].c_str(), NumberOf(row[3]).c_str());
    }
  }
}

// An approver approves the first waiting document, rejects the second and takes the
// approval of the first back.
void RunApprovals(const ServerFolder& server, const std::string& account, const std::string& budget,
                  const std::vector<std::shared_ptr<corvane::clsVoucher>>& held) {
  std::printf("\napproval by %s, login date %s:\n", kDemoApprover, kDemoLoginDate);
  auto approver = OpenControl(server, account, "");
  approver->InitOverBudget(kDemoApprover, kDemoLoginDate);
  corvane::clsVoucher& first = *held[0];
  corvane::clsVoucher& second = *held[1];
  struct Step {
    std::string name;
    std::function<bool()> run;
  };
  const std::vector<Step> steps = {
      {"approve " + first.PKID(),
       [&] {
         return approver->DoOverAudit(first.PKID(), Opinions(first, "Agreed", "a client's visit"),
                                      first.ControlObject());
       }},
      {"reject " + second.PKID(),
       [&] {
         return approver->DoOverCancel(second.PKID(),
                                       Opinions(second, "Rejected", "over the team's limit"),
                                       second.ControlObject());
       }},
      {"take back " + first.PKID(),
       [&] { return approver->DoOverUnAudit(first.PKID(), first.ControlObject()); }},
  };
  for (const Step& step : steps) {
    const bool done = step.run();
    const std::string why = done ? "" : " (" + OneLine(approver->ShareString()) + ")";
    std::printf("%s: %s%s\n", step.name.c_str(), done ? "True" : "False", why.c_str());
    PrintApprovalState(server, account, budget, held);
  }
  const auto outbox =
      server.Query(ServerFolder::SystemDatabase(), "SELECT count(*) FROM MC_Outbox", {});
  std::printf("messages in the message centre's outbox: %s\n", outbox.front().front().c_str());
}

// Whether a folder holds any database file (or cannot be listed, and so might).
bool HoldsDatabases(const std::string& folder) {
  std::error_code error;
  if (!fs::exists(folder, error)) return static_cast<bool>(error);
  for (fs::directory_iterator entry(folder, error), end; !error && entry != end;
       entry.increment(error)) {
    if (entry->path().extension() == ".db") return true;
  }
  return static_cast<bool>(error);
}

std::string NewTemporaryFolder() {
  std::string pattern = (fs::temp_directory_path() / "corvane-demo-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("cannot create a folder like " + pattern);
  }
  return pattern;
}

// What a claim screen asks after the checks: the available budget and the control data of
// travel (item 6601) for the sales department on a February date.
void PrintBudgetQueries(corvane::clsControl& control) {
  const std::string calibers =
      "<CaliberKey1>Department</CaliberKey1><CaliberCode1>01</CaliberCode1>"
      "<CaliberKey2/><CaliberCode2/><CaliberKey3/><CaliberCode3/>";
  std::string remnant = control.GetRemnantBudgetValue(
      "<Request><Code>6601</Code><Date>2026-02-10</Date>" + calibers + "</Request>", "NE");
  remnant.erase(std::remove(remnant.begin(), remnant.end(), '\r'), remnant.end());
  std::printf("\navailable budget of item 6601, department 01, on 2026-02-10:\n%s\n",
              remnant.c_str());
  const std::string controlData = control.GetControlData(
      "<Request><Date>2026-02-10</Date><ControlObject>NE</ControlObject><Row>"
      "<ItemCode>6601</ItemCode>" +
      calibers + "<BudgetValue/><FactValue/><RemnantValue/></Row></Request>");
  std::printf("\ncontrol data of item 6601, department 01, on 2026-02-10:\n%s\n",
              controlData.c_str());
}

int Demo(int argc, char** argv) {
  Arguments args = Parse(argc, argv, {"--dir"}, {});
  if (args.help) return std::fputs(kDemoHelp, stdout), 0;
  if (!args.words.empty()) throw BadArguments{"unexpected " + args.words.front()};
  std::string folder = args.values.count("--dir")
                           ? fs::absolute(args.values["--dir"]).lexically_normal().string()
                           : NewTemporaryFolder();
  if (folder.find(';') != std::string::npos) {
    throw BadArguments{"--dir: a folder name with \";\" cannot be used"};
  }
  // The demo adds users, budgets and messages of its own: never into someone's data.
  if (HoldsDatabases(folder)) {
    throw BadArguments{"--dir: " + folder +
                       " holds databases already; the demo needs a new folder"};
  }

  const std::string schema = SchemaFolder();
  ServerFolder server(folder, schema);
  const std::string account = ServerFolder::AccountDatabase(kDemoAccount, kDemoYear);
  const std::string budget = ServerFolder::BudgetDatabase(kDemoAccount, kDemoYear);
  std::fprintf(stderr, "laying out the demo databases in %s\n", folder.c_str());
  server.Create(kDemoAccount, kDemoYear);
  server.RunScript(account, "demo_account.sql");
  server.RunScript(budget, "demo_budget.sql");
  server.RunScript(ServerFolder::SystemDatabase(), "demo_system.sql");
  UseSettingsOf(folder);

  std::vector<fs::path> documents;
  for (const auto& entry : fs::directory_iterator(fs::path(schema) / "demo")) {
    if (entry.path().extension() == ".xml") documents.push_back(entry.path());
  }
  std::sort(documents.begin(), documents.end());
  const fs::path results = fs::path(folder) / "results";
  fs::create_directories(results);

  auto control = OpenControl(server, account, kDemoUser);
  std::vector<std::string> written;
  std::vector<std::shared_ptr<corvane::clsVoucher>> held;
  std::printf("%s%s%s%s\n", Padded("document", 30).c_str(), Padded("lines", 7).c_str(),
              Padded("verdict", 22).c_str(), "message");
  for (size_t i = 0; i < documents.size(); ++i) {
    const std::string name = documents[i].filename().string();
    std::fprintf(stderr, "[%zu/%zu] checking %s\n", i + 1, documents.size(), name.c_str());
    auto voucher = LoadDocument(documents[i].string());
    control->CheckOverBudget(voucher);
    const std::string verdict =
        std::to_string(voucher->ControlResult()) + " " + VerdictName(voucher->ControlResult());
    std::printf("%s%s%s%s\n", Padded(name, 30).c_str(),
                Padded(std::to_string(voucher->VoucherChilds()->Count()), 7).c_str(),
                Padded(verdict, 22).c_str(), OneLine(voucher->ControlResultInfo()).c_str());
    const fs::path result = results / (documents[i].stem().string() + ".result.xml");
    WriteFile(result.string(), voucher->GetOverBudgetDetailsXml());
    written.push_back(result.string());
    if (voucher->ControlResult() == kNeedsApproval) {
      const std::string refusal = HoldForApproval(*control, *voucher);
      if (!refusal.empty()) throw std::runtime_error(name + " is not held: " + refusal);
      held.push_back(voucher);
    }
  }
  PrintBudgetQueries(*control);
  std::printf("\nover-budget result XML:\n");
  for (const std::string& path : written) std::printf("  %s\n", path.c_str());
  if (held.size() >= 2) RunApprovals(server, account, budget, held);
  std::printf("databases: %s\n", folder.c_str());
  return 0;
}

// The exit status of several checks: a file that cannot be read, else a failed write, else one
// without a readable document, else a check that could not decide or a refused hold, else a
// document the check left unchecked.
int WorseStatus(int status, int one) {
  for (int worst : {kBadArguments, kWriteFailed, kUnreadable, kUndecided, kUnchecked}) {
    if (status == worst || one == worst) return worst;
  }
  return kDecided;
}

// How `check` treats each document, and the server folder (as given, for the commands a
// message suggests) and account database it checks against.
struct CheckOptions {
  bool update = true;
  bool summary = false;
  bool hold = false;
  std::string folder;
  std::string database;
};

// Why the check will return a document as it came, without looking at its lines ("" when it
// looks at them): one not audited whose lines are all approved already, which a document
// without lines is too. A subsystem not controlled passes such a document all the same.
std::string UncheckedReason(corvane::clsControl& control,
                            const std::shared_ptr<corvane::clsVoucher>& voucher) {
  if (voucher->VoucherAudited() || !control.IsAllLinesApproved(voucher)) return "";
  return voucher->VoucherChilds()->Count() == 0
             ? "not checked: the document has no line (no VoucherChild)"
             : "not checked: every line is marked approved already (OverFlag 2)";
}

bool IsControlledSubsystem(corvane::clsControl& control, const std::string& subsystem) {
  const auto object = control.GetCtrlObjects()->Item(corvane::Variant(subsystem));
  return object && object->IsStart();
}

// Whether a message holds the text of one of the component's messages.
bool Says(const std::string& message, int16_t messageId) {
  return message.find(corvane::modGlobal::GetResString(messageId)) != std::string::npos;
}

// The subsystem a document names, and those the account knows.
std::string SubsystemNote(corvane::clsControl& control, const corvane::clsVoucher& voucher) {
  const auto objects = control.GetCtrlObjects();
  std::vector<std::string> known;
  for (int32_t i = 0; i < objects->Count(); ++i) {
    known.push_back(objects->Item(corvane::Variant(i))->SysID());
  }
  const std::string named = voucher.ControlObject().empty()
                                ? "the document has no ControlObject"
                                : "the document's ControlObject \"" + voucher.ControlObject() +
                                      "\" is no subsystem of this account";
  return named + (known.empty() ? " (it has none: BG_CtrlRuleObjectsDetail enables them)"
                                : " (its subsystems: " + Listed(known) + ")");
}

// The account and year of an account database named ZKDATA_NNN_YYYY; false for another name.
bool AccountYearOf(const std::string& database, std::string& account, std::string& year) {
  std::string name = database;
  std::transform(name.begin(), name.end(), name.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  if (name.size() != 15 || name.rfind("ZKDATA_", 0) != 0 || name[10] != '_') return false;
  account = name.substr(7, 3);
  year = name.substr(11, 4);
  return IsDigits(account, 3) && IsDigits(year, 4);
}

// What the folder holds for a document whose date lies in no period of the account year,
// and how to check it: against the account year of its date, or once init has added that.
std::string PeriodNote(const CheckOptions& options, const std::string& date) {
  double serial = 0;
  corvane::ParseDate(corvane::text::Replace(date, ".", "-"), serial);
  const std::string dateYear = corvane::DateText(serial).substr(0, 4);
  const std::vector<std::string> held = AccountDatabasesIn(options.folder);
  std::string note =
      "the document is dated " + date + ", and the folder holds the account years " + Listed(held);
  std::string account, year;
  if (!AccountYearOf(options.database, account, year)) return note;
  if (year == dateYear) {
    return note + ": the periods of account " + account + " in " + year +
           " (KA_period of ZKSystem) hold no such day";
  }
  const std::string wanted = ServerFolder::AccountDatabase(account, dateYear);
  if (std::find(held.begin(), held.end(), wanted) != held.end()) {
    return note + ": check it against " + wanted;
  }
  return note + ": corvane init --server " + options.folder + " --account " + account + " --year " +
         dateYear + " adds the account year " + dateYear;
}

// What the host adds to a check that could not decide, after the component's message: the
// document's subsystem or date the message is about, and what the folder holds ("" for
// another message).
std::string FailureNote(corvane::clsControl& control, const CheckOptions& options,
                        const corvane::clsVoucher& voucher) {
  const std::string& message = voucher.ControlResultInfo();
  const std::string& date = voucher.VoucherDate();
  if (Says(message, kMessageSubsystemMissing)) return "; " + SubsystemNote(control, voucher);
  if (Says(message, kMessageInvalidDate)) {
    return "; " +
           (date.empty()
                ? std::string("the document has no VoucherDate")
                : "the document's VoucherDate \"" + date + "\" is no day written yyyy-mm-dd") +
           " (the folder holds the account years " + Listed(AccountDatabasesIn(options.folder)) +
           ")";
  }
  if (Says(message, kMessageNoPeriodOfDate)) return "; " + PeriodNote(options, date);
  return "";
}

// Why a --hold is refused before the check ("" when it is not): the subsystem keeps the
// document approved or rejected, and checked again it would be sent to the approvers anew.
std::string DecidedHoldRefusal(corvane::clsControl& control, const corvane::clsVoucher& voucher) {
  if (voucher.PKID().empty()) return "";
  corvane::SubsystemPlugin plugin(voucher.ControlObject());
  plugin.Init(control.GetCnn());
  return plugin.HoldRefusal(voucher.PKID());
}

// Checks one document file and prints its result: the exit status it asks for. A document
// that needs approval is kept waiting in its subsystem when asked.
int CheckOne(corvane::clsControl& control, const std::string& path, const CheckOptions& options) {
  const bool update = options.update;
  const bool summary = options.summary;
  std::shared_ptr<corvane::clsVoucher> voucher;
  try {
    voucher = LoadDocument(path);
  } catch (const Unreadable& unreadable) {
    std::fprintf(stderr, "corvane: %s\n", unreadable.message.c_str());
    if (summary) PrintSummaryLine("-", "unreadable", unreadable.message, path);
    return kUnreadable;
  } catch (const BadArguments& cannotRead) {
    // Only a summary gets this far with such a file: its line says why, and the next file
    // is checked.
    std::fprintf(stderr, "corvane: %s\n", cannotRead.message.c_str());
    PrintSummaryLine("-", "unreadable", cannotRead.message, path);
    return kBadArguments;
  }
  if (options.hold) {
    const std::string refusal = DecidedHoldRefusal(control, *voucher);
    if (!refusal.empty()) {
      std::fprintf(stderr, "corvane: %s: --hold refused, not checked: %s\n", path.c_str(),
                   refusal.c_str());
      if (summary) PrintSummaryLine("-", "not held", refusal + "; not checked", path);
      return kUndecided;
    }
  }
  if (!update) voucher->IsUpdateDatabase(false);
  const std::string unchecked = UncheckedReason(control, voucher);
  WriteFailure::Forget();
  control.CheckOverBudget(voucher);
  const bool failed = voucher->CheckFailed();
  // A check that decided may still have failed to write: its approval requests, sent last.
  const std::string unwritten = WriteFailure::Last();
  // The file's own ControlResult comes back: no verdict of this check.
  const bool skipped =
      !failed && !unchecked.empty() && IsControlledSubsystem(control, voucher->ControlObject());
  std::string message =
      failed ? voucher->ControlResultInfo() + FailureNote(control, options, *voucher)
             : voucher->ControlResultInfo();
  if (!unwritten.empty()) {
    std::fprintf(stderr, "corvane: %s: the check %s: %s\n", path.c_str(),
                 failed ? "could not write; nothing was written" : "decided, but a write failed",
                 unwritten.c_str());
    if (failed) message += "; could not write: " + unwritten;
  } else if (failed) {
    std::fprintf(stderr, "corvane: %s: the check could not decide: %s\n", path.c_str(),
                 OneLine(message).c_str());
  }
  if (skipped) std::fprintf(stderr, "corvane: %s: %s\n", path.c_str(), unchecked.c_str());
  const bool holds =
      options.hold && !failed && !skipped && voucher->ControlResult() == kNeedsApproval;
  std::string refusal;
  bool holdUnwritten = false;
  if (holds) {
    WriteFailure::Forget();
    try {
      refusal = HoldForApproval(control, *voucher);
    } catch (const std::exception&) {
      if (WriteFailure::Last().empty()) throw;
      std::fprintf(stderr, "corvane: %s: --hold could not write; nothing was written: %s\n",
                   path.c_str(), WriteFailure::Last().c_str());
      refusal = "could not write: " + WriteFailure::Last();
      holdUnwritten = true;
    }
  }
  if (!refusal.empty() && !holdUnwritten) {
    std::fprintf(stderr, "corvane: %s: --hold refused: %s\n", path.c_str(), refusal.c_str());
  }
  if (summary) {
    // A document that could not be checked, or was left unchecked, has no verdict: its first
    // column is no number, so a script never takes it for one.
    if (failed || skipped) {
      PrintSummaryLine("-", failed ? "error" : "unchecked", failed ? message : unchecked, path);
    } else if (!refusal.empty()) {
      PrintSummaryLine(std::to_string(voucher->ControlResult()), "not held",
                       message + "; not held: " + refusal, path);
    } else {
      PrintSummaryLine(std::to_string(voucher->ControlResult()),
                       VerdictName(voucher->ControlResult()), message, path);
    }
  } else {
    std::printf("%s\n", voucher->GetOverBudgetDetailsXml().c_str());
  }
  if (!unwritten.empty() || holdUnwritten) return kWriteFailed;
  if (failed || !refusal.empty()) return kUndecided;
  return skipped ? kUnchecked : kDecided;
}

int Check(int argc, char** argv) {
  Arguments args = Parse(argc, argv, {"--server", "--database", "--user"},
                         {"--no-update", "--summary", "--hold"});
  if (args.help) return std::fputs(kCheckHelp, stdout), 0;
  const std::string folder = ServerFolderArgument(args);
  const std::string database = Required(args, "--database");
  if (!IsDatabaseName(database)) throw BadArguments{"--database: not a database name"};
  if (args.words.empty()) throw BadArguments{"a document file is needed"};
  ServerFolder server(folder, "");
  RequireAccountDatabase(server, database);
  const CheckOptions options{!HasFlag(args, "--no-update"), HasFlag(args, "--summary"),
                             HasFlag(args, "--hold"), Required(args, "--server"), database};
  // Without a summary, whose lines tell one file from another, nothing is checked unless
  // every file can be read.
  if (!options.summary) {
    for (const std::string& path : args.words) {
      off_t size = 0;
      OpenDocumentFile(path, size);
    }
  }
  UseSettingsOfServer(folder);
  std::string user = args.values.count("--user") ? args.values["--user"] : "";
  std::shared_ptr<corvane::clsControl> control;
  try {
    control = OpenControl(server, database, user);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "corvane: %s\n", error.what());
    return kUndecided;
  }
  if (control->BudgetDataBaseName().empty()) {
    std::fprintf(stderr, "corvane: %s has no budget link (BG_BudgetAccount): nothing is checked\n",
                 database.c_str());
    return kUndecided;
  }
  int status = kDecided;
  for (const std::string& path : args.words) {
    status = WorseStatus(status, CheckOne(*control, path, options));
  }
  return status;
}

// The opinions of an approver on every line of a waiting document, as its subsystem holds
// it; none when it holds no such document (the decision then says so).
std::string StoredOpinions(const ServerFolder& server, const std::string& database,
                           const std::string& subsystem, const std::string& pkid,
                           const std::string& opinion, const std::string& remark) {
  const auto rows = server.Query(
      database, "SELECT cVoucherXml FROM W7_OverVoucher WHERE cSysID = ? AND cPKID = ?",
      {subsystem, pkid});
  if (rows.empty()) return "<Opinions/>";
  corvane::clsVoucher voucher;
  voucher.LoadXml(rows.front().front());
  return Opinions(voucher, opinion, remark);
}

// Whether a login date is a day of the calendar written YYYY-MM-DD.
bool IsLoginDate(const std::string& date) {
  double serial = 0;
  return date.size() == 10 && IsDigits(date.substr(0, 4), 4) && date[4] == '-' &&
         IsDigits(date.substr(5, 2), 2) && date[7] == '-' && IsDigits(date.substr(8, 2), 2) &&
         corvane::ParseDate(date, serial) && corvane::DateText(serial) == date;
}

// The state a stored OverFlag stands for, as a sentence names it.
std::string StateWord(const std::string& flag) {
  return flag == "0" ? "not over budget" : OverFlagName(flag);
}

// What the host finds of a refused step in the subsystem's table: that it holds no document
// of the key, or a stored state the step does not take ("" when the state allows the step,
// and the component's reason is another).
std::string StoredStateSentence(const ServerFolder& server, const std::string& database,
                                const std::string& command, const std::string& subsystem,
                                const std::string& pkid) {
  const auto rows =
      server.Query(database, "SELECT iOverFlag FROM W7_OverVoucher WHERE cSysID = ? AND cPKID = ?",
                   {subsystem, pkid});
  if (rows.empty()) {
    std::vector<std::string> others;
    for (const auto& row : server.Query(database,
                                        "SELECT cSysID FROM W7_OverVoucher WHERE cPKID = ? AND "
                                        "cSysID <> ? ORDER BY cSysID",
                                        {pkid, subsystem})) {
      others.push_back(row.front());
    }
    return "no document " + pkid + " waits in subsystem " + subsystem +
           (others.empty() ? "" : " (subsystem " + Listed(others) + " holds one)");
  }
  const std::string& flag = rows.front().front();
  if (command == "take-back") {
    if (flag == "2" || flag == "3") return "";
    return pkid + " is " + StateWord(flag) + ", not approved or rejected";
  }
  return flag == "1" ? "" : pkid + " is " + StateWord(flag) + ", not waiting";
}

// The component's reason for a refused step, with no line ends or trailing blanks.
std::string RefusalText(const std::string& shareString) {
  std::string text = OneLine(shareString);
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// approve, reject, take-back: one approval step on a document waiting in its subsystem.
int Decide(int argc, char** argv, const std::string& command) {
  Arguments args = Parse(
      argc, argv, {"--server", "--database", "--user", "--date", "--subsystem", "--remark"}, {});
  if (args.help) return std::fputs(kDecideHelp, stdout), 0;
  const std::string folder = ServerFolderArgument(args);
  const std::string database = Required(args, "--database");
  if (!IsDatabaseName(database)) throw BadArguments{"--database: not a database name"};
  const std::string user = Required(args, "--user");
  const std::string date = Required(args, "--date");
  const std::string subsystem = Required(args, "--subsystem");
  const std::string remark = args.values.count("--remark") ? args.values["--remark"] : "";
  if (command == "take-back" && args.values.count("--remark")) {
    throw BadArguments{"take-back takes no --remark"};
  }
  if (args.words.size() != 1) throw BadArguments{"one document key (PKID) is needed"};
  const std::string pkid = args.words.front();
  // The component would refuse these only as a document changed by someone else.
  const std::string unasked = command + " " + pkid + " refused before anything was asked: ";
  if (!IsLoginDate(date)) {
    throw BadArguments{unasked + "--date: \"" + date + "\" is no date (YYYY-MM-DD)"};
  }
  const std::string unwritable = corvane::xml::UnwritableCharacter(remark);
  if (!unwritable.empty()) throw BadArguments{unasked + "--remark: " + unwritable};
  ServerFolder server(folder, "");
  RequireAccountDatabase(server, database);
  UseSettingsOfServer(folder);

  auto control = OpenControl(server, database, "");
  control->InitOverBudget(user, date);
  WriteFailure::Forget();
  bool done = false;
  if (command == "approve") {
    done = control->DoOverAudit(
        pkid, StoredOpinions(server, database, subsystem, pkid, "Approved", remark), subsystem);
  } else if (command == "reject") {
    done = control->DoOverCancel(
        pkid, StoredOpinions(server, database, subsystem, pkid, "Rejected", remark), subsystem);
  } else {
    done = control->DoOverUnAudit(pkid, subsystem);
  }
  if (!done && !WriteFailure::Last().empty()) {
    // No refusal: the component's text, then what kept the step from being written.
    const std::string text = RefusalText(control->ShareString());
    const std::string& cause = WriteFailure::Last();
    const std::string reason = text.find(cause) == std::string::npos ? text + "; " + cause : text;
    std::fprintf(stderr, "corvane: %s %s could not write; nothing was written: %s\n",
                 command.c_str(), pkid.c_str(), reason.c_str());
    return kWriteFailed;
  }
  if (!done) {
    const std::string found = StoredStateSentence(server, database, command, subsystem, pkid);
    const std::string reason =
        RefusalText(control->ShareString()) + (found.empty() ? "" : "; " + found);
    std::fprintf(stderr, "corvane: %s %s refused: %s\n", command.c_str(), pkid.c_str(),
                 reason.c_str());
    return kUndecided;
  }
  const char* past = command == "approve"  ? "approved"
                     : command == "reject" ? "rejected"
                                           : "taken back";
  std::printf("%s %s\n", past, pkid.c_str());
  return kDecided;
}

// The first line of standard input: a connection string given so keeps its password out of
// the process list and the shell's history.
std::string ConnectionFromInput() {
  std::string line;
  std::getline(std::cin, line);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (line.empty()) throw BadArguments{"--odbc -: standard input holds no connection string"};
  return line;
}

// What keeps a check from using an account database of a server folder ("" when nothing
// does): opened as a check opens it, with the folder's settings, it must reach its budget
// database through the link and the periods of its year in ZKSystem.
std::string WhyUnusable(const ServerFolder& server, const std::string& database,
                        const std::string& year) {
  UseSettingsOfServer(server.Folder());
  try {
    auto control = OpenControl(server, database, "");
    if (control->BudgetDataBaseName().empty()) return "it has no budget link (BG_BudgetAccount)";
    control->GetBudgetCnn()->ExecuteRows("SELECT count(*) FROM BG_CtrlAccount");
    control->GetPeriodByDate(year + "-01-01");
  } catch (const std::exception& error) {
    return error.what();
  }
  return "";
}

// init --odbc: the databases of an account year on a SQL Server.
int InitOnServer(const Arguments& args, const std::string& account, const std::string& year) {
  if (args.values.count("--server")) throw BadArguments{"--server and --odbc exclude each other"};
  std::string connection = Required(args, "--odbc");
  if (connection == "-") connection = ConnectionFromInput();
  const std::string dataSource =
      args.values.count("--data-source") ? args.values.at("--data-source") : kDefaultDataSource;
  if (!SqlServerSetup::IsDataSourceName(dataSource)) {
    throw BadArguments{"--data-source: letters, digits, \"_\", \"-\" and \".\" only"};
  }
  SqlServerSetup(connection, SchemaFolder()).Create(account, year, dataSource);
  std::printf(
      "account database %s, budget database %s and the periods in %s created on the server;\n"
      "the budget link names the data source %s: map it in [DataSources] of each client's\n"
      "Corvane_Config.INI as %s=odbc:<the ODBC connection string>\n",
      ServerFolder::AccountDatabase(account, year).c_str(),
      ServerFolder::BudgetDatabase(account, year).c_str(), ServerFolder::SystemDatabase().c_str(),
      dataSource.c_str(), dataSource.c_str());
  return 0;
}

int Init(int argc, char** argv) {
  Arguments args =
      Parse(argc, argv, {"--server", "--odbc", "--data-source", "--account", "--year"}, {});
  if (args.help) return std::fputs(kInitHelp, stdout), 0;
  const std::string account = Required(args, "--account");
  const std::string year = Required(args, "--year");
  if (!IsDigits(account, 3)) throw BadArguments{"--account: three digits, like 001"};
  if (!IsDigits(year, 4)) throw BadArguments{"--year: four digits, like 2026"};
  if (!args.words.empty()) throw BadArguments{"unexpected " + args.words.front()};
  if (args.values.count("--odbc")) return InitOnServer(args, account, year);
  if (args.values.count("--data-source")) throw BadArguments{"--data-source needs --odbc"};
  const std::string folder = ServerFolderArgument(args);
  const ServerFolder server(folder, SchemaFolder());
  bool finished = false;
  try {
    finished = server.Create(account, year);
  } catch (const ServerFolder::AlreadyThere& there) {
    throw BadArguments{there.what()};
  }
  const std::string database = ServerFolder::AccountDatabase(account, year);
  const std::string unusable = WhyUnusable(server, database, year);
  if (!unusable.empty()) {
    throw std::runtime_error("account " + account + " in " + year + " is laid out in " + folder +
                             ", but a check cannot use " + database + ": " + unusable);
  }
  // An init of this account year that was killed after making all its files is finished.
  if (finished) {
    std::printf("the interrupted init of account %s in %s is finished in %s\n", account.c_str(),
                year.c_str(), folder.c_str());
    return 0;
  }
  std::printf("account database %s, budget database %s and %s laid out in %s\n",
              ServerFolder::AccountDatabase(account, year).c_str(),
              ServerFolder::BudgetDatabase(account, year).c_str(),
              ServerFolder::SystemDatabase().c_str(), folder.c_str());
  return 0;
}

int Run(int argc, char** argv) {
  if (argc < 2) throw BadArguments{"a command is needed"};
  const std::string command = argv[1];
  if (command == "demo") return Demo(argc, argv);
  if (command == "check") return Check(argc, argv);
  if (command == "init") return Init(argc, argv);
  if (command == "approve" || command == "reject" || command == "take-back") {
    return Decide(argc, argv, command);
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
