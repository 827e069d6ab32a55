#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tests/tds/TdsTypes.h"

namespace corvane::tds {

// Builds the token stream of one server reply, as MS-TDS lays it out
// (little-endian; text UCS-2LE).
class TdsWriter {
 public:
  // The collation of the server's text: SQL_Latin1_General_CP1_CI_AS, a
  // server's default, whose code page cannot hold Chinese.
  static constexpr char kCollation[] = "\x09\x04\xD0\x00\x34";

  void EnvChange(uint8_t type, const std::string& newValue, const std::string& oldValue);
  void CollationChange();
  void LoginAck(const std::string& programName);
  void FeatureExtAck();
  void ColumnMetadata(const std::vector<TdsColumn>& columns);
  void Row(const std::vector<TdsColumn>& columns,
           const std::vector<std::optional<std::string>>& values);
  void Error(int32_t number, uint8_t severity, const std::string& message);
  void ReturnStatus(int32_t status);
  // `token`: DONE, DONEPROC or DONEINPROC.
  void Done(uint8_t token, uint16_t status, uint16_t command, uint64_t rowCount);

  const std::string& Bytes() const { return bytes_; }

 private:
  void U8(uint8_t value) { bytes_ += static_cast<char>(value); }
  void U16(uint16_t value);
  void U32(uint32_t value);
  void U64(uint64_t value);
  // UCS-2LE of `utf8` after a length in characters of one byte (B_VARCHAR)
  // or two (US_VARCHAR).
  void ByteText(const std::string& utf8);
  void ShortText(const std::string& utf8);
  // Writes the length of what the token wrote since `start`, into the two
  // bytes at `start`.
  void FinishLength(size_t start);

  std::string bytes_;
};

}  // namespace corvane::tds
