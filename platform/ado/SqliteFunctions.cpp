#include "platform/ado/SqliteFunctions.h"

#include <cctype>
#include <cstdint>
#include <string>
#include <string_view>

namespace corvane::ado {

namespace {

bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Byte offset of the code point at 0-based index `index` (size when beyond).
size_t OffsetOfChar(std::string_view text, int64_t index) {
  size_t offset = 0;
  while (offset < text.size() && index > 0) {
    ++offset;
    while (offset < text.size() && IsContinuation(static_cast<unsigned char>(text[offset]))) {
      ++offset;
    }
    --index;
  }
  return offset;
}

int64_t CharCount(const std::string& text, size_t bytes) {
  int64_t count = 0;
  for (size_t i = 0; i < bytes && i < text.size(); ++i) {
    if (!IsContinuation(static_cast<unsigned char>(text[i]))) ++count;
  }
  return count;
}

std::string FoldCase(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The text of `value` where the engine holds it: valid until `value` is read otherwise.
std::string_view TextViewOf(sqlite3_value* value) {
  const unsigned char* text = sqlite3_value_text(value);
  if (!text) return {};
  return {reinterpret_cast<const char*>(text), static_cast<size_t>(sqlite3_value_bytes(value))};
}

std::string TextOf(sqlite3_value* value) { return std::string(TextViewOf(value)); }

bool AnyNull(int argc, sqlite3_value** argv) {
  for (int i = 0; i < argc; ++i) {
    if (sqlite3_value_type(argv[i]) == SQLITE_NULL) return true;
  }
  return false;
}

void CharIndex(sqlite3_context* context, int argc, sqlite3_value** argv) {
  if (AnyNull(argc, argv)) return sqlite3_result_null(context);
  const std::string find = FoldCase(TextOf(argv[0]));
  const std::string in = FoldCase(TextOf(argv[1]));
  const int64_t start = argc > 2 ? sqlite3_value_int64(argv[2]) : 1;
  if (find.empty()) return sqlite3_result_int64(context, 0);
  const size_t from = OffsetOfChar(in, start > 1 ? start - 1 : 0);
  const size_t found = in.find(find, from);
  if (found == std::string::npos) return sqlite3_result_int64(context, 0);
  sqlite3_result_int64(context, CharCount(in, found) + 1);
}

void Substring(sqlite3_context* context, int argc, sqlite3_value** argv) {
  if (AnyNull(argc, argv)) return sqlite3_result_null(context);
  // Called for every row a join reads: the text is not copied.
  const std::string_view text = TextViewOf(argv[0]);
  const int64_t start = sqlite3_value_int64(argv[1]);
  const int64_t length = sqlite3_value_int64(argv[2]);
  if (length < 0) {
    return sqlite3_result_error(context,
                                "Invalid length parameter passed to the substring function.", -1);
  }
  // Characters at positions [start, start + length) that exist (from 1).
  const int64_t first = start < 1 ? 1 : start;
  const int64_t end = start + length;
  if (end <= first) return sqlite3_result_text(context, "", 0, SQLITE_STATIC);
  const size_t begin = OffsetOfChar(text, first - 1);
  const size_t stop = OffsetOfChar(text, end - 1);
  sqlite3_result_text(context, text.data() + begin, static_cast<int>(stop - begin),
                      SQLITE_TRANSIENT);
}

void LocaleId(sqlite3_context* context, int /*argc*/, sqlite3_value** /*argv*/) {
  sqlite3_result_int(context, SqliteFunctions::kLocaleId);
}

}  // namespace

int SqliteFunctions::Register(sqlite3* db) {
  const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
  struct Definition {
    const char* name;
    int arguments;
    void (*function)(sqlite3_context*, int, sqlite3_value**);
  };
  const Definition definitions[] = {
      {"charindex", 2, CharIndex},
      {"charindex", 3, CharIndex},
      {"substring", 3, Substring},
      {"UDF_GetLocaleID", 0, LocaleId},
  };
  for (const Definition& definition : definitions) {
    const int code =
        sqlite3_create_function_v2(db, definition.name, definition.arguments, flags, nullptr,
                                   definition.function, nullptr, nullptr, nullptr);
    if (code != SQLITE_OK) return code;
  }
  return SQLITE_OK;
}

}  // namespace corvane::ado
