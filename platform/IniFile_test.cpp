/*
 * Tests IniFile against real files in a fresh temporary folder for each test. They cover the
 * parsing rules, refused paths, and in-place writes that keep line ends, byte-order mark and
 * permissions. They also cover escaped line breaks, a reread after every kind of change, and
 * writers in several threads or processes. Tests that need a kept parse first wait until the
 * files' change time is old enough. Permission cases run only for a non-root user, since root
 * reads files of mode 0.
 */
#include "platform/IniFile.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace corvane {
namespace {

void WriteText(const std::string& path, const std::string& content) {
  std::ofstream(path, std::ios::binary) << content;
}

class IniFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "ini_test_XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
    path_ = folder_ + "/Corvane.INI";
  }
  void TearDown() override {
    chmod(path_.c_str(), 0644);
    std::filesystem::remove_all(folder_);
    // The lock path is the target path plus ".lock", so for the folder itself it lies beside the
    // folder, where remove_all does not reach it.
    std::filesystem::remove(folder_ + ".lock");  // from the write refused on the folder
  }

  void WriteFile(const std::string& content) { std::ofstream(path_, std::ios::binary) << content; }
  std::string ReadFile() const {
    std::ifstream in(path_, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
  }
  std::string Get(const std::string& section, const std::string& key) const {
    return IniFile::GetString(path_, section, key, "<default>");
  }

  std::string folder_;
  std::string path_;
};

TEST_F(IniFileTest, ReadsValuesLikeTheProfileFunctions) {
  WriteFile(
      "top=outside any section\n"
      "[Config]\n"
      "; WriteLog=commented\n"
      "WriteLog=False\n"
      "  Spaced  =  around  \n"
      "Empty=\n"
      "no equals sign\n"
      "[Other]\n"
      "WriteLog=other section\n"
      "[config]\n"
      "writelog=True\n"
      "Path=C:\\\\tmp\\\\new\n");
  struct Case {
    std::string section;
    std::string key;
    std::string expected;
  };
  // Both [Config] and [config] feed one lower-cased section, so the later "writelog=True"
  // overrides "WriteLog=False". "top" stands before any section and is dropped, even for an empty
  // section name. The file text "C:\\tmp\\new" decodes each doubled backslash to one.
  std::vector<Case> cases = {
      {"Config", "WriteLog", "True"},  // the last value wins, across repeated sections
      {"CONFIG", "WRITELOG", "True"},
      {" Config ", "WriteLog ", "True"},
      {"Other", "WriteLog", "other section"},
      {"Config", "Spaced", "around"},
      {"Config", "Empty", ""},
      {"Config", "Path", "C:\\tmp\\new"},
      {"Config", "Missing", "<default>"},
      {"Config", "no equals sign", "<default>"},
      {"Config", "; WriteLog", "<default>"},
      {"Missing", "WriteLog", "<default>"},
      {"", "top", "<default>"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Get(c.section, c.key), c.expected) << c.section << "/" << c.key;
  }
}

TEST_F(IniFileTest, AMissingOrUnreadableFileGivesTheDefault) {
  EXPECT_EQ(Get("Config", "WriteLog"), "<default>");
  EXPECT_EQ(IniFile::GetString(folder_ + "/no/such/folder.ini", "a", "b", "x"), "x");
  EXPECT_EQ(IniFile::GetString(folder_, "a", "b", "a folder"), "a folder");
  WriteFile("[Config]\nWriteLog=True\n");
  chmod(path_.c_str(), 0);
  // Root would still read the mode-0 file, so this check runs only for other users.
  if (geteuid() != 0) {
    EXPECT_EQ(Get("Config", "WriteLog"), "<default>");
  }
}

