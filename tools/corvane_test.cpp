#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "core/clsControl.h"
#include "platform/Variant.h"
#include "platform/ado/Connection.h"
#include "platform/ado/Recordset.h"
#include "tests/AnotherProgramsLock.h"
#include "tests/ApprovalScenario.h"
#include "tests/Drivers.h"
#include "tests/FolderChecks.h"
#include "tests/KillingVfs.h"

namespace {

namespace fs = std::filesystem;

struct HostRun {
  int status = -1;
  std::string output;
};

// Runs a shell command and collects its standard output.
HostRun RunShell(const std::string& command) {
  HostRun run;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  char buffer[4096];
  size_t read = 0;
  while ((read = fread(buffer, 1, sizeof buffer, pipe)) > 0) run.output.append(buffer, read);
  int status = pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// Runs the built host with `arguments` and collects its standard output.
HostRun RunHost(const std::string& arguments) {
  return RunShell(std::string(CORVANE_HOST) + " " + arguments + " 2>/dev/null");
}

// The same with its standard error in place of its output.
HostRun RunHostForErrors(const std::string& arguments) {
  return RunShell(std::string(CORVANE_HOST) + " " + arguments + " 2>&1 >/dev/null");
}

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string DemoDocument(const std::string& name) {
  return (fs::path(CORVANE_SOURCE_DIR) / "schema/demo" / name).string();
}

// A demo document with each `from` replaced by its `to`, saved as `file`.
std::string DemoVariant(const std::string& demo, const fs::path& file,
                        const std::vector<std::pair<std::string, std::string>>& changes) {
  std::string xml = ReadText(DemoDocument(demo));
  for (const auto& [from, to] : changes) {
    const size_t at = xml.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) xml.replace(at, from.size(), to);
  }
  std::ofstream(file) << xml;
  return file.string();
}

class HostTest : public testing::Test {
 protected:
  void SetUp() override {
    // A parameterised test's name holds "/".
    std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
    std::replace(name.begin(), name.end(), '/', '-');
    folder_ = fs::temp_directory_path() / ("corvane-host-" + std::to_string(getpid()) + "-" + name);
    fs::remove_all(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  fs::path folder_;
};

TEST_F(HostTest, DemoPrintsEveryVerdict) {
  HostRun run = RunHost("demo --dir " + folder_.string());
  ASSERT_EQ(run.status, 0) << run.output;
  for (const char* verdict :
       {"-1 passed", "0 blocked", "1 needs approval", "2 warning", "3 no budget"}) {
    EXPECT_NE(run.output.find(verdict), std::string::npos) << verdict << "\n" << run.output;
  }
  EXPECT_TRUE(fs::exists(folder_ / "results"));
}

// After the checks the two claims that need approval wait in their subsystem: the first is
// approved (posted), the second rejected, and the approval of the first taken back (posted
// negated), each step followed by the stored state.
TEST_F(HostTest, DemoApprovesRejectsAndTakesBack) {
  HostRun run = RunHost("demo --dir " + folder_.string());
  ASSERT_EQ(run.status, 0) << run.output;
  const std::vector<std::string> expected = {
      "approval by boss, login date 2026-02-28:",
      "approve CLAIM-003: True",
      "CLAIM-003   2 approved   Boss   2026-02-28  a client's visit",
      "CLAIM-007   1 waiting",
      "February actual of Entertainment (Department 01): 140",
      "reject CLAIM-007: True",
      "CLAIM-007   3 rejected   Boss   2026-02-28  over the team's limit",
      "February actual of Entertainment (Department 01): 140",
      "take back CLAIM-003: True",
      "CLAIM-003   1 waiting",
      "February actual of Entertainment (Department 01): 60",
  };
  size_t at = 0;
  for (const std::string& line : expected) {
    size_t found = run.output.find(line, at);
    ASSERT_NE(found, std::string::npos) << "missing in order: " << line << "\n" << run.output;
    at = found + line.size();
  }
}

TEST_F(HostTest, DemoPrintsTheAvailableBudgetAndControlDataAfterTheChecks) {
  HostRun run = RunHost("demo --dir " + folder_.string());
  ASSERT_EQ(run.status, 0) << run.output;
  // February's travel budget of the sales department after the travel claim of 80.
  const size_t remnant = run.output.find("当期可用预算：70.\n");
  EXPECT_NE(remnant, std::string::npos) << run.output;
  EXPECT_GT(remnant, run.output.find("06-training-ledger.xml")) << run.output;
  EXPECT_NE(run.output.find("<FactValue>130.</FactValue><RemnantValue>70.</RemnantValue>"),
            std::string::npos)
      << run.output;
}

TEST_F(HostTest, CheckPrintsTheResultOfAUsersDocument) {
  ASSERT_EQ(RunHost("demo --dir " + folder_.string()).status, 0);
  const std::string document =
      (fs::path(CORVANE_SOURCE_DIR) / "schema/demo/03-client-dinner-claim.xml").string();

  HostRun run = RunHost("check --server " + folder_.string() +
                        " --database ZKDATA_001_2026 --no-update " + document);

  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output.rfind("<Voucher>", 0), 0u) << run.output;
  EXPECT_NE(run.output.find("<ControlResult>1</ControlResult>"), std::string::npos);
}

// Every database file of a server folder, by name, with its bytes.
std::map<std::string, std::string> Databases(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().extension() != ".db") continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    files[entry.path().filename().string()] = bytes.str();
  }
  return files;
}

TEST_F(HostTest, ADocumentWhoseLinesShareAKeyIsUnreadableAndNothingIsPosted) {
  ASSERT_EQ(RunHost("demo --dir " + folder_.string()).status, 0);
  std::ifstream in(fs::path(CORVANE_SOURCE_DIR) / "schema/demo/01-travel-claim.xml");
  std::ostringstream text;
  text << in.rdbuf();
  std::string xml = text.str();
  const size_t begin = xml.find("<VoucherChild>");
  const size_t end = xml.find("</VoucherChild>") + std::string("</VoucherChild>").size();
  ASSERT_NE(begin, std::string::npos);
  xml.insert(end, xml.substr(begin, end - begin));  // the line twice, with one RowID
  const fs::path document = folder_ / "twice.xml";
  std::ofstream(document) << xml;
  const auto before = Databases(folder_);
  ASSERT_FALSE(before.empty());

  HostRun run = RunHost("check --server " + folder_.string() + " --database ZKDATA_001_2026 " +
                        document.string());

  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.output, "") << "no result of a check";
  EXPECT_TRUE(Databases(folder_) == before) << "nothing posted";
}

TEST_F(HostTest, BadArgumentsAndUnreadableFilesExitWith2) {
  const std::string server = "--server " + folder_.string() + " --database ZKDATA_001_2026 ";
  for (const std::string& arguments :
       {std::string("check"), std::string("check --server ") + folder_.string(),
        server + (folder_ / "missing.xml").string(), std::string("no-such-command")}) {
    EXPECT_EQ(RunHost(arguments).status, 2) << arguments;
  }
}

TEST_F(HostTest, VersionPrintsTheVersionOnly) {
  HostRun run = RunHost("--version");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output, "0.1.0\n");
}

// A script tells a verdict (0, whatever it is) from a check that could not decide (3), a
// document that cannot be read (1) and bad arguments (2).
TEST_F(HostTest, CheckExitStatusTellsAVerdictFromAFailure) {
  ASSERT_EQ(RunHost("demo --dir " + folder_.string()).status, 0);
  const std::string travel = ReadText(DemoDocument("01-travel-claim.xml"));
  auto variant = [&](const std::string& name, const std::string& from, const std::string& to) {
    std::string xml = travel;
    const size_t at = xml.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    xml.replace(at, from.size(), to);
    std::ofstream(folder_ / name) << xml;
    return (folder_ / name).string();
  };
  const std::string noSubsystem =
      variant("no-subsystem.xml", "<ControlObject>NE<", "<ControlObject>XX<");
  const std::string notANumber = variant("nan.xml", "<FactValue>80<", "<FactValue>8O<");
  const std::string notWellFormed = variant("broken.xml", "</Summary>", "</Summry>");
  const std::string check =
      "check --server " + folder_.string() + " --database ZKDATA_001_2026 --no-update --summary ";

  struct Case {
    std::string documents;
    int status;
    std::string output;  // a piece of the summary
  };
  const std::vector<Case> cases = {
      {DemoDocument("02-trade-fair-claim.xml"), 0, "0\tblocked\t"},
      {DemoDocument("03-client-dinner-claim.xml"), 0, "1\tneeds approval\t"},
      {noSubsystem, 3, "-\terror\t"},
      {notANumber, 1, "-\tunreadable\t"},
      {notWellFormed, 1, "-\tunreadable\t"},
      {DemoDocument("04-office-supplies-claim.xml") + " " + noSubsystem, 3, "2\twarning\t"},
      {noSubsystem + " " + notANumber, 1, "-\terror\t"},
  };
  for (const Case& c : cases) {
    HostRun run = RunHost(check + c.documents);
    EXPECT_EQ(run.status, c.status) << c.documents << "\n" << run.output;
    EXPECT_NE(run.output.find(c.output), std::string::npos) << c.documents << "\n" << run.output;
  }

  // What went wrong is said on standard error: where, and which element.
  EXPECT_NE(RunHostForErrors(check + notWellFormed).output.find("line 6, column"),
            std::string::npos);
  EXPECT_NE(RunHostForErrors(check + notANumber)
                .output.find("the amount <FactValue> \"8O\" of the line \"1\" is not a number"),
            std::string::npos);

  // An account whose budget link is gone cannot be checked at all.
  RunShell("sqlite3 " + (folder_ / "zkdata_001_2026.db").string() +
           " 'DELETE FROM BG_BudgetAccount'");
  EXPECT_EQ(RunHost(check + DemoDocument("01-travel-claim.xml")).status, 3);
}

// A document not audited whose lines are all approved already (OverFlag 2), or that has no
// line, comes back from the check as it came: the host says it is unchecked, with status 5
// and "-" in place of a verdict, never the ControlResult the file carries, holds nothing and
// writes nothing. An audited one is checked. With several documents 3 goes before 5.
TEST_F(HostTest, ADocumentTheCheckLeavesUncheckedHasNoVerdict) {
  ASSERT_EQ(RunHost("demo --dir " + folder_.string()).status, 0);
  const std::string travel = "01-travel-claim.xml";
  const std::string xml = ReadText(DemoDocument(travel));
  const size_t begin = xml.find("<VoucherChilds>");
  const size_t end = xml.find("</VoucherChilds>") + std::string("</VoucherChilds>").size();
  const std::string noLine = DemoVariant(travel, folder_ / "no-line.xml",
                                         {{xml.substr(begin, end - begin), "<VoucherChilds/>"},
                                          {"<PKID>", "<ControlResult>-1</ControlResult><PKID>"}});
  // The travel claim with its line approved and `element` added to the document.
  auto approvedLine = [&](const std::string& name, const std::string& element) {
    return DemoVariant(travel, folder_ / name,
                       {{"<RowID>1</RowID>", "<RowID>1</RowID><OverFlag>2</OverFlag>"},
                        {"<PKID>", element + "<PKID>"}});
  };
  const std::string approved = approvedLine("approved.xml", "<ControlResult>-1</ControlResult>");
  const std::string waiting = approvedLine("waiting.xml", "<ControlResult>1</ControlResult>");
  const std::string audited = approvedLine("audited.xml", "<VoucherAudited>1</VoucherAudited>");
  const std::string noSubsystem =
      DemoVariant(travel, folder_ / "xx.xml", {{"<ControlObject>NE<", "<ControlObject>XX<"}});
  const std::string check = "check --server " + folder_.string() + " --database ZKDATA_001_2026 ";
  const std::string noLineSaid = "not checked: the document has no line (no VoucherChild)";
  const std::string approvedSaid =
      "not checked: every line is marked approved already (OverFlag 2)";
  struct Case {
    std::string arguments;
    int status;
    std::string output;  // how the output begins: the summary's first line, or the XML
  };
  const std::vector<Case> cases = {
      {"--summary " + noLine, 5, "-\tunchecked\t" + noLineSaid + "\t" + noLine + "\n"},
      {"--summary " + approved, 5, "-\tunchecked\t" + approvedSaid + "\t" + approved + "\n"},
      {"--summary --hold " + waiting, 5, "-\tunchecked\t" + approvedSaid + "\t" + waiting + "\n"},
      {"--summary " + audited, 0, "-1\tpassed\t通过\t" + audited},
      {"--summary " + approved + " " + DemoDocument("02-trade-fair-claim.xml"), 5,
       "-\tunchecked\t" + approvedSaid + "\t" + approved + "\n"},
      {"--summary " + approved + " " + noSubsystem, 3,
       "-\tunchecked\t" + approvedSaid + "\t" + approved + "\n"},
      {approved, 5, "<Voucher><PKID>CLAIM-001</PKID>"},
  };
  const auto before = Databases(folder_);
  for (const Case& c : cases) {
    HostRun run = RunHost(check + c.arguments);
    EXPECT_EQ(run.status, c.status) << c.arguments << "\n" << run.output;
    EXPECT_EQ(run.output.rfind(c.output, 0), 0u) << c.arguments << "\n" << run.output;
  }
  EXPECT_NE(RunHostForErrors(check + approved).output.find(approvedSaid), std::string::npos);
  EXPECT_NE(RunHost("check --help").output.find("else 5 when one was left unchecked"),
            std::string::npos);
  HostRun waits = RunShell("sqlite3 " + (folder_ / "zkdata_001_2026.db").string() +
                           " \"SELECT count(*) FROM W7_OverVoucher WHERE cPKID = 'CLAIM-001'\"");
  EXPECT_EQ(waits.output, "0\n") << "nothing held";
  EXPECT_TRUE(Databases(folder_).at("zkbudget_001_2026.db") == before.at("zkbudget_001_2026.db"))
      << "nothing posted";
}

