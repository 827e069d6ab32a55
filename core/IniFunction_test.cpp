/*
 * Tests the trace switch and log by pointing CORVANE_CONFIG_DIR at a fresh temporary folder for
 * each test. Each test writes the switch file itself, calls IsLogOn, WriteLog or GetIniString, and
 * reads the log back through IniFile::GetString. The tests cover the exact match on "True",
 * replacement of a repeated key, rereading the switch on every call, thread-local holds, line
 * breaks in values, failing or non-regular files, a byte-order mark, the 254-character cut and
 * concurrent writers.
 */
#include "core/IniFunction.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/IniFile.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;

// Points the component's folder at a temporary folder of the test's own.
class IniFunctionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "corvane-ini-XXXXXX").string();
    // mkdtemp rewrites the XXXXXX in place, so the pattern's own buffer must be writable and
    // becomes the folder's name.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
    // The last argument 1 makes setenv overwrite a value left by an earlier test.
    setenv("CORVANE_CONFIG_DIR", folder_.c_str(), 1);
  }
  void TearDown() override {
    // The variable is cleared before the folder goes, so later code cannot reach a deleted folder.
    unsetenv("CORVANE_CONFIG_DIR");
    fs::remove_all(folder_);
  }

  void WriteSwitchFile(const std::string& content) {
    std::ofstream(folder_ / IniFunction::kSwitchFileName) << content;
  }
  void SwitchLog(bool on) {
    WriteSwitchFile(on ? "[Config]\nWriteLog=True\n" : "[Config]\nWriteLog=False\n");
  }
  fs::path LogPath() const { return folder_ / IniFunction::kLogFileName; }
  std::string LogText() const {
    std::ifstream in(LogPath());
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  std::string Logged(const std::string& section, const std::string& key) const {
    return IniFile::GetString(LogPath().string(), section, key, "<none>");
  }

  fs::path folder_;
};

TEST_F(IniFunctionTest, SwitchDecidesWhetherAnEntryIsWritten) {
  struct Case {
    const char* switchFile;  // nullptr: no switch file
    bool written;
  };
  // The cases show three rules. Section and key names ignore case, but the value must be "True"
  // exactly after trimming. A repeated key counts by its last line. No file means off.
  const Case cases[] = {
      {"[Config]\nWriteLog=True\n", true},
      {"[Config]\nWriteLog=   True  \n", true},
      {"[config]\nwritelog=True\n", true},  // section and key names ignore case
      {"[Config]\nWriteLog=true\n", false},
      {"[Config]\nWriteLog=TRUE\n", false},
      {"[Config]\nWriteLog=False\n", false},
      {"[Config]\nWriteLog=\n", false},
      {"[Config]\nWriteLog=1\n", false},
      {"[Config]\nOther=True\n", false},
      {"[Other]\nWriteLog=True\n", false},
      {"[Config]\nWriteLog=True\nWriteLog=False\n", false},  // the last value wins
      {"[Config]\nWriteLog=False\nWriteLog=True\n", true},
      {nullptr, false},
  };
  for (const Case& c : cases) {
    // Both files are removed before each case, so neither a previous switch nor a previous entry
    // carries over.
    fs::remove(folder_ / IniFunction::kSwitchFileName);
    fs::remove(LogPath());
    if (c.switchFile) WriteSwitchFile(c.switchFile);
    // IsLogOn and WriteLog must agree for every case.
    EXPECT_EQ(IniFunction::IsLogOn(), c.written) << (c.switchFile ? c.switchFile : "(no file)");
    IniFunction::WriteLog("Check", "SQL", "select 1");
    EXPECT_EQ(Logged("Check", "SQL"), c.written ? "select 1" : "<none>")
        << (c.switchFile ? c.switchFile : "(no file)");
  }
}

TEST_F(IniFunctionTest, LaterEntryOfTheSameKeyReplacesTheEarlier) {
  SwitchLog(true);
  IniFunction::WriteLog("Check", "SQL", "select 1");
  IniFunction::WriteLog("Check", "XML", "<a/>");
  IniFunction::WriteLog("Check", "SQL", "select 2");
  EXPECT_EQ(Logged("Check", "SQL"), "select 2");
  EXPECT_EQ(Logged("Check", "XML"), "<a/>");
  std::string text = LogText();
  // The replaced value must be gone from the file text, not just hidden behind the later line.
  EXPECT_EQ(text.find("select 1"), std::string::npos);
}

TEST_F(IniFunctionTest, SwitchChangeTakesEffectAtTheNextCall) {
  SwitchLog(true);
  IniFunction::WriteLog("S", "first", "1");
  SwitchLog(false);
  IniFunction::WriteLog("S", "second", "2");
  SwitchLog(true);
  IniFunction::WriteLog("S", "third", "3");
  EXPECT_EQ(Logged("S", "first"), "1");
  EXPECT_EQ(Logged("S", "second"), "<none>");
  EXPECT_EQ(Logged("S", "third"), "3");
}

TEST_F(IniFunctionTest, AHoldKeepsTheSwitchAsReadWhenItBegan) {
  SwitchLog(true);
  {
    IniFunction::LogSwitchHold hold;
    // The switch is turned off after the hold has read it as on.
    SwitchLog(false);
    IniFunction::WriteLog("S", "held on", "1");
    {
      IniFunction::LogSwitchHold inner;
      // A nested hold does not reread the file, so it keeps the outer hold's on.
      EXPECT_TRUE(IniFunction::IsLogOn());
    }
    EXPECT_TRUE(IniFunction::IsLogOn());
    // The holds are thread_local, so another thread has none and reads the file, which now says
    // off.
    std::thread other([] { EXPECT_FALSE(IniFunction::IsLogOn()); });
    other.join();
  }
  // With the outer hold released, the next call rereads the switch and drops the entry.
  IniFunction::WriteLog("S", "released", "2");
  EXPECT_FALSE(IniFunction::IsLogOn());
  EXPECT_EQ(Logged("S", "held on"), "1");
  EXPECT_EQ(Logged("S", "released"), "<none>");
}

