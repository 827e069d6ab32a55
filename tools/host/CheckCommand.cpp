#include "tools/host/CheckCommand.h"

#include <sys/types.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "core/clsControl.h"
#include "core/clsCtrlObject.h"
#include "core/clsCtrlObjects.h"
#include "core/modGlobal.h"
#include "documents/clsVoucher.h"
#include "documents/clsVoucherChilds.h"
#include "platform/Text.h"
#include "platform/Variant.h"
#include "platform/ado/WriteFailure.h"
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
  std::string message = failed
                            ? voucher->ControlResultInfo() + FailureNote(control, options, *voucher)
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
