#pragma once

#include <string>

// The few XML texts the check engine writes as plain text rather than through
// a document (the row-authority request, the stored audit information): their
// form is fixed to the character, every element written as a start tag, the
// escaped value and an end tag, also when the value is empty.
namespace corvane::XmlText {

// "<name>" + the value escaped as element content (xml::AppendEscapedText) +
// "</name>". A value XML cannot carry raises error 5 naming the element:
// such a text is never written.
std::string Element(const std::string& name, const std::string& value);

}  // namespace corvane::XmlText