// A check that could not decide on the document's date or subsystem keeps the component's
// message and adds what the document says and what the folder holds: the date and the
// account years, the init that adds a missing year or the account year to check against,
// the subsystem. The result XML keeps the component's message alone.
TEST_F(HostTest, AnUndecidedCheckNamesTheDocumentsDateOrSubsystem) {
  ASSERT_EQ(RunHost("demo --dir " + folder_.string()).status, 0);
  const std::string travel = "01-travel-claim.xml";
  auto dated = [&](const std::string& name, const std::string& date) {
    return DemoVariant(travel, folder_ / name,
                       {{"<VoucherDate>2026-02-10<", "<VoucherDate>" + date + "<"}});
  };
  const std::string slashed = dated("slashed.xml", "20/04/2026");
  const std::string noDay = dated("no-day.xml", "2026-02-30");
  const std::string late = dated("late.xml", "2027-02-10");
  const std::string undated =
      DemoVariant(travel, folder_ / "undated.xml", {{"<VoucherDate>2026-02-10</VoucherDate>", ""}});
  const std::string noSubsystem =
      DemoVariant(travel, folder_ / "xx.xml", {{"<ControlObject>NE<", "<ControlObject>XX<"}});
  const std::string filling = "给单据填充预算金额和超预算金额时出错:";
  const std::string years = " (the folder holds the account years ZKDATA_001_2026 of account 001)";
  const std::string on = " --server " + folder_.string() + " --database ";
  const std::string check = "check --no-update --summary" + on;
  struct Case {
    std::string arguments;
    std::string message;
  };
  const std::vector<Case> cases = {
      {check + "ZKDATA_001_2026 " + slashed,
       filling +
           "单据日期不合法; the document's VoucherDate \"20/04/2026\" is no day written "
           "yyyy-mm-dd" +
           years},
      {check + "ZKDATA_001_2026 " + noDay,
       filling +
           "单据日期不合法; the document's VoucherDate \"2026-02-30\" is no day written "
           "yyyy-mm-dd" +
           years},
      {check + "ZKDATA_001_2026 " + undated,
       filling + "单据日期不合法; the document has no VoucherDate" + years},
      {check + "ZKDATA_001_2026 " + late,
       filling +
           "没有找到单据日期的会计期间; the document is dated 2027-02-10, and the folder "
           "holds the account years ZKDATA_001_2026 of account 001: corvane init --server " +
           folder_.string() + " --account 001 --year 2027 adds the account year 2027"},
      {check + "ZKDATA_001_2026 " + noSubsystem,
       "子系统不存在; the document's ControlObject \"XX\" is no subsystem of this account (its "
       "subsystems: GL, NE)"},
  };
  for (const Case& c : cases) {
    HostRun run = RunHost(c.arguments);
    EXPECT_EQ(run.status, 3) << c.arguments;
    const std::string file = c.arguments.substr(c.arguments.rfind(' ') + 1);
    EXPECT_EQ(run.output, "-\terror\t" + c.message + "\t" + file + "\n") << c.arguments;
    EXPECT_NE(RunHostForErrors(c.arguments).output.find(c.message), std::string::npos)
        << c.arguments;
  }
  HostRun xml = RunHost("check --no-update" + on + "ZKDATA_001_2026 " + noSubsystem);
  EXPECT_NE(xml.output.find(">子系统不存在<"), std::string::npos) << xml.output;

  // Once the folder holds the year, the late claim is sent there; checked there, against an
  // empty budget, its subsystem is not known.
  ASSERT_EQ(RunHost("init --server " + folder_.string() + " --account 001 --year 2027").status, 0);
  HostRun there = RunHost(check + "ZKDATA_001_2026 " + late);
  EXPECT_NE(there.output.find("holds the account years ZKDATA_001_2026, ZKDATA_001_2027 of "
                              "account 001: check it against ZKDATA_001_2027\t"),
            std::string::npos)
      << there.output;
  HostRun empty = RunHost(check + "ZKDATA_001_2027 " + late);
  EXPECT_NE(empty.output.find("子系统不存在; the document's ControlObject \"NE\" is no subsystem "
                              "of this account (it has none"),
            std::string::npos)
      << empty.output;
}

TEST_F(HostTest, SummaryPrintsOneLinePerDocument) {
  ASSERT_EQ(RunHost("demo --dir " + folder_.string()).status, 0);
  const std::string blocked = DemoDocument("02-trade-fair-claim.xml");
  const std::string waiting = DemoDocument("03-client-dinner-claim.xml");
  HostRun run =
      RunHost("check --server " + folder_.string() +
              " --database ZKDATA_001_2026 --no-update --summary " + blocked + " " + waiting);
  ASSERT_EQ(run.status, 0);
  EXPECT_EQ(run.output, "0\tblocked\t当前单据超预算，审核未能通过\t" + blocked +
                            "\n"
                            "1\tneeds approval\t当前单据超预算，需要超预算审批\t" +
                            waiting + "\n");
}

// Every file given to check --summary has its line, in the order given, ending with the
// file: one that cannot be read says why and the files after it are still checked. A file that
// cannot be opened gives status 2, else one without a readable document 1.
TEST_F(HostTest, SummaryPrintsALineForEveryFileInTheOrderGiven) {
  ASSERT_EQ(RunHost("demo --dir " + folder_.string()).status, 0);
  const std::string missing = (folder_ / "missing.xml").string();
  const std::string broken = (folder_ / "broken.xml").string();
  std::ofstream(broken) << "<Voucher><PKID>X</Voucher>";
  const std::string large = (folder_ / "large.xml").string();
  std::ofstream(large) << "<Voucher/>";
  fs::resize_file(large, (16u << 20) + 1);
  const std::string blocked = DemoDocument("02-trade-fair-claim.xml");
  const std::string waiting = DemoDocument("03-client-dinner-claim.xml");
  struct Line {
    std::string file;
    std::string begin;  // the line's verdict and word
    std::string piece;  // a piece of its message
  };
  struct Case {
    std::vector<Line> lines;
    int status;
  };
  const Line missingLine{missing, "-\tunreadable\t",
                         "cannot read " + missing + ": No such file or directory"};
  const Line brokenLine{broken, "-\tunreadable\t", broken + ": unreadable document"};
  const Line largeLine{large, "-\tunreadable\t", "cannot read " + large + ": larger than 16 MiB"};
  const Line blockedLine{blocked, "0\tblocked\t", "当前单据超预算，审核未能通过"};
  const Line waitingLine{waiting, "1\tneeds approval\t", "需要超预算审批"};
  const std::vector<Case> cases = {
      {{missingLine, blockedLine, brokenLine, waitingLine}, 2},
      {{blockedLine, largeLine, waitingLine}, 2},
      {{blockedLine, brokenLine, waitingLine}, 1},
      {{waitingLine, blockedLine}, 0},
  };
  for (const Case& c : cases) {
    std::string files;
    for (const Line& line : c.lines) files += " " + line.file;
    HostRun run = RunHost("check --server " + folder_.string() +
                          " --database ZKDATA_001_2026 --no-update --summary" + files);
    EXPECT_EQ(run.status, c.status) << files << "\n" << run.output;
    std::istringstream printed(run.output);
    std::vector<std::string> lines;
    for (std::string line; std::getline(printed, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), c.lines.size()) << files << "\n" << run.output;
    for (size_t i = 0; i < lines.size(); ++i) {
      EXPECT_EQ(lines[i].rfind(c.lines[i].begin, 0), 0u) << lines[i];
      EXPECT_NE(lines[i].find(c.lines[i].piece), std::string::npos) << lines[i];
      const std::string named = "\t" + c.lines[i].file;
      EXPECT_EQ(lines[i].substr(lines[i].size() - std::min(named.size(), lines[i].size())), named)
          << "the line ends with its file: " << lines[i];
    }
  }
}

// A copied server folder names its own databases: a check in the copy posts into the copy
// and sends its notices to the copy's outbox, and the original stays as it was.
TEST_F(HostTest, ACopiedServerFolderChecksAndWritesOnlyInsideItself) {
  const fs::path original = folder_ / "original";
  const fs::path copy = folder_ / "copy";
  ASSERT_EQ(RunHost("demo --dir " + original.string()).status, 0);
  fs::copy(original, copy, fs::copy_options::recursive);
  const auto before = Databases(original);
  const auto copyBefore = Databases(copy);

  HostRun run =
      RunHost("check --server " + copy.string() + " --database ZKDATA_001_2026 --summary " +
              DemoDocument("04-office-supplies-claim.xml") + " " +
              DemoDocument("03-client-dinner-claim.xml"));

  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(run.output.rfind("2\twarning", 0), 0u) << run.output;
  EXPECT_TRUE(Databases(original) == before) << "the original is untouched";
  const auto copyAfter = Databases(copy);
  EXPECT_TRUE(copyAfter.at("zkbudget_001_2026.db") != copyBefore.at("zkbudget_001_2026.db"))
      << "posted into the copy";
  EXPECT_TRUE(copyAfter.at("zksystem.db") != copyBefore.at("zksystem.db"))
      << "the approval request went to the copy's outbox";
}

TEST_F(HostTest, InitAddsAnotherAccountYearToAServerFolder) {
  const std::string server = "init --server " + folder_.string();
  ASSERT_EQ(RunHost(server + " --account 001 --year 2026").status, 0);
  EXPECT_EQ(RunHost(server + " --account 001 --year 2027").status, 0);
  EXPECT_EQ(RunHost(server + " --account 002 --year 2026").status, 0);
  EXPECT_EQ(RunHost(server + " --account 001 --year 2026").status, 2) << "there already";
  for (const char* file : {"zkdata_001_2026.db", "zkbudget_001_2027.db", "zkdata_002_2026.db"}) {
    EXPECT_TRUE(fs::exists(folder_ / file)) << file;
  }
  HostRun periods = RunShell("sqlite3 " + (folder_ / "zksystem.db").string() +
                             " 'SELECT cAcc_Id || iYear, count(*) FROM KA_period GROUP BY 1'");
  EXPECT_EQ(periods.output, "0012026|12\n0012027|12\n0022026|12\n");
  HostRun link = RunShell("sqlite3 " + (folder_ / "zkdata_001_2027.db").string() +
                          " 'SELECT cConnString FROM BG_BudgetAccount'");
  EXPECT_EQ(link.output, "server=local;database=ZKBUDGET_001_2027;password=;\n");
}

// An init answers success only for an account year a check can use: once laid out, the
// account database is opened as a check opens it. Here the folder's settings send the server
// "local" of its budget links to a folder that is not there.
TEST_F(HostTest, InitFailsWhenACheckCannotUseTheAccountYearItAdded) {
  const std::string server = "init --server " + folder_.string();
  ASSERT_EQ(RunHost(server + " --account 001 --year 2026").status, 0);
  const fs::path settings = folder_ / "Corvane_Config.INI";
  std::string text = ReadText(settings);
  const std::string local = "local=sqlite:.";
  ASSERT_NE(text.find(local), std::string::npos) << text;
  text.replace(text.find(local), local.size(), "local=sqlite:" + (folder_ / "gone").string());
  std::ofstream(settings, std::ios::binary | std::ios::trunc) << text;

  HostRun run = RunHostForErrors(server + " --account 001 --year 2027");

  EXPECT_EQ(run.status, 1) << run.output;
  EXPECT_NE(run.output.find("a check cannot use ZKDATA_001_2027: "), std::string::npos)
      << run.output;
  EXPECT_NE(run.output.find((folder_ / "gone").string()), std::string::npos) << run.output;
}

// A fenced block of a markdown text: its info string's words and its lines.
struct Block {
  std::string language;
  std::string argument;
  std::vector<std::string> lines;
};

std::vector<Block> FencedBlocks(const std::string& markdown) {
  std::vector<Block> blocks;
  std::istringstream in(markdown);
  std::string line;
  Block* open = nullptr;
  while (std::getline(in, line)) {
    if (line.rfind("```", 0) == 0) {
      if (open != nullptr) {
        open = nullptr;
        continue;
      }
      std::istringstream info(line.substr(3));
      open = &blocks.emplace_back();
      info >> open->language >> open->argument;
    } else if (open != nullptr) {
      open->lines.push_back(line);
    }
  }
  return blocks;
}

std::string Joined(const std::vector<std::string>& lines, size_t from, size_t to) {
  std::string text;
  for (size_t i = from; i < to; ++i) text += lines[i] + "\n";
  return text;
}

