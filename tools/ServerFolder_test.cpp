#include "tools/ServerFolder.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/ado/SqliteHandle.h"
#include "tools/FolderLock.h"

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

// Starts the host once per argument list, all at once, and collects each run.
std::vector<HostRun> RunHostsAtOnce(const std::vector<std::string>& arguments) {
  std::vector<FILE*> pipes;
  for (const std::string& each : arguments) {
    pipes.push_back(popen((std::string(CORVANE_HOST) + " " + each + " 2>&1").c_str(), "r"));
  }
  std::vector<HostRun> runs(pipes.size());
  for (size_t i = 0; i < pipes.size(); ++i) {
    if (pipes[i] == nullptr) continue;
    char buffer[4096];
    size_t read = 0;
    while ((read = fread(buffer, 1, sizeof buffer, pipes[i])) > 0)
      runs[i].output.append(buffer, read);
    const int status = pclose(pipes[i]);
    runs[i].status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  return runs;
}

// Lays out an account year in a child process that is killed after the step for which `stop`
// is true; true when it was killed, false when it finished first.
bool CreateKilledWhen(const fs::path& folder, const std::string& account, const std::string& year,
                      const std::function<bool(const std::string& step)>& stop) {
  const pid_t child = fork();
  if (child == 0) {
    ServerFolder server(folder.string(), kSchema);
    server.OnStep([&](const std::string& step) {
      if (stop(step)) raise(SIGKILL);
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
  EXPECT_TRUE(WIFSIGNALED(status) || WEXITSTATUS(status) == 0);
  return WIFSIGNALED(status);
}

// The same, killed at its `stop`th step.
bool CreateKilledAtStep(const fs::path& folder, const std::string& account, const std::string& year,
                        int stop) {
  int steps = 0;
  return CreateKilledWhen(folder, account, year,
                          [&](const std::string&) { return ++steps == stop; });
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
    // The killed init's lock file may be left; the next init takes it over.
    std::vector<std::string> left = Hidden(folder);
    std::erase(left, FolderLock::kFileName);
    const bool whole = fs::exists(folder / "zkdata_001_2027.db") && left.empty();

    const HostRun again =
        RunHost("init --server " + folder.string() + " --account 001 --year 2027");
    EXPECT_EQ(again.status, whole ? 2 : 0) << context << again.output;
    ExpectWhole(folder, "001", "2027", context + ", then init again");
    EXPECT_EQ(Hidden(folder), std::vector<std::string>()) << context;
    ASSERT_LT(stop, 50) << "the init never finishes";
  }
}

// What a killed init left is removed by its exact staging names; files of other makers
// that look alike stay: a journal of a staged database, the engine's super-journals, hidden
// files of the user's (also one named as an init staged before, for another account year).
// What an init of the same account year staged under the names used before goes.
TEST_F(ServerFolderTest, AnInitRemovesOnlyWhatAKilledInitStaged) {
  const fs::path folder = root_ / "books";
  ServerFolder(folder.string(), kSchema).Create("001", "2026");
  ASSERT_TRUE(CreateKilledWhen(folder, "001", "2027",
                               [](const std::string& step) { return step == "budget database"; }));
  const std::vector<std::string> staged = {".corvane-init-zkdata_001_2027.db.new",
                                           ".corvane-init-zkbudget_001_2027.db.new",
                                           ".zkdata_002_2026.db.new", ".zkbudget_002_2026.db.new"};
  const std::vector<std::string> others = {".corvane-init-zkdata_001_2027.db.new-journal",
                                           ".corvane-main-mj0A1B2C3D", ".notes.new",
                                           ".important.db.new", ".zkdata_001_2027.db.new"};
  for (const std::string& name : staged) {
    if (!fs::exists(folder / name)) std::ofstream(folder / name) << "staged before";
  }
  // The journal names the super-journal, which the engine keeps while a journal names it.
  for (const std::string& name : others) {
    std::ofstream(folder / name) << "not an init's: .corvane-main-mj0A1B2C3D";
  }
  const fs::path newFolder = root_ / "new";
  fs::create_directories(root_ / ".new.init-4711");  // a killed init's staging folder
  fs::create_directories(root_ / ".new.init-old");

  ASSERT_EQ(RunHost("init --server " + folder.string() + " --account 002 --year 2026").status, 0);
  ASSERT_EQ(RunHost("init --server " + newFolder.string() + " --account 001 --year 2026").status,
            0);

  for (const std::string& name : staged) EXPECT_FALSE(fs::exists(folder / name)) << name;
  for (const std::string& name : others) EXPECT_TRUE(fs::exists(folder / name)) << name;
  EXPECT_FALSE(fs::exists(root_ / ".new.init-4711"));
  EXPECT_TRUE(fs::exists(root_ / ".new.init-old"));
}

// An addition killed once its note was written, its databases staged under the names used
// before, is finished from them.
TEST_F(ServerFolderTest, AnAdditionStagedUnderTheFormerNamesIsFinished) {
  const fs::path folder = root_ / "books";
  ServerFolder(folder.string(), kSchema).Create("001", "2026");
  ASSERT_TRUE(CreateKilledWhen(folder, "001", "2027",
                               [](const std::string& step) { return step == "note"; }));
  for (const std::string name : {"zkdata_001_2027", "zkbudget_001_2027"}) {
    fs::rename(folder / (".corvane-init-" + name + ".db.new"), folder / ("." + name + ".db.new"));
  }

  const HostRun again = RunHost("init --server " + folder.string() + " --account 001 --year 2027");

  EXPECT_EQ(again.status, 0) << again.output;
  ExpectWhole(folder, "001", "2027", "finished");
  std::vector<std::string> left = Hidden(folder);
  std::erase(left, FolderLock::kFileName);
  EXPECT_EQ(left, std::vector<std::string>());
}

// An addition killed once its note is written is finished by the next init only when every
// database it staged is there and whole; otherwise that init fails with the reason, puts
// nothing in place and keeps the note.
TEST_F(ServerFolderTest, AnAdditionIsNotFinishedWhenAStagedDatabaseIsMissingOrBroken) {
  const fs::path folder = root_ / "books";
  struct Case {
    std::string name;
    std::string file;   // a staged database
    std::string spoil;  // "remove", "empty" or the SQL that runs on it
    std::string reason;
  };
  const std::vector<Case> cases = {
      {"budget database gone", ".corvane-init-zkbudget_001_2027.db.new", "remove",
       ".corvane-init-zkbudget_001_2027.db.new is missing"},
      {"account database gone", ".corvane-init-zkdata_001_2027.db.new", "remove",
       ".corvane-init-zkdata_001_2027.db.new is missing"},
      {"account database emptied", ".corvane-init-zkdata_001_2027.db.new", "empty",
       "no such table: BG_BudgetAccount"},
      {"budget link lost", ".corvane-init-zkdata_001_2027.db.new", "DELETE FROM BG_BudgetAccount",
       ".corvane-init-zkdata_001_2027.db.new does not hold the link to ZKBUDGET_001_2027"},
      {"account link lost", ".corvane-init-zkbudget_001_2027.db.new", "DELETE FROM BG_CtrlAccount",
       "zkbudget_001_2027.db does not hold the link to ZKDATA_001_2027"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(folder);
    ServerFolder(folder.string(), kSchema).Create("001", "2026");
    ASSERT_TRUE(CreateKilledWhen(folder, "001", "2027",
                                 [](const std::string& step) { return step == "note"; }));
    const fs::path file = folder / c.file;
    ASSERT_TRUE(fs::exists(file));
    if (c.spoil == "remove") {
      fs::remove(file);
    } else if (c.spoil == "empty") {
      fs::resize_file(file, 0);
    } else {
      fs::rename(file, folder / "spoilt.db");
      ServerFolder(folder.string(), kSchema).Execute("spoilt", c.spoil, {});
      fs::rename(folder / "spoilt.db", file);
    }

    const HostRun again =
        RunHost("init --server " + folder.string() + " --account 001 --year 2027");

    EXPECT_EQ(again.status, 1) << again.output;
    EXPECT_NE(again.output.find("the init of account 001 in 2027 cannot be finished"),
              std::string::npos)
        << again.output;
    EXPECT_NE(again.output.find(c.reason), std::string::npos) << again.output;
    EXPECT_FALSE(fs::exists(folder / "zkdata_001_2027.db")) << "put in place";
    EXPECT_TRUE(fs::exists(folder / ".corvane-init")) << "the note is kept";
    ExpectWhole(folder, "001", "2026", c.name + ": the other account year");
  }
}

// Inits of one folder started at once run one after another: each lays out its account year
// whole or is refused with the reason, two account years added at once both succeed, and
// nothing hidden is left behind.
TEST_F(ServerFolderTest, InitsStartedAtOnceEndWholeOrRefused) {
  struct Case {
    std::string name;
    bool existing;  // a folder holding account 001 in 2026 before the inits
    std::vector<std::pair<std::string, std::string>> inits;
  };
  const std::vector<Case> cases = {
      {"one account year twice", true, {{"001", "2027"}, {"001", "2027"}}},
      {"two account years", true, {{"001", "2027"}, {"002", "2026"}}},
      {"a new folder twice", false, {{"001", "2026"}, {"001", "2026"}}},
      {"a new folder with two account years", false, {{"001", "2026"}, {"002", "2026"}}},
  };
  const fs::path folder = root_ / "books";
  for (int round = 1; round <= 2; ++round) {
    for (const Case& c : cases) {
      const std::string context = c.name + ", round " + std::to_string(round);
      fs::remove_all(folder);
      if (c.existing) ServerFolder(folder.string(), kSchema).Create("001", "2026");
      std::vector<std::string> arguments;
      for (const auto& [account, year] : c.inits) {
        arguments.push_back("init --server " + folder.string() + " --account " + account +
                            " --year " + year);
      }

      const std::vector<HostRun> runs = RunHostsAtOnce(arguments);

      int laidOut = 0;
      for (size_t i = 0; i < runs.size(); ++i) {
        const auto& [account, year] = c.inits[i];
        if (runs[i].status == 0) {
          ++laidOut;
          ExpectWhole(folder, account, year, context + ", " + account + " " + year);
        } else {
          EXPECT_EQ(runs[i].status, 2) << context << ": " << runs[i].output;
          EXPECT_NE(
              runs[i].output.find(" already holds " + ServerFolder::AccountDatabase(account, year)),
              std::string::npos)
              << context << ": " << runs[i].output;
        }
      }
      const bool twice = c.inits[0] == c.inits[1];
      EXPECT_EQ(laidOut, twice ? 1 : 2) << context;
      EXPECT_EQ(Hidden(folder), std::vector<std::string>()) << context;
      EXPECT_EQ(Hidden(root_), std::vector<std::string>()) << context;
      if (HasFailure()) return;
    }
  }
}

}  // namespace
}  // namespace corvane::tools
