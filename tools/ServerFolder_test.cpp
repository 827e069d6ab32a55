#include "tools/ServerFolder.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/ado/SqliteHandle.h"

namespace corvane::tools {
namespace {

namespace fs = std::filesystem;

const std::string kSchema = std::string(CORVANE_SOURCE_DIR) + "/schema";

struct HostRun {
  int status = -1;
  std::string output;
};

HostRun RunHost(const std::string& arguments) {
  HostRun run;
  FILE* pipe = popen((std::string(CORVANE_HOST) + " " + arguments + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return run;
  char buffer[4096];
  size_t read = 0;
  while ((read = fread(buffer, 1, sizeof buffer, pipe)) > 0) run.output.append(buffer, read);
  const int status = pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// Lays out an account year in a child process that is killed at its `stop`th step; true
// when it was killed, false when it finished first.
bool CreateKilledAtStep(const fs::path& folder, const std::string& account, const std::string& year,
                        int stop) {
  const pid_t child = fork();
  if (child == 0) {
    ServerFolder server(folder.string(), kSchema);
    int steps = 0;
    server.OnStep([&](const std::string&) {
      if (++steps == stop) raise(SIGKILL);
    });
    try {
      server.Create(account, year);
    } catch (...) {
      _exit(1);
    }
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFSIGNALED(status) || WEXITSTATUS(status) == 0) << "step " << stop;
  return WIFSIGNALED(status);
}

// The names in a folder that start with "." (what a killed init may leave), but for the
// database layer's main file, which belongs to a folder that was used.
std::vector<std::string> Hidden(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name.front() == '.' && name != ado::SqliteHandle::kMainFile) names.push_back(name);
  }
  return names;
}

// Every piece of a laid-out account year, and a check reaching its budget database
// through the link (the empty budget database knows no subsystem: "子系统不存在").
void ExpectWhole(const fs::path& folder, const std::string& account, const std::string& year,
                 const std::string& context) {
  SCOPED_TRACE(context);
  ServerFolder server(folder.string(), kSchema);
  const std::string accountDb = ServerFolder::AccountDatabase(account, year);
  const std::string budgetDb = ServerFolder::BudgetDatabase(account, year);
  ASSERT_TRUE(server.Holds(accountDb));
  ASSERT_TRUE(server.Holds(budgetDb));
  EXPECT_TRUE(fs::exists(folder / "Corvane_Config.INI"));
  EXPECT_EQ(server.Query(accountDb, "SELECT count(*) FROM BG_BudgetAccount", {})[0][0], "1");
  EXPECT_EQ(server.Query(budgetDb, "SELECT count(*) FROM BG_CtrlAccount", {})[0][0], "1");
  EXPECT_EQ(server.Query(ServerFolder::SystemDatabase(),
                         "SELECT count(*) FROM KA_period WHERE cAcc_Id = ? AND iYear = ?",
                         {account, year})[0][0],
            "12");
  const fs::path document = folder.parent_path() / "document.xml";
  FILE* out = fopen(document.c_str(), "w");
  ASSERT_NE(out, nullptr);
  fprintf(out,
          "<Voucher><PKID>1</PKID><ControlObject>NE</ControlObject><VoucherDate>%s-02-10"
          "</VoucherDate><VoucherChilds/></Voucher>",
          year.c_str());
  fclose(out);
  const HostRun check = RunHost("check --summary --no-update --server " + folder.string() +
                                " --database " + accountDb + " " + document.string());
  EXPECT_NE(check.output.find("-\terror\t子系统不存在"), std::string::npos) << check.output;
}

class ServerFolderTest : public testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("corvane-folder-" + std::to_string(getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_);
  }
  void TearDown() override { fs::remove_all(root_); }

  fs::path root_;
};

// Killed at each of its steps, an init into a new folder leaves nothing in its place, or the
// whole folder; a second init then lays it out (or finds it there) and cleans what the first
// left beside it.
TEST_F(ServerFolderTest, InitOfANewFolderKilledAtAnyStepLeavesNothingOrAWholeFolder) {
  const fs::path folder = root_ / "books";
  bool killed = true;
  for (int stop = 1; killed; ++stop) {
    const std::string context = "killed at step " + std::to_string(stop);
    fs::remove_all(folder);
    killed = CreateKilledAtStep(folder, "001", "2026", stop);
    const bool whole = fs::exists(folder);
    if (whole) ExpectWhole(folder, "001", "2026", context);

    const HostRun again =
        RunHost("init --server " + folder.string() + " --account 001 --year 2026");
    EXPECT_EQ(again.status, whole ? 2 : 0) << context << again.output;
    ExpectWhole(folder, "001", "2026", context + ", then init again");
    EXPECT_EQ(Hidden(root_), std::vector<std::string>()) << context;
    ASSERT_LT(stop, 50) << "the init never finishes";
  }
}

// Killed at each of its steps, an init that adds an account year to a folder leaves the
// folder's other account year working; a second init finishes or redoes the addition and
// leaves no hidden file behind.
TEST_F(ServerFolderTest, AnAdditionKilledAtAnyStepIsFinishedOrRedoneByTheNextInit) {
  const fs::path folder = root_ / "books";
  bool killed = true;
  for (int stop = 1; killed; ++stop) {
    const std::string context = "killed at step " + std::to_string(stop);
    fs::remove_all(folder);
    ServerFolder(folder.string(), kSchema).Create("001", "2026");
    killed = CreateKilledAtStep(folder, "001", "2027", stop);
    ExpectWhole(folder, "001", "2026", context);
    const bool whole = fs::exists(folder / "zkdata_001_2027.db") && Hidden(folder).empty();

    const HostRun again =
        RunHost("init --server " + folder.string() + " --account 001 --year 2027");
    EXPECT_EQ(again.status, whole ? 2 : 0) << context << again.output;
    ExpectWhole(folder, "001", "2027", context + ", then init again");
    EXPECT_EQ(Hidden(folder), std::vector<std::string>()) << context;
    ASSERT_LT(stop, 50) << "the init never finishes";
  }
}

}  // namespace
}  // namespace corvane::tools
