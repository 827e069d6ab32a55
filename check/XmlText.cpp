/*
 * The error context names the start tag, as in "the value of <a>".
 */
#include "check/XmlText.h"

#include "platform/XmlEscape.h"

namespace corvane::XmlText {

std::string Element(const std::string& name, const std::string& value) {
  std::string element = "<" + name + ">";
  xml::AppendEscapedText(element, value, "the value of " + element);
  return element + "</" + name + ">";
}

}  // namespace corvane::XmlText
