/*
 * XmlNode is a handle over a pugixml node or attribute that shares ownership of the pugixml
 * document through tree_, so handles outlive the XmlDocument that made them. Created elements wait
 * below a hidden "#detached" element kept as the document's last child; IsDetachedArea, ScopeOf
 * and Walk hide that area from navigation, text, XPath results and serialization. Xml walks the
 * tree without recursion and writes each value through the XmlEscape functions, which raise error
 * 5 for text XML cannot carry. Mutators check the node kind first and raise error 91 on a null
 * handle, error 5 for an impossible call, and the not-supported error for attribute calls on
 * non-elements.
 */
#include "platform/XmlNode.h"

#include <cstring>

#include "platform/Error.h"
#include "platform/XmlEscape.h"

namespace corvane::xml {

namespace {

// No XML name can start with "#", so no parsed element is mistaken for it.
constexpr char kDetachedAreaName[] = "#detached";

// Names the attribute in the error raised when its value cannot be written.
std::string AttributeOwner(const char* name) { return std::string("the attribute ") + name; }

// Error owner for a text, section, comment or instruction: its parent element's tag, or "a text of
// the document" when the parent is the document node.
std::string TextOwner(pugi::xml_node node) {
  pugi::xml_node parent = node.parent();
  if (parent.type() != pugi::node_element) return "a text of the document";
  return std::string("the text of <") + parent.name() + ">";
}

// Writes each attribute as ` name="value"` in stored order; only the value is escaped.
void AppendAttributes(std::string& out, pugi::xml_node node) {
  for (pugi::xml_attribute attribute : node.attributes()) {
    out += ' ';
    out += attribute.name();
    out += "=\"";
    AppendEscapedAttribute(out, attribute.value(), AttributeOwner(attribute.name()));
    out += '"';
  }
}

// Values written without escaping (a comment, a section, an instruction)
// must not carry what XML cannot either.
void AppendRaw(std::string& out, const char* value, pugi::xml_node node) {
  RequireWritable(value, TextOwner(node));
  out += value;
}

void AppendCData(std::string& out, const char* value, pugi::xml_node node) {
  RequireWritable(value, TextOwner(node));
  // "]]>" cannot stand inside a section: it is split over two sections.
  out += "<![CDATA[";
  // A "]]>" inside the value ends one section after "]]" and opens a new one for ">": "a]]>b"
  // becomes "<![CDATA[a]]]]><![CDATA[>b]]>". The `p += 2` plus the loop's `++p` skips all three
  // bytes.
  for (const char* p = value; *p; ++p) {
    if (std::strncmp(p, "]]>", 3) == 0) {
      out += "]]]]><![CDATA[>";
      p += 2;
    } else {
      out += *p;
    }
  }
  out += "]]>";
}

// Text of an XML declaration, such as `version="1.0" encoding="UTF-8"`: attributes joined by
// single blanks, values unescaped.
std::string DeclarationText(pugi::xml_node node) {
  std::string text;
  for (pugi::xml_attribute attribute : node.attributes()) {
    if (!text.empty()) text += ' ';
    text += attribute.name();
    text += "=\"";
    text += attribute.value();
    text += '"';
  }
  return text;
}

// Any byte from 0x80 up counts, so every byte of a multi-byte UTF-8 character passes; IsXmlName
// checks UTF-8 validity separately.
bool IsNameStart(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':' || c >= 0x80;
}

bool IsNameChar(unsigned char c) {
  return IsNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

}  // namespace

// A name is refused when it is empty, when its first byte cannot start a name, when it holds
// invalid UTF-8 or a character XML cannot carry, or when any byte is outside the name characters.
// "s:Schema" passes because ':' is allowed; "bad name" fails on the blank.
bool IsXmlName(const std::string& name) {
  if (name.empty() || !IsNameStart(static_cast<unsigned char>(name[0]))) return false;
  if (!UnwritableCharacter(name).empty()) return false;
  for (char c : name) {
    if (!IsNameChar(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

XmlNode::XmlNode(std::shared_ptr<pugi::xml_document> tree, pugi::xml_node node,
                 pugi::xml_attribute attribute)
    : tree_(std::move(tree)), node_(node), attribute_(attribute) {}

XmlNode XmlNode::NewDetachedElement(const std::shared_ptr<pugi::xml_document>& tree,
                                    const std::string& name) {
  // Only the last child is checked: AppendChild inserts document-level nodes before the area, so
  // once made it stays last and is reused.
  pugi::xml_node area = tree->last_child();
  if (!IsDetachedArea(area)) {
    area = tree->append_child(pugi::node_element);
    area.set_name(kDetachedAreaName);
  }
  pugi::xml_node element = area.append_child(pugi::node_element);
  element.set_name(name.c_str());
  return XmlNode(tree, element);
}

// A null node has no element type, so it is never the area.
bool XmlNode::IsDetachedArea(pugi::xml_node node) {
  return node.type() == pugi::node_element && std::strcmp(node.name(), kDetachedAreaName) == 0 &&
         node.parent().type() == pugi::node_document;
}

// Climbs until it reaches the area itself or a node whose parent is null or the area. A node of
// the document ends at the document node; a node of a created subtree ends at that subtree's top
// element directly under the area.
pugi::xml_node XmlNode::ScopeOf(pugi::xml_node node) {
  for (pugi::xml_node current = node;; current = current.parent()) {
    if (IsDetachedArea(current)) return current;
    pugi::xml_node parent = current.parent();
    if (!parent || IsDetachedArea(parent)) return current;
  }
}

// Depth-first with the parent links as the stack: descends while a first child exists, otherwise
// leaves nodes and moves to the next sibling or climbs to the parent.
void XmlNode::Walk(pugi::xml_node top, const std::function<void(pugi::xml_node)>& enter,
                   const std::function<void(pugi::xml_node)>& leave) {
  pugi::xml_node node = top;
  for (;;) {
    enter(node);
    pugi::xml_node child = node.first_child();
    // The area is only ever a child of the document node, and the last one, so refusing it here
    // and as a sibling below ends the document's child list before it.
    if (child && !IsDetachedArea(child)) {
      node = child;
      continue;
    }
    for (;;) {
      leave(node);
      // Checked only after `leave`, so top's own siblings and parent are never visited even when
      // top has them.
      if (node == top) return;
      pugi::xml_node next = node.next_sibling();
      if (next && !IsDetachedArea(next)) {
        node = next;
        break;
      }
      node = node.parent();
    }
  }
}

bool XmlNode::IsNull() const { return !node_ && !attribute_; }

NodeType XmlNode::Type() const {
  // An attribute handle also keeps its owner element in node_, so attribute_ must be checked
  // first.
  if (attribute_) return NodeType::Attribute;
  switch (node_.type()) {
    case pugi::node_document:
      return NodeType::Document;
    case pugi::node_element:
      return NodeType::Element;
    case pugi::node_pcdata:
      return NodeType::Text;
    case pugi::node_cdata:
      return NodeType::CData;
    case pugi::node_comment:
      return NodeType::Comment;
    case pugi::node_pi:
    // The XML declaration is reported as a processing instruction, which also lets AppendChild
    // place it under the document.
    case pugi::node_declaration:
      return NodeType::ProcessingInstruction;
    case pugi::node_doctype:
      return NodeType::DocumentType;
    default:
      return NodeType::Null;
  }
}

std::string XmlNode::NodeName() const {
  RequireNotNull();
  if (attribute_) return attribute_.name();
  switch (node_.type()) {
    case pugi::node_document:
      return "#document";
    case pugi::node_pcdata:
      return "#text";
    case pugi::node_cdata:
      return "#cdata-section";
    case pugi::node_comment:
      return "#comment";
    case pugi::node_doctype: {
      // The doctype's stored text up to the first blank, tab, line end or '[' is its name: "note [
      // ... ]" gives "note".
      std::string value = node_.value();
      return value.substr(0, value.find_first_of(" \t\r\n["));
    }
    default:
      return node_.name();
  }
}

std::string XmlNode::Text() const {
  RequireNotNull();
  if (attribute_) return attribute_.value();
  switch (node_.type()) {
    case pugi::node_element:
    case pugi::node_document: {
      std::string text;
      // Walk skips comments and instructions, so "<a>x<!--c--></a>" gives "x", and the detached
      // area, so the document's text leaves out created elements.
      Walk(
          node_,
          [&text](pugi::xml_node node) {
            if (node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata) {
              text += node.value();
            }
          },
          [](pugi::xml_node) {});
      return text;
    }
    case pugi::node_declaration:
      return DeclarationText(node_);
    case pugi::node_doctype:
      return "";
    default:
      return node_.value();
  }
}

void XmlNode::SetText(const std::string& text) {
  RequireNotNull();
  if (attribute_) {
    attribute_.set_value(text.c_str());
    return;
  }
  switch (node_.type()) {
    // All children go, elements included; an empty text then leaves the element without children,
    // which Xml writes as "<a/>".
    case pugi::node_element:
      while (node_.first_child()) node_.remove_child(node_.first_child());
      if (!text.empty()) node_.append_child(pugi::node_pcdata).set_value(text.c_str());
      return;
    case pugi::node_pcdata:
    case pugi::node_cdata:
    case pugi::node_comment:
    case pugi::node_pi:
      node_.set_value(text.c_str());
      return;
    default:
      // The document node, a declaration and a doctype land here.
      RaisePlatform(errnum::kInvalidCall, "the text of a " + NodeName() + " node cannot be set");
  }
}

bool XmlNode::HasAttribute(const std::string& name) const {
  RequireElement("HasAttribute");
  // pugixml compares names exactly, so "cfld" does not find "cFld".
  return static_cast<bool>(node_.attribute(name.c_str()));
}

std::string XmlNode::GetAttribute(const std::string& name) const {
  RequireElement("GetAttribute");
  return node_.attribute(name.c_str()).value();
}

void XmlNode::SetAttribute(const std::string& name, const std::string& value) {
  RequireElement("SetAttribute");
  // Only the name is checked here; a value XML cannot carry raises later, when Xml writes it.
  if (!IsXmlName(name)) RaisePlatform(errnum::kInvalidCall, "not an attribute name: " + name);
  pugi::xml_attribute attribute = node_.attribute(name.c_str());
  // An existing attribute keeps its place; a new one goes after the others.
  if (!attribute) attribute = node_.append_attribute(name.c_str());
  attribute.set_value(value.c_str());
}

XmlNode XmlNode::AppendChild(const XmlNode& child) {
  RequireNotNull();
  child.RequireNotNull();
  NodeType type = Type();
  if (type != NodeType::Element && type != NodeType::Document) {
    RaisePlatform(errnum::kInvalidCall, "a " + NodeName() + " node cannot hold children");
  }
  // Compares the shared pugixml documents, so a node from another XmlDocument is refused even when
  // its kinds would fit.
  if (child.tree_ != tree_) {
    RaisePlatform(errnum::kInvalidCall, "the node belongs to another document");
  }
  NodeType childType = child.Type();
  if (childType == NodeType::Attribute || childType == NodeType::Document ||
      IsDetachedArea(child.node_)) {
    RaisePlatform(errnum::kInvalidCall, "a " + child.NodeName() + " node cannot be appended");
  }
  pugi::xml_node moved;
  if (type == NodeType::Document) {
    if (childType != NodeType::Element && childType != NodeType::Comment &&
        childType != NodeType::ProcessingInstruction) {
      RaisePlatform(errnum::kInvalidCall, "a document cannot hold a " + child.NodeName() + " node");
    }
    // The root test ignores the area and the child itself, so appending the current root again
    // only moves it to the end.
    if (childType == NodeType::Element) {
      for (pugi::xml_node root = node_.first_child(); root; root = root.next_sibling()) {
        if (root.type() == pugi::node_element && !IsDetachedArea(root) && root != child.node_) {
          RaisePlatform(errnum::kInvalidCall, "a document holds only one root element");
        }
      }
    }
    pugi::xml_node area = node_.last_child();
    // Inserting before the area keeps it the last child, which NewDetachedElement relies on.
    moved = IsDetachedArea(area) ? node_.insert_move_before(child.node_, area)
                                 : node_.append_move(child.node_);
  } else {
    moved = node_.append_move(child.node_);
  }
  // pugixml gives an empty node when it refuses the move, as for an ancestor of this node.
  if (!moved) RaisePlatform(errnum::kInvalidCall, "the node cannot be moved below itself");
  return XmlNode(tree_, moved);
}

XmlNode XmlNode::AppendCopy(const XmlNode& source) {
  RequireNotNull();
  source.RequireNotNull();
  // Only elements take copies, unlike AppendChild, which also accepts the document node.
  if (Type() != NodeType::Element) {
    RaisePlatform(errnum::kInvalidCall, "a " + NodeName() + " node cannot hold a copy");
  }
  pugi::xml_node copy;
  // An attribute or the area never reaches pugixml; for kinds an element cannot hold, such as a
  // document or a declaration, append_copy gives an empty node, which becomes the error below.
  if (!source.attribute_ && !IsDetachedArea(source.node_)) copy = node_.append_copy(source.node_);
  if (!copy) {
    RaisePlatform(errnum::kInvalidCall, "a " + source.NodeName() + " node cannot be copied here");
  }
  return XmlNode(tree_, copy);
}

std::vector<XmlNode> XmlNode::ChildNodes() const {
  RequireNotNull();
  std::vector<XmlNode> children;
  if (attribute_) return children;
  // Stopping at the area loses nothing because it is the document's last child.
  for (pugi::xml_node child = node_.first_child(); child && !IsDetachedArea(child);
       child = child.next_sibling()) {
    children.push_back(XmlNode(tree_, child));
  }
  return children;
}

XmlNode XmlNode::FirstChild() const {
  RequireNotNull();
  pugi::xml_node child = VisibleFirstChild();
  return child ? XmlNode(tree_, child) : XmlNode();
}

XmlNode XmlNode::ParentNode() const {
  RequireNotNull();
  // An attribute has no parent here even though XPath ".." from it reaches its element.
  if (attribute_) return XmlNode();
  pugi::xml_node parent = node_.parent();
  // Elements directly under the area report no parent, so a created element looks unattached.
  if (!parent || IsDetachedArea(parent)) return XmlNode();
  return XmlNode(tree_, parent);
}

XmlNode XmlNode::SelectSingleNode(const std::string& xpath) const {
  std::vector<XmlNode> found = Select(xpath, true);
  return found.empty() ? XmlNode() : found.front();
}

std::vector<XmlNode> XmlNode::SelectNodes(const std::string& xpath) const {
  return Select(xpath, false);
}

std::string XmlNode::Xml() const {
  std::string out;
  // Xml raises nothing for a null handle and gives "".
  if (IsNull()) return out;
  if (attribute_) {
    out += attribute_.name();
    out += "=\"";
    AppendEscapedAttribute(out, attribute_.value(), AttributeOwner(attribute_.name()));
    out += '"';
    return out;
  }
  Walk(
      node_,
      [&out](pugi::xml_node node) {
        switch (node.type()) {
          case pugi::node_element:
            out += '<';
            out += node.name();
            AppendAttributes(out, node);
            // An element without children closes itself here; `leave` writes the end tag only when
            // a first child exists, so both tests must agree.
            out += node.first_child() ? ">" : "/>";
            break;
          case pugi::node_pcdata:
            AppendEscapedText(out, node.value(), TextOwner(node));
            break;
          case pugi::node_cdata:
            AppendCData(out, node.value(), node);
            break;
          case pugi::node_comment:
            out += "<!--";
            AppendRaw(out, node.value(), node);
            out += "-->";
            break;
          case pugi::node_pi:
            out += "<?";
            out += node.name();
            if (*node.value()) {
              out += ' ';
              AppendRaw(out, node.value(), node);
            }
            out += "?>";
            break;
          case pugi::node_declaration:
            // The declaration's attributes go through the same escaping as an element's.
            out += "<?xml";
            AppendAttributes(out, node);
            out += "?>";
            break;
          case pugi::node_doctype:
            out += "<!DOCTYPE ";
            AppendRaw(out, node.value(), node);
            out += '>';
            break;
          default:
            break;
        }
      },
      [&out](pugi::xml_node node) {
        if (node.type() == pugi::node_element && node.first_child()) {
          out += "</";
          out += node.name();
          out += '>';
        }
      });
  return out;
}

bool XmlNode::operator==(const XmlNode& other) const {
  // pugixml handles compare by the node they point to, so two null handles are equal and tree_
  // plays no part.
  return node_ == other.node_ && attribute_ == other.attribute_;
}

void XmlNode::RequireNotNull() const {
  if (IsNull()) RaisePlatform(errnum::kObjectNotSet);
}

void XmlNode::RequireElement(const char* member) const {
  RequireNotNull();
  // The error names the member that was called.
  if (Type() != NodeType::Element) RaisePlatform(errnum::kNotSupported, member);
}

pugi::xml_node XmlNode::VisibleFirstChild() const {
  if (attribute_) return pugi::xml_node();
  pugi::xml_node child = node_.first_child();
  return IsDetachedArea(child) ? pugi::xml_node() : child;
}

std::vector<XmlNode> XmlNode::Select(const std::string& xpath, bool firstOnly) const {
  RequireNotNull();
  pugi::xpath_node_set found;
  try {
    pugi::xpath_query query(xpath.c_str());
    // An attribute context carries its owner element, so relative paths such as ".." from it reach
    // that element.
    found = query.evaluate_node_set(attribute_ ? pugi::xpath_node(attribute_, node_)
                                               : pugi::xpath_node(node_));
  } catch (const pugi::xpath_exception& e) {
    // Both a path that does not compile and an expression that gives no node set throw here; each
    // becomes error 5 with the parser's message.
    RaisePlatform(errnum::kInvalidCall, "XPath \"" + xpath + "\": " + e.what());
  }
  // Sorting puts the set into document order, which is the order callers get.
  found.sort();
  // A context sees only its own tree: nodes of the document, or of the
  // detached subtree it belongs to.
  pugi::xml_node scope = ScopeOf(node_);
  std::vector<XmlNode> nodes;
  for (const pugi::xpath_node& item : found) {
    pugi::xml_node owner = item.attribute() ? item.parent() : item.node();
    // A "//" path starts at the pugixml document and so also finds nodes under the area. The scope
    // test drops them for a context in the tree and, for a created subtree, drops everything
    // outside it: the tree, other pending elements, and the area itself that ".." reaches.
    if (ScopeOf(owner) != scope) continue;
    // An attribute result keeps its owner element in node_, as the context built above needs.
    nodes.push_back(XmlNode(tree_, owner, item.attribute()));
    // SelectSingleNode stops at the first node left after filtering, not the first pugixml found.
    if (firstOnly) break;
  }
  return nodes;
}

}  // namespace corvane::xml
