#include "platform/XmlDocument.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/Error.h"
#include "platform/XmlEscape.h"

namespace corvane::xml {

namespace {

// Deeper documents are refused: none of the system's documents comes close,
// and code that walks a tree recursively stays safe.
constexpr int kMaxDepth = 1000;

// What is wrong with the top level of a parsed document, or "". The parser
// runs in fragment mode so that text outside the root element stays visible
// here and can be refused.
std::string TopLevelProblem(const pugi::xml_document& tree) {
  int roots = 0;
  bool first = true;
  for (pugi::xml_node node : tree.children()) {
    switch (node.type()) {
      case pugi::node_element:
        ++roots;
        break;
      case pugi::node_pcdata:
      case pugi::node_cdata:
        return "text outside the root element";
      case pugi::node_declaration:
        if (!first) return "XML declaration not at the start";
        break;
      case pugi::node_doctype:
        if (std::strstr(node.value(), "<!ENTITY") != nullptr) {
          return "entity declarations are not allowed";
        }
        break;
      default:
        break;
    }
    first = false;
  }
  if (roots == 0) return "no root element";
  if (roots > 1) return "more than one root element";
  return "";
}

// The code point of the character reference whose digits start at `pos`
// ("&#65;" or "&#x41;", `pos` just after "&#"), or -1 when no reference
// ends there. Values past U+10FFFF count as 0x110000.
int32_t ReferencedCode(const std::string& text, size_t pos) {
  int base = 10;
  if (pos < text.size() && text[pos] == 'x') {
    base = 16;
    ++pos;
  }
  int32_t code = 0;
  size_t digits = 0;
  for (; pos < text.size(); ++pos, ++digits) {
    char c = text[pos];
    int digit = -1;
    if (c >= '0' && c <= '9') digit = c - '0';
    if (base == 16 && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    if (base == 16 && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    if (digit < 0) break;
    code = std::min<int32_t>(code * base + digit, 0x110000);
  }
  if (digits == 0 || pos >= text.size() || text[pos] != ';') return -1;
  return code;
}

// A character XML cannot carry, raw or as a character reference (the parser
// would keep the one and silently cut the text at a reference to NUL), or "".
// A reference is judged wherever it stands, in a comment or a section too.
std::string UnwritableInput(const std::string& text) {
  std::string raw = UnwritableCharacter(text);
  if (!raw.empty()) return "a character XML cannot carry (" + raw + ")";
  for (size_t pos = text.find("&#"); pos != std::string::npos; pos = text.find("&#", pos + 2)) {
    int32_t code = ReferencedCode(text, pos + 2);
    if (code >= 0 && !IsXmlCharacter(code)) {
      return "a reference to a character XML cannot carry at byte " + std::to_string(pos);
    }
  }
  return "";
}

// Where byte `offset` of `text` lies, as a reader of the file finds it: "line
// L, column C", both from 1, columns counted in characters.
std::string Position(const std::string& text, size_t offset) {
  size_t line = 1;
  size_t column = 1;
  for (size_t i = 0; i < offset && i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '\n') {
      ++line;
      column = 1;
    } else if ((c & 0xC0) != 0x80) {
      ++column;
    }
  }
  return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

// Parses `text` into `tree`: what makes it no XML document, or "".
std::string ParseProblem(pugi::xml_document& tree, const std::string& text) {
  pugi::xml_parse_result result = tree.load_buffer(
      text.data(), text.size(), pugi::parse_full | pugi::parse_fragment, pugi::encoding_utf8);
  if (!result) {
    return std::string(result.description()) + " at " +
           Position(text, static_cast<size_t>(result.offset));
  }
  return TopLevelProblem(tree);
}

bool HasDuplicateAttribute(pugi::xml_node element) {
  for (pugi::xml_attribute a = element.first_attribute(); a; a = a.next_attribute()) {
    for (pugi::xml_attribute b = a.next_attribute(); b; b = b.next_attribute()) {
      if (std::strcmp(a.name(), b.name()) == 0) return true;
    }
  }
  return false;
}

}  // namespace

XmlDocument::XmlDocument() : tree_(std::make_shared<pugi::xml_document>()) {}

bool XmlDocument::LoadXml(const std::string& text) {
  auto tree = std::make_shared<pugi::xml_document>();
  std::string problem = UnwritableInput(text);
  if (problem.empty()) problem = ParseProblem(*tree, text);
  if (problem.empty()) problem = TreeProblem(*tree);
  tree_ = problem.empty() ? tree : std::make_shared<pugi::xml_document>();
  parseError_ = problem;
  return problem.empty();
}

std::string XmlDocument::TreeProblem(const pugi::xml_document& tree) {
  std::string problem;
  int depth = 0;
  XmlNode::Walk(
      tree,
      [&](pugi::xml_node node) {
        if (node.type() == pugi::node_declaration && node.parent().type() != pugi::node_document) {
          problem = "XML declaration inside an element";
        }
        if (node.type() != pugi::node_element) return;
        if (++depth > kMaxDepth && problem.empty()) {
          problem = "elements nested deeper than " + std::to_string(kMaxDepth) + " levels";
        }
        if (HasDuplicateAttribute(node) && problem.empty()) {
          problem = std::string("attribute repeated in element ") + node.name();
        }
      },
      [&](pugi::xml_node node) {
        if (node.type() == pugi::node_element) --depth;
      });
  return problem;
}

std::string XmlDocument::Xml() const { return Node().Xml(); }

XmlNode XmlDocument::Node() const { return XmlNode(tree_, *tree_); }

XmlNode XmlDocument::DocumentElement() const {
  for (const XmlNode& child : Node().ChildNodes()) {
    if (child.IsElement()) return child;
  }
  return XmlNode();
}

XmlNode XmlDocument::CreateElement(const std::string& name) {
  if (!IsXmlName(name)) RaisePlatform(errnum::kInvalidCall, "not an element name: " + name);
  return XmlNode::NewDetachedElement(tree_, name);
}

XmlNode XmlDocument::AppendChild(const XmlNode& child) { return Node().AppendChild(child); }

XmlNode XmlDocument::SelectSingleNode(const std::string& xpath) const {
  return Node().SelectSingleNode(xpath);
}

std::vector<XmlNode> XmlDocument::SelectNodes(const std::string& xpath) const {
  return Node().SelectNodes(xpath);
}

}  // namespace corvane::xml
