#include "tools/host/CheckCommand.h"

#include <sys/types.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/clsControl.h"
#include "core/clsCtrlObject.h"
#include "core/clsCtrlObjects.h"
#include "core/modGlobal.h"
#include "documents/clsVoucher.h"
#include "documents/clsVoucherChilds.h"
#include "platform/ConnectionString.h"
#include "platform/Text.h"
#include "platform/Variant.h"
#include "platform/ado/Connection.h"
#include "platform/ado/WriteFailure.h"
#include "suite/MessageCenter.h"
#include "suite/SubsystemPlugin.h"
#include "tools/ServerFolder.h"
#include "tools/host/Approval.h"
#include "tools/host/Arguments.h"
#include "tools/host/DocumentFile.h"
#include "tools/host/ExitStatus.h"
#include "tools/host/HostFolder.h"
#include "tools/host/HostText.h"

namespace corvane::host {

namespace {

using corvane::ado::WriteFailure;
using corvane::tools::ServerFolder;

// The component's messages the host adds to.
constexpr int16_t kMessageSubsystemMissing = 1001;
constexpr int16_t kMessageNoPeriodOfDate = 1003;
constexpr int16_t kMessageInvalidDate = 1004;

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
    "           could not decide, exit status 3), \"not written\" (the check could not write\n"
    "           its postings, nothing was written: exit status 4), \"unchecked\" (the check\n"
    "           left it as it came, without a verdict: it has no line, or every line is marked\n"
    "           approved already, OverFlag 2; exit status 5) or \"unreadable\": the file holds\n"
    "           no readable document (exit status 1) or cannot be read at all (missing, no\n"
    "           regular file, too large: exit status 2); the message says why. The files\n"
    "           after one that cannot be read are still checked. A verdict whose approval\n"
    "           requests, or whose --hold, could not be stored keeps its number with the word\n"
    "           \"not written\" (exit status 4), and the message says what was not written\n"
    "           and why.\n"
    "--hold     keeps a document whose verdict is \"needs approval\" waiting in its subsystem\n"
    "           (the table W7_OverVoucher of the account database, where the subsystem's\n"
    "           plug-in finds it), as the subsystem does after such a check; an approver then\n"
    "           decides it with corvane approve or reject (see docs/approval.md). A document\n"
    "           that waits already is replaced by the one checked now. One approved or\n"
    "           rejected is left as it stands until its decision is taken back: it is not\n"
    "           checked (no approver is asked again), its summary line is \"-\", \"not held\"\n"
    "           and why. One without a PKID is checked but not held: its summary line has\n"
    "           the verdict, \"not held\" and why. Either refusal is said on standard error,\n"
    "           exit status 3. The stored state is read, the document checked and held in\n"
    "           one transaction, which holds the folder's write lock: a decision of the same\n"
    "           document comes before it or after it, never between. One that could not be\n"
    "           held because a write failed is not held and its approvers are not asked.\n"
    "\n"
    "Exit status: 0 when every check decided a verdict, whatever it is; 3 when a check\n"
    "could not decide because of an error in the data or the set-up (a missing subsystem or\n"
    "period, an account without budget link...: the message says which, and the host adds\n"
    "the document's ControlObject and the account's subsystems, or its VoucherDate and the\n"
    "account years of its account in the folder), or --hold was refused; 4 when a write\n"
    "failed (the folder read-only, no permission to write, the disk full, a database that\n"
    "another program kept locked longer than the busy timeout: standard error says which,\n"
    "and the file) and what it was to write was not written; 5 when the check left a\n"
    "document unchecked (no line, or every line at OverFlag 2): the XML printed carries\n"
    "the file's own ControlResult, no verdict; 1 when a file holds no readable document\n"
    "(not well-formed XML, with line and column; an amount that is no number; lines\n"
    "sharing a RowID): it is not checked, or when an error ended the command (a database\n"
    "of the folder that is no database, for one: standard error says which; the files\n"
    "after it are not checked); 2 for bad arguments or a file that cannot be read at all\n"
    "(without --summary nothing is then checked). With several documents: 2 when a\n"
    "file could not be read at all, else 4 when a write failed, else 1 when one held no\n"
    "readable document, else 3 when one could not be decided or held,\n"
    "else 5 when one was left unchecked, else 0.\n"
    "Each FILE.xml must be a regular file of at most 16 MiB (16777216 bytes).\n";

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

// The account years the folder holds of the account checked against ("" when the account
// database is not named by its account and year), as a note says them.
std::string AccountYearsNote(const CheckOptions& options) {
  std::string account, year;
  if (!AccountYearOf(options.database, account, year)) return "";
  const std::string prefix = "ZKDATA_" + account + "_";
  std::vector<std::string> years;
  for (const std::string& name : AccountDatabasesIn(options.folder)) {
    if (name.rfind(prefix, 0) == 0) years.push_back(name);
  }
  return "the folder holds the account years " + Listed(years) + " of account " + account;
}

// What the folder holds for a document whose date lies in no period of the account year,
// and how to check it: against the account year of its date, or once init has added that.
std::string PeriodNote(const CheckOptions& options, const std::string& date) {
  const std::string dated = "the document is dated " + date;
  std::string account, year;
  if (!AccountYearOf(options.database, account, year)) return dated;
  double serial = 0;
  corvane::ParseDate(corvane::text::Replace(date, ".", "-"), serial);
  const std::string dateYear = corvane::DateText(serial).substr(0, 4);
  const std::string note = dated + ", and " + AccountYearsNote(options);
  if (year == dateYear) {
    return note + ": the periods of account " + account + " in " + year +
           " (KA_period of ZKSystem) hold no such day";
  }
  const std::string wanted = ServerFolder::AccountDatabase(account, dateYear);
  const std::vector<std::string> held = AccountDatabasesIn(options.folder);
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
    const std::string years = AccountYearsNote(options);
    return "; " +
           (date.empty()
                ? std::string("the document has no VoucherDate")
                : "the document's VoucherDate \"" + date + "\" is no day written yyyy-mm-dd") +
           (years.empty() ? "" : " (" + years + ")");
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

// What the check of one document came to.
struct Outcome {
  std::string refusedBefore;  // why --hold left it as it stands, unchecked ("" when checked)
  bool failed = false;        // no verdict: the check could not decide, or could not write
  std::string unchecked;      // why the check would return it as it came
  bool skipped = false;       // and did so
  std::string message;        // the verdict's message, or why the check could not decide
  bool held = false;          // --hold kept it waiting
  std::string refusal;        // why --hold did not keep it waiting after its check
  // The causes of writes that failed (a read-only folder, no permission, a full disk):
  std::string checkUnwritten;     // of the check's postings; nothing was written
  std::string requestsUnwritten;  // of its approval requests; the verdict stands
  std::string holdUnwritten;      // of the --hold step; nothing of it was written
  bool Whole() const {
    return checkUnwritten.empty() && requestsUnwritten.empty() && holdUnwritten.empty();
  }
};

// Keeps a document that needs approval waiting in its subsystem. A step whose approval
// requests were not stored holds nothing either: it is rolled back whole.
void Hold(corvane::clsControl& control, corvane::clsVoucher& voucher, Outcome& outcome) {
  if (!outcome.requestsUnwritten.empty()) {
    outcome.holdUnwritten = std::exchange(outcome.requestsUnwritten, "");
    return;
  }
  WriteFailure::Forget();
  try {
    outcome.refusal = HoldForApproval(control, voucher);
  } catch (const std::exception&) {
    if (WriteFailure::Last().empty()) throw;
    outcome.holdUnwritten = WriteFailure::Last();
    return;
  }
  outcome.held = outcome.refusal.empty();
}

// Checks one document, and with --hold keeps it waiting when it needs approval.
Outcome Checked(corvane::clsControl& control, std::shared_ptr<corvane::clsVoucher>& voucher,
                const CheckOptions& options) {
  Outcome outcome;
  if (options.hold) {
    outcome.refusedBefore = DecidedHoldRefusal(control, *voucher);
    if (!outcome.refusedBefore.empty()) return outcome;
  }
  if (!options.update) voucher->IsUpdateDatabase(false);
  outcome.unchecked = UncheckedReason(control, voucher);
  WriteFailure::Forget();
  control.CheckOverBudget(voucher);
  outcome.failed = voucher->CheckFailed();
  // A check that decided may still have failed to write: its approval requests, sent last.
  (outcome.failed ? outcome.checkUnwritten : outcome.requestsUnwritten) = WriteFailure::Last();
  // The file's own ControlResult comes back: no verdict of this check.
  outcome.skipped = !outcome.failed && !outcome.unchecked.empty() &&
                    IsControlledSubsystem(control, voucher->ControlObject());
  outcome.message = voucher->ControlResultInfo();
  if (outcome.failed) outcome.message += FailureNote(control, options, *voucher);
  if (options.hold && !outcome.failed && !outcome.skipped &&
      voucher->ControlResult() == kNeedsApproval) {
    Hold(control, *voucher, outcome);
  }
  return outcome;
}

// What a --hold step may write, named before it reads anything so that another program's write
// lock on it is waited out: the account database (the subsystem's table), the budget database
// (the postings) and the outbox's (the approval requests).
void WillWriteHoldStep(corvane::clsControl& control, corvane::ado::Connection& cnn) {
  cnn.WillWrite();
  cnn.WillWrite(control.BudgetDataBaseName());
  cnn.WillWrite(corvane::ConnectionString(corvane::MessageCenter::ConfiguredOutbox()).Database());
}

void RollBackQuietly(corvane::ado::Connection& cnn) {
  try {
    if (cnn.InTransaction()) cnn.RollbackTrans();
  } catch (const std::exception&) {
  }
}

// The --hold step of one document in one transaction of the account connection, which holds
// the folder's write lock from its start: no decision comes between the read of the stored
// state and the hold, so a document decided meanwhile is neither checked nor sent to the
// approvers. The check's own transactions become savepoints of it. A step that could not
// write is rolled back whole, its approval requests with it.
Outcome CheckedAndHeld(corvane::clsControl& control, std::shared_ptr<corvane::clsVoucher>& voucher,
                       const CheckOptions& options) {
  const std::shared_ptr<corvane::ado::Connection> cnn = control.GetCnn();
  cnn->BeginTrans();
  Outcome outcome;
  WriteFailure::Forget();
  try {
    WillWriteHoldStep(control, *cnn);
    outcome = Checked(control, voucher, options);
  } catch (const std::exception&) {
    RollBackQuietly(*cnn);
    if (WriteFailure::Last().empty()) throw;
    // A database another program kept locked before the document was checked: no verdict.
    outcome.checkUnwritten = WriteFailure::Last();
    outcome.failed = true;
    return outcome;
  } catch (...) {
    RollBackQuietly(*cnn);
    throw;
  }
  if (!outcome.Whole()) {
    RollBackQuietly(*cnn);
    return outcome;
  }
  WriteFailure::Forget();
  try {
    cnn->CommitTrans();
  } catch (const std::exception&) {
    if (WriteFailure::Last().empty()) throw;
    RollBackQuietly(*cnn);
    if (outcome.held) {
      outcome.holdUnwritten = WriteFailure::Last();
      outcome.held = false;
    } else {
      outcome.checkUnwritten = WriteFailure::Last();
      outcome.failed = true;
    }
  }
  return outcome;
}

// The summary line of a checked document: its verdict number ("-" when it has none), its
// word and the message.
struct SummaryLine {
  std::string verdict;
  std::string word;
  std::string message;
};

SummaryLine SummaryOf(const corvane::clsVoucher& voucher, const Outcome& outcome) {
  // A document that could not be checked, or was left unchecked, has no verdict: its first
  // column is no number, so a script never takes it for one.
  if (!outcome.checkUnwritten.empty()) {
    return {"-", "not written",
            "the check could not write its postings and audit information; nothing was "
            "written: " +
                outcome.checkUnwritten};
  }
  if (outcome.failed) return {"-", "error", outcome.message};
  if (outcome.skipped) return {"-", "unchecked", outcome.unchecked};
  const std::string verdict = std::to_string(voucher.ControlResult());
  if (!outcome.holdUnwritten.empty()) {
    return {verdict, "not written",
            outcome.message + "; not held, nothing was written: " + outcome.holdUnwritten};
  }
  if (!outcome.requestsUnwritten.empty()) {
    return {
        verdict, "not written",
        outcome.message + "; its approval requests were not stored: " + outcome.requestsUnwritten};
  }
  if (!outcome.refusal.empty()) {
    return {verdict, "not held", outcome.message + "; not held: " + outcome.refusal};
  }
  return {verdict, VerdictName(voucher.ControlResult()), outcome.message};
}

// Says on standard error what went wrong with a checked document.
void PrintTrouble(const std::string& path, const Outcome& outcome) {
  const char* file = path.c_str();
  if (!outcome.checkUnwritten.empty()) {
    std::fprintf(stderr, "corvane: %s: the check could not write; nothing was written: %s\n", file,
                 outcome.checkUnwritten.c_str());
  } else if (!outcome.requestsUnwritten.empty()) {
    std::fprintf(stderr,
                 "corvane: %s: the check decided, but its approval requests were not stored: "
                 "%s\n",
                 file, outcome.requestsUnwritten.c_str());
  } else if (outcome.failed) {
    std::fprintf(stderr, "corvane: %s: the check could not decide: %s\n", file,
                 OneLine(outcome.message).c_str());
  }
  if (outcome.skipped) std::fprintf(stderr, "corvane: %s: %s\n", file, outcome.unchecked.c_str());
  if (!outcome.holdUnwritten.empty()) {
    std::fprintf(stderr, "corvane: %s: --hold could not write; nothing was written: %s\n", file,
                 outcome.holdUnwritten.c_str());
  }
  if (!outcome.refusal.empty()) {
    std::fprintf(stderr, "corvane: %s: --hold refused: %s\n", file, outcome.refusal.c_str());
  }
}

// Checks one document file and prints its result: the exit status it asks for. A document
// that needs approval is kept waiting in its subsystem when asked.
int CheckOne(corvane::clsControl& control, const std::string& path, const CheckOptions& options) {
  std::shared_ptr<corvane::clsVoucher> voucher;
  try {
    voucher = LoadDocument(path);
  } catch (const Unreadable& unreadable) {
    std::fprintf(stderr, "corvane: %s\n", unreadable.message.c_str());
    if (options.summary) PrintSummaryLine("-", "unreadable", unreadable.message, path);
    return kUnreadable;
  } catch (const BadArguments& cannotRead) {
    // Only a summary gets this far with such a file: its line says why, and the next file
    // is checked.
    std::fprintf(stderr, "corvane: %s\n", cannotRead.message.c_str());
    PrintSummaryLine("-", "unreadable", cannotRead.message, path);
    return kBadArguments;
  }
  const Outcome outcome =
      options.hold ? CheckedAndHeld(control, voucher, options) : Checked(control, voucher, options);
  if (!outcome.refusedBefore.empty()) {
    std::fprintf(stderr, "corvane: %s: --hold refused, not checked: %s\n", path.c_str(),
                 outcome.refusedBefore.c_str());
    if (options.summary) {
      PrintSummaryLine("-", "not held", outcome.refusedBefore + "; not checked", path);
    }
    return kUndecided;
  }
  PrintTrouble(path, outcome);
  if (options.summary) {
    const SummaryLine line = SummaryOf(*voucher, outcome);
    PrintSummaryLine(line.verdict, line.word, line.message, path);
  } else {
    std::printf("%s\n", voucher->GetOverBudgetDetailsXml().c_str());
  }
  if (!outcome.Whole()) return kWriteFailed;
  if (outcome.failed || !outcome.refusal.empty()) return kUndecided;
  return outcome.skipped ? kUnchecked : kDecided;
}

}  // namespace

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

}  // namespace corvane::host
