#pragma once

#include <memory>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "platform/Object.h"
#include "platform/XmlNode.h"

namespace corvane::xml {

// An XML document (the DOM document object); an Object, so a Variant can
// carry it in a shared_ptr. Nodes do not depend on the document object.
//
// Parsing never expands entities beyond the five predefined ones and
// character references (an undeclared reference such as "&x;" stays as
// text), never reads or fetches anything, and refuses a document type
// declaration that declares entities, more than 1000 nested elements,
// repeated attributes, text outside the root element, and characters XML
// cannot carry (UnwritableCharacter of XmlEscape.h), raw or as character
// references. Whitespace-only
// text between elements is dropped, as the DOM does by default.
//
// Serialization is compact: no declaration is added (one that was loaded is
// kept), nothing is indented, no line break is added, not even after the
// root element; an element without children is written "<name/>"; text
// escapes "&", "<", ">"; attribute values escape "&", "<", ">", '"' and
// line breaks and tabs, in double quotes; a carriage return is written
// "&#13;" everywhere so that it reads back unchanged. A value XML cannot
// carry (set through SetText or SetAttribute) is never written: the
// serialization raises error 5 naming its element or attribute.
class XmlDocument : public Object {
 public:
  XmlDocument();

  // Replaces the content by the parsed `text` (UTF-8). On any failure (not
  // XML, empty text, one of the refusals above) returns false and leaves the
  // document empty, with the reason in ParseError().
  bool LoadXml(const std::string& text);
  // Why the last LoadXml failed; "" after a success.
  const std::string& ParseError() const { return parseError_; }

  // The whole document serialized ("" when empty).
  std::string Xml() const;

  // The document node itself (node type 9).
  XmlNode Node() const;
  // The root element; null when the document has none.
  XmlNode DocumentElement() const;

  // A new element of this document, not yet in the tree: append it with
  // AppendChild. `name` must be a valid XML name (a prefix such as
  // "s:Schema" is allowed), else error 5. An element never appended is
  // freed with the tree (when the document loads another text or goes).
  XmlNode CreateElement(const std::string& name);

  // Appends `child` at the document level (the root element of an empty
  // document); a second root element raises error 5.
  XmlNode AppendChild(const XmlNode& child);

  XmlNode SelectSingleNode(const std::string& xpath) const;
  std::vector<XmlNode> SelectNodes(const std::string& xpath) const;

 private:
  // What makes a parsed tree unacceptable (nesting, repeated attributes, a
  // misplaced declaration), or "".
  static std::string TreeProblem(const pugi::xml_document& tree);

  std::shared_ptr<pugi::xml_document> tree_;
  std::string parseError_;
};

}  // namespace corvane::xml