// A block a test neither runs nor writes carries one of these words in its info string:
// a piece of a program (`cpp fragment`) or a command that cannot run here (`console not-run`,
// with the reason in the text around it).
bool IsMarkedNotRun(const Block& block) {
  // "example": the C example's commands, which its own ctest test runs once it is built.
  return block.argument == "fragment" || block.argument == "not-run" || block.argument == "example";
}

// Whether a test runs or writes a block: console sessions are run, SQL is pasted into the
// database its info string names, other blocks named by a file are saved under that name.
bool IsRun(const Block& block) {
  if (IsMarkedNotRun(block)) return false;
  return block.language == "console" || !block.argument.empty();
}

// Whether a command's output is the one a guide shows, where a line "..." stands for any
// lines (none included).
bool ShowsOutput(const std::vector<std::string>& shown, const std::string& output) {
  std::vector<std::string> lines;
  std::istringstream in(output);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  size_t at = 0;
  bool anywhere = false;
  for (size_t i = 0; i < shown.size(); ++i) {
    if (shown[i] == "...") {
      anywhere = true;
      continue;
    }
    size_t end = i;
    while (end < shown.size() && shown[end] != "...") ++end;
    const std::vector<std::string> piece(shown.begin() + i, shown.begin() + end);
    auto found = std::search(lines.begin() + at, lines.end(), piece.begin(), piece.end());
    if (found == lines.end() || (!anywhere && found != lines.begin() + at)) return false;
    at = (found - lines.begin()) + piece.size();
    i = end - 1;
  }
  return (!shown.empty() && shown.back() == "...") || at == lines.size();
}

// A guide (the README or one of docs/) run as printed, in a fresh folder: each console
// command (the lines after "$ ") by the shell, with the built host as "corvane" on the path
// and no Corvane variable set; its output (the lines up to the next command) must be what
// the guide shows, "..." standing for lines left out. Each SQL
// block is pasted into the database its info string names, each other named block saved
// under its name. Returns the number of commands run.
int RunGuide(const fs::path& markdown, const fs::path& folder) {
  const std::vector<Block> blocks = FencedBlocks(ReadText(markdown));
  const fs::path bin = folder / ".bin";
  fs::create_directories(bin);
  fs::create_symlink(CORVANE_HOST, bin / "corvane");
  const std::string in = "cd " + folder.string() +
                         " && export PATH=\"$PWD/.bin:$PATH\" && unset CORVANE_CONFIG_DIR "
                         "CORVANE_DATA_SOURCES && ";
  int commands = 0;
  for (const Block& block : blocks) {
    if (!IsRun(block)) continue;
    const std::string text = Joined(block.lines, 0, block.lines.size());
    if (block.language == "sql") {
      std::ofstream(folder / ".pasted.sql") << text;
      HostRun run = RunShell(in + "sqlite3 -bail " + block.argument + " < .pasted.sql 2>&1");
      EXPECT_EQ(run.status, 0) << markdown << ": " << block.argument << "\n" << run.output;
    } else if (block.language != "console") {
      std::ofstream(folder / block.argument) << text;
    } else {
      for (size_t i = 0; i < block.lines.size(); ++i) {
        const std::string& line = block.lines[i];
        EXPECT_EQ(line.rfind("$ ", 0), 0u) << markdown << ": " << line;
        size_t end = i + 1;
        while (end < block.lines.size() && block.lines[end].rfind("$ ", 0) != 0) ++end;
        HostRun run = RunShell(in + line.substr(2) + " 2>/dev/null");
        EXPECT_EQ(run.status, 0) << markdown << ": " << line;
        if (end > i + 1) {
          const std::vector<std::string> shown(block.lines.begin() + i + 1,
                                               block.lines.begin() + end);
          EXPECT_TRUE(ShowsOutput(shown, run.output))
              << markdown << ": " << line << "\nshown:\n"
              << Joined(block.lines, i + 1, end) << "printed:\n"
              << run.output;
        }
        ++commands;
        i = end - 1;
      }
    }
  }
  return commands;
}

// The data guide's worked example, run as printed: every command's output is what the guide
// shows.
TEST_F(HostTest, TheDataGuidesWorkedExampleGivesTheVerdictsItShows) {
  fs::create_directories(folder_);
  EXPECT_GE(RunGuide(fs::path(CORVANE_SOURCE_DIR) / "docs/data.md", folder_), 4);
}

// The approval guide's worked example, run as printed: a claim waits, is approved (posted),
// taken back (posted negated) and rejected, as the guide shows.
TEST_F(HostTest, TheApprovalGuidesWorkedExampleDecidesAsItShows) {
  fs::create_directories(folder_);
  EXPECT_GE(RunGuide(fs::path(CORVANE_SOURCE_DIR) / "docs/approval.md", folder_), 10);
}

// Routes the server "local" of a folder that init made through the SQLite ODBC driver: its
// settings map the server to the folder itself, which is then reached through that driver.
void RouteThroughOdbc(const fs::path& server) {
  const fs::path settings = server / "Corvane_Config.INI";
  std::string text = ReadText(settings);
  const std::string embedded = "local=sqlite:.";
  const size_t at = text.find(embedded);
  ASSERT_NE(at, std::string::npos) << text;
  text.replace(at, embedded.size(),
               std::string("local=odbc:DRIVER=") + corvane::test::kSqliteOdbcDriver +
                   ";Database=" + server.string());
  std::ofstream(settings, std::ios::binary | std::ios::trunc) << text;
}

// The approval guide's worked example with an administrator: boss holds "admin" for account
// 042 in 2026, dora for 2025, neither has money authority. On the folder init made, boss
// takes the lead's rejection back and approves the claim, which dora may not; through each
// database driver.
TEST_F(HostTest, TheApprovalGuidesAdministratorApprovesWithoutMoneyAuthority) {
  for (const corvane::test::Driver driver : corvane::test::kDrivers) {
    const bool odbc = driver == corvane::test::Driver::OdbcSqlite;
    SCOPED_TRACE(odbc ? "ODBC" : "embedded");
    const fs::path folder = folder_ / (odbc ? "odbc" : "embedded");
    fs::create_directories(folder);
    ASSERT_GE(RunGuide(fs::path(CORVANE_SOURCE_DIR) / "docs/approval.md", folder), 10);
    const fs::path server = folder / "approvals";
    HostRun users = RunShell(
        "sqlite3 -bail " + (server / "zksystem.db").string() +
        " \"INSERT INTO KA_User (cUser_Id, cUser_Name) VALUES ('boss', 'Boss'), ('dora', 'Dora');"
        " INSERT INTO KA_HoldAuth (cUser_Id, cAuth_Id, cAcc_Id, iYear) VALUES"
        " ('boss', 'admin', '042', 2026), ('dora', 'admin', '042', 2025)\" 2>&1");
    ASSERT_EQ(users.status, 0) << users.output;
    if (odbc) RouteThroughOdbc(server);
    const std::string on = " --server " + server.string() +
                           " --database ZKDATA_042_2026 --date 2026-02-28 --subsystem NE C-3";

    EXPECT_EQ(RunHost("take-back --user boss" + on).output, "taken back C-3\n");
    HostRun refused = RunHostForErrors("approve --user dora" + on);
    EXPECT_EQ(refused.status, 3);
    EXPECT_NE(refused.output.find("没有分录1的超预算金额权限"), std::string::npos)
        << refused.output;
    HostRun approved = RunHost("approve --user boss" + on);
    EXPECT_EQ(approved.status, 0);
    EXPECT_EQ(approved.output, "approved C-3\n");
    HostRun stored = RunShell("sqlite3 " + (server / "zkdata_042_2026.db").string() +
                              " \"SELECT iOverFlag, cAuditor FROM W7_OverVoucher\"");
    EXPECT_EQ(stored.output, "2|Boss\n");
  }
}

// The README's commands, run as printed: the demo prints the verdicts and approval steps the
// README shows.
TEST_F(HostTest, TheReadmesCommandsPrintWhatItShows) {
  fs::create_directories(folder_);
  EXPECT_GE(RunGuide(fs::path(CORVANE_SOURCE_DIR) / "README.md", folder_), 1);
}

// Every fenced block of the README and the guides is one a test runs or writes (the guides'
// tests above), or is marked as not run.
TEST_F(HostTest, EveryFencedBlockOfTheDocsIsRunOrMarked) {
  const fs::path source(CORVANE_SOURCE_DIR);
  std::vector<fs::path> documents = {source / "README.md"};
  for (const auto& entry : fs::directory_iterator(source / "docs")) {
    if (entry.path().extension() == ".md") documents.push_back(entry.path());
  }
  for (const fs::path& document : documents) {
    for (const Block& block : FencedBlocks(ReadText(document))) {
      EXPECT_TRUE(IsRun(block) || IsMarkedNotRun(block))
          << document << ": a block \"" << block.language << "\" that is neither run nor marked";
    }
  }
}

TEST_F(HostTest, ADocumentThatIsNoRegularFileOrTooLargeIsNotRead) {
  ASSERT_EQ(RunHost("demo --dir " + folder_.string()).status, 0);
  const fs::path large = folder_ / "large.xml";
  std::ofstream(large) << "<Voucher/>";
  fs::resize_file(large, (16u << 20) + 1);  // one byte over the limit the help states
  // A pipe blocks whoever opens it for reading until a writer comes: none ever does here.
  const fs::path pipe = folder_ / "pipe.xml";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  const fs::path link = folder_ / "link.xml";
  fs::create_symlink(pipe, link);
  // A host that waits on the pipe is ended, and fails the case, instead of hanging the test.
  const std::string check = "check --server " + folder_.string() + " --database ZKDATA_001_2026 ";
  for (const std::string& document :
       {folder_.string(), std::string("/dev/zero"), large.string(), pipe.string(), link.string()}) {
    HostRun run = RunShell("timeout 60 " + std::string(CORVANE_HOST) + " " + check + document +
                           " 2>/dev/null");
    EXPECT_EQ(run.status, 2) << document;
    EXPECT_EQ(run.output, "") << document;
  }
  EXPECT_NE(RunHost("check --help").output.find("regular file of at most 16 MiB"),
            std::string::npos);
}

// The demo adds users, budgets and messages of its own: a folder that holds databases is
// refused and left as it was.
TEST_F(HostTest, DemoRefusesAFolderThatHoldsDatabases) {
  ASSERT_EQ(RunHost("init --server " + folder_.string() + " --account 042 --year 2026").status, 0);
  const auto before = Databases(folder_);

  HostRun run = RunHostForErrors("demo --dir " + folder_.string());

  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.output.find("holds databases already"), std::string::npos) << run.output;
  EXPECT_TRUE(Databases(folder_) == before) << "nothing added";
}

// "--odbc -" takes the connection string from standard input, so its password never shows
// in the process list: here the SQLite ODBC driver answers, which init then refuses as no
// SQL Server, and an empty input is a bad argument.
TEST_F(HostTest, InitTakesTheOdbcConnectionFromStandardInput) {
  fs::create_directories(folder_);
  const std::string connection = std::string("DRIVER=") + corvane::test::kSqliteOdbcDriver +
                                 ";Database=" + (folder_ / "odbc.db").string() + ";PWD=Secret-4711";
  const std::string init = std::string(CORVANE_HOST) + " init --odbc - --account 001 --year 2026";

  HostRun run = RunShell("echo '" + connection + "' | " + init + " 2>&1");
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.output.find("not SQL Server"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("Secret-4711"), std::string::npos) << run.output;

  HostRun empty = RunShell(init + " </dev/null 2>&1");
  EXPECT_EQ(empty.status, 2);
  EXPECT_NE(empty.output.find("standard input holds no connection string"), std::string::npos)
      << empty.output;
}

// The approval commands refuse what the approver may not do, with the reason and status 3,
// and bad arguments with status 2. After the demo, CLAIM-003 waits again and CLAIM-007 is
// rejected; the approver boss may approve entertainment up to 100 over budget, demo not.
TEST_F(HostTest, ApprovalCommandsRefuseWhatTheApproverMayNotDo) {
  ASSERT_EQ(RunHost("demo --dir " + folder_.string()).status, 0);
  const std::string on = " --server " + folder_.string() +
                         " --database ZKDATA_001_2026 --date 2026-02-28 --subsystem NE ";
  struct Case {
    std::string arguments;
    int status;
    std::string error;  // a piece of standard error
  };
  const std::vector<Case> cases = {
      {"approve --user demo" + on + "CLAIM-003", 3, "approve CLAIM-003 refused"},
      {"approve --user boss" + on + "NO-SUCH-CLAIM", 3, "approve NO-SUCH-CLAIM refused"},
      {"take-back --user boss" + on + "--remark no CLAIM-007", 2, "takes no --remark"},
      {"reject --user boss --server " + folder_.string() + " --database ZKDATA_001_2026 CLAIM-003",
       2, "--date is required"},
      {"approve --user boss" + on + "CLAIM-003 CLAIM-007", 2, "one document key"},
  };
  for (const Case& c : cases) {
    HostRun run = RunHostForErrors(c.arguments);
    EXPECT_EQ(run.status, c.status) << c.arguments << "\n" << run.output;
    EXPECT_NE(run.output.find(c.error), std::string::npos) << c.arguments << "\n" << run.output;
  }
  HostRun waiting = RunShell("sqlite3 " + (folder_ / "zkdata_001_2026.db").string() +
                             " \"SELECT cPKID, iOverFlag FROM W7_OverVoucher ORDER BY cPKID\"");
  EXPECT_EQ(waiting.output, "CLAIM-003|1\nCLAIM-007|3\n") << "nothing changed";
}

