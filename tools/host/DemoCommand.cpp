/*
 * Lays out a fresh demo server folder, checks every sample document in it and runs one approval
 * round on the results, printing each step. Demo takes a folder from --dir or makes a temporary
 * one, refuses any folder that already holds a database, and builds the account, budget and system
 * databases from the schema folder's demo scripts. One control, bound to the demo user, checks
 * each sample XML document in name order. It writes each document's over-budget detail XML under
 * results and holds the documents that need approval. When at least two are held, RunApprovals
 * opens a second control as the approver and approves, rejects and takes back, printing the stored
 * state after each step. UseSettingsOf points the settings at the folder before either control is
 * opened.
 */
#include "tools/host/DemoCommand.h"

#include <stdlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/clsControl.h"
#include "documents/clsVoucher.h"
#include "documents/clsVoucherChild.h"
#include "documents/clsVoucherChilds.h"
#include "platform/Variant.h"
#include "tools/ServerFolder.h"
#include "tools/host/Approval.h"
#include "tools/host/Arguments.h"
#include "tools/host/DocumentFile.h"
#include "tools/host/HostFolder.h"
#include "tools/host/HostText.h"

namespace corvane::host {

namespace {

namespace fs = std::filesystem;
using corvane::tools::ServerFolder;

constexpr const char* kDemoAccount = "001";
constexpr const char* kDemoYear = "2026";
constexpr const char* kDemoUser = "demo";
constexpr const char* kDemoApprover = "boss";
constexpr const char* kDemoLoginDate = "2026-02-28";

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

// Parses a stored decimal text and prints it again with %g, so "1200.000000" becomes "1200". %g
// keeps six significant digits, so 1234567 prints as "1.23457e+06". std::stod throws on a text
// that holds no number.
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
  // Each row holds the selected columns in SELECT order: key, OverFlag, auditor, audit time,
  // remark.
  for (const auto& row : server.Query(account,
                                      "SELECT cPKID, iOverFlag, cAuditor, dAuditTime, cAuditRemark "
                                      "FROM W7_OverVoucher ORDER BY cPKID",
                                      {})) {
    // Padded always leaves at least one blank after a value, so a value longer than its column
    // still stays apart from the next one.
    std::string line = "  " + Padded(row[0], 12) + Padded(row[1] + " " + OverFlagName(row[1]), 13) +
                       Padded(row[2], 7) + Padded(row[3], 12) + row[4];
    // Drops the padding left at the end of the line when the remark and the earlier trailing
    // columns are empty.
    line.erase(line.find_last_not_of(' ') + 1);
    std::printf("%s\n", line.c_str());
  }
  // Collects the distinct item codes of all held documents in the order they are first seen, so an
  // item that several documents post into prints its amounts only once.
  std::vector<std::string> items;
  for (const auto& voucher : held) {
    // The lines are indexed from 0 through a Variant; Count is read again on each pass.
    for (int32_t i = 0; i < voucher->VoucherChilds()->Count(); ++i) {
      const std::string item = voucher->VoucherChilds()->Item(corvane::Variant(i))->itemCode();
      if (std::find(items.begin(), items.end(), item) == items.end()) items.push_back(item);
    }
  }
  // Each item can yield several rows, one for each caliber it has fact data under, all for the one
  // target code in the query.
  for (const std::string& item : items) {
    for (const auto& row :
         server.Query(budget,
                      "SELECT i.cItemName, f.cCaliberKey1, f.cCaliberCode1, f.fPeriod2 "
                      "FROM BG_CtrlFactDatas f JOIN BG_Item i ON i.cItemCode = f.cItemCode "
                      "WHERE f.cItemCode = ? AND f.cTargetCode = '12210001'",
                      {item})) {
      // fPeriod2 is printed as the February amount.
      std::printf("  February actual of %s (%s %s): %s\n", row[0].c_str(), row[1].c_str(),
                  row[2].c_str(), NumberOf(row[3]).c_str());
    }
  }
}

// An approver approves the first waiting document, rejects the second and takes the
// approval of the first back.
void RunApprovals(const ServerFolder& server, const std::string& account, const std::string& budget,
                  const std::vector<std::shared_ptr<corvane::clsVoucher>>& held) {
  // The approver works on a control of its own with no user bound. InitOverBudget supplies its
  // name and login date instead.
  std::printf("\napproval by %s, login date %s:\n", kDemoApprover, kDemoLoginDate);
  auto approver = OpenControl(server, account, "");
  approver->InitOverBudget(kDemoApprover, kDemoLoginDate);
  // The caller runs this only with at least two held documents, so both indexes exist.
  corvane::clsVoucher& first = *held[0];
  corvane::clsVoucher& second = *held[1];
  // Pairs each printed label with a deferred call, so every step is run, reported and followed by
  // the state printout in the same way.
  struct Step {
    std::string name;
    std::function<bool()> run;
  };
  // The lambdas capture approver, first and second by reference, which is sound because they only
  // run inside this function. The order matters: the take-back acts on the approval that the first
  // step made.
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
    // A refused step carries the component's reason in ShareString, flattened to one line for the
    // report.
    const std::string why = done ? "" : " (" + OneLine(approver->ShareString()) + ")";
    std::printf("%s: %s%s\n", step.name.c_str(), done ? "True" : "False", why.c_str());
    // The state is printed after failed steps too, so it shows that a refusal changed nothing.
    PrintApprovalState(server, account, budget, held);
  }
  // count(*) always returns one row, so front().front() is the count.
  const auto outbox =
      server.Query(ServerFolder::SystemDatabase(), "SELECT count(*) FROM MC_Outbox", {});
  std::printf("messages in the message centre's outbox: %s\n", outbox.front().front().c_str());
}

