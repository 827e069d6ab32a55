/*
 * Formats the short texts the host prints around the component's results: lists, verdict and
 * OverFlag words, padded columns, one-line messages and XML element content. The functions hold no
 * state.
 */
#include "tools/host/HostText.h"

#include <cstdio>

namespace corvane::host {

// Joins with ", ", so an empty vector gives "".
std::string Listed(const std::vector<std::string>& names) {
  std::string list;
  for (const std::string& name : names) list += (list.empty() ? "" : ", ") + name;
  return list;
}

// Any code outside -1 to 3 gives "?".
const char* VerdictName(int16_t result) {
  switch (result) {
    case -1:
      return "passed";
    case 0:
      return "blocked";
    case 1:
      return "needs approval";
    case 2:
      return "warning";
    case 3:
      return "no budget";
    default:
      return "?";
  }
}

std::string OneLine(std::string text) {
  for (char& c : text) {
    if (c == '\r' || c == '\n' || c == '\t') c = ' ';
  }
  return text;
}

void PrintSummaryLine(const std::string& verdict, const std::string& word,
                      const std::string& message, const std::string& path) {
  std::printf("%s\t%s\t%s\t%s\n", verdict.c_str(), word.c_str(), OneLine(message).c_str(),
              OneLine(path).c_str());
}

// Pads "abc" to width 5 as "abc  ", and adds a single blank to a value that is already as wide or
// wider, so "abcdef" at width 5 becomes "abcdef ".
std::string Padded(const std::string& text, size_t width) {
  return text.size() >= width ? text + " " : text + std::string(width - text.size(), ' ');
}

const char* OverFlagName(const std::string& flag) {
  if (flag == "0") return "never over";
  if (flag == "1") return "waiting";
  if (flag == "2") return "approved";
  if (flag == "3") return "rejected";
  return "?";
}

// Only &, < and > are escaped and quotes are left as they are, so the result suits element content
// but not attribute values.
std::string XmlText(const std::string& text) {
  std::string xml;
  for (char c : text) {
    if (c == '&') {
      xml += "&amp;";
    } else if (c == '<') {
      xml += "&lt;";
    } else if (c == '>') {
      xml += "&gt;";
    } else {
      xml += c;
    }
  }
  return xml;
}

std::string StateWord(const std::string& flag) {
  return flag == "0" ? "not over budget" : OverFlagName(flag);
}

// A reason that is all blanks becomes "": find_last_not_of gives npos, and npos + 1 wraps to 0.
std::string RefusalText(const std::string& shareString) {
  std::string text = OneLine(shareString);
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

}  // namespace corvane::host
