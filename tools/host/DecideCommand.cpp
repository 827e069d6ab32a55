/*
 * Runs the approve, reject and take-back commands on one over-budget document of a server folder's
 * account database. Every argument is checked before any database is opened, so bad input fails
 * without touching the folder. A control object is then opened and set up for the user and login
 * date, and one of its three steps is asked for. WriteFailure is cleared before the step and read
 * after it, which lets the code tell a failed write from a refusal, and a done step from one whose
 * notices were not stored. On a refusal the document's stored state is read to explain it.
 */
#include "tools/host/DecideCommand.h"

#include <cstdio>
#include <string>
#include <vector>

#include "core/clsControl.h"
#include "documents/clsVoucher.h"
#include "platform/Variant.h"
#include "platform/XmlEscape.h"
#include "platform/ado/WriteFailure.h"
#include "tools/ServerFolder.h"
#include "tools/host/Approval.h"
#include "tools/host/Arguments.h"
#include "tools/host/ExitStatus.h"
#include "tools/host/HostFolder.h"
#include "tools/host/HostText.h"

namespace corvane::host {

namespace {

using corvane::ado::WriteFailure;
using corvane::tools::ServerFolder;

// Printed to standard output on --help, which returns 0 before any other argument is checked.
const char kDecideHelp[] =
    "usage: corvane approve --server FOLDER --database NAME --user ID --date YYYY-MM-DD\n"
    "                       --subsystem SYS [--remark TEXT] PKID\n"
    "       corvane reject --server FOLDER --database NAME --user ID --date YYYY-MM-DD\n"
    "                      --subsystem SYS [--remark TEXT] PKID\n"
    "       corvane take-back --server FOLDER --database NAME --user ID --date YYYY-MM-DD\n"
    "                         --subsystem SYS PKID\n"
    "Decides the over-budget approval of the document PKID of subsystem SYS as the user ID\n"
    "on the login date YYYY-MM-DD.\n"
    "approve posts the document's amounts into the actuals and reject does not; both take a\n"
    "waiting document (check --hold keeps one waiting) and store the opinion \"Approved\" or\n"
    "\"Rejected\" and TEXT on each of its lines. The approver needs money authority\n"
    "(BG_MoneyAuth) for the item of each line over budget, covering its amount over budget,\n"
    "unless an admin; the document may not be dated after the login date. The recipients of\n"
    "the items (BG_CtrlInfoPass) are told.\n"
    "take-back returns an approved or rejected document to waiting; an approval's amounts\n"
    "are posted negated. It asks for no authority and does not compare the document's date:\n"
    "any user takes a decision back, a user unknown to ZKSystem too, whoever decided it;\n"
    "nobody is told.\n"
    "Prints what was done (\"approved PKID\"). Exit status:\n"
    "  0  the step was done.\n"
    "  1  nothing was asked: a database of FOLDER cannot be opened or read, or the account\n"
    "     cannot be set up (the folder's settings name a server out of reach); standard\n"
    "     error says why.\n"
    "  2  bad arguments, nothing asked: a --date that is no day written YYYY-MM-DD and a\n"
    "     TEXT that is not UTF-8 (or holds a control character) are refused so, as is a\n"
    "     FOLDER or NAME that is no server folder or no account database of it.\n"
    "  3  the step was refused or failed and nothing was changed: the reason is printed on\n"
    "     standard error, followed by what the host finds of the document where that\n"
    "     explains it (\"CLAIM-003 is approved, not waiting\", or no document of PKID in\n"
    "     subsystem SYS).\n"
    "  4  a write failed and nothing was written: the folder is read-only, this user may not\n"
    "     write it, the disk is full, or another program (the sqlite3 shell, a backup) kept a\n"
    "     database locked longer than the busy timeout; standard error says which, and the\n"
    "     file, then what the component answered. Or the step was done but its notices to\n"
    "     the recipients were not stored: the line printed says so after what was done, with\n"
    "     the cause and the file.\n";

// The opinions of an approver on every line of a waiting document, as its subsystem holds
// it; none when it holds no such document (the decision then says so).
std::string StoredOpinions(const ServerFolder& server, const std::string& database,
                           const std::string& subsystem, const std::string& pkid,
                           const std::string& opinion, const std::string& remark) {
  // Only the first column of the first row is used, so at most one document per subsystem and key
  // is expected.
  const auto rows = server.Query(
      database, "SELECT cVoucherXml FROM W7_OverVoucher WHERE cSysID = ? AND cPKID = ?",
      {subsystem, pkid});
  // With no row the component still gets an empty opinion set; it then refuses the step itself,
  // and the refusal is explained afterwards by StoredStateSentence.
  if (rows.empty()) return "<Opinions/>";
  corvane::clsVoucher voucher;
  voucher.LoadXml(rows.front().front());
  // Opinions builds one opinion per line of the loaded document, each carrying the same opinion
  // word and remark.
  return Opinions(voucher, opinion, remark);
}

// Whether a login date is a day of the calendar written YYYY-MM-DD.
bool IsLoginDate(const std::string& date) {
  // ParseDate fills serial; it is read only when the shape checks before it have passed, because
  // && stops at the first failure.
  double serial = 0;
  // The shape test demands exactly four, two and two digits with dashes. Then the text must parse
  // and render back unchanged through DateText, so only a text that is the written form of its own
  // serial passes.
  return date.size() == 10 && IsDigits(date.substr(0, 4), 4) && date[4] == '-' &&
         IsDigits(date.substr(5, 2), 2) && date[7] == '-' && IsDigits(date.substr(8, 2), 2) &&
         corvane::ParseDate(date, serial) && corvane::DateText(serial) == date;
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
  // The key is missing in this subsystem, so other subsystems holding the same key are listed in
  // sorted order, pointing at a wrongly named --subsystem.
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
  // take-back accepts the flags "2" and "3", and the other steps accept only "1". An empty answer
  // means the state allowed the step, so the component's reason is shown alone.
  if (command == "take-back") {
    if (flag == "2" || flag == "3") return "";
    return pkid + " is " + StateWord(flag) + ", not approved or rejected";
  }
  return flag == "1" ? "" : pkid + " is " + StateWord(flag) + ", not waiting";
}

}  // namespace

// command is "approve" or "reject", and any other value runs take-back.
int Decide(int argc, char** argv, const std::string& command) {
  Arguments args = Parse(
      argc, argv, {"--server", "--database", "--user", "--date", "--subsystem", "--remark"}, {});
  // The comma operator prints the help, then returns 0.
  if (args.help) return std::fputs(kDecideHelp, stdout), 0;
  const std::string folder = ServerFolderArgument(args);
  const std::string database = Required(args, "--database");
  if (!IsDatabaseName(database)) throw BadArguments{"--database: not a database name"};
  const std::string user = Required(args, "--user");
  const std::string date = Required(args, "--date");
  const std::string subsystem = Required(args, "--subsystem");
  // An absent --remark gives an empty remark.
  const std::string remark = args.values.count("--remark") ? args.values["--remark"] : "";
  // take-back refuses --remark even when its value is empty, because only the presence of the
  // option is tested.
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
  // An empty answer means the remark can be written into the opinions' XML; otherwise it names the
  // offending character.
  const std::string unwritable = corvane::xml::UnwritableCharacter(remark);
  if (!unwritable.empty()) throw BadArguments{unasked + "--remark: " + unwritable};
  // The folder is opened only after every argument check has passed.
  ServerFolder server(folder, "");
  RequireAccountDatabase(server, database);
  // The folder's own settings are applied before OpenControl, since the account may be set up from
  // them.
  UseSettingsOfServer(folder);

  auto control = OpenControl(server, database, "");
  // The approver and login date are set before any step, because the authority and date rules of
  // approve and reject depend on them.
  control->InitOverBudget(user, date);
  // Clearing the last failure means that any failure read below came from the step itself, not
  // from opening or setting up the control.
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
    // No refusal: what kept the step from being written comes first, as the component
    // answers such a failure as a document changed by someone else.
    const std::string text = RefusalText(control->ShareString());
    const std::string& cause = WriteFailure::Last();
    // If the component's text is empty or already contains the cause, nothing is added. Otherwise
    // it is appended in parentheses, so the cause is never printed twice.
    const std::string answered = text.empty() || text.find(cause) != std::string::npos
                                     ? ""
                                     : " (the component answered: " + text + ")";
    std::fprintf(stderr, "corvane: %s %s could not write; nothing was written: %s%s\n",
                 command.c_str(), pkid.c_str(), cause.c_str(), answered.c_str());
    return kWriteFailed;
  }
  if (!done) {
    // The table is queried only on a refusal, and its finding is appended after a semicolon when
    // it is not empty.
    const std::string found = StoredStateSentence(server, database, command, subsystem, pkid);
    const std::string reason =
        RefusalText(control->ShareString()) + (found.empty() ? "" : "; " + found);
    std::fprintf(stderr, "corvane: %s %s refused: %s\n", command.c_str(), pkid.c_str(),
                 reason.c_str());
    return kUndecided;
  }
  // This past-tense word starts both the standard-output line and the notice-failure message.
  const char* past = command == "approve"  ? "approved"
                     : command == "reject" ? "rejected"
                                           : "taken back";
  // The step is committed; its notices, sent after it, may not be.
  const std::string& unsent = WriteFailure::Last();
  // The step is done, but a write after it failed. The result is printed on standard output and on
  // standard error, and the command exits as a write failure even though the decision stands.
  if (!unsent.empty()) {
    std::printf("%s %s; its notices were not stored: %s\n", past, pkid.c_str(), unsent.c_str());
    std::fprintf(stderr, "corvane: %s %s: %s, but its notices were not stored: %s\n",
                 command.c_str(), pkid.c_str(), past, unsent.c_str());
    return kWriteFailed;
  }
  std::printf("%s %s\n", past, pkid.c_str());
  return kDecided;
}

}  // namespace corvane::host