// Whether a folder holds any database file (or cannot be listed, and so might).
bool HoldsDatabases(const std::string& folder) {
  // A missing folder counts as empty unless exists itself failed. A listing error stops the loop
  // and returns true, so a folder that cannot be read is refused rather than written into.
  std::error_code error;
  if (!fs::exists(folder, error)) return static_cast<bool>(error);
  for (fs::directory_iterator entry(folder, error), end; !error && entry != end;
       entry.increment(error)) {
    if (entry->path().extension() == ".db") return true;
  }
  return static_cast<bool>(error);
}

// mkdtemp replaces the XXXXXX in the string itself and creates that folder with a unique name. The
// string's buffer is writable through data(), so pattern holds the final name afterwards.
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
  // Only caliber 1 is set, to department 01. The other caliber pairs are sent as empty elements.
  const std::string calibers =
      "<CaliberKey1>Department</CaliberKey1><CaliberCode1>01</CaliberCode1>"
      "<CaliberKey2/><CaliberCode2/><CaliberKey3/><CaliberCode3/>";
  // "NE" is passed as the control object, as it is in the control data request below.
  std::string remnant = control.GetRemnantBudgetValue(
      "<Request><Code>6601</Code><Date>2026-02-10</Date>" + calibers + "</Request>", "NE");
  // Removes carriage returns so that the reply prints with plain line ends.
  remnant.erase(std::remove(remnant.begin(), remnant.end(), '\r'), remnant.end());
  std::printf("\navailable budget of item 6601, department 01, on 2026-02-10:\n%s\n",
              remnant.c_str());
  // The row names the item and calibers and leaves its value elements empty in the request.
  const std::string controlData = control.GetControlData(
      "<Request><Date>2026-02-10</Date><ControlObject>NE</ControlObject><Row>"
      "<ItemCode>6601</ItemCode>" +
      calibers + "<BudgetValue/><FactValue/><RemnantValue/></Row></Request>");
  std::printf("\ncontrol data of item 6601, department 01, on 2026-02-10:\n%s\n",
              controlData.c_str());
}

}  // namespace