// The host on a server folder laid out by the demo, reaching it through each driver: the
// folder's own settings route the server "local" and the folder through the SQLite ODBC
// driver for the second.
class HostDriverTest : public HostTest, public testing::WithParamInterface<corvane::test::Driver> {
 protected:
  void LayOutDemo() {
    ASSERT_EQ(RunHost("demo --dir " + folder_.string()).status, 0);
    if (GetParam() == corvane::test::Driver::Embedded) return;
    const fs::path settings = folder_ / "Corvane_Config.INI";
    std::string text = ReadText(settings);
    const std::string local = "local=sqlite:.";
    const size_t at = text.find(local);
    ASSERT_NE(at, std::string::npos) << text;
    text.replace(at, local.size(),
                 std::string("local=odbc:DRIVER=") + corvane::test::kSqliteOdbcDriver +
                     ";Database=" + folder_.string());
    std::ofstream(settings, std::ios::binary | std::ios::trunc) << text;
  }

  // One value the sqlite3 shell prints for a query on a database file of the folder.
  std::string Stored(const std::string& file, const std::string& sql) const {
    HostRun run = RunShell("sqlite3 " + (folder_ / file).string() + " \"" + sql + "\"");
    return run.output.empty() ? "" : run.output.substr(0, run.output.size() - 1);
  }
  std::string ClaimFlag(const std::string& pkid) const {
    return Stored(
        "zkdata_001_2026.db",
        "SELECT group_concat(iOverFlag) FROM W7_OverVoucher WHERE cPKID = '" + pkid + "'");
  }
  // February's entertainment actual of the sales department, which CLAIM-003 is posted into.
  std::string EntertainmentActual() const {
    return Stored("zkbudget_001_2026.db",
                  "SELECT fPeriod2 FROM BG_CtrlFactDatas WHERE cItemCode = '6602' AND "
                  "cTargetCode = '12210001' AND cCaliberCode1 = '01'");
  }

  std::string On() const {
    return " --server " + folder_.string() + " --database ZKDATA_001_2026 ";
  }
};

INSTANTIATE_TEST_SUITE_P(Drivers, HostDriverTest, testing::ValuesIn(corvane::test::kDrivers),
                         corvane::test::DriverName);

// A document is held once: check --hold of a claim that is decided leaves it as it stands
// (a refusal, status 3), so a second approval cannot post it twice and a take back takes back
// only what was approved. After each step the stored flag and the actual agree: CLAIM-003 of
// 80 against February's 60 is waiting at 60, approved at 140.
TEST_P(HostDriverTest, HoldLeavesADecidedDocumentAsItStands) {
  LayOutDemo();
  const std::string decide = "--user boss --date 2026-02-28 --subsystem NE" + On() + "CLAIM-003";
  const std::string hold =
      "check --summary --hold" + On() + DemoDocument("03-client-dinner-claim.xml");
  struct Step {
    std::string arguments;
    int status;
    std::string flag;
  };
  const std::vector<Step> steps = {
      {"approve " + decide, 0, "2"},   {hold, 3, "2"},
      {"approve " + decide, 3, "2"},   {"take-back " + decide, 0, "1"},
      {"take-back " + decide, 3, "1"}, {hold, 0, "1"},
      {"reject " + decide, 0, "3"},    {hold, 3, "3"},
  };
  const std::map<std::string, std::string> actualOf = {
      {"1", "60.0"}, {"2", "140.0"}, {"3", "60.0"}};
  ASSERT_EQ(ClaimFlag("CLAIM-003"), "1");
  ASSERT_EQ(EntertainmentActual(), "60.0");
  for (const Step& step : steps) {
    HostRun run = RunHost(step.arguments);
    EXPECT_EQ(run.status, step.status) << step.arguments << "\n" << run.output;
    EXPECT_EQ(ClaimFlag("CLAIM-003"), step.flag) << step.arguments;
    EXPECT_EQ(EntertainmentActual(), actualOf.at(step.flag)) << step.arguments;
  }
}

// A document without a PKID has no key to be found by: --hold refuses it (status 3) rather
// than keep it under an empty key, and its summary line says so after the verdict.
TEST_P(HostDriverTest, HoldRefusesADocumentWithoutPKID) {
  LayOutDemo();
  std::string xml = ReadText(DemoDocument("03-client-dinner-claim.xml"));
  const std::string pkid = "<PKID>CLAIM-003</PKID>";
  xml.replace(xml.find(pkid), pkid.size(), "<PKID></PKID>");
  std::ofstream(folder_ / "no-key.xml") << xml;

  HostRun run = RunHost("check --summary --hold" + On() + (folder_ / "no-key.xml").string());

  EXPECT_EQ(run.status, 3) << run.output;
  EXPECT_EQ(run.output,
            "1\tnot held\t当前单据超预算，需要超预算审批; not held: a document of NE "
            "without a PKID is not held\t" +
                (folder_ / "no-key.xml").string() + "\n");
  EXPECT_EQ(ClaimFlag(""), "") << "nothing held under an empty key";
  EXPECT_EQ(ClaimFlag("CLAIM-003"), "1");
}

// Every database file of a folder with its content.
std::map<std::string, std::string> DatabaseFiles(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().extension() == ".db") {
      files[entry.path().filename().string()] = ReadText(entry.path());
    }
  }
  return files;
}

// Sets the mode of a folder and of the files in it.
void SetModes(const fs::path& folder, fs::perms folderMode, fs::perms fileMode) {
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.is_regular_file()) fs::permissions(entry.path(), fileMode);
  }
  fs::permissions(folder, folderMode);
}

// A write the server folder refuses is no refusal of the step: approve, take back, --hold and
// a posting check each fail with status 4, say the cause with the file, and leave every
// database as it was. After the demo CLAIM-003 waits and CLAIM-007 is rejected; the office
// supplies claim is a warning, which posts. `prefix` starts the host's command line; `cause` is
// followed by the path of the folder or of a file in it.
class HostUnwritableTest : public HostDriverTest {
 protected:
  // `cause` and the folder's path, then `inFolder` ("/" where a file of the folder is named).
  void ExpectEveryWriteFails(const std::string& prefix, const std::string& cause,
                             const std::string& inFolder = "") {
    const std::string decide = "--user boss --date 2026-02-28 --subsystem NE" + On();
    struct Step {
      std::string arguments;
      std::string said;
    };
    const std::vector<Step> steps = {
        {"approve " + decide + "CLAIM-003",
         "approve CLAIM-003 could not write; nothing was written"},
        {"take-back " + decide + "CLAIM-007",
         "take-back CLAIM-007 could not write; nothing was written"},
        {"check --summary --no-update --hold" + On() + DemoDocument("03-client-dinner-claim.xml"),
         "--hold could not write; nothing was written"},
        {"check --summary" + On() + DemoDocument("04-office-supplies-claim.xml"),
         "the check could not write; nothing was written"},
    };
    for (const Step& step : steps) {
      HostRun run = RunShell(prefix + CORVANE_HOST + " " + step.arguments + " 2>&1 >/dev/null");
      EXPECT_EQ(run.status, 4) << step.arguments << "\n" << run.output;
      EXPECT_NE(run.output.find(step.said), std::string::npos) << step.arguments << run.output;
      EXPECT_NE(run.output.find(cause + folder_.string() + inFolder), std::string::npos)
          << step.arguments << "\n"
          << run.output;
    }
  }

  // What runs the host as a user other than the owner of the files: root may write any file.
  static std::string AsAnotherUser() {
    return geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
  }
};

INSTANTIATE_TEST_SUITE_P(Drivers, HostUnwritableTest, testing::ValuesIn(corvane::test::kDrivers),
                         corvane::test::DriverName);

TEST_P(HostUnwritableTest, AReadOnlyFolder) {
  LayOutDemo();
  const auto before = DatabaseFiles(folder_);
  SetModes(folder_, fs::perms(0555), fs::perms(0444));
  ExpectEveryWriteFails(AsAnotherUser(), "cannot write: the server folder is read-only (");
  SetModes(folder_, fs::perms(0755), fs::perms(0644));
  EXPECT_EQ(DatabaseFiles(folder_), before);
}

TEST_P(HostUnwritableTest, AnotherUsersFolder) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to run the host as another user";
  LayOutDemo();
  const auto before = DatabaseFiles(folder_);
  ExpectEveryWriteFails(AsAnotherUser(), "no permission to write ");
  EXPECT_EQ(DatabaseFiles(folder_), before);
}

TEST_P(HostUnwritableTest, AFullDisk) {
  LayOutDemo();
  const auto before = DatabaseFiles(folder_);
  ExpectEveryWriteFails(
      "LD_PRELOAD=" CORVANE_FULL_DISK
      " ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0\" ",
      "the disk is full (writing ", "/");
  EXPECT_EQ(DatabaseFiles(folder_), before);
}

// --hold of a document its subsystem keeps approved or rejected is refused before the check:
// its summary line says it is not held and why, and no approver is asked again (the outbox
// keeps its count) while the document stays as it was decided. One that waits is checked
// and held, and its approver asked.
TEST_P(HostDriverTest, ARefusedHoldSaysSoOnItsLineAndAsksNoOne) {
  LayOutDemo();
  ASSERT_EQ(
      RunHost("approve --user boss --date 2026-02-28 --subsystem NE" + On() + "CLAIM-003").status,
      0);
  const std::string approved = DemoDocument("03-client-dinner-claim.xml");
  const std::string rejected = DemoDocument("07-team-lunch-claim.xml");
  const std::string outbox = "SELECT count(*) FROM MC_Outbox";
  const std::string asked = Stored("zksystem.db", outbox);

  HostRun run = RunHost("check --summary --hold" + On() + approved + " " + rejected);

  EXPECT_EQ(run.status, 3);
  EXPECT_EQ(run.output,
            "-\tnot held\tthe document CLAIM-003 of NE is approved, not waiting: it is left as "
            "it stands; not checked\t" +
                approved +
                "\n"
                "-\tnot held\tthe document CLAIM-007 of NE is rejected, not waiting: it is left as "
                "it stands; not checked\t" +
                rejected + "\n");
  EXPECT_EQ(Stored("zksystem.db", outbox), asked) << "no approver asked again";
  EXPECT_EQ(ClaimFlag("CLAIM-003") + ClaimFlag("CLAIM-007"), "23");
  EXPECT_EQ(EntertainmentActual(), "140.0") << "the approval's posting stands";

  ASSERT_EQ(
      RunHost("take-back --user boss --date 2026-02-28 --subsystem NE" + On() + "CLAIM-003").status,
      0);
  const std::string takenBack = Stored("zksystem.db", outbox);
  HostRun held = RunHost("check --summary --hold" + On() + approved);
  EXPECT_EQ(held.status, 0);
  EXPECT_EQ(held.output.rfind("1\tneeds approval\t", 0), 0u) << held.output;
  EXPECT_NE(Stored("zksystem.db", outbox), takenBack) << "the waiting claim's approver is asked";
}

// The text of the approval guide's fenced block named `argument` (a file or a database).
std::string ApprovalGuideBlock(const std::string& argument) {
  for (const Block& block :
       FencedBlocks(ReadText(fs::path(CORVANE_SOURCE_DIR) / "docs/approval.md"))) {
    if (block.argument == argument) return Joined(block.lines, 0, block.lines.size());
  }
  ADD_FAILURE() << "the approval guide has no block " << argument;
  return "";
}