TEST_F(IniFunctionTest, ValueWithLineBreaksStaysOneEntry) {
  SwitchLog(true);
  std::string value = "select *\r\nfrom t\nwhere c = 'a\\b'";
  IniFunction::WriteLog("Check", "SQL", value);
  IniFunction::WriteLog("Check", "Next", "x");
  std::string text = LogText();
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3) << text;  // section + two entries
  EXPECT_EQ(Logged("Check", "SQL"), value);
  EXPECT_EQ(Logged("Check", "Next"), "x");
}

TEST_F(IniFunctionTest, FileProblemsNeverReachTheCaller) {
  SwitchLog(true);
  // A folder where the log file should be makes the write fail, and that failure must be
  // swallowed.
  fs::create_directory(LogPath());  // the log cannot be written
  EXPECT_NO_THROW(IniFunction::WriteLog("S", "K", "v"));

  // A folder that does not exist makes the switch file missing, so GetIniString gives back its
  // default.
  setenv("CORVANE_CONFIG_DIR", (folder_ / "missing" / "folder").c_str(), 1);
  EXPECT_NO_THROW(IniFunction::WriteLog("S", "K", "v"));
  EXPECT_EQ(IniFunction::GetIniString("Config", "WriteLog", "False"), "False");
}

// Neither file is opened unless it is a regular file within the size limit:
// tracing goes on at once, with the log off or its entry dropped.
TEST_F(IniFunctionTest, ASwitchFileOrLogThatIsNoRegularFileNeverHangs) {
  struct Case {
    const char* name;
    bool switchFile;  // else the log
    std::function<void(const fs::path&)> make;
  };
  const std::vector<Case> cases = {
      {"the switch file as a FIFO", true,
       [](const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0644), 0); }},
      {"the switch file as a link to /dev/zero", true,
       [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }},
      {"the log as a FIFO", false,
       [](const fs::path& p) { ASSERT_EQ(mkfifo(p.c_str(), 0644), 0); }},
      {"the log as a link to /dev/zero", false,
       [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(folder_ / IniFunction::kSwitchFileName);
    fs::remove(LogPath());
    if (c.switchFile) {
      c.make(folder_ / IniFunction::kSwitchFileName);
    } else {
      SwitchLog(true);
      c.make(LogPath());
    }
    // With a non-regular switch file the log is off. In the log cases a valid switch keeps it on,
    // so only the log write is dropped.
    EXPECT_EQ(IniFunction::IsLogOn(), !c.switchFile);
    IniFunction::WriteLog("S", "K", "v");
    // In no case may a regular log file appear.
    EXPECT_FALSE(fs::is_regular_file(LogPath()));
  }
}

TEST_F(IniFunctionTest, ASwitchFileWithAByteOrderMarkSwitchesTheLog) {
  // A UTF-8 byte-order mark and CRLF line ends must not stop "[Config]" from being found.
  WriteSwitchFile("\xEF\xBB\xBF[Config]\r\nWriteLog=True\r\n");
  EXPECT_TRUE(IniFunction::IsLogOn());
  IniFunction::WriteLog("S", "K", "v");
  EXPECT_EQ(Logged("S", "K"), "v");
}

TEST_F(IniFunctionTest, GetIniStringReadsTheSwitchFile) {
  std::string longValue;
  // Builds a 300-character value, longer than the cut.
  for (int i = 0; i < 300; ++i) longValue += "预";
  WriteSwitchFile("[Config]\nWriteLog=True\nName=abc\nLong=" + longValue + "\n");
  EXPECT_EQ(IniFunction::GetIniString("Config", "Name", "d"), "abc");
  EXPECT_EQ(IniFunction::GetIniString("Config", "Missing", "d"), "d");
  EXPECT_EQ(IniFunction::GetIniString("Nowhere", "Name", ""), "");
  // The profile function's buffer holds 254 characters (not bytes) of a value.
  std::string cut = IniFunction::GetIniString("Config", "Long", "");
  // The cut keeps 254 characters, not bytes. The expected length is 254 times the byte size of one
  // "预", so the cut falls on a character boundary.
  EXPECT_EQ(cut, longValue.substr(0, 254 * std::string("预").size()));
}

// Four threads write 20 entries each into one log file, every value holding a line break. All 80
// entries must be readable afterwards, so no concurrent write may overwrite another's entry.
TEST_F(IniFunctionTest, ConcurrentWritersLoseNoEntry) {
  SwitchLog(true);
  constexpr int kThreads = 4;
  constexpr int kEntries = 20;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t] {
      for (int i = 0; i < kEntries; ++i) {
        IniFunction::WriteLog("T" + std::to_string(t), "K" + std::to_string(i),
                              "line\n" + std::to_string(i));
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < kThreads; ++t) {
    for (int i = 0; i < kEntries; ++i) {
      EXPECT_EQ(Logged("T" + std::to_string(t), "K" + std::to_string(i)),
                "line\n" + std::to_string(i));
    }
  }
}

}  // namespace
}  // namespace corvane
