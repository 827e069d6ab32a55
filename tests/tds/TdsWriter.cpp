/*
 * Appends the bytes of a server reply to bytes_, token by token, in call order; Bytes returns the
 * whole reply. Multi-byte numbers go out low byte first. Tokens that carry a length first write
 * two zero bytes, then their body, then FinishLength patches the real length in. Text is converted
 * to UTF-16 and written as little-endian units after a length in characters.
 */
#include "tests/tds/TdsWriter.h"

#include <string>

#include "tests/tds/Utf16.h"

namespace corvane::tds {

namespace {

constexpr uint8_t kEnvChangeToken = 0xE3;
constexpr uint8_t kLoginAckToken = 0xAD;
constexpr uint8_t kFeatureExtAckToken = 0xAE;
constexpr uint8_t kColumnMetadataToken = 0x81;
constexpr uint8_t kRowToken = 0xD1;
constexpr uint8_t kErrorToken = 0xAA;
constexpr uint8_t kReturnStatusToken = 0x79;
constexpr uint8_t kCollationEnvChange = 7;
constexpr uint16_t kNVarCharMaxBytes = 8000;
constexpr uint16_t kNullable = 0x0001;
constexpr uint8_t kTsqlInterface = 1;
constexpr uint32_t kTds74 = 0x74000004;
constexpr uint16_t kNullText = 0xFFFF;

}  // namespace

void TdsWriter::U16(uint16_t value) {
  U8(value & 0xFF);
  U8(value >> 8);
}

void TdsWriter::U32(uint32_t value) {
  U16(value & 0xFFFF);
  U16(value >> 16);
}

void TdsWriter::U64(uint64_t value) {
  U32(value & 0xFFFFFFFF);
  U32(value >> 32);
}

void TdsWriter::ByteText(const std::string& utf8) {
  const std::u16string text = Utf16(utf8);
  // The length counts UTF-16 units: "ab" gives 2, followed by four bytes.
  U8(static_cast<uint8_t>(text.size()));
  bytes_ += LittleEndianBytes(text);
}

void TdsWriter::ShortText(const std::string& utf8) {
  const std::u16string text = Utf16(utf8);
  U16(static_cast<uint16_t>(text.size()));
  bytes_ += LittleEndianBytes(text);
}

void TdsWriter::FinishLength(size_t start) {
  // The two length bytes are not counted. EnvChange(1, "a", "") writes the type byte, then 1 with
  // two bytes of text, then 0, so the length is 5.
  const size_t length = bytes_.size() - start - 2;
  bytes_[start] = static_cast<char>(length & 0xFF);
  bytes_[start + 1] = static_cast<char>(length >> 8);
}

void TdsWriter::EnvChange(uint8_t type, const std::string& newValue, const std::string& oldValue) {
  U8(kEnvChangeToken);
  const size_t start = bytes_.size();
  U16(0);
  U8(type);
  ByteText(newValue);
  ByteText(oldValue);
  FinishLength(start);
}

void TdsWriter::CollationChange() {
  U8(kEnvChangeToken);
  const size_t start = bytes_.size();
  U16(0);
  U8(kCollationEnvChange);
  // sizeof counts the terminating NUL, hence the -1; kCollation holds a zero byte of its own, so
  // strlen would stop short.
  U8(sizeof kCollation - 1);
  bytes_.append(kCollation, sizeof kCollation - 1);
  // The old value is empty.
  U8(0);
  FinishLength(start);
}

void TdsWriter::LoginAck(const std::string& programName) {
  U8(kLoginAckToken);
  const size_t start = bytes_.size();
  U16(0);
  U8(kTsqlInterface);
  // The version goes out most significant byte first.
  for (int shift = 24; shift >= 0; shift -= 8) U8((kTds74 >> shift) & 0xFF);
  ByteText(programName);
  for (uint8_t part : {15, 0, 0x07, 0xD0}) U8(part);  // 15.0.2000
  FinishLength(start);
}

void TdsWriter::FeatureExtAck() {
  U8(kFeatureExtAckToken);
  U8(0xFF);  // no feature acknowledged
}

void TdsWriter::ColumnMetadata(const std::vector<TdsColumn>& columns) {
  U8(kColumnMetadataToken);
  U16(static_cast<uint16_t>(columns.size()));
  for (const TdsColumn& column : columns) {
    U32(0);  // user type
    // Every column is flagged nullable, which lets either type carry NULL.
    U16(kNullable);
    if (column.type == TdsColumn::Type::Int) {
      U8(kIntNType);
      // INTN with a fixed length of 4 bytes.
      U8(4);
    } else {
      U8(kNVarCharType);
      // The maximum is given in bytes: 8000 bytes are 4000 UCS-2 characters.
      U16(kNVarCharMaxBytes);
      bytes_.append(kCollation, sizeof kCollation - 1);
    }
    ByteText(column.name);
  }
}

void TdsWriter::Row(const std::vector<TdsColumn>& columns,
                    const std::vector<std::optional<std::string>>& values) {
  U8(kRowToken);
  for (size_t i = 0; i < columns.size(); ++i) {
    // A row shorter than the column list is padded with NULLs.
    const std::optional<std::string>& value = i < values.size() ? values[i] : std::nullopt;
    if (columns[i].type == TdsColumn::Type::Int) {
      if (!value) {
        // INTN marks NULL with a zero length byte, while nvarchar uses the 0xFFFF length below.
        U8(0);
        continue;
      }
      U8(4);
      U32(static_cast<uint32_t>(std::stol(*value)));
    } else {
      if (!value) {
        U16(kNullText);
        continue;
      }
      const std::string text = LittleEndianBytes(Utf16(*value));
      // The length is in bytes, twice the UTF-16 units: "é" gives 2.
      U16(static_cast<uint16_t>(text.size()));
      bytes_ += text;
    }
  }
}

void TdsWriter::Error(int32_t number, uint8_t severity, const std::string& message) {
  U8(kErrorToken);
  const size_t start = bytes_.size();
  U16(0);
  // A negative number goes out as its two's-complement bits.
  U32(static_cast<uint32_t>(number));
  U8(1);  // state
  U8(severity);
  ShortText(message);
  ByteText("listener");  // server name
  ByteText("");          // procedure name
  U32(1);                // line number
  FinishLength(start);
}

void TdsWriter::ReturnStatus(int32_t status) {
  U8(kReturnStatusToken);
  U32(static_cast<uint32_t>(status));
}

void TdsWriter::Done(uint8_t token, uint16_t status, uint16_t command, uint64_t rowCount) {
  U8(token);
  U16(status);
  U16(command);
  U64(rowCount);
}

}  // namespace corvane::tds
