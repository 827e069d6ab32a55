/*
 * Splits a connection string into key/value entries in one left-to-right pass and answers lookups
 * from that list. Parse records, for each entry, its lower-cased key, its unquoted value, its
 * extent in the text and whether a ";" ends it. The constructor keeps that list; Get and IsEnded
 * take the last entry with a key, and Has takes any. WithoutPassword runs the same Parse over the
 * text and cuts out the recorded extents of password entries, so masking and reading agree on
 * where a password lies.
 */
#include "platform/ConnectionString.h"

#include <algorithm>

#include "platform/Text.h"

namespace corvane {

namespace {

// Only these four characters count as blanks around keys, values and pieces; any other whitespace
// stays part of the text.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string Trim(const std::string& text) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && IsBlank(text[begin])) ++begin;
  while (end > begin && IsBlank(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

// Compared with a key Parse has already trimmed and lower-cased, so " PWD " and "Password" match
// while "passwordhint" does not.
bool IsPasswordKey(const std::string& key) { return key == "password" || key == "pwd"; }

// Reads a value enclosed from the opening character at `pos` to `closing`,
// where the closing character doubled stands for itself; leaves `pos` after
// the closing character (or at the end when it is missing).
std::string ReadEnclosed(const std::string& text, size_t& pos, char closing) {
  // `pos` must point at the opening character; this steps over it.
  ++pos;
  std::string value;
  while (pos < text.size()) {
    if (text[pos] == closing) {
      // A doubled closing character yields one and reading goes on: with closing '\'' the text
      // 'it''s' gives it's.
      if (pos + 1 < text.size() && text[pos + 1] == closing) {
        value += closing;
        pos += 2;
        continue;
      }
      ++pos;
      return value;
    }
    value += text[pos++];
  }
  // No closing character: the value runs to the end of the text and `pos` equals its size.
  return value;
}

// A quoted value (either quote) or an ODBC braced one ("}}" stands for "}").
std::string ReadQuoted(const std::string& text, size_t& pos) {
  // The opening quote also serves as the closing one, so "..." ends only on '"' and '...' only on
  // '\''.
  return ReadEnclosed(text, pos, text[pos]);
}

std::string ReadBraced(const std::string& text, size_t& pos) {
  return ReadEnclosed(text, pos, '}');
}

}  // namespace

ConnectionString::ConnectionString(const std::string& text) : entries_(Parse(text)) {}

// Each round starts right after the previous ";" and looks at whichever of "=" or ";" comes first.
std::vector<ConnectionString::Entry> ConnectionString::Parse(const std::string& text) {
  std::vector<Entry> entries;
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t begin = pos;
    size_t stop = text.find_first_of("=;", pos);
    if (stop == std::string::npos || text[stop] == ';') {
      // A piece without "=": part of the previous value, or noise.
      const size_t end = stop == std::string::npos ? text.size() : stop + 1;
      const std::string piece =
          Trim(text.substr(begin, (stop == std::string::npos ? end : stop) - begin));
      // Blank pieces, as in ";;", and pieces before the first entry are dropped. Example: in
      // "Password=ab;cd;Initial Catalog=db" the round at "cd" meets ";" first, so the password
      // value becomes "ab;cd".
      if (!piece.empty() && !entries.empty()) {
        entries.back().value += ";" + piece;
        entries.back().end = end;
        // Widening the extent past the continuation makes WithoutPassword remove it along with the
        // password.
        entries.back().ended = stop != std::string::npos;
      }
      pos = end;
      continue;
    }
    Entry entry;
    // The key may come out empty: ";=x" gives an entry with key "".
    entry.key = text::LCase(Trim(text.substr(begin, stop - begin)));
    pos = stop + 1;
    while (pos < text.size() && IsBlank(text[pos])) ++pos;
    // Only the first non-blank character after "=" decides whether the value is enclosed; a quote
    // later in the value is kept as written.
    const bool quoted = pos < text.size() && (text[pos] == '"' || text[pos] == '\'');
    const bool braced = pos < text.size() && text[pos] == '{';
    if (quoted || braced) {
      entry.value = quoted ? ReadQuoted(text, pos) : ReadBraced(text, pos);
      // Text between the closing character and the next ";" is dropped: "\"S3cr\" tail;" reads as
      // S3cr. An unclosed value has already run to the end, so `next` is npos.
      size_t next = text.find(';', pos);
      entry.ended = next != std::string::npos;
      pos = next == std::string::npos ? text.size() : next + 1;
    } else {
      // An unquoted value ends at the first ";" and may hold "=": "a=b=c" reads as "b=c".
      size_t next = text.find(';', pos);
      size_t valueEnd = next == std::string::npos ? text.size() : next;
      entry.value = Trim(text.substr(pos, valueEnd - pos));
      entry.ended = next != std::string::npos;
      pos = next == std::string::npos ? text.size() : next + 1;
    }
    // The extent takes in the blanks before the key and the ";" after the value.
    entry.begin = begin;
    entry.end = pos;
    entries.push_back(std::move(entry));
  }
  return entries;
}

std::string ConnectionString::Get(const std::string& key) const {
  const std::string wanted = text::LCase(Trim(key));
  // Searched from the back so the last of repeated keys wins, as in IsEnded below.
  for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
    if (it->key == wanted) return it->value;
  }
  return "";
}

bool ConnectionString::IsEnded(const std::string& key) const {
  const std::string wanted = text::LCase(Trim(key));
  for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
    if (it->key == wanted) return it->ended;
  }
  return false;
}

bool ConnectionString::Has(const std::string& key) const {
  const std::string wanted = text::LCase(Trim(key));
  for (const Entry& entry : entries_) {
    if (entry.key == wanted) return true;
  }
  return false;
}

std::string ConnectionString::Database() const {
  // An Initial Catalog that is present but empty also falls through to Database.
  const std::string catalog = Get("initial catalog");
  return catalog.empty() ? Get("database") : catalog;
}

std::vector<std::string> ConnectionString::Keys() const {
  std::vector<std::string> keys;
  for (const Entry& entry : entries_) {
    // A linear search keeps first-seen order; the cost grows with the square of the entry count.
    if (std::find(keys.begin(), keys.end(), entry.key) == keys.end()) keys.push_back(entry.key);
  }
  return keys;
}

// Entries come back in text order and do not overlap, so `copied` only moves forward: the text
// before each password entry is kept, then its extent, ";" included, is skipped.
std::string ConnectionString::WithoutPassword(const std::string& text) {
  std::string result;
  size_t copied = 0;
  for (const Entry& entry : Parse(text)) {
    if (!IsPasswordKey(entry.key)) continue;
    result += text.substr(copied, entry.begin - copied);
    copied = entry.end;
  }
  // Example: "password=a;Data Source=srv;pwd=b;" keeps "Data Source=srv;". When a password entry
  // ends the text without ";", the separator before it stays: "server=srv;password=x" gives
  // "server=srv;".
  result += text.substr(copied);
  return result;
}

}  // namespace corvane