// `text` with every `from` replaced by `to`.
std::string ReplacedAll(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// A server folder of twelve account years over three accounts (25 database files) serves
// every one of them. Each init answers success; then the approval guide's dinner is held,
// approved (60 + 70 = 130) and taken back (60) on the first account year in name order and
// on the last, each posting into its own budget database alone and asking and telling through
// the one ZKSystem. A check of an account year in the middle, afterwards, passes against its
// own February budget of 200 (where the other two need approval) and posts there alone.
TEST_P(HostDriverTest, AFolderOfTwelveAccountYearsServesTheFirstAndTheLastAccount) {
  const std::string init = "init --server " + folder_.string();
  ASSERT_EQ(RunHost(init + " --account 000 --year 2023").status, 0);
  // The later inits open the account year they add through the route under test.
  if (GetParam() == corvane::test::Driver::OdbcSqlite) RouteThroughOdbc(folder_);
  for (const std::string account : {"000", "042", "900"}) {
    for (const std::string year : {"2023", "2024", "2025", "2026"}) {
      if (account == "000" && year == "2023") continue;
      HostRun run = RunHostForErrors(init + " --account " + account + " --year " + year);
      ASSERT_EQ(run.status, 0) << account << " " << year << "\n" << run.output;
    }
  }
  ASSERT_EQ(Databases(folder_).size(), 25u);

  struct AccountYear {
    std::string account;
    std::string year;
    std::string Suffix() const { return account + "_" + year; }
  };
  const AccountYear first{"000", "2023"};
  const AccountYear middle{"042", "2025"};
  const AccountYear last{"900", "2026"};
  // The guide's rows name account 042, its control account included, as init names it.
  const std::string budget = ApprovalGuideBlock("approvals/zkbudget_042_2026.db");
  const std::string guideAccount = "{C0A1B2C3-0001-0000-0000-000000000042}";
  ASSERT_NE(budget.find(guideAccount), std::string::npos);
  auto paste = [&](const std::string& database, const std::string& sql) {
    std::ofstream(folder_ / "pasted.sql", std::ios::trunc) << sql;
    HostRun run = RunShell("sqlite3 -bail " + (folder_ / database).string() + " < " +
                           (folder_ / "pasted.sql").string() + " 2>&1");
    EXPECT_EQ(run.status, 0) << database << "\n" << run.output;
  };
  const std::string februaryBudget = "('5102', '11210001', 'Department', '01', 0, 1, 100, 100)";
  for (const AccountYear& at : {first, middle, last}) {
    ASSERT_EQ(
        Stored("zkdata_" + at.Suffix() + ".db", "SELECT cCtrlAccountID FROM BG_BudgetAccount"),
        ReplacedAll(guideAccount, "042", at.account));
    std::string sql = ReplacedAll(budget, "042", at.account);
    if (at.account == middle.account) {
      ASSERT_NE(sql.find(februaryBudget), std::string::npos) << sql;
      sql = ReplacedAll(sql, februaryBudget, ReplacedAll(februaryBudget, "100)", "200)"));
    }
    paste("zkbudget_" + at.Suffix() + ".db", sql);
  }
  paste("zksystem.db", ApprovalGuideBlock("approvals/zksystem.db"));

  // The dinner dated in `year`, saved in the folder.
  const std::string guideDinner = ApprovalGuideBlock("dinner.xml");
  auto dinner = [&](const std::string& year) {
    const fs::path file = folder_ / ("dinner-" + year + ".xml");
    std::ofstream(file) << ReplacedAll(guideDinner, "2026-02-14", year + "-02-14");
    return file.string();
  };
  auto actual = [&](const AccountYear& at) {
    return Stored("zkbudget_" + at.Suffix() + ".db",
                  "SELECT fPeriod2 FROM BG_CtrlFactDatas WHERE cItemCode = '5102' AND cTargetCode "
                  "= '12210001'");
  };
  auto claim = [&](const AccountYear& at) {
    return Stored("zkdata_" + at.Suffix() + ".db",
                  "SELECT group_concat(cPKID || '|' || iOverFlag) FROM W7_OverVoucher");
  };
  auto sent = [&](const std::string& body) {
    return Stored("zksystem.db",
                  "SELECT count(*) FROM MC_Outbox WHERE cBody LIKE '%" + body + "%'");
  };
  // The host run with `arguments`, and what it said on standard error.
  auto host = [&](const std::string& arguments) {
    const fs::path errors = folder_ / "errors.txt";
    HostRun run = RunShell(std::string(CORVANE_HOST) + " " + arguments + " 2>" + errors.string());
    return std::make_pair(run, ReadText(errors));
  };
  struct Step {
    std::string arguments;
    std::string output;
    std::string claim;   // the held dinner's key and flag
    std::string actual;  // February's meals actual
  };
  int decided = 0;
  for (const AccountYear& at : {first, last}) {
    SCOPED_TRACE(at.Suffix());
    const AccountYear& other = at.account == first.account ? last : first;
    const std::string on = " --server " + folder_.string() + " --database ZKDATA_" + at.Suffix();
    const std::string decide = on + " --user lead --date " + at.year + "-02-28 --subsystem NE C-3";
    const std::string document = dinner(at.year);
    const std::vector<Step> steps = {
        {"check --user clerk --summary --hold" + on + " " + document,
         "1\tneeds approval\t当前单据超预算，需要超预算审批\t" + document + "\n", "C-3|1", "60.0"},
        {"approve" + decide, "approved C-3\n", "C-3|2", "130.0"},
        {"take-back" + decide, "taken back C-3\n", "C-3|1", "60.0"},
    };
    for (const Step& step : steps) {
      const auto [run, errors] = host(step.arguments);
      EXPECT_EQ(run.status, 0) << step.arguments << "\n" << errors;
      EXPECT_EQ(run.output, step.output) << step.arguments;
      EXPECT_EQ(claim(at), step.claim) << step.arguments;
      EXPECT_EQ(actual(at), step.actual) << step.arguments;
      EXPECT_EQ(actual(other), "60.0") << step.arguments;
    }
    ++decided;
    EXPECT_EQ(sent("please decide"), std::to_string(decided));
    EXPECT_EQ(sent("was decided"), std::to_string(decided));
  }

  const std::string document = dinner(middle.year);
  const auto [run, errors] = host("check --summary --server " + folder_.string() +
                                  " --database ZKDATA_" + middle.Suffix() + " " + document);
  EXPECT_EQ(run.status, 0) << errors;
  EXPECT_EQ(run.output, "-1\tpassed\t通过\t" + document + "\n");
  EXPECT_EQ(actual(middle), "130.0");
  EXPECT_EQ(actual(first) + " " + actual(last), "60.0 60.0");
}

// A refused decision keeps the component's reason and adds what the host found: the
// document's stored state, or that its subsystem holds no such document. A --date or a
// --remark the component could not take is refused before anything is asked (status 2).
// After the demo CLAIM-003 waits and CLAIM-007 is rejected.
TEST_F(HostTest, RefusedDecisionsSayWhatTheHostFound) {
  ASSERT_EQ(RunHost("demo --dir " + folder_.string()).status, 0);
  const std::string on = " --user boss --server " + folder_.string() +
                         " --database ZKDATA_001_2026 --subsystem NE --date 2026-02-28 ";
  const std::string changedOrDeleted = "该单据已经被其他人修改或删除";
  struct Case {
    std::string arguments;
    int status;
    std::string reason;  // the component's text ("" when it was not asked)
    std::string found;   // what the host adds
  };
  const std::vector<Case> cases = {
      {"approve" + on + "NO-SUCH-CLAIM", 3, changedOrDeleted,
       "no document NO-SUCH-CLAIM waits in subsystem NE"},
      {"reject" + on + "--subsystem XX CLAIM-003", 3, changedOrDeleted,
       "no document CLAIM-003 waits in subsystem XX"},
      {"approve" + on + "CLAIM-007", 3, "该单据已经被其他人审批或修改",
       "CLAIM-007 is rejected, not waiting"},
      {"take-back" + on + "CLAIM-003", 3, "该单据的超预算标识为待审状态，不能弃审",
       "CLAIM-003 is waiting, not approved or rejected"},
      {"approve" + on + "--date 2026-13-45 CLAIM-003", 2, "",
       "--date: \"2026-13-45\" is no date (YYYY-MM-DD)"},
      {"approve" + on + "--date 2026-02-30 CLAIM-003", 2, "", "\"2026-02-30\" is no date"},
      {"approve" + on + "--date 28.02.2026 CLAIM-003", 2, "", "\"28.02.2026\" is no date"},
      {"reject" + on + "--remark $'late \\xff' CLAIM-003", 2, "",
       "--remark: a byte sequence that is no UTF-8 at byte 5"},
  };
  const std::string before = Databases(folder_).at("zkdata_001_2026.db");
  for (const Case& c : cases) {
    HostRun run = RunShell("bash -c \"" + std::string(CORVANE_HOST) + " " + c.arguments +
                           "\" 2>&1 >/dev/null");
    EXPECT_EQ(run.status, c.status) << c.arguments << "\n" << run.output;
    EXPECT_NE(run.output.find(c.found), std::string::npos) << c.arguments << "\n" << run.output;
    if (c.reason.empty()) {
      EXPECT_NE(run.output.find("before anything was asked"), std::string::npos) << run.output;
      EXPECT_EQ(run.output.find(changedOrDeleted), std::string::npos) << run.output;
    } else {
      EXPECT_NE(run.output.find(c.reason), std::string::npos) << c.arguments << "\n" << run.output;
    }
  }
  EXPECT_TRUE(Databases(folder_).at("zkdata_001_2026.db") == before) << "nothing changed";
}

// The host's help names every option, and an argument that names the wrong thing says
// which: a folder that is no server folder, a database it does not hold, a budget or system
// database given as the account database, a file that cannot be read and why.
TEST_F(HostTest, WrongArgumentsSayWhatIsWrong) {
  EXPECT_NE(RunHost("--help").output.find("[--hold]"), std::string::npos);
  ASSERT_EQ(RunHost("demo --dir " + folder_.string()).status, 0);
  const fs::path plain = folder_ / "results";
  const std::string document = " " + DemoDocument("01-travel-claim.xml");
  const std::string decide = " --user boss --date 2026-02-28 --subsystem NE CLAIM-003";
  const auto on = [&](const fs::path& folder, const std::string& database) {
    return " --server " + folder.string() + " --database " + database;
  };
  struct Case {
    std::string arguments;
    std::string error;  // a piece of standard error
  };
  const std::vector<Case> cases = {
      {"check --summary" + on(plain, "ZKDATA_001_2026") + document,
       plain.string() + " is not a server folder"},
      {"approve" + on(folder_ / "none", "ZKDATA_001_2026") + decide,
       (folder_ / "none").string() + " does not exist"},
      {"check" + on(folder_ / "zkdata_001_2026.db", "ZKDATA_001_2026") + document,
       (folder_ / "zkdata_001_2026.db").string() +
           " is a file, not a server folder: give its folder (" + folder_.string() + ")"},
      {"check" + on(folder_, "ZKDATA_009_2026") + document,
       "no database ZKDATA_009_2026 in " + folder_.string() + " (it holds ZKDATA_001_2026)"},
      {"check --summary" + on(folder_, "ZKBUDGET_001_2026") + document,
       "ZKBUDGET_001_2026 is a budget database: give the account database linked to it "
       "(ZKDATA_001_2026)"},
      {"take-back" + on(folder_, "zkbudget_001_2026") + decide,
       "zkbudget_001_2026 is a budget database"},
      {"check" + on(folder_, "ZKSystem") + document, "ZKSystem is not an account database"},
      {"check" + on(folder_, "ZKDATA_001_2026") + " " + (folder_ / "missing.xml").string(),
       "cannot read " + (folder_ / "missing.xml").string() + ": No such file or directory"},
      {"check" + on(folder_, "ZKDATA_001_2026") + " " + plain.string(),
       "cannot read " + plain.string() + ": not a regular file"},
  };
  for (const Case& c : cases) {
    HostRun run = RunHostForErrors(c.arguments);
    EXPECT_EQ(run.status, 2) << c.arguments << "\n" << run.output;
    EXPECT_NE(run.output.find(c.error), std::string::npos) << c.arguments << "\n" << run.output;
    EXPECT_EQ(run.output.find("no such table"), std::string::npos) << run.output;
  }
}

// What runs the host on a disk that takes no more bytes.
const std::string kOnAFullDisk =
    "LD_PRELOAD=" CORVANE_FULL_DISK
    " ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0\" ";

// The summary line of a check whose write failed has the word "not written" (status 4) and
// says what was not written and why, with no SQL of the component: "-" for a posting check
// that could not write, the verdict for one whose approval requests, or whose --hold, could
// not be stored. Nothing is written.
class HostUnwrittenLineTest : public HostUnwritableTest {
 protected:
  // `cause` and the folder's path, then `inFolder` ("/" where a file of the folder is named).
  void ExpectUnwrittenLines(const std::string& prefix, const std::string& cause,
                            const std::string& inFolder = "") {
    const std::string supplies = DemoDocument("04-office-supplies-claim.xml");
    const std::string dinner = DemoDocument("03-client-dinner-claim.xml");
    const std::string needsApproval = "1\tnot written\t当前单据超预算，需要超预算审批; ";
    struct Case {
      std::string arguments;
      std::string line;  // how the line begins, up to the folder's path
    };
    const std::vector<Case> cases = {
        {supplies,
         "-\tnot written\tthe check could not write its postings and audit information; "
         "nothing was written: "},
        {"--no-update " + dinner, needsApproval + "its approval requests were not stored: "},
        {"--no-update --hold " + dinner, needsApproval + "not held, nothing was written: "},
    };
    const auto before = DatabaseFiles(folder_);
    for (const Case& c : cases) {
      HostRun run = RunShell(prefix + CORVANE_HOST + " check --summary" + On() + c.arguments +
                             " 2>/dev/null");
      EXPECT_EQ(run.status, 4) << c.arguments << "\n" << run.output;
      EXPECT_EQ(run.output.rfind(c.line + cause + folder_.string() + inFolder, 0), 0u)
          << c.arguments << "\n"
          << run.output;
      const std::string file = c.arguments.substr(c.arguments.rfind(' ') + 1);
      EXPECT_EQ(run.output.substr(run.output.find('\t', c.line.size())), "\t" + file + "\n")
          << "one line, ending with its file:\n"
          << run.output;
      EXPECT_EQ(run.output.find("statement"), std::string::npos) << run.output;
    }
    EXPECT_EQ(DatabaseFiles(folder_), before);
  }
};

INSTANTIATE_TEST_SUITE_P(Drivers, HostUnwrittenLineTest, testing::ValuesIn(corvane::test::kDrivers),
                         corvane::test::DriverName);

TEST_P(HostUnwrittenLineTest, AReadOnlyFolder) {
  LayOutDemo();
  SetModes(folder_, fs::perms(0555), fs::perms(0444));
  ExpectUnwrittenLines(AsAnotherUser(), "cannot write: the server folder is read-only (");
  SetModes(folder_, fs::perms(0755), fs::perms(0644));
}

TEST_P(HostUnwrittenLineTest, AnotherUsersFolder) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to run the host as another user";
  LayOutDemo();
  ExpectUnwrittenLines(AsAnotherUser(), "no permission to write ");
}

