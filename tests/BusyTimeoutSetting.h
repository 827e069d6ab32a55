#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

// Header only, so that the database layer's tests use it as every other test does.
namespace corvane::test {

// While it lives, the engine handles opened get a busy timeout of `milliseconds` (the
// settings' [Config] BusyTimeout, in a settings folder of its own named by CORVANE_CONFIG_DIR).
class BusyTimeoutSetting {
 public:
  explicit BusyTimeoutSetting(int milliseconds) {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "corvane-settings-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot create a settings folder");
    folder_ = pattern;
    std::ofstream(folder_ + "/Corvane_Config.INI")
        << "[Config]\r\nBusyTimeout=" << milliseconds << "\r\n";
    setenv("CORVANE_CONFIG_DIR", folder_.c_str(), 1);
  }
  ~BusyTimeoutSetting() {
    unsetenv("CORVANE_CONFIG_DIR");
    std::error_code error;
    std::filesystem::remove_all(folder_, error);
  }
  BusyTimeoutSetting(const BusyTimeoutSetting&) = delete;
  BusyTimeoutSetting& operator=(const BusyTimeoutSetting&) = delete;

 private:
  std::string folder_;
};

}  // namespace corvane::test