// Whatever the path names, a read or a write ends at once, refuses it with a
// reason, reads nothing and changes nothing.
TEST_F(IniFileTest, OnlyARegularTextFileWithinTheLimitIsReadOrWritten) {
  const std::string fifo = folder_ + "/fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  // The oversized file starts with a valid section, so only its size, one byte past kMaxFileSize,
  // can make it refused.
  const std::string big = folder_ + "/big.ini";
  WriteText(big, "[Config]\nWriteLog=True\n");
  std::filesystem::resize_file(big, IniFile::kMaxFileSize + 1);  // sparse: costs no disk
  struct Case {
    std::string name;
    std::function<void(const std::string&)> make;
    std::string reason;
  };
  std::vector<Case> cases = {
      {"a directory", [](const std::string& p) { std::filesystem::create_directory(p); },
       "it is a directory"},
      {"a FIFO", [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0644), 0); },
       "it is no regular file"},
      {"a link to a FIFO", [&](const std::string& p) { std::filesystem::create_symlink(fifo, p); },
       "it is no regular file"},
      {"a link to /dev/zero",
       [](const std::string& p) { std::filesystem::create_symlink("/dev/zero", p); },
       "it is no regular file"},
      {"a file longer than the limit",
       [&](const std::string& p) { std::filesystem::create_symlink(big, p); },
       "it is longer than 16777216 bytes"},
      {"random bytes",
       [](const std::string& p) {
         // The explicit length keeps the embedded NUL and the bytes after it. The file stays
         // within the size limit, so only the NUL check of the read refuses it.
         WriteText(p, std::string("[Config]\nWriteLog=True\n\0\x93\xff", 27));
       },
       "it holds NUL bytes, so it is no text file"},
      {"a link to a folder that is missing",
       [&](const std::string& p) { std::filesystem::create_symlink(folder_ + "/none/x", p); }, ""},
  };
  if (geteuid() != 0) {
    cases.push_back({"a file without read permission",
                     [](const std::string& p) {
                       WriteText(p, "[Config]\nWriteLog=True\n");
                       chmod(p.c_str(), 0);
                     },
                     "Permission denied"});
  }
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    const std::string path = folder_ + "/case" + std::to_string(i) + ".ini";
    cases[i].make(path);
    EXPECT_EQ(IniFile::Problem(path), cases[i].reason);
    EXPECT_EQ(IniFile::GetString(path, "Config", "WriteLog", "<default>"), "<default>");
    // A link to a missing folder reads as a missing file with reason "", so for it only the
    // reading is checked.
    if (!cases[i].reason.empty()) {
      EXPECT_FALSE(IniFile::WriteString(path, "Config", "WriteLog", "False"));
    }
    chmod(path.c_str(), 0644);
  }
  // The refused write through the link must not have replaced or shortened the big file.
  EXPECT_EQ(std::filesystem::file_size(big), static_cast<uintmax_t>(IniFile::kMaxFileSize + 1));
  EXPECT_EQ(IniFile::Problem(path_), "") << "a missing file is no problem";
}

TEST_F(IniFileTest, AByteOrderMarkIsSkippedOnReadingAndKeptOnWriting) {
  // The file opens with a byte-order mark and uses CRLF line ends, and the written entry must keep
  // both.
  WriteFile("\xEF\xBB\xBF[Config]\r\nWriteLog=True\r\n");
  EXPECT_EQ(IniFile::Problem(path_), "");
  EXPECT_EQ(Get("Config", "WriteLog"), "True");
  ASSERT_TRUE(IniFile::WriteString(path_, "Config", "ProviderUser", "sa"));
  EXPECT_EQ(ReadFile(), "\xEF\xBB\xBF[Config]\r\nWriteLog=True\r\nProviderUser=sa\r\n");
  EXPECT_EQ(Get("Config", "ProviderUser"), "sa");
}

TEST_F(IniFileTest, WritesInPlaceAndKeepsEveryOtherLine) {
  WriteFile(
      "; trace\n"
      "[A]\n"
      "x=1\n"
      "x=2\n"
      "\n"
      "[B]\n"
      "y=1\n");
  // "X" matches "x" in any case, so "x=2", the last occurrence, becomes "X=replaced" with the
  // spelling given here, and "x=1" stays.
  ASSERT_TRUE(IniFile::WriteString(path_, "a", "X", "replaced"));
  // z goes after the last non-blank line of [A], so it lands before the blank line that precedes
  // [B].
  ASSERT_TRUE(IniFile::WriteString(path_, "A", "z", "added"));
  // No [C] exists yet, so its header and entry are appended at the end.
  ASSERT_TRUE(IniFile::WriteString(path_, "C", "w", "new section"));
  EXPECT_EQ(ReadFile(),
            "; trace\n"
            "[A]\n"
            "x=1\n"
            "X=replaced\n"
            "z=added\n"
            "\n"
            "[B]\n"
            "y=1\n"
            "[C]\n"
            "w=new section\n");
  EXPECT_EQ(Get("A", "x"), "replaced");
}

