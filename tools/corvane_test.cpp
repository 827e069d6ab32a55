#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>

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

TEST_F(HostTest, BadArgumentsAndUnreadableFilesExitWith2) {
  const std::string server = "--server " + folder_.string() + " --database ZKDATA_001_2026 ";
  for (const std::string& arguments :
       {std::string("check"), std::string("check --server ") + folder_.string(),
        server + (folder_ / "missing.xml").string(), std::string("no-such-command")}) {
    EXPECT_EQ(RunHost(arguments).status, 2) << arguments;
  }
}

}  // namespace