TEST_P(HostUnwrittenLineTest, AFullDisk) {
  LayOutDemo();
  ExpectUnwrittenLines(kOnAFullDisk, "the disk is full (writing ", "/");
}

// A --hold that could not write its document asks no approver: the approval requests its
// check stored go with it. Only the account database is read-only here, so ZKSystem could
// take the requests.
TEST_P(HostUnwrittenLineTest, AHoldThatCouldNotWriteAsksNoApprover) {
  LayOutDemo();
  SetModes(folder_, fs::perms(0777), fs::perms(0666));
  const fs::path account = folder_ / "zkdata_001_2026.db";
  fs::permissions(account, fs::perms(0444));
  const auto before = DatabaseFiles(folder_);

  HostRun run = RunShell(AsAnotherUser() + CORVANE_HOST + " check --summary --no-update --hold" +
                         On() + DemoDocument("03-client-dinner-claim.xml") + " 2>/dev/null");

  EXPECT_EQ(run.status, 4);
  EXPECT_EQ(run.output.rfind("1\tnot written\t当前单据超预算，需要超预算审批; not held, nothing "
                             "was written: cannot write: " +
                                 account.string() + " is read-only\t",
                             0),
            0u)
      << run.output;
  EXPECT_EQ(DatabaseFiles(folder_), before) << "no approval request stored";
  SetModes(folder_, fs::perms(0755), fs::perms(0644));
}

// check --hold and decisions of the same document in two processes at once: each hold reads
// the stored state, checks and holds under the folder's write lock, so a decision comes
// before a check (which then refuses to hold before it checks) or after its hold, never
// between. An approver is asked once for each held check, never for a document decided
// meanwhile.
TEST_P(HostDriverTest, AHoldRacingADecisionAsksNoApproverOfADecidedDocument) {
  LayOutDemo();
  const std::string dinner = DemoDocument("03-client-dinner-claim.xml");
  const std::string requests = "SELECT count(*) FROM MC_Outbox WHERE cBody LIKE '%please approve%'";
  const int asked = std::stoi(Stored("zksystem.db", requests));
  const std::string host = CORVANE_HOST;
  const std::string decide = " --user boss --date 2026-02-28 --subsystem NE" + On() + "CLAIM-003";
  const fs::path lines = folder_ / "holds.txt";
  constexpr int kHolds = 40;
  const std::string holds = "for i in $(seq " + std::to_string(kHolds) + "); do " + host +
                            " check --summary --hold" + On() + dinner + "; done >" +
                            lines.string() + " 2>/dev/null";
  const std::string decisions = "for i in $(seq " + std::to_string(kHolds / 2) + "); do " + host +
                                " approve" + decide + "; " + host + " take-back" + decide +
                                "; done >/dev/null 2>&1";

  RunShell("(" + holds + ") & (" + decisions + "); wait");

  std::istringstream printed(ReadText(lines));
  int held = 0;
  int checks = 0;
  for (std::string line; std::getline(printed, line); ++checks) {
    if (line.rfind("1\tneeds approval\t", 0) == 0) {
      ++held;
    } else {
      EXPECT_EQ(line.rfind("-\tnot held\tthe document CLAIM-003 of NE is approved", 0), 0u)
          << "refused only before its check: " << line;
    }
  }
  EXPECT_EQ(checks, kHolds);
  EXPECT_EQ(std::stoi(Stored("zksystem.db", requests)) - asked, held)
      << "one approval request for each held check";
  EXPECT_EQ(ClaimFlag("CLAIM-003"), "1");
  EXPECT_EQ(EntertainmentActual(), "60.0") << "each approval taken back";
}

// The date messages name the account years the folder holds of the account checked against,
// not those of the folder's other accounts.
TEST_F(HostTest, DateMessagesNameTheAccountYearsOfTheCheckedAccount) {
  ASSERT_EQ(RunHost("demo --dir " + folder_.string()).status, 0);
  for (const std::string accountYear : {"002 --year 2026", "002 --year 2027", "001 --year 2027"}) {
    ASSERT_EQ(RunHost("init --server " + folder_.string() + " --account " + accountYear).status, 0);
  }
  const std::string travel = "01-travel-claim.xml";
  const std::string late = DemoVariant(travel, folder_ / "late.xml",
                                       {{"<VoucherDate>2026-02-10<", "<VoucherDate>2028-02-10<"}});
  const std::string noDay = DemoVariant(travel, folder_ / "no-day.xml",
                                        {{"<VoucherDate>2026-02-10<", "<VoucherDate>2026-02-30<"}});
  const std::string years =
      "the folder holds the account years ZKDATA_001_2026, ZKDATA_001_2027 of account 001";

  HostRun run = RunHost("check --no-update --summary --server " + folder_.string() +
                        " --database ZKDATA_001_2026 " + late + " " + noDay);

  EXPECT_EQ(run.status, 3);
  EXPECT_EQ(run.output,
            "-\terror\t给单据填充预算金额和超预算金额时出错:没有找到单据日期的会计期间; the "
            "document is dated 2028-02-10, and " +
                years + ": corvane init --server " + folder_.string() +
                " --account 001 --year 2028 adds the account year 2028\t" + late +
                "\n-\terror\t给单据填充预算金额和超预算金额时出错:单据日期不合法; the document's "
                "VoucherDate \"2026-02-30\" is no day written yyyy-mm-dd (" +
                years + ")\t" + noDay + "\n");
}

// `text` with each run of blanks and line ends as one blank, as a reader takes a wrapped text.
std::string Flowing(const std::string& text) {
  std::string flowing;
  for (char c : text) {
    const bool blank = c == ' ' || c == '\n';
    if (!blank || (!flowing.empty() && flowing.back() != ' ')) flowing += blank ? ' ' : c;
  }
  return flowing;
}

// Each status check ends with is in its help and in the README, with the case that ends so:
// an error that ends the command (here an account database that is no database) too.
TEST_F(HostTest, EveryStatusOfCheckIsInItsHelpAndTheReadme) {
  ASSERT_EQ(RunHost("demo --dir " + folder_.string()).status, 0);
  const std::string travel = "01-travel-claim.xml";
  const std::string noSubsystem =
      DemoVariant(travel, folder_ / "xx.xml", {{"<ControlObject>NE<", "<ControlObject>XX<"}});
  const std::string broken =
      DemoVariant(travel, folder_ / "broken.xml", {{"</Summary>", "</Summry>"}});
  const std::string xml = ReadText(DemoDocument(travel));
  const size_t begin = xml.find("<VoucherChilds>");
  const size_t end = xml.find("</VoucherChilds>") + std::string("</VoucherChilds>").size();
  const std::string noLine = DemoVariant(travel, folder_ / "no-line.xml",
                                         {{xml.substr(begin, end - begin), "<VoucherChilds/>"}});
  const std::string check = std::string(CORVANE_HOST) + " check --summary --server " +
                            folder_.string() + " --database ZKDATA_001_2026 ";
  const std::string help = Flowing(RunHost("check --help").output);
  const std::string readme = Flowing(ReadText(fs::path(CORVANE_SOURCE_DIR) / "README.md"));
  struct Case {
    std::string command;
    int status;
    std::string said;  // in the help and the README
  };
  const std::vector<Case> cases = {
      {check + "--no-update " + DemoDocument("02-trade-fair-claim.xml"), 0,
       "0 when every check decided a verdict"},
      {check + broken, 1, "1 when a file holds no readable document"},
      {check + (folder_ / "missing.xml").string(), 2,
       "2 for bad arguments or a file that cannot be"},
      {check + noSubsystem, 3, "3 when a check could not decide"},
      {kOnAFullDisk + check + DemoDocument("04-office-supplies-claim.xml"), 4,
       "4 when a write failed"},
      {check + noLine, 5, "5 when the check left a document unchecked"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RunShell(c.command + " >/dev/null 2>&1").status, c.status) << c.command;
    EXPECT_NE(help.find(c.said), std::string::npos) << c.said;
    EXPECT_NE(readme.find(c.said), std::string::npos) << c.said;
  }

  std::ofstream(folder_ / "zkdata_001_2026.db", std::ios::trunc) << "no database";
  HostRun run = RunShell(check + DemoDocument("02-trade-fair-claim.xml") + " 2>&1");
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.output.find((folder_ / "zkdata_001_2026.db").string()), std::string::npos)
      << run.output;
  const std::string ended =
      "or when an error ended the command (a database of the folder that is no database";
  EXPECT_NE(help.find(ended), std::string::npos) << "the help";
  EXPECT_NE(readme.find(ended), std::string::npos) << "the README";
}

// The host is the first program to open a server folder after a decision was killed at each of
// its file operations, the folder then moved, or copied at that moment: the host's own reads go
// through the folder's file layer as the component's do, so whatever it runs there finds the
// killed commit's journals resolved against the folder itself, before or after that commit.
enum class FirstCommand { Check, Approve, TakeBack, Init };

std::string FirstCommandName(FirstCommand command) {
  switch (command) {
    case FirstCommand::Check:
      return "Check";
    case FirstCommand::Approve:
      return "Approve";
    case FirstCommand::TakeBack:
      return "TakeBack";
    case FirstCommand::Init:
      return "Init";
  }
  return "";
}

class HostFirstAfterAKilledDecisionTest
    : public HostTest,
      public testing::WithParamInterface<std::tuple<corvane::test::Driver, FirstCommand>> {
 protected:
  corvane::test::Driver Driver() const { return std::get<0>(GetParam()); }
  FirstCommand Command() const { return std::get<1>(GetParam()); }

  // The server "local" of `folder` as its settings say for the driver under test: the folder
  // itself, directly or through the SQLite ODBC driver.
  void Route(const fs::path& folder) const {
    const fs::path settings = folder / "Corvane_Config.INI";
    std::string text = ReadText(settings);
    const size_t begin = text.find("local=");
    ASSERT_NE(begin, std::string::npos) << text;
    const size_t end = text.find("\r\n", begin);
    const std::string route = Driver() == corvane::test::Driver::Embedded
                                  ? "local=sqlite:."
                                  : std::string("local=odbc:DRIVER=") +
                                        corvane::test::kSqliteOdbcDriver +
                                        ";Database=" + folder.string();
    text.replace(begin, end - begin, route);
    std::ofstream(settings, std::ios::binary | std::ios::trunc) << text;
  }

  // The command under test on the folder at `folder`, as a user would run it there first.
  HostRun RunFirst(const fs::path& folder) const {
    const std::string on = " --server " + folder.string() + " --database ZKDATA_001_2026 ";
    const std::string decide = "--user boss --date 2026-02-28 --subsystem NE" + on + "CLAIM-003";
    switch (Command()) {
      case FirstCommand::Check:
        return RunHost("check --summary --no-update" + on +
                       DemoDocument("03-client-dinner-claim.xml"));
      case FirstCommand::Approve:
        return RunHost("approve " + decide);
      case FirstCommand::TakeBack:
        return RunHost("take-back " + decide);
      case FirstCommand::Init:
        return RunHost("init --server " + folder.string() + " --account 002 --year 2026");
    }
    return {};
  }

  // What the account and budget database hold after the command, against their state before
  // and after the killed approval (see KillingVfs::Compare): the one the command leaves.
  std::vector<std::string> Allowed() const {
    switch (Command()) {
      case FirstCommand::Approve:
        return {"after after"};
      case FirstCommand::TakeBack:
        return {"before before"};
      default:
        return {"before before", "after after"};
    }
  }
};

INSTANTIATE_TEST_SUITE_P(
    Commands, HostFirstAfterAKilledDecisionTest,
    testing::Combine(testing::ValuesIn(corvane::test::kDrivers),
                     testing::Values(FirstCommand::Check, FirstCommand::Approve,
                                     FirstCommand::TakeBack, FirstCommand::Init)),
    [](const auto& info) {
      return corvane::test::DriverName({std::get<0>(info.param), info.index}) +
             FirstCommandName(std::get<1>(info.param));
    });

// What a reader of the demo's account year in `folder` finds through the component's database
// layer (which resolves a killed commit against the folder it is in), part by part: every held
// document with its state, and the sum of the budget database's February amounts.
std::vector<std::string> ReadThroughTheLayer(const fs::path& folder) {
  auto connection = std::make_shared<corvane::ado::Connection>();
  connection->Open(
      "Provider=SQLOLEDB.1;Persist Security Info=True;Initial Catalog=ZKDATA_001_2026;"
      "Data Source=" +
      folder.string() + ";");
  std::string held;
  corvane::ado::Recordset rst;
  rst.Open("select cPKID, iOverFlag from W7_OverVoucher order by cPKID", connection);
  for (; !rst.Eof(); rst.MoveNext()) {
    held += rst.Value("cPKID").ToString() + ":" + rst.Value("iOverFlag").ToString() + " ";
  }
  rst.Close();
  const std::string february =
      connection->Execute("select sum(fPeriod2) as n from ZKBUDGET_001_2026..BG_CtrlFactDatas")
          ->Value("n")
          .ToString();
  connection->Close();
  return {held, february};
}

