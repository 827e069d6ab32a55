/*
 * Lays out the databases of one account year, either in a server folder or on a SQL Server. Init
 * checks the account, year and words before any command changes anything. With --odbc it hands
 * over to SqlServerSetup; otherwise ServerFolder::Create lays out the folder, and an AlreadyThere
 * from it becomes a bad-arguments error. A folder init then opens the new account database as a
 * check would, through WhyUnusable. It fails with the reason when that cannot work, and otherwise
 * prints either that an interrupted init is finished or what was laid out and kept.
 */
#include "tools/host/InitCommand.h"

#include <cstdio>
#include <exception>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/clsControl.h"
#include "platform/ado/Connection.h"
#include "tools/ServerFolder.h"
#include "tools/SqlServerSetup.h"
#include "tools/host/Arguments.h"
#include "tools/host/HostFolder.h"
#include "tools/host/HostText.h"

namespace corvane::host {

namespace {

using corvane::tools::ServerFolder;
using corvane::tools::SqlServerSetup;

// This is the data source name the budget link uses when --data-source is not given.
constexpr const char* kDefaultDataSource = "sqlserver";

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
    "account year under hidden names put in place at the end. An init that fails or is\n"
    "killed before that end leaves the folder as it was; one that fails while putting the\n"
    "files in place (ZKSystem cannot take the periods, the disk is full) says what is in\n"
    "place, and the next init of that account year finishes it, as it finishes one killed\n"
    "then. ZKSystem must be writable: an init that cannot write it fails before it starts.\n"
    "Then the account database is opened as a check opens it, with the folder's settings:\n"
    "when it cannot reach its budget database or its periods in ZKSystem, init fails with\n"
    "the reason and the databases it laid out stay.\n"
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
    "password never appears in a message.\n"
    "\n"
    "Prints what was laid out and what was kept. Exit status:\n"
    "  0  the account year is laid out (or an interrupted init of it finished).\n"
    "  1  init failed: it could not lay out the account year, or a check cannot use what it\n"
    "     laid out; with --odbc also a server that holds the account year already, a\n"
    "     collation it refuses or a login that fails. Standard error says why, and what\n"
    "     stays (see above).\n"
    "  2  bad arguments, nothing done: an option missing or malformed, a FOLDER that is a\n"
    "     file, or one that holds this account year already.\n";

// The first line of standard input: a connection string given so keeps its password out of
// the process list and the shell's history.
std::string ConnectionFromInput() {
  // A Windows line end leaves a trailing carriage return, which is dropped. An empty first line,
  // or no input at all, is bad arguments.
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
  // Settings come from the folder's own Corvane_Config.INI unless the environment names others.
  // That file maps the links' server "local" to the folder. The three probes need the budget link,
  // a working budget connection and the period of 1 January (for 2026, "2026-01-01"). Any
  // exception's text becomes the reason.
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

// Names as a sentence lists them: "a", "a and b", "a, b and c".
std::string Enumerated(std::vector<std::string> names) {
  // Needs at least one name: back() on an empty vector is undefined. For {"a", "b", "c"} it gives
  // "a, b and c".
  const std::string last = names.back();
  names.pop_back();
  return names.empty() ? last : Listed(names) + " and " + last;
}

// What an init of a server folder laid out, and what of the folder's it kept.
std::string LaidOutLine(const ServerFolder::Created& created, const std::string& account,
                        const std::string& year, const std::string& folder) {
  // The two flags decide whether the system database and the settings file go to laidOut or to
  // kept, so laidOut always holds at least two names.
  const std::string system = ServerFolder::SystemDatabase();
  std::vector<std::string> laidOut = {
      "account database " + ServerFolder::AccountDatabase(account, year),
      "budget database " + ServerFolder::BudgetDatabase(account, year)};
  std::vector<std::string> kept;
  (created.systemKept ? kept : laidOut).push_back(system);
  (created.settingsKept ? kept : laidOut).push_back("Corvane_Config.INI");
  std::string line = Enumerated(laidOut) + " laid out in " + folder;
  if (!kept.empty()) line += "; " + Enumerated(kept) + " kept";
  // A kept system database still changed: it gained this account year's periods.
  if (created.systemKept) {
    line += " (" + system + " gained the periods of account " + account + " in " + year + ")";
  }
  return line;
}

// init --odbc: the databases of an account year on a SQL Server.
int InitOnServer(const Arguments& args, const std::string& account, const std::string& year) {
  // Every option is checked before the server is contacted or any database is created.
  if (args.values.count("--server")) throw BadArguments{"--server and --odbc exclude each other"};
  std::string connection = Required(args, "--odbc");
  // "-" reads the connection from standard input, so the password is not in the command line.
  if (connection == "-") connection = ConnectionFromInput();
  const std::string dataSource =
      args.values.count("--data-source") ? args.values.at("--data-source") : kDefaultDataSource;
  // The name must be letters, digits, "_", "-" or "." only.
  if (!SqlServerSetup::IsDataSourceName(dataSource)) {
    throw BadArguments{"--data-source: letters, digits, \"_\", \"-\" and \".\" only"};
  }
  // Create throws on any refusal or failure, so the success text below prints only after the
  // databases are created.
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

}  // namespace

int Init(int argc, char** argv) {
  Arguments args =
      Parse(argc, argv, {"--server", "--odbc", "--data-source", "--account", "--year"}, {});
  // The comma expression prints the help and then returns 0.
  if (args.help) return std::fputs(kInitHelp, stdout), 0;
  const std::string account = Required(args, "--account");
  const std::string year = Required(args, "--year");
  // These argument checks run before anything is created, so their errors leave everything
  // unchanged.
  if (!IsDigits(account, 3)) throw BadArguments{"--account: three digits, like 001"};
  if (!IsDigits(year, 4)) throw BadArguments{"--year: four digits, like 2026"};
  if (!args.words.empty()) throw BadArguments{"unexpected " + args.words.front()};
  if (args.values.count("--odbc")) return InitOnServer(args, account, year);
  // --data-source names the link's server only for --odbc, so it is refused for a folder.
  if (args.values.count("--data-source")) throw BadArguments{"--data-source needs --odbc"};
  const std::string folder = ServerFolderArgument(args);
  // Refuses a file given as the folder before Create touches anything.
  RefuseFileAsFolder(folder);
  const ServerFolder server(folder, SchemaFolder());
  ServerFolder::Created created;
  // AlreadyThere becomes a bad-arguments error, so a folder that already holds this account year
  // exits with status 2 and is left as it was.
  try {
    created = server.Create(account, year);
  } catch (const ServerFolder::AlreadyThere& there) {
    throw BadArguments{there.what()};
  }
  const std::string database = ServerFolder::AccountDatabase(account, year);
  // The probe runs only after the databases are in place, so when it fails they stay, and the
  // error says where.
  const std::string unusable = WhyUnusable(server, database, year);
  if (!unusable.empty()) {
    throw std::runtime_error("account " + account + " in " + year + " is laid out in " + folder +
                             ", but a check cannot use " + database + ": " + unusable);
  }
  // An init of this account year that was killed after making all its files is finished.
  if (created.finished) {
    // A finished interrupted init prints only this line, not the laid-out list.
    std::printf("the interrupted init of account %s in %s is finished in %s\n", account.c_str(),
                year.c_str(), folder.c_str());
    return 0;
  }
  std::printf("%s\n", LaidOutLine(created, account, year, folder).c_str());
  return 0;
}

}  // namespace corvane::host
