/*
 * Serves one client of a TDS-speaking test listener over a connected socket. It reassembles
 * packets into messages, turns each one into a TdsRequest for the answer callback, and writes the
 * reply tokens that callback chooses. Serve loops over ReadMessage and dispatches by packet type.
 * Login is where the packet size used by Send is decided, so later replies are split to fit it.
 * The Batch and Rpc payloads both begin with ALL_HEADERS, and RPC parameters are decoded from
 * their TYPE_INFO into raw wire bytes plus, for text and integer types, a UTF-8 value.
 */
#include "tests/tds/TdsConnection.h"

#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>

#include "tests/tds/TdsReader.h"
#include "tests/tds/TdsWriter.h"
#include "tests/tds/Utf16.h"

namespace corvane::tds {

namespace {

// Every packet starts with an 8-byte header, and the header's big-endian length at bytes 2 and 3
// counts those 8 bytes as well.
constexpr size_t kHeaderSize = 8;
constexpr uint8_t kEndOfMessage = 0x01;
constexpr uint8_t kDatabaseEnvChange = 1;
constexpr uint8_t kLanguageEnvChange = 2;
constexpr uint8_t kPacketSizeEnvChange = 4;
constexpr uint8_t kFeatureExtensionFlag = 0x10;
constexpr uint16_t kSelectCommand = 0xC1;
constexpr uint16_t kNamedByIdMarker = 0xFFFF;
// Null markers: an all-ones length means a null value instead of a byte count, at each of the
// three length widths.
constexpr uint16_t kNullShortLength = 0xFFFF;
constexpr uint32_t kNullLongLength = 0xFFFFFFFF;
constexpr uint64_t kNullPlp = 0xFFFFFFFFFFFFFFFF;

// Loops until exactly `size` bytes arrive. It retries reads interrupted by a signal, and returns
// false if the peer closes or any other error occurs before the buffer is full.
bool ReceiveAll(int socket, char* data, size_t size) {
  while (size > 0) {
    const ssize_t got = recv(socket, data, size, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    data += got;
    size -= static_cast<size_t>(got);
  }
  return true;
}

// ALL_HEADERS, which precede a batch's text and a call's name since TDS 7.2.
void SkipAllHeaders(TdsReader& in) {
  // The length includes its own four bytes, so a total of 22 skips the 18 bytes that follow it; a
  // total under 4 could not hold even the length field.
  const uint32_t total = in.U32();
  if (total < 4) throw std::runtime_error("ALL_HEADERS shorter than its length field");
  in.Skip(total - 4);
}

std::string ProcedureOfId(uint16_t id) {
  switch (id) {
    case 10:
      return "sp_executesql";
    case 11:
      return "sp_prepare";
    case 12:
      return "sp_execute";
    case 13:
      return "sp_prepexec";
    case 15:
      return "sp_unprepare";
    default:
      return "procedure id " + std::to_string(id);
  }
}

std::string TypeName(uint8_t type) {
  switch (type) {
    case 0xE7:
      return "nvarchar";
    case 0xEF:
      return "nchar";
    case 0x63:
      return "ntext";
    case 0xA7:
      return "varchar";
    case 0xAF:
      return "char";
    case 0x23:
      return "text";
    case 0x30:
      return "tinyint";
    case 0x34:
      return "smallint";
    case 0x38:
    case 0x26:
      return "int";
    case 0x7F:
      return "bigint";
    case 0x32:
    case 0x68:
      return "bit";
    case 0x3B:
    case 0x3E:
    case 0x6D:
      return "float";
    case 0x6A:
    case 0x6C:
      return "decimal";
    case 0x3D:
    case 0x6F:
      return "datetime";
    default:
      return "type " + std::to_string(type);
  }
}

bool IsUnicodeText(uint8_t type) { return type == 0xE7 || type == 0xEF || type == 0x63; }
bool IsNarrowText(uint8_t type) { return type == 0xA7 || type == 0xAF || type == 0x23; }
bool IsInteger(uint8_t type) {
  return type == 0x30 || type == 0x34 || type == 0x38 || type == 0x7F || type == 0x26;
}

std::string Latin1ToUtf8(const std::string& bytes) {
  std::u16string text;
  for (char byte : bytes) text += static_cast<char16_t>(static_cast<unsigned char>(byte));
  return Utf8(text);
}

// The bytes are little-endian, so they are folded in from the last byte to the first. Values wider
// than one byte are sign-extended from their top bit: {0xFE, 0xFF} becomes 0xFFFE with bit 15 set,
// which extends to -2.
std::string SignedDecimal(const std::string& bytes) {
  uint64_t value = 0;
  for (size_t i = bytes.size(); i > 0; --i) value = value << 8 | static_cast<uint8_t>(bytes[i - 1]);
  if (bytes.size() == 1) return std::to_string(value);  // tinyint is unsigned
  const unsigned bits = static_cast<unsigned>(8 * bytes.size());
  if (bits < 64 && value >> (bits - 1)) value |= ~uint64_t{0} << bits;
  return std::to_string(static_cast<int64_t>(value));
}

// A PLP value (a max type): chunks until a zero length.
void ReadPlp(TdsReader& in, TdsParameter& parameter) {
  // The leading 64-bit total length is read only to detect null; the value itself is the
  // concatenation of the length-prefixed chunks, ending at the first zero length.
  if (in.U64() == kNullPlp) {
    parameter.isNull = true;
    return;
  }
  for (uint32_t chunk = in.U32(); chunk != 0; chunk = in.U32()) parameter.wire += in.Bytes(chunk);
}

// The TYPE_INFO and value of a parameter (MS-TDS 2.2.5.4, 2.2.5.5).
void ReadTypedValue(TdsReader& in, TdsParameter& parameter) {
  // Cases that return have already set wire and isNull. Cases that break have consumed only their
  // TYPE_INFO and fall through to the one-byte length and value read after the switch.
  const uint8_t type = parameter.type;
  switch (type) {
    case 0x30:  // fixed-length types: the value alone
    case 0x32:
      parameter.wire = in.Bytes(1);
      return;
    case 0x34:
      parameter.wire = in.Bytes(2);
      return;
    case 0x38:
    case 0x3B:
    case 0x3A:
    case 0x7A:
      parameter.wire = in.Bytes(4);
      return;
    case 0x7F:
    case 0x3E:
    case 0x3D:
    case 0x3C:
      parameter.wire = in.Bytes(8);
      return;
    case 0x26:  // one-byte lengths: INTN, BITN, FLTN, MONEYN, DATETIMEN, GUID
    case 0x68:
    case 0x6D:
    case 0x6E:
    case 0x6F:
    case 0x24:
      in.U8();
      break;
    case 0x6A:  // DECIMALN, NUMERICN: length, precision, scale
    case 0x6C:
      in.Skip(3);
      break;
    case 0x28:  // DATE
      break;
    case 0x29:  // TIME, DATETIME2, DATETIMEOFFSET: scale
    case 0x2A:
    case 0x2B:
      in.U8();
      break;
    case 0xE7:  // two-byte lengths, with a collation for text
    case 0xEF:
    case 0xA7:
    case 0xAF:
    case 0xA5:
    case 0xAD: {
      // A maximum length of 0xFFFF marks a max type, whose value is PLP-encoded rather than
      // prefixed by a two-byte length. The five-byte collation is skipped for every type here
      // except 0xA5 and 0xAD.
      const uint16_t maxLength = in.U16();
      if (type != 0xA5 && type != 0xAD) in.Skip(5);
      if (maxLength == kNullShortLength) return ReadPlp(in, parameter);
      const uint16_t length = in.U16();
      parameter.isNull = length == kNullShortLength;
      if (!parameter.isNull) parameter.wire = in.Bytes(length);
      return;
    }
    case 0x63:  // four-byte lengths: NTEXT, TEXT, IMAGE
    case 0x23:
    case 0x22: {
      // The four-byte maximum length is read and discarded; the collation is skipped for all but
      // 0x22.
      in.U32();
      if (type != 0x22) in.Skip(5);
      const uint32_t length = in.U32();
      parameter.isNull = length == kNullLongLength;
      if (!parameter.isNull) parameter.wire = in.Bytes(length);
      return;
    }
    default:
      throw std::runtime_error("parameter " + parameter.name + " has unknown type " +
                               std::to_string(type));
  }
  // For the one-byte-length types, a length of 0 means null and yields an empty wire.
  const uint8_t length = in.U8();
  parameter.isNull = length == 0;
  parameter.wire = in.Bytes(length);
}

TdsParameter ReadParameter(TdsReader& in) {
  TdsParameter parameter;
  // The name is prefixed by a one-byte length that is passed to Text.
  parameter.name = in.Text(in.U8());
  in.U8();  // status flags
  parameter.type = in.U8();
  parameter.typeName = TypeName(parameter.type);
  ReadTypedValue(in, parameter);
  // A null parameter keeps an empty value. A non-null one only gets a decoded value when its type
  // is Unicode text, narrow text or an integer; every other type is left with wire bytes alone.
  if (parameter.isNull) return parameter;
  if (IsUnicodeText(parameter.type)) parameter.value = Utf8(FromLittleEndianBytes(parameter.wire));
  if (IsNarrowText(parameter.type)) parameter.value = Latin1ToUtf8(parameter.wire);
  if (IsInteger(parameter.type)) parameter.value = SignedDecimal(parameter.wire);
  return parameter;
}

// The text of the LOGIN7 field whose offset and length (in characters) are
// at `at` of the fixed part.
std::string LoginText(const std::string& payload, size_t at) {
  // Two readers are used: one reads the offset and length pair at `at` in the fixed part, and the
  // other reads the text at that offset, which counts from the start of the LOGIN7 payload.
  TdsReader field(payload);
  field.Skip(at);
  const uint16_t offset = field.U16();
  const uint16_t length = field.U16();
  TdsReader text(payload);
  text.Skip(offset);
  return text.Text(length);
}

}  // namespace

void TdsConnection::Serve() {
  uint8_t type = 0;
  std::string payload;
  try {
    // Each iteration handles one complete message; a false from ReadMessage means the socket
    // closed and ends the loop normally.
    while (ReadMessage(type, payload)) {
      switch (type) {
        case kPreloginPacket:
          Prelogin();
          break;
        case kLoginPacket:
          Login(payload);
          break;
        case kSqlBatchPacket:
          Batch(payload);
          break;
        case kRpcPacket:
          Rpc(payload);
          break;
        case kAttentionPacket:
          Attention();
          break;
        default: {
          TdsRequest request;
          request.kind = TdsRequest::Kind::Other;
          request.text = "packet type " + std::to_string(type);
          // A packet type the code does not handle still goes to the callback as Other and is
          // answered like a batch, so the client is not left waiting.
          Reply(answer_(request), false);
        }
      }
    }
  } catch (const std::exception& error) {
    // Any decoding error ends the conversation. The callback hears of it as Unreadable, and its
    // reply is not sent.
    TdsRequest request;
    request.kind = TdsRequest::Kind::Unreadable;
    request.text = error.what();
    answer_(request);
  }
}

bool TdsConnection::ReadMessage(uint8_t& type, std::string& payload) {
  // Packets are appended until one has the end-of-message status bit set. `type` is taken from
  // each header in turn, so the last packet's type is the one returned.
  payload.clear();
  while (true) {
    char header[kHeaderSize];
    if (!ReceiveAll(socket_, header, kHeaderSize)) return false;
    type = static_cast<uint8_t>(header[0]);
    // For example, length bytes 0x00 0x10 give 16, so 8 data bytes follow the header.
    const size_t length = static_cast<uint8_t>(header[2]) << 8 | static_cast<uint8_t>(header[3]);
    if (length < kHeaderSize) throw std::runtime_error("packet shorter than its header");
    std::string data(length - kHeaderSize, '\0');
    if (!ReceiveAll(socket_, data.data(), data.size())) return false;
    payload += data;
    if (header[1] & kEndOfMessage) return true;
  }
}

void TdsConnection::Send(const std::string& payload) {
  // Each packet carries at most packetSize_ minus 8 bytes of payload, and packet ids count up from
  // 1. Because this is a do-while, an empty payload still sends one 8-byte packet marked as the
  // end of the message.
  const size_t room = packetSize_ - kHeaderSize;
  uint8_t packetId = 1;
  size_t at = 0;
  do {
    const size_t size = std::min(room, payload.size() - at);
    const bool last = at + size == payload.size();
    const size_t length = size + kHeaderSize;
    std::string packet = {static_cast<char>(kReplyPacket),
                          static_cast<char>(last ? kEndOfMessage : 0),
                          static_cast<char>(length >> 8),
                          static_cast<char>(length & 0xFF),
                          0,
                          0,
                          static_cast<char>(packetId++),
                          0};
    packet += payload.substr(at, size);
    // A client gone away is seen by the next read, which ends the conversation.
    if (send(socket_, packet.data(), packet.size(), MSG_NOSIGNAL) !=
        static_cast<ssize_t>(packet.size())) {
      return;
    }
    at += size;
  } while (at < payload.size());
}

void TdsConnection::Prelogin() {
  // Options VERSION, ENCRYPTION (not supported: no TLS), INSTOPT, MARS; each
  // an entry of token, offset and length (big-endian), then their data.
  const std::string reply = {0x00,
                             0x00,
                             21,
                             0x00,
                             6,  // VERSION
                             0x01,
                             0x00,
                             27,
                             0x00,
                             1,  // ENCRYPTION
                             0x02,
                             0x00,
                             28,
                             0x00,
                             1,  // INSTOPT
                             0x04,
                             0x00,
                             29,
                             0x00,
                             1,                        // MARS
                             static_cast<char>(0xFF),  // end of options
                             15,
                             0,
                             0x07,
                             static_cast<char>(0xD0),
                             0,
                             0,      // 15.0.2000
                             0x02,   // ENCRYPT_NOT_SUP
                             0x00,   // default instance
                             0x00};  // MARS off
  // Option offsets count from the start of the payload. Four 5-byte entries plus the terminator
  // take 21 bytes, so VERSION's 6 bytes sit at 21..26 and the three one-byte options sit at 27, 28
  // and 29.
  Send(reply);
}

void TdsConnection::Login(const std::string& payload) {
  TdsReader in(payload);
  in.Skip(8);  // length, TDS version
  const uint32_t packetSize = in.U32();
  in.Skip(15);  // client version, process, connection, three option bytes
  // Bit 0x10 of the fourth option byte decides whether a FEATUREEXTACK token is added to the login
  // reply.
  const bool extension = in.U8() & kFeatureExtensionFlag;
  // A requested packet size outside 512..32767 is ignored, so packetSize_ keeps its earlier value,
  // 4096 on a new connection, and Send splits by that.
  if (packetSize >= 512 && packetSize <= 32767) packetSize_ = packetSize;
  TdsRequest request;
  request.kind = TdsRequest::Kind::Login;
  request.user = LoginText(payload, 40);
  request.database = LoginText(payload, 68);
  // The callback's reply is ignored here; the login always succeeds once it has been recorded.
  answer_(request);

  // An empty database field is answered as master. The packet-size ENVCHANGE gives the same size
  // as both its new and old value.
  const std::string database = request.database.empty() ? "master" : request.database;
  const std::string size = std::to_string(packetSize_);
  TdsWriter out;
  out.EnvChange(kDatabaseEnvChange, database, "master");
  out.CollationChange();
  out.EnvChange(kLanguageEnvChange, "us_english", "");
  out.LoginAck("Microsoft SQL Server");
  out.EnvChange(kPacketSizeEnvChange, size, size);
  if (extension) out.FeatureExtAck();
  out.Done(kDoneToken, 0, 0, 0);
  Send(out.Bytes());
}

void TdsConnection::Batch(const std::string& payload) {
  TdsReader in(payload);
  SkipAllHeaders(in);
  TdsRequest request;
  request.kind = TdsRequest::Kind::Batch;
  // Everything after ALL_HEADERS is the batch text in UTF-16LE; the raw bytes are kept in wire
  // alongside the decoded text.
  request.wire = payload.substr(in.Position());
  request.text = Utf8(FromLittleEndianBytes(request.wire));
  Reply(answer_(request), false);
}

void TdsConnection::Rpc(const std::string& payload) {
  TdsReader in(payload);
  SkipAllHeaders(in);
  TdsRequest request;
  request.kind = TdsRequest::Kind::Rpc;
  const uint16_t nameLength = in.U16();
  // A name length of 0xFFFF is not a length; it introduces a two-byte id for a well-known
  // procedure, which ProcedureOfId names.
  request.procedure =
      nameLength == kNamedByIdMarker ? ProcedureOfId(in.U16()) : in.Text(nameLength);
  in.U16();  // option flags
  // 0xFF would start another call of the same message; none is sent here.
  while (!in.AtEnd() && in.Peek() != 0xFF) request.parameters.push_back(ReadParameter(in));
  request.text = request.procedure;
  // For sp_executesql the first parameter holds the statement, so its decoded value becomes the
  // request text in place of the procedure name.
  if (request.procedure == "sp_executesql" && !request.parameters.empty()) {
    request.text = request.parameters[0].value;
  }
  // Passing true makes Reply end the result with a return status and DONEPROC.
  Reply(answer_(request), true);
}

void TdsConnection::Attention() {
  TdsRequest request;
  request.kind = TdsRequest::Kind::Attention;
  // The callback's reply is ignored; the attention is always acknowledged with a DONE that has the
  // attention bit set.
  answer_(request);
  TdsWriter out;
  out.Done(kDoneToken, kDoneAttention, 0, 0);
  Send(out.Bytes());
}

void TdsConnection::Reply(const TdsReply& reply, bool procedure) {
  // A silent reply sends nothing at all, not even a DONE token.
  if (reply.silent) return;
  TdsWriter out;
  // Inside a procedure each DONEINPROC carries the more bit, because DONEPROC always follows it.
  const uint8_t done = procedure ? kDoneInProcToken : kDoneToken;
  const uint16_t more = procedure ? kDoneMore : 0;
  // The cases are tried in order: error, rows, per-statement counts, a single row count, then a
  // bare DONE. Only the first that applies is written.
  if (reply.errorNumber != 0) {
    out.Error(reply.errorNumber, reply.errorSeverity, reply.errorMessage);
    out.Done(done, static_cast<uint16_t>(kDoneError | more), 0, 0);
  } else if (!reply.columns.empty()) {
    out.ColumnMetadata(reply.columns);
    for (const auto& row : reply.rows) out.Row(reply.columns, row);
    out.Done(done, static_cast<uint16_t>(kDoneCount | more), kSelectCommand, reply.rows.size());
  } else if (!reply.statementCounts.empty()) {
    for (size_t i = 0; i < reply.statementCounts.size(); ++i) {
      const int64_t count = reply.statementCounts[i];
      // Each count but the last gets the more bit, and a negative count clears the count bit and
      // sends 0. For example, counts {3, -1} give DONE(count|more, 3) and then DONE(0, 0).
      const uint16_t status = static_cast<uint16_t>(
          (count >= 0 ? kDoneCount : 0) | (i + 1 < reply.statementCounts.size() ? kDoneMore : 0));
      out.Done(done, static_cast<uint16_t>(status | more), 0,
               static_cast<uint64_t>(count >= 0 ? count : 0));
    }
  } else if (reply.rowCount >= 0) {
    out.Done(done, static_cast<uint16_t>(kDoneCount | more), 0,
             static_cast<uint64_t>(reply.rowCount));
  } else if (!procedure) {
    out.Done(kDoneToken, 0, 0, 0);
  }
  if (procedure) {
    out.ReturnStatus(reply.returnStatus);
    out.Done(kDoneProcToken, reply.errorNumber != 0 ? kDoneError : 0, 0, 0);
  }
  Send(out.Bytes());
}

}  // namespace corvane::tds