TEST_F(IniFileTest, CreatesTheFileAndKeepsWindowsLineEnds) {
  ASSERT_TRUE(IniFile::WriteString(path_, "S", "k", "v"));
  EXPECT_EQ(ReadFile(), "[S]\nk=v\n");
  WriteFile("[S]\r\nk=v\r\n");
  // One "\r\n" in the file makes every written line end in CRLF.
  ASSERT_TRUE(IniFile::WriteString(path_, "S", "k2", "v2"));
  EXPECT_EQ(ReadFile(), "[S]\r\nk=v\r\nk2=v2\r\n");
  EXPECT_EQ(Get("S", "k"), "v");
}

TEST_F(IniFileTest, LineBreaksInValuesRoundTripOnOneLine) {
  // Each value tests the encoding: CR and LF, a backslash before n, a trailing backslash, a
  // literal backslash followed by n, and "=", ";" and "[" inside a value, all of which must come
  // back unchanged.
  std::vector<std::string> values = {"select *\r\nfrom t\nwhere a=1",
                                     "C:\\new\\table",
                                     "ends with \\",
                                     "\\n is not a break",
                                     "<Voucher>\n<PKID>1</PKID>\n</Voucher>",
                                     "a=b; [c]"};
  for (size_t i = 0; i < values.size(); ++i) {
    std::string key = "key" + std::to_string(i);
    ASSERT_TRUE(IniFile::WriteString(path_, "Trace", key, values[i]));
    EXPECT_EQ(Get("Trace", key), values[i]);
  }
  std::string content = ReadFile();
  // Every value stays on one line, so one "[Trace]" header plus six entries gives seven line
  // feeds.
  EXPECT_EQ(std::count(content.begin(), content.end(), '\n'), 1 + 6);
}

TEST_F(IniFileTest, RefusedWritesReturnFalseAndChangeNothing) {
  WriteFile("[S]\nk=v\n");
  // The missing folder reads as a missing file, but the lock file cannot be created there, so the
  // write fails.
  EXPECT_FALSE(IniFile::WriteString(folder_ + "/missing/x.ini", "S", "k", "v"));
  // The lock file is made beside the folder, then the read refuses the directory.
  EXPECT_FALSE(IniFile::WriteString(folder_, "S", "k", "v"));
  // Names that would change the file's structure.
  EXPECT_FALSE(IniFile::WriteString(path_, "S]", "k", "v"));
  // A line feed in a section or key name, or "=" in a key, would split the entry, so each is
  // refused.
  EXPECT_FALSE(IniFile::WriteString(path_, "S\nT", "k", "v"));
  EXPECT_FALSE(IniFile::WriteString(path_, "S", "k=1", "v"));
  EXPECT_FALSE(IniFile::WriteString(path_, "S", "k\n[T]", "v"));
  EXPECT_FALSE(IniFile::WriteString(path_, "S", "", "v"));
  EXPECT_FALSE(IniFile::WriteString(path_, "", "k", "v"));
  EXPECT_EQ(ReadFile(), "[S]\nk=v\n");
  if (geteuid() != 0) {
    chmod(path_.c_str(), 0);
    EXPECT_FALSE(IniFile::WriteString(path_, "S", "k", "changed"));
    chmod(path_.c_str(), 0644);
    EXPECT_EQ(ReadFile(), "[S]\nk=v\n");
  }
}

