#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <string>
#include <thread>

// Header only, so that the database layer's tests use it as every other test does.
namespace corvane::test {

// Another program writing a database file, as the sqlite3 shell does after BEGIN IMMEDIATE: a
// connection of the engine's own (no layer of ours), on a thread of its own, takes the file's
// write lock in the constructor, runs `write` (SQL; none when "") and commits once `holdFor`
// has passed or the object goes, waiting up to ten seconds for readers then.
//
//   AnotherProgramsLock lock(folder + "/budget.db", std::chrono::milliseconds(300),
//                            "update t set iNum = iNum + 100");
class AnotherProgramsLock {
 public:
  static constexpr std::chrono::hours kUntilGone{1};

  AnotherProgramsLock(const std::string& path, std::chrono::milliseconds holdFor,
                      const std::string& write = "") {
    std::promise<int> taken;
    std::future<int> answer = taken.get_future();
    holder_ = std::thread([this, path, holdFor, write, &taken] {
      sqlite3* db = nullptr;
      sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
      sqlite3_busy_timeout(db, 10000);
      int code = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
      if (code == SQLITE_OK) code = sqlite3_exec(db, write.c_str(), nullptr, nullptr, nullptr);
      taken.set_value(code);
      std::unique_lock<std::mutex> lock(mutex_);
      letGo_.wait_for(lock, holdFor, [this] { return gone_; });
      committed_ = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
      sqlite3_close(db);
    });
    EXPECT_EQ(answer.get(), SQLITE_OK) << "the write lock of " << path;
  }
  ~AnotherProgramsLock() {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      gone_ = true;
    }
    letGo_.notify_all();
    holder_.join();
    EXPECT_EQ(committed_, SQLITE_OK) << "another program's commit";
  }
  AnotherProgramsLock(const AnotherProgramsLock&) = delete;
  AnotherProgramsLock& operator=(const AnotherProgramsLock&) = delete;

 private:
  std::mutex mutex_;
  std::condition_variable letGo_;
  bool gone_ = false;
  int committed_ = SQLITE_OK;
  std::thread holder_;
};

}  // namespace corvane::test
