#pragma once

#include <string>

// The trace log and its switch. Both files lie in the component's folder:
// "Corvane_Config.INI" holds the switch (section "Config", key "WriteLog"),
// "Corvane.INI" the entries. A connection string goes into the log only with
// its password removed (corvane::ConnectionString).
namespace corvane::IniFunction {

inline constexpr const char* kSwitchFileName = "Corvane_Config.INI";
inline constexpr const char* kLogFileName = "Corvane.INI";

// The value of `key` in `section` of the switch file, or `defaultValue` when
// the file or the key is missing; "" on any other failure. Values longer than
// 254 characters are cut there, as the profile function's buffer holds.
std::string GetIniString(const std::string& section, const std::string& key,
                         const std::string& defaultValue);

// Writes the entry `key` = `value` into `section` of the log when the switch
// reads exactly "True" (blanks around allowed, letter case not). The switch
// is read on every call, so a change takes effect at once, except while a
// LogSwitchHold lives on the calling thread. A later entry with the same
// section and key replaces the earlier one. Never fails.
void WriteLog(const std::string& section, const std::string& key, const std::string& value);

// Whether the switch is on now: lets a caller skip building a costly trace
// value (a whole document's XML) when nothing would be written.
bool IsLogOn();

// While a hold lives on the calling thread, IsLogOn and WriteLog use the
// switch as read when the outermost hold began: one document check writes
// many entries and would otherwise read the switch file for each. Holds nest.
class LogSwitchHold {
 public:
  LogSwitchHold();
  ~LogSwitchHold();
  LogSwitchHold(const LogSwitchHold&) = delete;
  LogSwitchHold& operator=(const LogSwitchHold&) = delete;
};

}  // namespace corvane::IniFunction
