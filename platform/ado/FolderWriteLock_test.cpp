#include "platform/ado/FolderWriteLock.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace corvane::ado {
namespace {

namespace fs = std::filesystem;

class FolderWriteLockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "corvane-lock-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
  }
  void TearDown() override { fs::remove_all(folder_); }

  std::string folder_;
};

// A holder killed while a child it forked lives leaves the folder free: the child keeps no
// copy of the lock.
TEST_F(FolderWriteLockTest, AHolderKilledWhileItsChildLivesLeavesTheFolderFree) {
  int told[2];
  ASSERT_EQ(pipe(told), 0);
  const pid_t holder = fork();
  if (holder == 0) {
    FolderWriteLock lock(folder_);
    lock.Take(1000);
    if (fork() == 0) {
      const pid_t child = getpid();
      (void)!write(told[1], &child, sizeof child);
      pause();
      _exit(0);
    }
    pause();
    _exit(0);
  }
  close(told[1]);
  pid_t child = 0;
  ASSERT_EQ(read(told[0], &child, sizeof child), static_cast<ssize_t>(sizeof child));
  close(told[0]);
  FolderWriteLock other(folder_);
  EXPECT_FALSE(other.TryTake()) << "held by the holder";

  kill(holder, SIGKILL);
  waitpid(holder, nullptr, 0);

  EXPECT_TRUE(other.TryTake()) << "the holder's child lives on";
  kill(child, SIGKILL);
}

// A child forked while its parent holds the lock cannot let the parent's lock go.
TEST_F(FolderWriteLockTest, AChildCannotLetItsParentsLockGo) {
  FolderWriteLock lock(folder_);
  lock.Take(1000);
  const pid_t child = fork();
  if (child == 0) {
    lock.Release();
    _exit(lock.Held() ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child holds nothing";

  FolderWriteLock other(folder_);
  EXPECT_TRUE(lock.Held());
  EXPECT_FALSE(other.TryTake()) << "still the parent's";
  lock.Release();
  EXPECT_TRUE(other.TryTake());
}

}  // namespace
}  // namespace corvane::ado
