#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/ServerFolder.h"

namespace corvane::tools {
namespace {

namespace fs = std::filesystem;

const std::string kSchema = std::string(CORVANE_SOURCE_DIR) + "/schema";

// Every file of a folder with its content.
std::map<std::string, std::string> Files(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(folder)) {
    std::ifstream in(entry.path(), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    files[entry.path().filename().string()] = text.str();
  }
  return files;
}

// The host's exit status and everything it printed.
std::pair<int, std::string> RunHost(const std::string& arguments) {
  std::string output;
  FILE* pipe = popen((std::string(CORVANE_HOST) + " " + arguments + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return {-1, output};
  char buffer[4096];
  size_t read = 0;
  while ((read = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, read);
  const int status = pclose(pipe);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

// Adds account 001 in 2027 to a folder and fails after its `stop`th step, as the next
// operation would fail (a disk error): the step's hook throws. Returns the step it failed
// after ("" when it ran through) and the message it failed with.
std::pair<std::string, std::string> AddFailingAfterStep(const fs::path& folder, int stop) {
  ServerFolder server(folder.string(), kSchema);
  int steps = 0;
  std::string failedAfter;
  server.OnStep([&](const std::string& step) {
    // Nothing is left to fail once the note is removed: the addition is done.
    if (++steps != stop || step == "note removed") return;
    failedAfter = step;
    throw std::runtime_error("the disk failed after " + step);
  });
  try {
    server.Create("001", "2027");
  } catch (const std::runtime_error& error) {
    return {failedAfter, error.what()};
  }
  return {failedAfter, ""};
}

// An addition that fails after any of its steps either leaves the folder as it was and says
// so, or says what it put in place and that the next init of the account year finishes it,
// which that init then does. To a folder of another account year, and to an empty folder
// (which gains ZKSystem and Corvane_Config.INI with the account year).
TEST(ServerFolderFailureTest, AnAdditionThatFailsLeavesTheFolderAsItWasOrSaysTheNextInitEndsIt) {
  const fs::path root = fs::temp_directory_path() / ("corvane-failure-" + std::to_string(getpid()));
  const fs::path folder = root / "books";
  for (const bool empty : {false, true}) {
    for (int stop = 1;; ++stop) {
      fs::remove_all(root);
      fs::create_directories(folder);
      if (!empty) ServerFolder(folder.string(), kSchema).Create("001", "2026");
      const auto before = Files(folder);

      const auto [failedAfter, message] = AddFailingAfterStep(folder, stop);

      if (failedAfter.empty()) break;
      SCOPED_TRACE((empty ? "empty folder, failed after " : "failed after ") + failedAfter);
      EXPECT_NE(message.find("account 001 in 2027 is not laid out"), std::string::npos) << message;
      EXPECT_NE(message.find("the disk failed after " + failedAfter), std::string::npos) << message;
      if (message.find(folder.string() + " is as it was") != std::string::npos) {
        EXPECT_EQ(Files(folder), before);
      } else {
        EXPECT_NE(message.find("the next init of account 001 in 2027 finishes it"),
                  std::string::npos)
            << message;
        const auto [status, output] =
            RunHost("init --server " + folder.string() + " --account 001 --year 2027");
        EXPECT_EQ(status, 0) << output;
        EXPECT_EQ(output, "the interrupted init of account 001 in 2027 is finished in " +
                              folder.string() + "\n");
        ServerFolder server(folder.string(), kSchema);
        EXPECT_EQ(server.Query(ServerFolder::SystemDatabase(),
                               "SELECT count(*) FROM KA_period WHERE iYear = 2027", {})[0][0],
                  "12");
        EXPECT_EQ(
            server.Query("ZKDATA_001_2027", "SELECT count(*) FROM BG_BudgetAccount", {})[0][0],
            "1");
      }
      ASSERT_LT(stop, 50) << "the addition never ends";
    }
  }
  fs::remove_all(root);
}

}  // namespace
}  // namespace corvane::tools
