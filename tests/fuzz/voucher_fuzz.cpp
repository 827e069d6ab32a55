// Document loading and the three writers: every text a loaded document
// writes parses again, and the document XML reads back to the same text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/IniFunction.h"
#include "documents/clsVoucher.h"
#include "platform/Error.h"
#include "platform/XmlDocument.h"
#include "tests/fuzz/FuzzCheck.h"

namespace {

bool Parses(const std::string& text) {
  corvane::xml::XmlDocument doc;
  return doc.LoadXml(text);
}

// The document XML, or "" when the document holds a value XML cannot carry.
std::string DocumentXml(corvane::clsVoucher& voucher) {
  try {
    return voucher.GetXml();
  } catch (const corvane::Error& error) {
    FUZZ_CHECK(error.number() == 5);
    return "";
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  corvane::IniFunction::LogSwitchHold hold;
  const std::string text(reinterpret_cast<const char*>(data), size);
  corvane::clsVoucher voucher;
  try {
    if (!voucher.LoadXml(text)) return 0;
  } catch (const corvane::Error&) {
    return 0;
  }

  const std::string written = DocumentXml(voucher);
  if (!written.empty()) {
    FUZZ_CHECK(Parses(written));
    corvane::clsVoucher copy;
    FUZZ_CHECK(copy.LoadXml(written));
    const std::string rewritten = copy.GetXml();
    corvane::clsVoucher again;
    FUZZ_CHECK(again.LoadXml(rewritten));
    FUZZ_CHECK(again.GetXml() == rewritten);
  }

  try {
    FUZZ_CHECK(Parses(voucher.GetOverBudgetDetailsXml()));
  } catch (const corvane::Error&) {
  }
  const std::string grid = voucher.GetOverDetailsXml();
  FUZZ_CHECK(grid.empty() || Parses(grid));
  return 0;
}
