#include "platform/ado/DataSourceRouter.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/Error.h"
#include "platform/IniFile.h"

namespace corvane::ado {
namespace {

namespace fs = std::filesystem;

std::string MakeFolder() {
  std::string pattern = (fs::temp_directory_path() / "corvane-route-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot create a temporary folder");
  return pattern;
}

// Points the settings file at a temporary folder and sets the environment
// mapping for the time of a test.
class DataSourceRouterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    configFolder_ = MakeFolder();
    serverA_ = MakeFolder();
    serverB_ = MakeFolder();
    setenv("CORVANE_CONFIG_DIR", configFolder_.c_str(), 1);
    unsetenv("CORVANE_DATA_SOURCES");
  }
  void TearDown() override {
    unsetenv("CORVANE_CONFIG_DIR");
    unsetenv("CORVANE_DATA_SOURCES");
    for (const std::string& folder : {configFolder_, serverA_, serverB_}) fs::remove_all(folder);
  }

  void MapInSettings(const std::string& name, const std::string& value) {
    ASSERT_TRUE(
        IniFile::WriteString(configFolder_ + "/Corvane_Config.INI", "DataSources", name, value));
  }

  std::string ErrorOf(const std::string& dataSource) {
    try {
      DataSourceRouter::Resolve(dataSource);
    } catch (const Error& error) {
      return error.description();
    }
    return "";
  }

  std::string configFolder_;
  std::string serverA_;
  std::string serverB_;
};

TEST_F(DataSourceRouterTest, FindsTheServerInTheSettingsFileThenTheEnvironmentThenAsAFolder) {
  MapInSettings("PRODSRV", "sqlite:" + serverA_);
  MapInSettings("BOTH", "sqlite:" + serverA_);
  const std::string environment = "ENVSRV=sqlite:" + serverB_ + ";both=sqlite:" + serverB_;
  setenv("CORVANE_DATA_SOURCES", environment.c_str(), 1);

  struct Case {
    std::string dataSource;
    std::string folder;
  };
  const Case cases[] = {
      {"PRODSRV", serverA_}, {"prodsrv", serverA_},
      {"EnvSrv", serverB_},  {"BOTH", serverA_},  // the settings file comes first
      {serverB_, serverB_},  {serverB_ + "/", serverB_},
  };
  for (const Case& c : cases) {
    const DataSourceRouter::Target target = DataSourceRouter::Resolve(c.dataSource);
    EXPECT_EQ(target.driver, "sqlite") << c.dataSource;
    EXPECT_EQ(fs::path(target.location).lexically_normal(), fs::path(c.folder).lexically_normal())
        << c.dataSource;
  }
}

// A settings file that names its server folder relatively keeps naming the
// folder beside it, wherever the current folder is.
TEST_F(DataSourceRouterTest, ARelativeFolderInTheSettingsFileIsTakenFromTheFilesFolder) {
  fs::create_directories(configFolder_ + "/books");
  MapInSettings("LOCAL", "sqlite:.");
  MapInSettings("BOOKS", "sqlite:books");
  const std::string environment = "ENVREL=sqlite:.";
  setenv("CORVANE_DATA_SOURCES", environment.c_str(), 1);
  const fs::path current = fs::current_path();
  fs::current_path(serverA_);
  EXPECT_EQ(fs::path(DataSourceRouter::Resolve("local").location), fs::path(configFolder_));
  EXPECT_EQ(fs::path(DataSourceRouter::Resolve("books").location),
            fs::path(configFolder_) / "books");
  EXPECT_EQ(fs::path(DataSourceRouter::Resolve("EnvRel").location), fs::path(serverA_));
  fs::current_path(current);
}

TEST_F(DataSourceRouterTest, AChangedSettingsFileCountsAtTheNextResolution) {
  MapInSettings("PRODSRV", "sqlite:" + serverA_);
  EXPECT_EQ(DataSourceRouter::Resolve("PRODSRV").location, serverA_);
  MapInSettings("PRODSRV", "sqlite:" + serverB_);
  EXPECT_EQ(DataSourceRouter::Resolve("PRODSRV").location, serverB_);
}

TEST_F(DataSourceRouterTest, AnUnknownOrBadMappingIsAClearError) {
  MapInSettings("GONE", "sqlite:" + serverA_ + "/missing");
  MapInSettings("OTHERSRV", "mysql:host=x;PWD=secret");
  MapInSettings("EMPTYODBC", "odbc:");
  MapInSettings("BARE", serverA_);
  struct Case {
    std::string dataSource;
    std::string expected;
  };
  const Case cases[] = {
      {"NOSUCHSRV", "\"NOSUCHSRV\" is not configured"},
      {"", "\"\" is not configured"},
      {"GONE", "does not exist"},
      {"OTHERSRV", "unsupported driver \"mysql\""},
      {"EMPTYODBC", "without a DSN or string"},
      {"BARE", "unsupported driver"},
  };
  for (const Case& c : cases) {
    const std::string text = ErrorOf(c.dataSource);
    EXPECT_NE(text.find(c.expected), std::string::npos) << c.dataSource << ": " << text;
    EXPECT_EQ(text.find("secret"), std::string::npos) << text;
  }
}