// The approval of CLAIM-003 as the host makes it, on the folder's own settings.
bool ApproveTheDinnerClaim(const fs::path& folder) {
  setenv("CORVANE_CONFIG_DIR", folder.c_str(), 1);
  auto control = std::make_shared<corvane::clsControl>();
  if (!control->Init(corvane::Variant(
          "Provider=SQLOLEDB.1;Persist Security Info=True;Initial Catalog=ZKDATA_001_2026;"
          "Data Source=" +
          folder.string() + ";"))) {
    return false;
  }
  control->InitOverBudget("boss", "2026-02-28");
  return control->DoOverAudit("CLAIM-003",
                              corvane::test::ApprovalScenario::Opinion("1", "Approved", ""), "NE");
}

// The approval of CLAIM-003 (80 against February's 60 of the entertainment budget) is killed at
// each of its file operations. The folder it left is moved, and a copy taken: the command runs on
// the moved folder first, which is then moved back, and on the copy after it. Each holds what the
// command leaves after a whole approval or none, the copy the same as the moved folder, and every
// database file is sound.
TEST_P(HostFirstAfterAKilledDecisionTest, ReadsTheDecisionWholeOrNotAtAll) {
  ASSERT_EQ(RunHost("demo --dir " + folder_.string()).status, 0);
  Route(folder_);
  const fs::path moved = folder_.string() + "-moved";
  const fs::path copy = folder_.string() + "-copy";
  const std::vector<std::string> before = ReadThroughTheLayer(folder_);
  struct Left {
    int64_t stopAt = 0;
    std::vector<std::string> read;
  };
  std::vector<Left> runs;
  std::vector<std::string> after;
  corvane::test::KillingVfs::RunStoppedAtEach(
      folder_.string(), [&] { return ApproveTheDinnerClaim(folder_); },
      [&](const corvane::test::KillingVfs::Run& run) {
        if (!run.stopped) {
          EXPECT_TRUE(run.succeeded);
          after = ReadThroughTheLayer(folder_);
        }
        const std::string at = "stopped at file operation " + std::to_string(run.stopAt);
        fs::copy(folder_, copy, fs::copy_options::recursive);
        fs::rename(folder_, moved);
        Route(moved);
        Route(copy);
        HostRun first = RunFirst(moved);
        runs.push_back({run.stopAt, ReadThroughTheLayer(moved)});
        EXPECT_TRUE(corvane::test::IntegrityOk(moved.string())) << at;
        fs::rename(moved, folder_);
        HostRun second = RunFirst(copy);
        EXPECT_EQ(ReadThroughTheLayer(copy), runs.back().read) << "the copy, " << at;
        EXPECT_TRUE(corvane::test::IntegrityOk(copy.string())) << "the copy, " << at;
        if (Command() == FirstCommand::Init) {
          EXPECT_EQ(first.status, 0) << at << "\n" << first.output;
          EXPECT_EQ(second.status, 0) << "the copy, " << at << "\n" << second.output;
        }
        fs::remove_all(copy);
      });
  ASSERT_FALSE(runs.empty());
  ASSERT_NE(after, before);
  for (const Left& run : runs) {
    EXPECT_THAT(corvane::test::KillingVfs::Compare(run.read, before, after),
                testing::AnyOfArray(Allowed()))
        << "stopped at file operation " << run.stopAt;
  }
}

// A decision that could not write says the cause first, with the file; the component's own
// text, which reads as a document changed by someone else, may only follow it.
TEST_P(HostUnwritableTest, ADecisionThatCannotWriteSaysItsCauseFirst) {
  LayOutDemo();
  SetModes(folder_, fs::perms(0555), fs::perms(0444));
  const std::string decide = " --user boss --date 2026-02-28 --subsystem NE" + On();
  for (const auto& [command, pkid] : std::vector<std::pair<std::string, std::string>>{
           {"approve", "CLAIM-003"}, {"reject", "CLAIM-003"}, {"take-back", "CLAIM-007"}}) {
    HostRun run = RunShell(AsAnotherUser() + CORVANE_HOST + " " + command + decide + pkid +
                           " 2>&1 >/dev/null");
    EXPECT_EQ(run.status, 4) << command << "\n" << run.output;
    const std::string said = "corvane: " + command + " " + pkid +
                             " could not write; nothing was written: cannot write: the server "
                             "folder is read-only (" +
                             folder_.string() + "/";
    EXPECT_EQ(run.output.rfind(said, 0), 0u) << run.output;
    const size_t component = run.output.find("该单据已经被其他人修改或删除");
    if (component != std::string::npos) {
      EXPECT_GT(component, said.size()) << run.output;
    }
  }
  SetModes(folder_, fs::perms(0755), fs::perms(0644));
}

// Taking a decision back asks for no authority: a user unknown to ZKSystem, who may not
// approve, takes back a rejection and the approval of another, whose amounts are posted
// negated. After the demo CLAIM-003 (80 over February's 60) waits and CLAIM-007 is rejected.
TEST_P(HostDriverTest, AUserUnknownToZKSystemTakesADecisionBack) {
  LayOutDemo();
  ASSERT_EQ(Stored("zksystem.db", "SELECT count(*) FROM KA_User WHERE cUser_Id = 'stranger'"), "0");
  const auto as = [&](const std::string& user) {
    return " --user " + user + " --date 2026-02-28 --subsystem NE" + On();
  };
  struct Step {
    std::string arguments;
    int status;
    std::string flags;  // of CLAIM-003 and CLAIM-007
    std::string actual;
  };
  const std::vector<Step> steps = {
      {"take-back" + as("stranger") + "CLAIM-007", 0, "11", "60.0"},
      {"approve" + as("stranger") + "CLAIM-003", 3, "11", "60.0"},
      {"approve" + as("boss") + "CLAIM-003", 0, "21", "140.0"},
      {"take-back" + as("stranger") + "CLAIM-003", 0, "11", "60.0"},
  };
  for (const Step& step : steps) {
    HostRun run = RunHostForErrors(step.arguments);
    EXPECT_EQ(run.status, step.status) << step.arguments << "\n" << run.output;
    EXPECT_EQ(ClaimFlag("CLAIM-003") + ClaimFlag("CLAIM-007"), step.flags) << step.arguments;
    EXPECT_EQ(EntertainmentActual(), step.actual) << step.arguments;
  }
}

// The exit statuses a command's help lists: the lines "  N  ..." after its line "Exit status:".
std::set<int> HelpStatuses(const std::string& command) {
  std::istringstream help(RunHost(command + " --help").output);
  std::set<int> statuses;
  bool listed = false;
  for (std::string line; std::getline(help, line);) {
    if (line.ends_with("Exit status:")) listed = true;
    if (listed && line.size() > 4 && line.starts_with("  ") && line[2] >= '0' && line[2] <= '9' &&
        line[3] == ' ') {
      statuses.insert(line[2] - '0');
    }
  }
  return statuses;
}

// The statuses the README's paragraph that starts with `start` names as "exit status N".
std::set<int> ReadmeStatuses(const std::string& start) {
  const std::string readme = ReadText(fs::path(CORVANE_SOURCE_DIR) / "README.md");
  const size_t from = readme.find("\n" + start);
  EXPECT_NE(from, std::string::npos) << start;
  if (from == std::string::npos) return {};
  std::string paragraph = readme.substr(from + 1, readme.find("\n\n", from + 1) - from - 1);
  std::replace(paragraph.begin(), paragraph.end(), '\n', ' ');
  std::set<int> statuses;
  for (int status = 0; status <= 9; ++status) {
    if (paragraph.find("exit status " + std::to_string(status)) != std::string::npos) {
      statuses.insert(status);
    }
  }
  return statuses;
}

// Every status init and the decisions end with is in their help and in the README: a table
// of runs reaches each. Another folder's settings send the server "local" of its budget links
// where no folder is, so that no account can be set up there.
TEST_F(HostTest, EveryExitStatusOfInitAndTheDecisionsIsInTheirHelpAndTheReadme) {
  const fs::path demo = folder_ / "demo";
  const fs::path astray = folder_ / "astray";
  ASSERT_EQ(RunHost("demo --dir " + demo.string()).status, 0);
  fs::copy(demo, astray, fs::copy_options::recursive);
  const fs::path settings = astray / "Corvane_Config.INI";
  std::string text = ReadText(settings);
  const std::string local = "local=sqlite:.";
  ASSERT_NE(text.find(local), std::string::npos) << text;
  text.replace(text.find(local), local.size(), "local=sqlite:" + (folder_ / "gone").string());
  std::ofstream(settings, std::ios::binary | std::ios::trunc) << text;
  const std::string fullDisk =
      "LD_PRELOAD=" CORVANE_FULL_DISK
      " ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0\" ";
  const auto decide = [](const fs::path& folder) {
    return " --user boss --date 2026-02-28 --subsystem NE --server " + folder.string() +
           " --database ZKDATA_001_2026 ";
  };
  const std::string books = " --server " + (folder_ / "books").string();
  struct Run {
    std::string command;
    std::string prefix;
    std::string arguments;
    int status;
  };
  const std::vector<Run> runs = {
      {"approve", "", decide(demo) + "CLAIM-003", 0},
      {"approve", "", decide(demo) + "CLAIM-003", 3},
      {"take-back", fullDisk, decide(demo) + "CLAIM-003", 4},
      {"reject", "", decide(astray) + "CLAIM-003", 1},
      {"reject", "", decide(demo) + "--date 2026-02-30 CLAIM-003", 2},
      {"init", "", books + " --account 001 --year 2026", 0},
      {"init", "", books + " --account 001 --year 2026", 2},
      {"init", "", " --server " + astray.string() + " --account 001 --year 2027", 1},
  };
  std::map<std::string, std::set<int>> ended;
  for (const Run& run : runs) {
    HostRun host = RunShell(run.prefix + CORVANE_HOST + " " + run.command + run.arguments +
                            " >/dev/null 2>&1");
    EXPECT_EQ(host.status, run.status) << run.command << run.arguments;
    const bool decision = run.command != "init";
    ended[decision ? "approve" : "init"].insert(host.status);
  }
  const std::set<int> decisions = {0, 1, 2, 3, 4};
  const std::set<int> init = {0, 1, 2};
  ASSERT_EQ(ended["approve"], decisions);
  ASSERT_EQ(ended["init"], init);
  for (const std::string command : {"approve", "reject", "take-back"}) {
    EXPECT_EQ(HelpStatuses(command), decisions) << command;
  }
  EXPECT_EQ(HelpStatuses("init"), init);
  EXPECT_EQ(ReadmeStatuses("`check --hold` keeps a document that needs approval"), decisions);
  EXPECT_EQ(ReadmeStatuses("`init` lays out empty databases"), init);
}

// Every file of a folder with its content (a folder's as "folder").
std::map<std::string, std::string> FolderFiles(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(folder)) {
    files[entry.path().filename().string()] =
        entry.is_directory() ? "folder" : ReadText(entry.path());
  }
  return files;
}

// A database file (or a folder inside one) given to init as its folder is refused as a file,
// as check refuses it, and nothing is made beside it.
TEST_F(HostTest, InitRefusesAFileAsItsFolder) {
  const fs::path books = folder_ / "books";
  ASSERT_EQ(RunHost("init --server " + books.string() + " --account 001 --year 2026").status, 0);
  const auto before = FolderFiles(books);
  const fs::path file = books / "zkdata_001_2026.db";
  for (const fs::path& server : {file, file / "new"}) {
    HostRun run =
        RunHostForErrors("init --server " + server.string() + " --account 050 --year 2026");
    EXPECT_EQ(run.status, 2) << server << "\n" << run.output;
    EXPECT_NE(run.output.find("--server: " + file.string() +
                              " is a file, not a server folder: give its folder (" +
                              books.string() + ")"),
              std::string::npos)
        << run.output;
  }
  EXPECT_EQ(FolderFiles(books), before);
  EXPECT_EQ(FolderFiles(folder_).size(), 1u) << "nothing beside the folder";
}

