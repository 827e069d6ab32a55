#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct HostRun {
  int status = -1;
  std::string output;
};

// Runs the built host with `arguments` and collects its standard output.
HostRun RunHost(const std::string& arguments) {
  HostRun run;
  std::string command = std::string(CORVANE_HOST) + " " + arguments + " 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  char buffer[4096];
  size_t read = 0;
  while ((read = fread(buffer, 1, sizeof buffer, pipe)) > 0) run.output.append(buffer, read);
  int status = pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

class HostTest : public testing::Test {
 protected:
  void SetUp() override {
    folder_ =
        fs::temp_directory_path() / ("corvane-host-" + std::to_string(getpid()) + "-" +
                                     testing::UnitTest::GetInstance()->current_test_info()->name());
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

TEST_F(HostTest, ADocumentThatIsNoRegularFileOrTooLargeIsNotRead) {
  ASSERT_EQ(RunHost("demo --dir " + folder_.string()).status, 0);
  const fs::path large = folder_ / "large.xml";
  std::ofstream(large) << "<Voucher/>";
  fs::resize_file(large, (16u << 20) + 1);  // one byte over the limit the help states
  const std::string check = "check --server " + folder_.string() + " --database ZKDATA_001_2026 ";
  for (const std::string& document : {folder_.string(), std::string("/dev/zero"), large.string()}) {
    HostRun run = RunHost(check + document);
    EXPECT_EQ(run.status, 2) << document;
    EXPECT_EQ(run.output, "") << document;
  }
  EXPECT_NE(RunHost("check --help").output.find("regular file of at most 16 MiB"),
            std::string::npos);
}

}  // namespace