// Returns 0 after a full run. Bad options and refused folders throw BadArguments, and other
// failures throw runtime errors, so no partial run reports success.
int Demo(int argc, char** argv) {
  Arguments args = Parse(argc, argv, {"--dir"}, {});
  // The comma expression prints the help and then returns 0.
  if (args.help) return std::fputs(kDemoHelp, stdout), 0;
  if (!args.words.empty()) throw BadArguments{"unexpected " + args.words.front()};
  // A relative --dir is made absolute and normalized, so "./a/../demo" run in /home/u becomes
  // /home/u/demo. That full path is also what the messages print.
  std::string folder = args.values.count("--dir")
                           ? fs::absolute(args.values["--dir"]).lexically_normal().string()
                           : NewTemporaryFolder();
  // A folder name holding ";" is refused here, before anything is created.
  if (folder.find(';') != std::string::npos) {
    throw BadArguments{"--dir: a folder name with \";\" cannot be used"};
  }
  // The demo adds users, budgets and messages of its own: never into someone's data.
  if (HoldsDatabases(folder)) {
    throw BadArguments{"--dir: " + folder +
                       " holds databases already; the demo needs a new folder"};
  }

  // SchemaFolder throws when no schema folder is found, before any database is created.
  const std::string schema = SchemaFolder();
  ServerFolder server(folder, schema);
  const std::string account = ServerFolder::AccountDatabase(kDemoAccount, kDemoYear);
  const std::string budget = ServerFolder::BudgetDatabase(kDemoAccount, kDemoYear);
  std::fprintf(stderr, "laying out the demo databases in %s\n", folder.c_str());
  // Create lays out the empty databases first. The demo scripts then fill the account, budget and
  // system databases in turn.
  server.Create(kDemoAccount, kDemoYear);
  server.RunScript(account, "demo_account.sql");
  server.RunScript(budget, "demo_budget.sql");
  server.RunScript(ServerFolder::SystemDatabase(), "demo_system.sql");
  // Sets the settings folder before OpenControl below, so both controls read the demo folder's
  // settings.
  UseSettingsOf(folder);

  // Takes the sample documents from schema/demo and sorts them, so the order of checks and of held
  // documents does not depend on the directory listing. The first two that need approval become
  // the approved and the rejected one.
  std::vector<fs::path> documents;
  for (const auto& entry : fs::directory_iterator(fs::path(schema) / "demo")) {
    if (entry.path().extension() == ".xml") documents.push_back(entry.path());
  }
  std::sort(documents.begin(), documents.end());
  // create_directories does nothing when results already exists.
  const fs::path results = fs::path(folder) / "results";
  fs::create_directories(results);

  // A single control bound to the demo user checks every document.
  auto control = OpenControl(server, account, kDemoUser);
  std::vector<std::string> written;
  std::vector<std::shared_ptr<corvane::clsVoucher>> held;
  std::printf("%s%s%s%s\n", Padded("document", 30).c_str(), Padded("lines", 7).c_str(),
              Padded("verdict", 22).c_str(), "message");
  for (size_t i = 0; i < documents.size(); ++i) {
    const std::string name = documents[i].filename().string();
    std::fprintf(stderr, "[%zu/%zu] checking %s\n", i + 1, documents.size(), name.c_str());
    // LoadDocument throws Unreadable for a file without a readable document, which ends the whole
    // demo.
    auto voucher = LoadDocument(documents[i].string());
    // CheckOverBudget sets the voucher's ControlResult and ControlResultInfo, which the report
    // below reads.
    control->CheckOverBudget(voucher);
    const std::string verdict =
        std::to_string(voucher->ControlResult()) + " " + VerdictName(voucher->ControlResult());
    std::printf("%s%s%s%s\n", Padded(name, 30).c_str(),
                Padded(std::to_string(voucher->VoucherChilds()->Count()), 7).c_str(),
                Padded(verdict, 22).c_str(), OneLine(voucher->ControlResultInfo()).c_str());
    // The result file is named after the document's stem, so a.xml is written as
    // results/a.result.xml.
    const fs::path result = results / (documents[i].stem().string() + ".result.xml");
    WriteFile(result.string(), voucher->GetOverBudgetDetailsXml());
    written.push_back(result.string());
    // HoldForApproval returns an empty text when the document is held. Any refusal aborts the
    // demo, since the approval round depends on the held documents.
    if (voucher->ControlResult() == kNeedsApproval) {
      const std::string refusal = HoldForApproval(*control, *voucher);
      if (!refusal.empty()) throw std::runtime_error(name + " is not held: " + refusal);
      held.push_back(voucher);
    }
  }
  PrintBudgetQueries(*control);
  std::printf("\nover-budget result XML:\n");
  for (const std::string& path : written) std::printf("  %s\n", path.c_str());
  // With fewer than two held documents the approval round is skipped without a message.
  if (held.size() >= 2) RunApprovals(server, account, budget, held);
  std::printf("databases: %s\n", folder.c_str());
  return 0;
}

}  // namespace corvane::host
