/*
 * Checks that text is UTF-8 made only of characters XML allows, and writes it escaped as element
 * text or an attribute value. UnwritableCharacter walks the bytes with SequenceLength and DecodeAt
 * and names the first fault with its byte offset. RequireWritable turns that fault into error 5,
 * and both Append functions call it before escaping anything.
 */
#include "platform/XmlEscape.h"

#include <cstdio>

#include "platform/Error.h"

namespace corvane::xml {

namespace {

// Length of the UTF-8 sequence starting with `lead`, 0 when it cannot start one.
size_t SequenceLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// The code point of the well-formed sequence at `pos`, or -1.
int32_t DecodeAt(std::string_view s, size_t pos, size_t length) {
  if (length == 0 || pos + length > s.size()) return -1;
  unsigned char lead = static_cast<unsigned char>(s[pos]);
  if (length == 1) return lead;
  // For a three-byte lead 0xE4, 0x7F >> 3 is 0x0F, which keeps the payload bits 0x4 and drops the
  // length marker.
  int32_t code = lead & (0x7F >> length);
  for (size_t i = 1; i < length; ++i) {
    unsigned char next = static_cast<unsigned char>(s[pos + i]);
    if ((next & 0xC0) != 0x80) return -1;
    code = (code << 6) | (next & 0x3F);
  }
  // Overlong forms, surrogates and code points past U+10FFFF are no UTF-8.
  static constexpr int32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  // E0 80 80 decodes to 0, below kSmallest[3] = 0x800, so it is refused as an overlong form.
  if (code < kSmallest[length] || code > 0x10FFFF) return -1;
  if (code >= 0xD800 && code <= 0xDFFF) return -1;
  return code;
}

void AppendEscaped(std::string& out, std::string_view text, bool attribute) {
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += attribute ? "&quot;" : "\"";
        break;
      // CR is always a reference because a raw one would be normalized into a line feed on
      // reading.
      case '\r':
        out += "&#13;";
        break;
      case '\n':
        out += attribute ? "&#10;" : "\n";
        break;
      case '\t':
        out += attribute ? "&#9;" : "\t";
        break;
      default:
        out += c;
    }
  }
}

}  // namespace

bool IsXmlCharacter(int32_t code) {
  // Below U+0020 only tab, LF and CR are allowed; U+D800–U+DFFF and U+FFFE–U+FFFF are refused.
  if (code < 0x20) return code == 0x9 || code == 0xA || code == 0xD;
  if (code <= 0xD7FF) return true;
  if (code < 0xE000) return false;
  if (code <= 0xFFFD) return true;
  return code >= 0x10000 && code <= 0x10FFFF;
}

std::string UnwritableCharacter(std::string_view text) {
  for (size_t pos = 0; pos < text.size();) {
    size_t length = SequenceLength(static_cast<unsigned char>(text[pos]));
    int32_t code = DecodeAt(text, pos, length);
    if (code < 0) return "a byte sequence that is no UTF-8 at byte " + std::to_string(pos);
    if (!IsXmlCharacter(code)) {
      char name[16];
      std::snprintf(name, sizeof name, "U+%04X", static_cast<unsigned>(code));
      return std::string(name) + " at byte " + std::to_string(pos);
    }
    pos += length;
  }
  return "";
}

void RequireWritable(std::string_view text, std::string_view what) {
  std::string problem = UnwritableCharacter(text);
  if (problem.empty()) return;
  RaisePlatform(errnum::kInvalidCall,
                std::string(what) + " holds a character XML cannot carry (" + problem + ")");
}

void AppendEscapedText(std::string& out, std::string_view text, std::string_view what) {
  RequireWritable(text, what);
  // Empty text takes the plain path and writes nothing; only non-empty text made entirely of
  // blanks becomes references, such as "&#9;" for a tab.
  if (text.empty() || text.find_first_not_of(" \t\r\n") != std::string_view::npos) {
    AppendEscaped(out, text, false);
    return;
  }
  // A parser drops a text of white space alone as layout; as references it stays.
  for (char c : text) out += "&#" + std::to_string(static_cast<int>(c)) + ";";
}

void AppendEscapedAttribute(std::string& out, std::string_view value, std::string_view what) {
  RequireWritable(value, what);
  AppendEscaped(out, value, true);
}

}  // namespace corvane::xml
