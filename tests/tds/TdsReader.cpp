/*
 * Reads fields from a borrowed byte string by advancing at_. Every read goes through Bytes, which
 * checks the length.
 */
#include "tests/tds/TdsReader.h"

#include <stdexcept>

#include "tests/tds/Utf16.h"

namespace corvane::tds {

uint8_t TdsReader::U8() { return static_cast<uint8_t>(Bytes(1)[0]); }

uint16_t TdsReader::U16() {
  const std::string b = Bytes(2);
  // For example, bytes 0x34 0x12 give 0x1234.
  return static_cast<uint16_t>(static_cast<uint8_t>(b[0]) | static_cast<uint8_t>(b[1]) << 8);
}

uint32_t TdsReader::U32() {
  const uint32_t low = U16();
  return low | static_cast<uint32_t>(U16()) << 16;
}

uint64_t TdsReader::U64() {
  const uint64_t low = U32();
  return low | static_cast<uint64_t>(U32()) << 32;
}

std::string TdsReader::Bytes(size_t count) {
  // Written as a subtraction, this cannot overflow, since at_ never passes the size.
  if (count > bytes_.size() - at_) {
    throw std::runtime_error("message ends at byte " + std::to_string(bytes_.size()) + ", wanted " +
                             std::to_string(count) + " more at " + std::to_string(at_));
  }
  const std::string part = bytes_.substr(at_, count);
  at_ += count;
  return part;
}

// Each UCS-2 character takes two bytes.
std::string TdsReader::Text(size_t count) { return Utf8(FromLittleEndianBytes(Bytes(2 * count))); }

uint8_t TdsReader::Peek() const {
  if (AtEnd()) throw std::runtime_error("message ends where more was expected");
  return static_cast<uint8_t>(bytes_[at_]);
}

}  // namespace corvane::tds
