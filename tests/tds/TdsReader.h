#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace corvane::tds {

// Reads the fields of one client message (little-endian unless named
// otherwise). Reading past the end throws std::runtime_error, so a message
// the listener cannot follow ends the conversation instead of hanging it.
class TdsReader {
 public:
  explicit TdsReader(const std::string& bytes) : bytes_(bytes) {}

  uint8_t U8();
  uint16_t U16();
  uint32_t U32();
  uint64_t U64();
  std::string Bytes(size_t count);
  // `count` UCS-2 characters, as UTF-8.
  std::string Text(size_t count);
  void Skip(size_t count) { Bytes(count); }
  uint8_t Peek() const;
  bool AtEnd() const { return at_ >= bytes_.size(); }
  size_t Position() const { return at_; }

 private:
  const std::string& bytes_;
  size_t at_ = 0;
};

}  // namespace corvane::tds