// ReplaceFile copies the old mode onto the temporary file before the rename, so 0600 survives.
TEST_F(IniFileTest, KeepsTheFilePermissions) {
  WriteFile("[S]\nk=v\n");
  chmod(path_.c_str(), 0600);
  ASSERT_TRUE(IniFile::WriteString(path_, "S", "k", "w"));
  struct stat info;
  ASSERT_EQ(stat(path_.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

timespec ModifiedTime(const std::string& path) {
  struct stat info {};
  stat(path.c_str(), &info);
  return info.st_mtim;
}

void SetModifiedTime(const std::string& path, const timespec& modified) {
  // UTIME_OMIT leaves the access time as it is and sets only the modification time; flag 0 follows
  // a symbolic link.
  timespec times[2] = {{0, UTIME_OMIT}, modified};
  utimensat(AT_FDCWD, path.c_str(), times, 0);
}

// Rewrites the file in place and puts its modification time back: only the
// change time tells the new content from the old.
void RewriteKeepingTime(const std::string& path, const std::string& content) {
  timespec modified = ModifiedTime(path);
  WriteText(path, content);
  SetModifiedTime(path, modified);
}

// A read keeps a file's parse only when the file has not changed in the
// last two seconds; waits until those written so far qualify.
void WaitUntilSettled() { std::this_thread::sleep_for(std::chrono::milliseconds(2100)); }

TEST_F(IniFileTest, ARereadSeesEveryChangeOfTheFile) {
  const std::string before = "[S]\nk=old\n";
  const std::string after = "[S]\nk=new\n";  // the same size
  struct Case {
    std::string name;
    bool existsBefore;
    std::function<void(const std::string&)> change;
    std::string expected;
  };
  // Each change keeps part of the stamp. In place keeps inode, size and modification time; the
  // rename keeps size and time but brings another inode. "written here" also drops the cached
  // parse through WriteString.
  std::vector<Case> cases = {
      {"rewritten in place", true, [&](const std::string& p) { RewriteKeepingTime(p, after); },
       "new"},
      {"rewritten with a later time", true,
       [&](const std::string& p) {
         timespec modified = ModifiedTime(p);
         WriteText(p, after);
         SetModifiedTime(p, {modified.tv_sec + 1, modified.tv_nsec});
       },
       "new"},
      {"grown", true, [](const std::string& p) { WriteText(p, "[S]\nk=longer\n"); }, "longer"},
      {"replaced by a file of the same size and time", true,
       [&](const std::string& p) {
         WriteText(p + ".new", after);
         SetModifiedTime(p + ".new", ModifiedTime(p));
         std::rename((p + ".new").c_str(), p.c_str());
       },
       "new"},
      {"written here", true,
       [](const std::string& p) { ASSERT_TRUE(IniFile::WriteString(p, "S", "k", "new")); }, "new"},
      {"deleted", true, [](const std::string& p) { std::remove(p.c_str()); }, "<default>"},
      {"created", false, [&](const std::string& p) { WriteText(p, after); }, "new"},
  };
  if (geteuid() != 0) {
    cases.push_back(
        {"made unreadable", true, [](const std::string& p) { chmod(p.c_str(), 0); }, "<default>"});
  }
  auto pathOf = [&](size_t i) { return folder_ + "/case" + std::to_string(i) + ".ini"; };
  for (size_t i = 0; i < cases.size(); ++i) {
    if (cases[i].existsBefore) WriteText(pathOf(i), before);
  }
  // After the wait each first read finds a change time over two seconds old and keeps its parse,
  // which the second read must see is stale.
  WaitUntilSettled();
  for (size_t i = 0; i < cases.size(); ++i) {
    std::string expected = cases[i].existsBefore ? "old" : "<default>";
    ASSERT_EQ(IniFile::GetString(pathOf(i), "S", "k", "<default>"), expected) << cases[i].name;
    cases[i].change(pathOf(i));
  }
  for (size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(IniFile::GetString(pathOf(i), "S", "k", "<default>"), cases[i].expected)
        << cases[i].name;
    chmod(pathOf(i).c_str(), 0644);
  }
}

// Timestamps move in ticks: a change in the tick of the previous read must
// still be seen.
TEST_F(IniFileTest, ARereadSeesAChangeMadeRightAfterTheRead) {
  // Without a wait the file is under two seconds old, so no read keeps its parse and each one
  // parses afresh.
  WriteFile("[S]\nk=10\n");
  ASSERT_EQ(Get("S", "k"), "10");
  // Values 11 to 29 keep the two-digit size of "10", and the modification time is put back, so
  // only the change time moves.
  for (int i = 11; i < 30; ++i) {
    RewriteKeepingTime(path_, "[S]\nk=" + std::to_string(i) + "\n");
    ASSERT_EQ(Get("S", "k"), std::to_string(i));
  }
}

// Readers meet the file in whatever state the writers left it: each value a
// reader sees is complete and never older than one it saw before.
TEST_F(IniFileTest, ConcurrentReadersAndWritersStayConsistent) {
  constexpr int kWriters = 4;
  constexpr int kReaders = 4;
  constexpr int kValues = 30;
  // The steady file is settled before the writers start, so its kept parse must keep answering
  // while the other file churns.
  std::string steady = folder_ + "/steady.ini";
  WriteText(steady, "[S]\nk=steady\n");
  WaitUntilSettled();
  std::atomic<int> writing{kWriters};
  std::vector<std::thread> threads;
  for (int w = 0; w < kWriters; ++w) {
    threads.emplace_back([&, w] {
      for (int v = 0; v < kValues; ++v) {
        // Each value holds a line feed, so a reader sees it whole only if escaping and the atomic
        // replacement both hold.
        IniFile::WriteString(path_, "S", "w" + std::to_string(w), "value\n" + std::to_string(v));
      }
      --writing;
    });
  }
  for (int r = 0; r < kReaders; ++r) {
    threads.emplace_back([&] {
      std::vector<int> seen(kWriters, -1);
      while (writing > 0) {
        EXPECT_EQ(IniFile::GetString(steady, "S", "k", ""), "steady");
        for (int w = 0; w < kWriters; ++w) {
          // The default "value\n-1" stands for a key not yet written and parses to -1, the start
          // value of seen.
          std::string value = IniFile::GetString(path_, "S", "w" + std::to_string(w), "value\n-1");
          // A value without the "value\n" prefix means a torn or wrongly decoded read.
          ASSERT_EQ(value.rfind("value\n", 0), 0u) << value;
          int number = std::stoi(value.substr(6));
          // A counter below one already seen would mean a read went back to an older file.
          EXPECT_GE(number, seen[w]);
          seen[w] = number;
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int w = 0; w < kWriters; ++w) {
    EXPECT_EQ(Get("S", "w" + std::to_string(w)), "value\n" + std::to_string(kValues - 1));
  }
  EXPECT_EQ(IniFile::GetString(steady, "S", "k", ""), "steady");
}

// Every key of every writer must be in the file at the end, and the file
// must still be made of section and entry lines only.
void ExpectAllKeys(const std::string& path, const std::string& content, int writers, int keys) {
  for (int w = 0; w < writers; ++w) {
    for (int k = 0; k < keys; ++k) {
      std::string key = "w" + std::to_string(w) + "k" + std::to_string(k);
      // Key k sits in section "Section" plus k % 3, the same spread as in WriteKeys.
      ASSERT_EQ(IniFile::GetString(path, "Section" + std::to_string(k % 3), key, ""),
                "value\n" + key)
          << key;
    }
  }
  std::istringstream lines(content);
  int count = 0;
  for (std::string line; std::getline(lines, line); ++count) {
    // Each line must be a header or an entry, so no line feed of a value reached the file
    // unescaped.
    EXPECT_TRUE(line.front() == '[' || line.find('=') != std::string::npos) << line;
  }
  // One entry per key plus the headers Section0 to Section2: 8 writers of 40 keys give 323 lines.
  EXPECT_EQ(count, writers * keys + 3);
}

void WriteKeys(const std::string& path, int writer, int keys) {
  for (int k = 0; k < keys; ++k) {
    std::string key = "w" + std::to_string(writer) + "k" + std::to_string(k);
    IniFile::WriteString(path, "Section" + std::to_string(k % 3), key, "value\n" + key);
  }
}

TEST_F(IniFileTest, ConcurrentThreadsLoseNoEntry) {
  constexpr int kWriters = 8;
  constexpr int kKeys = 40;
  std::vector<std::thread> threads;
  for (int w = 0; w < kWriters; ++w) threads.emplace_back(WriteKeys, path_, w, kKeys);
  for (std::thread& thread : threads) thread.join();
  ExpectAllKeys(path_, ReadFile(), kWriters, kKeys);
}

TEST_F(IniFileTest, ConcurrentProcessesLoseNoEntry) {
  constexpr int kWriters = 4;
  constexpr int kKeys = 40;
  std::vector<pid_t> children;
  for (int w = 0; w < kWriters; ++w) {
    // Forked children are separate processes, so only the flock on the lock file keeps their
    // writes apart.
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      WriteKeys(path_, w, kKeys);
      // _exit ends the child without returning into the test framework.
      _exit(0);
    }
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  ExpectAllKeys(path_, ReadFile(), kWriters, kKeys);
}

}  // namespace
}  // namespace corvane
