// The T-SQL translator: any text translates or is refused with an error,
// never crashes, and gives the same answer every time.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Error.h"
#include "platform/ado/TsqlTranslator.h"
#include "tests/fuzz/FuzzCheck.h"

namespace {

using corvane::ado::SqlStep;

// One text for a translation or its refusal, so two runs compare as texts.
void Describe(const std::vector<SqlStep>& steps, std::string& out) {
  for (const SqlStep& step : steps) {
    out += std::to_string(static_cast<int>(step.kind)) + '|' + step.sql + '|' + step.database +
           '|' + step.procedure + '|';
    for (const corvane::Variant& argument : step.arguments) {
      out += std::to_string(static_cast<int>(argument.type())) + ':';
      if (!argument.IsNull() && !argument.IsObject()) out += argument.ToString();
      out += ',';
    }
    out += '{';
    Describe(step.body, out);
    out += '}';
  }
}

std::string Translation(const std::string& tsql) {
  try {
    std::string out;
    Describe(corvane::ado::TsqlTranslator().Translate(tsql, "budget"), out);
    return out;
  } catch (const corvane::Error& error) {
    return "error " + std::to_string(error.number()) + ": " + error.description();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string tsql(reinterpret_cast<const char*>(data), size);
  FUZZ_CHECK(Translation(tsql) == Translation(tsql));
  return 0;
}