// A settings file that cannot be read maps nothing: the error names the file
// and says why. One that starts with a byte-order mark is read.
TEST_F(DataSourceRouterTest, AnUnreadableSettingsFileIsNamedWithItsReason) {
  const std::string settings = configFolder_ + "/Corvane_Config.INI";
  const std::string mapping = "[DataSources]\r\nlocal=sqlite:" + serverA_ + "\r\n";
  struct Case {
    const char* name;
    std::function<void()> make;
    std::string reason;  // "": the name is found
  };
  std::vector<Case> cases = {
      {"a directory", [&] { fs::create_directory(settings); }, "it is a directory"},
      {"a FIFO", [&] { ASSERT_EQ(mkfifo(settings.c_str(), 0644), 0); }, "it is no regular file"},
      {"a link to /dev/zero", [&] { fs::create_symlink("/dev/zero", settings); },
       "it is no regular file"},
      {"random bytes", [&] { std::ofstream(settings) << mapping << std::string("\0\xC3\x28", 3); },
       "it holds NUL bytes"},
      {"a byte-order mark", [&] { std::ofstream(settings) << "\xEF\xBB\xBF" << mapping; }, ""},
  };
  if (geteuid() != 0) {
    cases.push_back({"no permission",
                     [&] {
                       std::ofstream(settings) << mapping;
                       chmod(settings.c_str(), 0);
                     },
                     "Permission denied"});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(settings);
    c.make();
    const std::string text = ErrorOf("local");
    if (c.reason.empty()) {
      EXPECT_EQ(text, "");
      EXPECT_EQ(DataSourceRouter::Resolve("local").location, serverA_);
    } else {
      EXPECT_NE(text.find("\"local\" is not configured: the settings file " + settings +
                          " cannot be read: " + c.reason),
                std::string::npos)
          << text;
    }
    chmod(settings.c_str(), 0644);
  }
  // A file that is read but maps no such name is named too.
  EXPECT_NE(ErrorOf("other").find("map it in section [DataSources] of " + settings),
            std::string::npos);
}

// A folder named by its path goes the way a mapping routes that folder, so one
// process never reaches the same files through both engines.
TEST_F(DataSourceRouterTest, AFolderPathTakesTheOdbcRouteAMappingGivesItsFolder) {
  const std::string odbcA = "DRIVER=/x.so;Database=" + serverA_ + "/;Timeout=100";
  MapInSettings("LOCAL", "odbc:" + odbcA);
  const std::string environment = "ENVSRV=\"odbc:DRIVER=/y.so;DATABASE=" + serverB_ + "\"";
  setenv("CORVANE_DATA_SOURCES", environment.c_str(), 1);
  struct Case {
    std::string dataSource;
    std::string driver;
    std::string location;
  };
  const Case cases[] = {
      {serverA_, "odbc", odbcA},
      {serverA_ + "/.", "odbc", odbcA},
      {serverB_, "odbc", "DRIVER=/y.so;DATABASE=" + serverB_},
      {configFolder_, "sqlite", configFolder_},
  };
  for (const Case& c : cases) {
    const DataSourceRouter::Target target = DataSourceRouter::Resolve(c.dataSource);
    EXPECT_EQ(target.driver, c.driver) << c.dataSource;
    EXPECT_EQ(target.location, c.location) << c.dataSource;
  }
}

// A link stored in a database names a relative folder from the settings
// file's folder, wherever the current folder is.
TEST_F(DataSourceRouterTest, AStoredRelativeFolderIsTakenFromTheSettingsFilesFolder) {
  fs::create_directories(configFolder_ + "/books");
  fs::create_directories(serverA_ + "/elsewhere");
  MapInSettings("books", "sqlite:" + serverB_);
  struct Case {
    std::string stored;
    std::string expected;
  };
  const Case cases[] = {
      {".", configFolder_},       {"./books/", configFolder_ + "/books"},
      {"books", "books"},          // a mapped name stays a name
      {"elsewhere", "elsewhere"},  // no such folder beside the settings
      {serverA_, serverA_},       {"", ""},
  };
  const fs::path current = fs::current_path();
  fs::current_path(serverA_);
  for (const Case& c : cases) {
    EXPECT_EQ(DataSourceRouter::StoredDataSource(c.stored), c.expected) << c.stored;
  }
  fs::current_path(current);
}

}  // namespace
}  // namespace corvane::ado
