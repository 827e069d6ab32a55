#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace corvane::host {

// The texts the host prints around the component's own.

std::string Listed(const std::vector<std::string>& names);
const char* VerdictName(int16_t result);
// The single-line form of a verdict message (line opinions end in carriage returns), with no
// tab that would split a summary's column.
std::string OneLine(std::string text);
// One line of --summary: the verdict number ("-" when there is none), its word, the message
// and the file it is about.
void PrintSummaryLine(const std::string& verdict, const std::string& word,
                      const std::string& message, const std::string& path);
std::string Padded(const std::string& text, size_t width);
const char* OverFlagName(const std::string& flag);
// A text as XML element content.
std::string XmlText(const std::string& text);
// The state a stored OverFlag stands for, as a sentence names it.
std::string StateWord(const std::string& flag);
// The component's reason for a refused step, with no line ends or trailing blanks.
std::string RefusalText(const std::string& shareString);

}  // namespace corvane::host
