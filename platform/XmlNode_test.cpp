/*
 * Exercises XmlNode against a fixture document whose FactValue elements repeat at several depths
 * beside a grid of ColSet elements. The cases cover XPath from the document, an element and an
 * attribute; how failed expressions become error 5; each node kind's type, name, text and
 * serialization; parent and child navigation; text and attribute changes; moving nodes against
 * copying them; how a created subtree is kept apart from the document; and error 91 on a null
 * handle.
 */
#include "platform/XmlNode.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/Error.h"
#include "platform/XmlDocument.h"
#include "tests/TestErrors.h"

namespace corvane::xml {
namespace {

// Results are compared by Text: an element's concatenated descendant text, an attribute's value.
std::vector<std::string> TextsOf(const std::vector<XmlNode>& nodes) {
  std::vector<std::string> texts;
  for (const XmlNode& node : nodes) texts.push_back(node.Text());
  return texts;
}

// A plug-in's answer and a grid description, the two shapes the component
// queries by XPath.
class XmlNodeTest : public ::testing::Test {
 protected:
  // The fixture holds four FactValue elements, three with TargetCode 1211, at depths two and
  // three; later tests count them.
  void SetUp() override {
    ASSERT_TRUE(document_.LoadXml(
        "<Answer>"
        "<Period1><FactValue TargetCode='1211'>10.5</FactValue>"
        "<FactValue TargetCode='1212'>99</FactValue></Period1>"
        "<Period2><FactValue TargetCode='1211'>77</FactValue></Period2>"
        "<Group><Period1><FactValue TargetCode='1211'>-2</FactValue></Period1></Group>"
        "<W7ColSet cName='grid'><ColSet cFld='RowSequence' iColPos='0'/>"
        "<ColSet cFld='cItemCode' iColPos='1'/></W7ColSet>"
        "</Answer>"));
  }