// Init's line says what it laid out and what of the folder's it kept: a new or empty folder
// gains ZKSystem and Corvane_Config.INI, a folder that holds them keeps them (ZKSystem gains
// the periods).
TEST_F(HostTest, InitSaysWhatItLaidOutAndWhatItKept) {
  const fs::path books = folder_ / "books";
  const fs::path empty = folder_ / "empty";
  const fs::path settingsOnly = folder_ / "settings-only";
  fs::create_directories(empty);
  struct Case {
    fs::path folder;
    std::string accountYear;
    std::string line;
  };
  const std::vector<Case> cases = {
      {books, "001 2026",
       "account database ZKDATA_001_2026, budget database ZKBUDGET_001_2026, ZKSystem and "
       "Corvane_Config.INI laid out in " +
           books.string()},
      {books, "001 2027",
       "account database ZKDATA_001_2027 and budget database ZKBUDGET_001_2027 laid out in " +
           books.string() +
           "; ZKSystem and Corvane_Config.INI kept (ZKSystem gained the periods of account 001 in "
           "2027)"},
      {empty, "002 2026",
       "account database ZKDATA_002_2026, budget database ZKBUDGET_002_2026, ZKSystem and "
       "Corvane_Config.INI laid out in " +
           empty.string()},
      {settingsOnly, "003 2026",
       "account database ZKDATA_003_2026, budget database ZKBUDGET_003_2026 and ZKSystem laid "
       "out in " +
           settingsOnly.string() + "; Corvane_Config.INI kept"},
  };
  for (const Case& c : cases) {
    if (c.folder == settingsOnly) {
      fs::create_directories(settingsOnly);
      fs::copy_file(books / "Corvane_Config.INI", settingsOnly / "Corvane_Config.INI");
    }
    std::istringstream accountYear(c.accountYear);
    std::string account;
    std::string year;
    accountYear >> account >> year;
    HostRun run =
        RunHost("init --server " + c.folder.string() + " --account " + account + " --year " + year);
    EXPECT_EQ(run.status, 0) << c.accountYear;
    EXPECT_EQ(run.output, c.line + "\n");
  }
}

// An init that cannot write the ZKSystem of a folder it adds an account year to fails (status
// 1) and leaves the folder as it was, saying so: ZKSystem read-only to the user running it, or
// a full disk. An init that may write then lays the account year out.
TEST_F(HostTest, AnInitThatCannotWriteLeavesTheFolderAsItWas) {
  const std::string init = "init --server " + folder_.string();
  ASSERT_EQ(RunHost(init + " --account 001 --year 2026").status, 0);
  const std::string anotherUser =
      geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
  struct Case {
    std::string name;
    std::string prefix;
    fs::perms systemMode;
    std::string cause;
  };
  const std::vector<Case> cases = {
      {"ZKSystem read-only", anotherUser, fs::perms(0444),
       (folder_ / "zksystem.db").string() + ": attempt to write a readonly database"},
      {"a full disk",
       "LD_PRELOAD=" CORVANE_FULL_DISK
       " ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0\" ",
       fs::perms(0644), "disk is full"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto before = FolderFiles(folder_);
    fs::permissions(folder_, fs::perms(0777));
    fs::permissions(folder_ / "zksystem.db", c.systemMode);
    HostRun run = RunShell(c.prefix + CORVANE_HOST + " " + init +
                           " --account 050 --year 2026 2>&1 >/dev/null");
    fs::permissions(folder_ / "zksystem.db", fs::perms(0644));
    fs::permissions(folder_, fs::perms(0755));
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find("account 050 in 2026 is not laid out: "), std::string::npos)
        << run.output;
    EXPECT_NE(run.output.find(c.cause), std::string::npos) << run.output;
    EXPECT_NE(run.output.find(folder_.string() + " is as it was"), std::string::npos) << run.output;
    EXPECT_EQ(FolderFiles(folder_), before);
  }
  HostRun run = RunHost(init + " --account 050 --year 2026");
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(fs::exists(folder_ / "zkdata_050_2026.db"));
}

// The folder's main file holds no data and decides nothing: run as a user who may write the
// folder and its databases, the host is not locked out by a main file another user left there.
class HostMainFileTest : public HostUnwritableTest {
 protected:
  void SetUp() override {
    HostUnwritableTest::SetUp();
    if (geteuid() != 0) GTEST_SKIP() << "needs root, to run the host as another user";
  }

  std::string MainFile() const { return (folder_ / ".corvane-main").string(); }
};

INSTANTIATE_TEST_SUITE_P(Drivers, HostMainFileTest, testing::ValuesIn(corvane::test::kDrivers),
                         corvane::test::DriverName);

// Whatever the mode of another user's main file (0644, as an earlier version made it under
// umask 022, or one that lets this user not even read it), a check, an approval, a take back
// and a hold each succeed, and the main file stays as it was.
TEST_P(HostMainFileTest, AnotherUsersMainFileOfAnyModeLocksNoOneOut) {
  LayOutDemo();
  SetModes(folder_, fs::perms(0777), fs::perms(0666));
  const std::string decide = "--user boss --date 2026-02-28 --subsystem NE" + On() + "CLAIM-003";
  const std::string dinner = DemoDocument("03-client-dinner-claim.xml");
  struct Step {
    std::string arguments;
    std::string output;  // how it begins
    std::string flag;
  };
  const std::vector<Step> steps = {
      {"check --summary --no-update" + On() + dinner, "1\tneeds approval\t", "1"},
      {"approve " + decide, "approved CLAIM-003", "2"},
      {"take-back " + decide, "taken back CLAIM-003", "1"},
      {"check --summary --hold" + On() + dinner, "1\tneeds approval\t", "1"},
  };
  for (const fs::perms mode : {fs::perms(0644), fs::perms(0444), fs::perms(0)}) {
    SCOPED_TRACE(testing::Message() << "main file mode " << std::oct << static_cast<int>(mode));
    fs::permissions(MainFile(), mode);
    for (const Step& step : steps) {
      HostRun run =
          RunShell(AsAnotherUser() + CORVANE_HOST + " " + step.arguments + " 2>/dev/null");
      EXPECT_EQ(run.status, 0) << step.arguments << "\n" << run.output;
      EXPECT_EQ(run.output.rfind(step.output, 0), 0u) << step.arguments << "\n" << run.output;
      EXPECT_EQ(ClaimFlag("CLAIM-003"), step.flag) << step.arguments;
    }
    struct stat main {};
    ASSERT_EQ(stat(MainFile().c_str(), &main), 0);
    EXPECT_EQ(main.st_size, 0);
    EXPECT_EQ(main.st_uid, 0u);
    EXPECT_EQ(fs::perms(main.st_mode & 0777), mode);
  }
  EXPECT_EQ(EntertainmentActual(), "60.0");
}

// A new user of a folder whose databases are read-only for them reads them, and each step
// that writes fails naming a database (status 4); once the databases' permissions are
// restored, that is all it takes: the main file that user made meanwhile kept its write bit.
TEST_P(HostMainFileTest, ReadOnlyDatabasesFailWritesUntilTheirModeIsRestored) {
  LayOutDemo();
  fs::remove(MainFile());
  const auto before = DatabaseFiles(folder_);
  SetModes(folder_, fs::perms(0777), fs::perms(0444));
  ExpectEveryWriteFails(AsAnotherUser(), "cannot write: ", "/zk");
  HostRun read = RunShell(AsAnotherUser() + CORVANE_HOST + " check --summary --no-update" + On() +
                          DemoDocument("02-trade-fair-claim.xml") + " 2>/dev/null");
  EXPECT_EQ(read.status, 0) << read.output;
  EXPECT_EQ(read.output.rfind("0\tblocked\t", 0), 0u) << read.output;
  struct stat main {};
  ASSERT_EQ(stat(MainFile().c_str(), &main), 0);
  EXPECT_EQ(main.st_uid, 65534u);
  EXPECT_NE(main.st_mode & S_IWUSR, 0u);
  EXPECT_EQ(DatabaseFiles(folder_), before);

  SetModes(folder_, fs::perms(0777), fs::perms(0666));
  HostRun approve =
      RunShell(AsAnotherUser() + CORVANE_HOST +
               " approve --user boss --date 2026-02-28 --subsystem NE" + On() + "CLAIM-003 2>&1");
  EXPECT_EQ(approve.status, 0) << approve.output;
  EXPECT_EQ(ClaimFlag("CLAIM-003"), "2");
  EXPECT_EQ(EntertainmentActual(), "140.0");
}

// Another program writing a database of the folder (the sqlite3 shell after BEGIN IMMEDIATE, a
// backup): here a connection of the engine's own in the test's process, holding the file's write
// lock while the host runs. After the demo CLAIM-003 waits and CLAIM-007 is rejected.
class HostLockTest : public HostDriverTest {
 protected:
  std::string FileOf(const std::string& name) const { return (folder_ / name).string(); }

  // The host's connections wait `milliseconds` for a locked database (the folder's settings).
  void ShortBusyTimeout(int milliseconds) const {
    std::ofstream(folder_ / "Corvane_Config.INI", std::ios::binary | std::ios::app)
        << "[Config]\r\nBusyTimeout=" << milliseconds << "\r\n";
  }

  const std::vector<std::string> kFiles = {"zkdata_001_2026.db", "zkbudget_001_2026.db",
                                           "zksystem.db"};
};

INSTANTIATE_TEST_SUITE_P(Drivers, HostLockTest, testing::ValuesIn(corvane::test::kDrivers),
                         corvane::test::DriverName);

// While another program writes the account, the budget or the system database for a moment,
// approve, take back, reject, --hold and a posting check each wait for it and are done (the
// other program's commit waits for none of them either).
TEST_P(HostLockTest, AnotherProgramsLockHeldAWhileIsWaitedOut) {
  LayOutDemo();
  const std::string decide = "--user boss --date 2026-02-28 --subsystem NE" + On() + "CLAIM-003";
  struct Step {
    std::string arguments;
    std::string flag;  // CLAIM-003's after it
  };
  const std::vector<Step> steps = {
      {"approve " + decide, "2"},
      {"take-back " + decide, "1"},
      {"check --summary --hold" + On() + DemoDocument("03-client-dinner-claim.xml"), "1"},
      {"reject " + decide, "3"},
      {"take-back " + decide, "1"},
      {"check --summary" + On() + DemoDocument("04-office-supplies-claim.xml"), "1"},
  };
  for (const std::string& file : kFiles) {
    for (const Step& step : steps) {
      SCOPED_TRACE(step.arguments + " while another program writes " + file);
      const corvane::test::AnotherProgramsLock lock(FileOf(file), std::chrono::milliseconds(300),
                                                    "PRAGMA user_version = 7");
      HostRun run = RunShell(std::string(CORVANE_HOST) + " " + step.arguments + " 2>&1");
      EXPECT_EQ(run.status, 0) << run.output;
      EXPECT_EQ(ClaimFlag("CLAIM-003"), step.flag);
    }
  }
  EXPECT_EQ(EntertainmentActual(), "60.0") << "each approval taken back";
}

// A lock another program keeps longer than the busy timeout is a failure of the step that
// writes the database, not a refusal and not a verdict: it says that the database is locked by
// another program, names the file, exits with status 4 and writes nothing. A decision whose
// notices cannot be stored (the system database locked) is stored, and its line says so.
TEST_P(HostLockTest, AnotherProgramsLockThatOutlastsTheBusyTimeoutFailsNamingTheFile) {
  LayOutDemo();
  ShortBusyTimeout(300);
  const std::string decide = "--user boss --date 2026-02-28 --subsystem NE" + On();
  const std::string hold =
      "check --summary --no-update --hold" + On() + DemoDocument("03-client-dinner-claim.xml");
  const std::string post = "check --summary" + On() + DemoDocument("04-office-supplies-claim.xml");
  struct Step {
    std::string file;
    std::string arguments;
    std::string said;  // before the lock's text
  };
  const std::vector<Step> steps = {
      {"zkdata_001_2026.db", "approve " + decide + "CLAIM-003",
       "approve CLAIM-003 could not write; nothing was written: "},
      {"zkdata_001_2026.db", "take-back " + decide + "CLAIM-007",
       "take-back CLAIM-007 could not write; nothing was written: "},
      {"zkdata_001_2026.db", hold, "could not write; nothing was written: "},
      {"zkbudget_001_2026.db", "approve " + decide + "CLAIM-003",
       "approve CLAIM-003 could not write; nothing was written: "},
      {"zkbudget_001_2026.db", "reject " + decide + "CLAIM-003",
       "reject CLAIM-003 could not write; nothing was written: "},
      {"zkbudget_001_2026.db", post, "the check could not write; nothing was written: "},
      {"zkbudget_001_2026.db", hold, "could not write; nothing was written: "},
      {"zksystem.db", hold, "could not write; nothing was written: "},
  };
  const auto before = DatabaseFiles(folder_);
  for (const Step& step : steps) {
    SCOPED_TRACE(step.arguments + " while another program holds " + step.file);
    const corvane::test::AnotherProgramsLock lock(FileOf(step.file),
                                                  corvane::test::AnotherProgramsLock::kUntilGone);
    HostRun run = RunShell(std::string(CORVANE_HOST) + " " + step.arguments + " 2>&1");
    EXPECT_EQ(run.status, 4) << run.output;
    EXPECT_NE(run.output.find(step.said + "the database is locked by another program (" +
                              FileOf(step.file) + ")"),
              std::string::npos)
        << run.output;
  }
  EXPECT_EQ(DatabaseFiles(folder_), before);

  const corvane::test::AnotherProgramsLock lock(FileOf("zksystem.db"),
                                                corvane::test::AnotherProgramsLock::kUntilGone);
  HostRun approved = RunHost("approve " + decide + "CLAIM-003");
  EXPECT_EQ(approved.status, 4);
  EXPECT_EQ(approved.output,
            "approved CLAIM-003; its notices were not stored: the database is locked by another "
            "program (" +
                FileOf("zksystem.db") + ")\n");
  EXPECT_EQ(ClaimFlag("CLAIM-003"), "2");
  EXPECT_EQ(EntertainmentActual(), "140.0");
}

}  // namespace
