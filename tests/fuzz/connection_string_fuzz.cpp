// Connection strings: no password entry survives WithoutPassword, however
// the text is quoted, cased or broken up.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/ConnectionString.h"
#include "tests/fuzz/FuzzCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using corvane::ConnectionString;
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::string stripped = ConnectionString::WithoutPassword(text);
  const ConnectionString read(stripped);
  FUZZ_CHECK(!read.Has("password"));
  FUZZ_CHECK(!read.Has("pwd"));
  FUZZ_CHECK(ConnectionString::WithoutPassword(stripped) == stripped);
  return 0;
}
