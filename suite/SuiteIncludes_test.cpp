// The stand-ins of suite/ speak to the component only through the contracts of
// its outside components: no file of suite/ includes a header of the check
// engine, the approval or the query subsystem. What they share with those lies
// below them (platform/, core/, documents/).

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace corvane {
namespace {

namespace fs = std::filesystem;

TEST(SuiteIncludes, NothingFromTheCheckApprovalOrQuerySubsystems) {
  const std::vector<std::string> forbidden = {"\"check/", "\"approval/", "\"query/"};
  int files = 0;
  int includes = 0;
  for (const fs::directory_entry& entry :
       fs::directory_iterator(fs::path(CORVANE_SOURCE_DIR) / "suite")) {
    if (!entry.is_regular_file()) continue;
    ++files;
    std::ifstream in(entry.path());
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
      if (line.rfind("#include", 0) != 0) continue;
      ++includes;
      for (const std::string& folder : forbidden) {
        EXPECT_EQ(line.find(folder), std::string::npos)
            << entry.path().filename().string() << ":" << number << ": " << line;
      }
    }
  }
  EXPECT_GT(files, 10);
  EXPECT_GT(includes, files);
}

}  // namespace
}  // namespace corvane
