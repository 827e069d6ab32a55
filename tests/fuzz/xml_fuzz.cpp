// The XML layer: whatever loads, saves to a text that loads again and saves
// to the same text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/XmlDocument.h"
#include "tests/fuzz/FuzzCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  corvane::xml::XmlDocument first;
  if (!first.LoadXml(text)) {
    FUZZ_CHECK(first.Xml().empty());
    return 0;
  }
  const std::string saved = first.Xml();
  corvane::xml::XmlDocument second;
  FUZZ_CHECK(second.LoadXml(saved));
  FUZZ_CHECK(second.Xml() == saved);
  return 0;
}