  XmlDocument document_;
};

TEST_F(XmlNodeTest, SelectsAbsoluteAndRelativePathsInDocumentOrder) {
  struct Case {
    std::string context;  // XPath of the context node from the document, "" for the document
    std::string xpath;
    std::vector<std::string> texts;
  };
  // From the Group context, "//Period2/FactValue" still searches the whole document and gives
  // "77", while "../Period1/FactValue[2]" climbs to Answer and picks the second FactValue of its
  // first Period1, "99". ".." from an attribute gives its ColSet, whose text is "".
  std::vector<Case> cases = {
      {"", "//Period1/FactValue[@TargetCode='1211']", {"10.5", "-2"}},
      {"", "/Answer/Period2/FactValue", {"77"}},
      {"", "//ColSet/@cFld", {"RowSequence", "cItemCode"}},
      {"/Answer/Group", "Period1/FactValue", {"-2"}},
      {"/Answer/Group", ".//FactValue", {"-2"}},
      {"/Answer/Group", "//Period2/FactValue", {"77"}},
      {"/Answer/Group", "../Period1/FactValue[2]", {"99"}},
      {"//ColSet[2]", "@cFld", {"cItemCode"}},
      {"//ColSet[2]", "@cMissing", {}},
      {"//ColSet[1]/@cFld", "..", {""}},
      {"", "//Nothing", {}},
  };
  for (const Case& c : cases) {
    // An empty context stands for the document node itself.
    XmlNode context = c.context.empty() ? document_.Node() : document_.SelectSingleNode(c.context);
    ASSERT_FALSE(context.IsNull()) << c.context;
    EXPECT_EQ(TextsOf(context.SelectNodes(c.xpath)), c.texts) << c.context << " " << c.xpath;
    XmlNode first = context.SelectSingleNode(c.xpath);
    // SelectSingleNode must be null exactly when SelectNodes finds nothing, and otherwise give its
    // first node.
    EXPECT_EQ(first.IsNull(), c.texts.empty()) << c.xpath;
    if (!c.texts.empty()) {
      EXPECT_EQ(first.Text(), c.texts.front()) << c.xpath;
    }
  }
}

TEST_F(XmlNodeTest, BadExpressionsRaiseAnErrorInsteadOfFailingHard) {
  XmlNode root = document_.DocumentElement();
  // Covers paths that do not compile, the empty string, and expressions that compile but give a
  // number or a string instead of nodes.
  for (std::string xpath : {"//[", "Period1/", "@", "count(//FactValue)", "'text'", "//a[", ""}) {
    EXPECT_EQ(test::ErrorNumberOf([&] { root.SelectSingleNode(xpath); }), errnum::kInvalidCall)
        << xpath;
    EXPECT_EQ(test::ErrorNumberOf([&] { document_.SelectNodes(xpath); }), errnum::kInvalidCall)
        << xpath;
  }
}

TEST_F(XmlNodeTest, DescribesEachKindOfNode) {
  // Reloading replaces the fixture; the element holds a text, an element, a comment and a CDATA
  // section, in that order.
  ASSERT_TRUE(document_.LoadXml("<a k='v'>x<b>y</b><!--c--><![CDATA[z]]></a>"));
  XmlNode a = document_.DocumentElement();
  std::vector<XmlNode> children = a.ChildNodes();
  ASSERT_EQ(children.size(), 4u);
  struct Case {
    XmlNode node;
    NodeType type;
    std::string name;
    std::string text;
    std::string xml;
  };
  // The comment's "c" is missing from "xyz" because only text and CDATA count; the document
  // serializes as its element since it holds nothing else.
  std::vector<Case> cases = {
      {document_.Node(), NodeType::Document, "#document", "xyz",
       "<a k=\"v\">x<b>y</b><!--c--><![CDATA[z]]></a>"},
      {a, NodeType::Element, "a", "xyz", "<a k=\"v\">x<b>y</b><!--c--><![CDATA[z]]></a>"},
      {children[0], NodeType::Text, "#text", "x", "x"},
      {children[1], NodeType::Element, "b", "y", "<b>y</b>"},
      {children[2], NodeType::Comment, "#comment", "c", "<!--c-->"},
      {children[3], NodeType::CData, "#cdata-section", "z", "<![CDATA[z]]>"},
      {a.SelectSingleNode("@k"), NodeType::Attribute, "k", "v", "k=\"v\""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.node.Type(), c.type) << c.name;
    EXPECT_EQ(c.node.NodeName(), c.name);
    EXPECT_EQ(c.node.Text(), c.text) << c.name;
    EXPECT_EQ(c.node.Xml(), c.xml) << c.name;
  }
  EXPECT_TRUE(a.IsElement());
  EXPECT_FALSE(children[0].IsElement());
}

TEST_F(XmlNodeTest, NavigatesBetweenParentsAndChildren) {
  XmlNode root = document_.DocumentElement();
  EXPECT_EQ(root.FirstChild().NodeName(), "Period1");
  // The four children are Period1, Period2, Group and W7ColSet.
  EXPECT_EQ(root.ChildNodes().size(), 4u);
  EXPECT_EQ(root.FirstChild().ParentNode(), root);
  EXPECT_EQ(root.ParentNode(), document_.Node());
  EXPECT_TRUE(document_.Node().ParentNode().IsNull());
  // An attribute has no parent even though "..", used as XPath, reaches its element.
  EXPECT_TRUE(root.SelectSingleNode("//ColSet/@cFld").ParentNode().IsNull());
  EXPECT_TRUE(root.SelectSingleNode("//ColSet").FirstChild().IsNull());
  // A created element waits below the hidden area yet reports no parent.
  EXPECT_TRUE(document_.CreateElement("new").ParentNode().IsNull());
}

TEST_F(XmlNodeTest, SettingTextReplacesAllChildren) {
  XmlNode group = document_.SelectSingleNode("//Group");
  group.SetText("a & b");
  // Group's Period1 subtree is gone, and the "&" is escaped only when written.
  EXPECT_EQ(group.Xml(), "<Group>a &amp; b</Group>");
  EXPECT_EQ(group.ChildNodes().size(), 1u);
  EXPECT_TRUE(document_.SelectNodes("//Group//FactValue").empty());
  group.SetText("");
  EXPECT_EQ(group.Xml(), "<Group/>");
  EXPECT_TRUE(group.FirstChild().IsNull());
  XmlNode attribute = document_.SelectSingleNode("//ColSet/@cFld");
  attribute.SetText("Renamed");
  EXPECT_EQ(document_.SelectSingleNode("//ColSet").GetAttribute("cFld"), "Renamed");
}

TEST_F(XmlNodeTest, ReadsAndWritesAttributes) {
  XmlNode column = document_.SelectSingleNode("//ColSet");
  EXPECT_TRUE(column.HasAttribute("cFld"));
  // Attribute names match case-sensitively.
  EXPECT_FALSE(column.HasAttribute("cfld"));
  EXPECT_EQ(column.GetAttribute("iColPos"), "0");
  EXPECT_EQ(column.GetAttribute("missing"), "");
  column.SetAttribute("cFld", "X");
  column.SetAttribute("bLock", "False");
  // "cFld" keeps its place with the new value and "bLock" is added after "iColPos".
  EXPECT_EQ(column.Xml(), "<ColSet cFld=\"X\" iColPos=\"0\" bLock=\"False\"/>");
  EXPECT_EQ(test::ErrorNumberOf([&] { column.SetAttribute("bad name", "v"); }),
            errnum::kInvalidCall);
  // The first child of the first FactValue is its text node, so attribute calls get the
  // not-supported error rather than error 5.
  XmlNode text = document_.SelectSingleNode("//FactValue").FirstChild();
  EXPECT_EQ(test::ErrorNumberOf([&] { text.GetAttribute("x"); }), errnum::kNotSupported);
  EXPECT_EQ(test::ErrorNumberOf([&] { text.SetAttribute("x", "1"); }), errnum::kNotSupported);
}

TEST_F(XmlNodeTest, AppendingATreeNodeMovesIt) {
  XmlNode group = document_.SelectSingleNode("//Group");
  XmlNode period2 = document_.SelectSingleNode("//Period2");
  group.AppendChild(period2);
  // A move leaves one Period2, and the existing handle follows the node to its new parent.
  EXPECT_EQ(document_.SelectNodes("//Period2").size(), 1u);
  EXPECT_EQ(period2.ParentNode(), group);
  EXPECT_EQ(group.ChildNodes().back(), period2);
  // A node cannot go below itself, nor below a text node.
  EXPECT_EQ(test::ErrorNumberOf([&] { period2.AppendChild(group); }), errnum::kInvalidCall);
  EXPECT_EQ(test::ErrorNumberOf([&] {
              // period2's first child is its FactValue and that one's first child is the text
              // "77", which cannot hold children.
              period2.FirstChild().FirstChild().AppendChild(document_.CreateElement("x"));
            }),
            errnum::kInvalidCall);
  // The refused calls left period2 where the first move put it.
  EXPECT_EQ(period2.ParentNode(), group);
}

TEST_F(XmlNodeTest, AppendingACopyLeavesTheSourceWhereItIs) {
  XmlDocument source;
  ASSERT_TRUE(source.LoadXml("<cdefine a='1'><cdefine1>A &amp; B</cdefine1><!--c--></cdefine>"));
  XmlNode target = document_.CreateElement("cdefine");
  // Only the children are copied, so the source's attribute a="1" does not reach the target.
  for (const XmlNode& child : source.DocumentElement().ChildNodes()) {
    XmlNode copy = target.AppendCopy(child);
    EXPECT_EQ(copy.ParentNode(), target);
  }
  EXPECT_EQ(target.Xml(), "<cdefine><cdefine1>A &amp; B</cdefine1><!--c--></cdefine>");
  EXPECT_EQ(source.Xml(), "<cdefine a=\"1\"><cdefine1>A &amp; B</cdefine1><!--c--></cdefine>");
  // A node of this very tree is copied too.
  XmlNode group = document_.SelectSingleNode("//Group");
  group.AppendCopy(document_.SelectSingleNode("//Period2"));
  // Copying inside one tree leaves the original in place, so Period2 now appears twice.
  EXPECT_EQ(document_.SelectNodes("//Period2").size(), 2u);

  // The document node and an attribute of the other document are both refused.
  EXPECT_EQ(test::ErrorNumberOf([&] { target.AppendCopy(source.Node()); }), errnum::kInvalidCall);
  EXPECT_EQ(test::ErrorNumberOf([&] { target.AppendCopy(source.SelectSingleNode("//@a")); }),
            errnum::kInvalidCall);
  // target's first child is cdefine1 and that one's first child is its text.
  EXPECT_EQ(test::ErrorNumberOf([&] { target.FirstChild().FirstChild().AppendCopy(group); }),
            errnum::kInvalidCall)
      << "a text holds no copy";
}

TEST_F(XmlNodeTest, ADetachedSubtreeSeesOnlyItself) {
  XmlNode row = document_.CreateElement("Row");
  // Both the row's FactValue and the second, unattached FactValue wait below the same hidden area.
  row.AppendChild(document_.CreateElement("FactValue")).SetText("own");
  document_.CreateElement("FactValue").SetText("other pending");
  EXPECT_EQ(TextsOf(row.SelectNodes(".//FactValue")), std::vector<std::string>{"own"});
  // Even an absolute path from the row sees only the row's own subtree, not the fixture's
  // FactValues or the other pending one.
  EXPECT_EQ(TextsOf(row.SelectNodes("//FactValue")), std::vector<std::string>{"own"});
  // The row's parent is the hidden area, which a context may not see, so ".." finds nothing.
  EXPECT_TRUE(row.SelectSingleNode("..").IsNull());
  // The document still sees just its four FactValues, none of the pending ones.
  EXPECT_EQ(document_.SelectNodes("//FactValue").size(), 4u);
  EXPECT_EQ(row.Xml(), "<Row><FactValue>own</FactValue></Row>");
}

TEST(XmlNodeNullTest, ANullNodeRaises91) {
  XmlNode node;
  EXPECT_TRUE(node.IsNull());
  EXPECT_EQ(node.Type(), NodeType::Null);
  // IsNull, Type and Xml answer on a null handle; every call listed below must raise error 91.
  EXPECT_EQ(node.Xml(), "");
  std::vector<std::function<void()>> calls = {
      [&] { node.NodeName(); },
      [&] { node.Text(); },
      [&] { node.SetText("x"); },
      [&] { node.GetAttribute("a"); },
      [&] { node.SelectSingleNode("a"); },
      [&] { node.SelectNodes("a"); },
      [&] { node.ChildNodes(); },
      [&] { node.ParentNode(); },
      [&] { node.AppendChild(XmlNode()); },
  };
  for (size_t i = 0; i < calls.size(); ++i) {
    EXPECT_EQ(test::ErrorNumberOf(calls[i]), errnum::kObjectNotSet) << i;
  }
  XmlDocument document;
  ASSERT_TRUE(document.LoadXml("<a/>"));
  // A null argument raises error 91 too, even when the handle it is appended to is valid.
  EXPECT_EQ(test::ErrorNumberOf([&] { document.DocumentElement().AppendChild(XmlNode()); }),
            errnum::kObjectNotSet);
}

}  // namespace
}  // namespace corvane::xml
