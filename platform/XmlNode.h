#pragma once

#include <functional>
#include <memory>
#include <pugixml.hpp>
#include <string>
#include <vector>

namespace corvane::xml {

// DOM node types, numbered as the DOM numbers them.
enum class NodeType {
  Null = 0,
  Element = 1,
  Attribute = 2,
  Text = 3,
  CData = 4,
  ProcessingInstruction = 7,
  Comment = 8,
  Document = 9,
  DocumentType = 10,
};

// Whether `name` is a valid XML element or attribute name (a prefix such as
// "s:Schema" included) in UTF-8.
bool IsXmlName(const std::string& name);

// A light handle to one node of an XmlDocument: an element, the document node,
// a text, comment or processing-instruction node, or an attribute (XPath
// "@name" selects attributes). Copies refer to the same node. A handle keeps
// the tree it points into alive, so it stays valid after its document is
// released or loads another text. A default handle is null; every member other
// than IsNull, Type, IsElement and Xml raises error 91 on a null handle.
class XmlNode {
 public:
  XmlNode() = default;

  bool IsNull() const;
  NodeType Type() const;
  bool IsElement() const { return Type() == NodeType::Element; }

  // The element's or attribute's name; "#text", "#cdata-section", "#comment",
  // "#document" for the other kinds, the target for a processing instruction.
  std::string NodeName() const;

  // The text of all descendant text and CDATA nodes in document order,
  // nothing trimmed (an attribute's value for an attribute).
  std::string Text() const;
  // Replaces the children by one text node holding `text` (none for "").
  // For an attribute, sets its value.
  void SetText(const std::string& text);

  // Attributes of an element. A missing attribute reads as "".
  bool HasAttribute(const std::string& name) const;
  std::string GetAttribute(const std::string& name) const;
  // Adds the attribute at the end, or replaces the value of an existing one.
  void SetAttribute(const std::string& name, const std::string& value);

  // Moves `child` (a node of the same document, created or already in the
  // tree) to the end of this node's children and returns it. Raises error 5
  // when the move is impossible (a node of another document, an ancestor of
  // this node, a node kind this node cannot hold).
  XmlNode AppendChild(const XmlNode& child);
  // Appends to this element a deep copy of `source`, a node of any document
  // (an element, a text, a section, a comment or an instruction), and returns
  // the copy. Raises error 5 for a source that cannot be copied here (an
  // attribute, a document, a declaration) and for a node that is no element.
  XmlNode AppendCopy(const XmlNode& source);
  std::vector<XmlNode> ChildNodes() const;
  XmlNode FirstChild() const;
  // The parent node; null for the document node, an attribute and a node
  // created but not appended yet.
  XmlNode ParentNode() const;

  // XPath 1.0 evaluated with this node as context node; results come in
  // document order. Names match as written, prefix included; namespace
  // declarations play no part ("//Subject" finds the element inside
  // <Message xmlns='...'>). An expression that does not compile or gives no
  // node set raises error 5; no match gives a null node or no nodes.
  XmlNode SelectSingleNode(const std::string& xpath) const;
  std::vector<XmlNode> SelectNodes(const std::string& xpath) const;

  // The node serialized with its descendants (its outer XML), compact: no
  // indentation, no line breaks added. A null node gives "". A value XML
  // cannot carry raises error 5 naming its element or attribute.
  std::string Xml() const;

  // Same node of the same tree.
  bool operator==(const XmlNode& other) const;

 private:
  friend class XmlDocument;
  XmlNode(std::shared_ptr<pugi::xml_document> tree, pugi::xml_node node,
          pugi::xml_attribute attribute = pugi::xml_attribute());

  // Elements created but not appended yet live below a hidden element, the
  // last child of the pugixml document: pugixml moves nodes only inside one
  // document, and a created element must become part of the tree by a move
  // so that handles to it stay valid.
  static XmlNode NewDetachedElement(const std::shared_ptr<pugi::xml_document>& tree,
                                    const std::string& name);
  static bool IsDetachedArea(pugi::xml_node node);
  // The node that decides which XPath results a context may see: the
  // document for nodes of the tree, the top of the detached subtree else.
  static pugi::xml_node ScopeOf(pugi::xml_node node);
  // Visits `top` and its descendants in document order without recursion
  // (deep documents must not exhaust the stack): `enter` before a node's
  // children, `leave` after them. The detached area is skipped.
  static void Walk(pugi::xml_node top, const std::function<void(pugi::xml_node)>& enter,
                   const std::function<void(pugi::xml_node)>& leave);

  void RequireNotNull() const;
  void RequireElement(const char* member) const;
  pugi::xml_node VisibleFirstChild() const;
  std::vector<XmlNode> Select(const std::string& xpath, bool firstOnly) const;

  std::shared_ptr<pugi::xml_document> tree_;
  pugi::xml_node node_;
  pugi::xml_attribute attribute_;
};

}  // namespace corvane::xml
