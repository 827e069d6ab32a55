#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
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

TEST_F(HostTest, BadArgumentsAndUnreadableFilesExitWith2) {
  const std::string server = "--server " + folder_.string() + " --database ZKDATA_001_2026 ";
  for (const std::string& arguments :
       {std::string("check"), std::string("check --server ") + folder_.string(),
        server + (folder_ / "missing.xml").string(), std::string("no-such-command")}) {
    EXPECT_EQ(RunHost(arguments).status, 2) << arguments;
  }
}

}  // namespace
