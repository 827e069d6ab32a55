#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace corvane::tds {

// Packet types (MS-TDS 2.2.3.1.1).
inline constexpr uint8_t kSqlBatchPacket = 0x01;
inline constexpr uint8_t kRpcPacket = 0x03;
inline constexpr uint8_t kReplyPacket = 0x04;
inline constexpr uint8_t kAttentionPacket = 0x06;
inline constexpr uint8_t kLoginPacket = 0x10;
inline constexpr uint8_t kPreloginPacket = 0x12;

// Tokens (MS-TDS 2.2.7).
inline constexpr uint8_t kDoneToken = 0xFD;
inline constexpr uint8_t kDoneProcToken = 0xFE;
inline constexpr uint8_t kDoneInProcToken = 0xFF;

// DONE status bits.
inline constexpr uint16_t kDoneMore = 0x0001;
inline constexpr uint16_t kDoneError = 0x0002;
inline constexpr uint16_t kDoneCount = 0x0010;
inline constexpr uint16_t kDoneAttention = 0x0020;

// Data types the listener reads and writes.
inline constexpr uint8_t kIntNType = 0x26;
inline constexpr uint8_t kNVarCharType = 0xE7;

// A column of a scripted result: a nullable int or an nvarchar(4000).
struct TdsColumn {
  enum class Type { Int, NVarChar };
  std::string name;
  Type type = Type::NVarChar;
};

// What the listener answers to one request.
struct TdsReply {
  // A result set when there are columns; values in UTF-8 (an int as its
  // decimal text), std::nullopt for NULL.
  std::vector<TdsColumn> columns;
  std::vector<std::vector<std::optional<std::string>>> rows;
  // The count of rows a statement without columns reports; -1 for none.
  int64_t rowCount = -1;
  // A batch of several statements without columns, when not empty: a DONE
  // for each, in order, with its count (-1: a DONE without count, as SQL
  // Server ends a SET or any statement under NOCOUNT ON).
  std::vector<int64_t> statementCounts;
  // An ERROR token with this number (and DONE with its error bit) when not 0.
  int32_t errorNumber = 0;
  std::string errorMessage;
  uint8_t errorSeverity = 16;
  // No answer at all, until the client sends an attention.
  bool silent = false;
  // The RETURNSTATUS of a remote procedure call.
  int32_t returnStatus = 0;
};

// A parameter of a remote procedure call, as it arrived.
struct TdsParameter {
  std::string name;
  uint8_t type = 0;      // the TYPE_INFO's type byte
  std::string typeName;  // "nvarchar", "varchar", "int", ...
  bool isNull = false;
  // Text types: the characters (varchar bytes read as Latin-1, the listener's
  // code page); integers: the decimal text; others: "".
  std::string value;
  std::string wire;  // the value's bytes as sent
};

// One request the listener received.
struct TdsRequest {
  enum class Kind { Login, Batch, Rpc, Attention, Other, Unreadable };
  Kind kind = Kind::Other;
  // Batch: the statement text; Rpc: the statement of sp_executesql or
  // sp_prepexec, else the procedure's name; Unreadable: why.
  std::string text;
  std::string wire;       // Batch: the statement's UCS-2LE bytes as sent
  std::string procedure;  // Rpc: the name, or the well-known one of its id
  std::vector<TdsParameter> parameters;
  std::string user;      // Login
  std::string database;  // Login
};

}  // namespace corvane::tds
