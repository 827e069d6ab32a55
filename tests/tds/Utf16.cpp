/*
 * Converts text between UTF-8 and UTF-16 by way of single code points, and UTF-16 units to and
 * from little-endian byte pairs. Decoding UTF-8 reads one code point at a time from a position it
 * advances. Supplementary code points become surrogate pairs, and pairs are combined again on the
 * way back. Malformed UTF-8, code points above U+10FFFF and lone surrogates all become U+FFFD
 * rather than an error.
 */
#include "tests/tds/Utf16.h"

#include <cstdint>

namespace corvane::tds {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// The code point starting at `at`, which moves past it.
char32_t NextCodePoint(const std::string& utf8, size_t& at) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(utf8[i]); };
  const unsigned char lead = byte(at++);
  if (lead < 0x80) return lead;
  size_t extra = 0;
  char32_t point = 0;
  // The lead byte's high bits give the count of continuation bytes. For example, 0xC3 0xA9 gives
  // (0x03 << 6) | 0x29 = 0xE9.
  if ((lead & 0xE0) == 0xC0) {
    extra = 1;
    point = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2;
    point = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3;
    point = lead & 0x07;
  } else {
    // A stray continuation byte or a lead of 0xF8 and up consumes only itself.
    return kReplacement;
  }
  for (size_t i = 0; i < extra; ++i) {
    // A missing or wrong continuation byte is not consumed, so the next call reads it as a lead
    // byte.
    if (at >= utf8.size() || (byte(at) & 0xC0) != 0x80) return kReplacement;
    point = (point << 6) | (byte(at++) & 0x3F);
  }
  return point > 0x10FFFF ? kReplacement : point;
}

void AppendUtf8(char32_t point, std::string& out) {
  if (point < 0x80) {
    out += static_cast<char>(point);
  } else if (point < 0x800) {
    out += static_cast<char>(0xC0 | (point >> 6));
    out += static_cast<char>(0x80 | (point & 0x3F));
  } else if (point < 0x10000) {
    out += static_cast<char>(0xE0 | (point >> 12));
    out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (point & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (point >> 18));
    out += static_cast<char>(0x80 | ((point >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (point & 0x3F));
  }
}

}  // namespace

std::u16string Utf16(const std::string& utf8) {
  std::u16string out;
  size_t at = 0;
  while (at < utf8.size()) {
    const char32_t point = NextCodePoint(utf8, at);
    if (point < 0x10000) {
      out += static_cast<char16_t>(point);
    } else {
      // For example, U+1F600 minus 0x10000 is 0xF600. Its top ten bits are 0x3D, giving 0xD83D,
      // and its low ten bits are 0x200, giving 0xDE00.
      out += static_cast<char16_t>(0xD800 + ((point - 0x10000) >> 10));
      out += static_cast<char16_t>(0xDC00 + ((point - 0x10000) & 0x3FF));
    }
  }
  return out;
}

std::string Utf8(const std::u16string& utf16) {
  std::string out;
  for (size_t i = 0; i < utf16.size(); ++i) {
    char32_t point = utf16[i];
    const bool high = point >= 0xD800 && point < 0xDC00;
    // A high surrogate followed by a low one is combined into one code point.
    if (high && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 && utf16[i + 1] < 0xE000) {
      point = 0x10000 + ((point - 0xD800) << 10) + (utf16[++i] - 0xDC00);
    } else if (point >= 0xD800 && point < 0xE000) {
      point = kReplacement;
    }
    AppendUtf8(point, out);
  }
  return out;
}

std::string LittleEndianBytes(const std::u16string& utf16) {
  std::string out;
  for (char16_t unit : utf16) {
    // Low byte first.
    out += static_cast<char>(unit & 0xFF);
    out += static_cast<char>(unit >> 8);
  }
  return out;
}

std::u16string FromLittleEndianBytes(const std::string& bytes) {
  std::u16string out;
  // An odd trailing byte is dropped.
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    out += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                 (static_cast<unsigned char>(bytes[i + 1]) << 8));
  }
  return out;
}

}  // namespace corvane::tds
