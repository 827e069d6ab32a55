#include "core/IniFunction.h"

#include "platform/IniFile.h"
#include "platform/LibraryPath.h"
#include "platform/Text.h"

namespace corvane::IniFunction {
namespace {

// The profile function's buffer holds 255 characters, the terminator included.
constexpr int kMaxValueLength = 254;

// The holds of this thread and the switch as read when the outermost began.
thread_local int tHolds = 0;
thread_local bool tHeldSwitch = false;

bool ReadSwitch() { return text::Trim(GetIniString("Config", "WriteLog", "False")) == "True"; }

}  // namespace

std::string GetIniString(const std::string& section, const std::string& key,
                         const std::string& defaultValue) {
  try {
    std::string value =
        IniFile::GetString(FileBesideLibrary(kSwitchFileName), section, key, defaultValue);
    return text::Left(value, kMaxValueLength);
  } catch (...) {
    return "";
  }
}

bool IsLogOn() { return tHolds > 0 ? tHeldSwitch : ReadSwitch(); }

LogSwitchHold::LogSwitchHold() {
  if (tHolds == 0) tHeldSwitch = ReadSwitch();
  ++tHolds;
}

LogSwitchHold::~LogSwitchHold() { --tHolds; }

void WriteLog(const std::string& section, const std::string& key, const std::string& value) {
  try {
    if (!IsLogOn()) return;
    IniFile::WriteString(FileBesideLibrary(kLogFileName), section, key, value);
  } catch (...) {
    // Tracing never fails an operation.
  }
}

}  // namespace corvane::IniFunction
