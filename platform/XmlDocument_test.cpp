/*
 * Exercises XmlDocument only through its public calls: each test loads text or builds a tree with
 * CreateElement and AppendChild, then compares Xml(), ParseError(), DocumentElement() or XPath
 * results with exact strings. Refusal tests first load a valid document, so they can show that a
 * failed LoadXml empties the document instead of keeping the old tree. Error tests wrap the call
 * in test::ErrorNumberOf or test::ErrorOf and expect errnum::kInvalidCall. Round-trip tests parse
 * one document's output into a second, so the writer and the parser must agree on every escape.
 */
#include "platform/XmlDocument.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/Error.h"
#include "tests/TestErrors.h"

namespace corvane::xml {
namespace {

// Writes all opening tags, then all closing tags; Nested(2) is "<a><a></a></a>", which the
// serializer gives back as "<a><a/></a>".
std::string Nested(int depth) {
  std::string text;
  for (int i = 0; i < depth; ++i) text += "<a>";
  for (int i = 0; i < depth; ++i) text += "</a>";
  return text;
}

TEST(XmlDocumentTest, SerializesLoadedTextCompactly) {
  struct Case {
    std::string text;
    std::string expected;
  };
  // Whitespace-only text between elements vanishes, an empty element collapses to <name/>, single
  // quotes become double, a character reference is kept decoded (&#65; comes back as A), and a
  // loaded CR LF inside text reads back as a lone line feed.
  std::vector<Case> cases = {
      {"<a><b>x</b><c/></a>", "<a><b>x</b><c/></a>"},
      {"<a>\n  <b>x</b>\r\n\t<c> y </c>\n</a>\n", "<a><b>x</b><c> y </c></a>"},
      {"<a><b></b></a>", "<a><b/></a>"},
      {"<a x='1' y=\"&quot;'\"/>", "<a x=\"1\" y=\"&quot;'\"/>"},
      {"<a>&lt;&amp;&gt;'\"&#65;</a>", "<a>&lt;&amp;&gt;'\"A</a>"},
      {"<?xml version='1.0' encoding='UTF-8'?><a/>",
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?><a/>"},
      {"<a><![CDATA[<x>&]]></a>", "<a><![CDATA[<x>&]]></a>"},
      {"<!--head--><a><!-- c --><?pi data?></a>", "<!--head--><a><!-- c --><?pi data?></a>"},
      {"<预算 名称='超预算明细'>金额</预算>", "<预算 名称=\"超预算明细\">金额</预算>"},
      {"<a>x\r\ny</a>", "<a>x\ny</a>"},
      {"<s:Schema xmlns:s='uuid:1'><s:x/></s:Schema>",
       "<s:Schema xmlns:s=\"uuid:1\"><s:x/></s:Schema>"},
      {"<!DOCTYPE a><a/>", "<!DOCTYPE a><a/>"},
  };
  for (const Case& c : cases) {
    XmlDocument document;
    ASSERT_TRUE(document.LoadXml(c.text)) << c.text << ": " << document.ParseError();
    EXPECT_EQ(document.ParseError(), "");
    EXPECT_EQ(document.Xml(), c.expected) << c.text;
  }
}

TEST(XmlDocumentTest, RefusesWhatIsNotOneWellFormedDocument) {
  // Nested(1001) is the first depth refused, one past the Nested(1000) that
  // DeepButAllowedNestingLoadsAndSerializes loads; "<a x=1/>" fails only for its unquoted value.
  std::vector<std::string> texts = {
      "",
      "   ",
      "not xml",
      "<a>",
      "<a></b>",
      "<a/><b/>",
      "text<a/>",
      "<a/>tail",
      "<a b='1' b='2'/>",
      "<a><?xml version='1.0'?></a>",
      "<a/><?xml version='1.0'?>",
      "<a x=1/>",
      // Entity declarations: expansion bombs and external entities.
      "<!DOCTYPE a [<!ENTITY x \"xxxxxxxxxx\"><!ENTITY y \"&x;&x;&x;&x;&x;&x;&x;&x;\">"
      "<!ENTITY z \"&y;&y;&y;&y;&y;&y;&y;&y;\">]><a>&z;&z;&z;&z;&z;&z;&z;&z;</a>",
      "<!DOCTYPE a [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><a>&x;</a>",
      "<!DOCTYPE a [<!ENTITY % p SYSTEM \"http://example.invalid/p.dtd\"> %p;]><a/>",
      Nested(100000),
      Nested(1001),
  };
  for (const std::string& text : texts) {
    XmlDocument document;
    // A valid document is loaded first so the checks below can tell that the failed load discarded
    // <old> instead of leaving it in place.
    ASSERT_TRUE(document.LoadXml("<old>kept?</old>"));
    EXPECT_FALSE(document.LoadXml(text)) << text.substr(0, 80);
    EXPECT_NE(document.ParseError(), "") << text.substr(0, 80);
    // Never half built: the document is left empty.
    EXPECT_TRUE(document.DocumentElement().IsNull()) << text.substr(0, 80);
    EXPECT_EQ(document.Xml(), "") << text.substr(0, 80);
    EXPECT_TRUE(document.SelectSingleNode("//old").IsNull());
  }
}

// A reader of the file finds the fault by line and column (in characters).
TEST(XmlDocumentTest, ParseErrorSaysWhereByLineAndColumn) {
  struct Case {
    std::string text;
    std::string where;
  };
  // The third case shows that columns count characters: the two two-byte é take columns 1 and 2,
  // so the unquoted 1 is column 8 where a byte count would give 10.
  const std::vector<Case> cases = {
      {"<a><b>x</a>", "at line 1, column 10"},
      {"<a>\n  <b>1</b>\n  <c>2</d>\n</a>", "at line 3, column 9"},
      {"<a>\n\xC3\xA9\xC3\xA9<b x=1/></a>", "at line 2, column 8"},
  };
  for (const Case& c : cases) {
    XmlDocument document;
    EXPECT_FALSE(document.LoadXml(c.text)) << c.text;
    EXPECT_NE(document.ParseError().find(c.where), std::string::npos)
        << c.text << ": " << document.ParseError();
  }
}

TEST(XmlDocumentTest, RefusesCharactersXmlCannotCarryRawOrReferenced) {
  struct Case {
    std::string text;
    std::string reason;  // a piece of ParseError
  };
  // Raw faults carry the offset of their first byte from UnwritableCharacter, and references carry
  // the offset of their "&#"; the NUL case needs the explicit length 9 because the literal would
  // otherwise end at the \0. For "caf\xE9", 0xE9 announces three bytes but is followed by '<', so
  // byte 6 is reported.
  const std::vector<Case> cases = {
      {"<a>x\x01</a>", "a character XML cannot carry (U+0001 at byte 4)"},
      {std::string("<a>x\0y</a>", 9), "U+0000 at byte 4"},
      {"<a b='\x1F'/>", "U+001F"},
      {"<a>caf\xE9</a>", "no UTF-8 at byte 6"},
      {"<\xC3>x</\xC3>", "no UTF-8"},
      {"<a>&#1;</a>", "a reference to a character XML cannot carry at byte 3"},
      {"<a>x&#0;y</a>", "at byte 4"},
      {"<a>&#x0000;</a>", "reference"},
      {"<a b='&#31;'/>", "reference"},
      {"<a>&#xFFFE;</a>", "reference"},
      {"<a>&#55296;</a>", "reference"},
      {"<a>&#x110000;</a>", "reference"},
      {"<a>&#99999999999999999999;</a>", "reference"},
      // Judged wherever it stands; no document of the system holds one.
      {"<a><!-- &#1; --></a>", "reference"},
  };
  for (const Case& c : cases) {
    XmlDocument document;
    EXPECT_FALSE(document.LoadXml(c.text)) << c.text;
    EXPECT_NE(document.ParseError().find(c.reason), std::string::npos)
        << c.text << ": " << document.ParseError();
    EXPECT_TRUE(document.DocumentElement().IsNull());
  }
  XmlDocument allowed;
  // "&amp;#1;" holds no "&#" at all, and "&#;" has no digits, so ReferencedCode returns -1; both
  // stay as literal text.
  ASSERT_TRUE(allowed.LoadXml("<a>&#9;&#xA;&#13;&#65;&#x1F600;&#xFFFD;&amp;#1; &#;</a>"))
      << allowed.ParseError();
  EXPECT_EQ(allowed.DocumentElement().Text(), "\t\n\rA\xF0\x9F\x98\x80\xEF\xBF\xBD&#1; &#;");
}

TEST(XmlDocumentTest, ValuesXmlCannotCarryAreNeverSerialized) {
  struct Case {
    const char* what;
    std::function<void(XmlDocument&)> spoil;
    const char* named;
  };
  // Each spoil stores a value the serializer refuses in a node of a valid tree; a comment or CDATA
  // section is named by its parent element.
  const std::vector<Case> cases = {
      {"element text", [](XmlDocument& d) { d.SelectSingleNode("//b").SetText("x\x01"); },
       "the text of <b>"},
      {"attribute", [](XmlDocument& d) { d.DocumentElement().SetAttribute("n", "caf\xE9"); },
       "the attribute n"},
      {"comment", [](XmlDocument& d) { d.SelectSingleNode("//comment()").SetText("\x02"); },
       "the text of <a>"},
      {"section", [](XmlDocument& d) { d.SelectSingleNode("//c").FirstChild().SetText("\x03"); },
       "the text of <c>"},
  };
  for (const Case& c : cases) {
    XmlDocument document;
    ASSERT_TRUE(document.LoadXml("<a><b>ok</b><!--note--><c><![CDATA[x]]></c></a>"));
    c.spoil(document);
    // Only Xml() raises; the bad value was accepted when it was set.
    Error error = test::ErrorOf([&] { document.Xml(); });
    EXPECT_EQ(error.number(), errnum::kInvalidCall) << c.what;
    EXPECT_NE(error.description().find(std::string(c.named) + " holds a character XML cannot"),
              std::string::npos)
        << c.what << ": " << error.description();
  }
  XmlDocument document;
  // A lone 0xE9 byte is no UTF-8, so CreateElement refuses the name with error 5.
  EXPECT_EQ(test::ErrorNumberOf([&] { document.CreateElement("caf\xE9"); }), errnum::kInvalidCall)
      << "names are UTF-8";
}

TEST(XmlDocumentTest, DeepButAllowedNestingLoadsAndSerializes) {
  XmlDocument document;
  ASSERT_TRUE(document.LoadXml(Nested(1000))) << document.ParseError();
  // Nested(999) is 999 × 3 = 2997 bytes of opening tags followed by the closing ones; inserting
  // "<a/>" at byte 2997 puts the childless innermost element between them, as the compact writer
  // emits it.
  EXPECT_EQ(document.Xml(), Nested(999).insert(999 * 3, "<a/>"));
  EXPECT_EQ(document.SelectNodes("//a").size(), 1000u);
}

TEST(XmlDocumentTest, ASuccessfulLoadReplacesTheContentAndClearsTheError) {
  XmlDocument document;
  // A failed load followed by a successful one must leave ParseError empty again.
  EXPECT_FALSE(document.LoadXml("<a>"));
  ASSERT_TRUE(document.LoadXml("<b>2</b>"));
  EXPECT_EQ(document.ParseError(), "");
  ASSERT_TRUE(document.LoadXml("<c>3</c>"));
  EXPECT_EQ(document.Xml(), "<c>3</c>");
  EXPECT_EQ(document.DocumentElement().NodeName(), "c");
}

TEST(XmlDocumentTest, BuildsADocumentFromCreatedElements) {
  XmlDocument document;
  ASSERT_TRUE(document.LoadXml("<Voucher></Voucher>"));
  XmlNode root = document.DocumentElement();
  // CreateElement returns a detached node and AppendChild returns the appended one, so SetText can
  // be chained onto the result.
  XmlNode id = root.AppendChild(document.CreateElement("PKID"));
  id.SetText("<b>&\"x\"");
  XmlNode lines = document.CreateElement("VoucherChilds");
  XmlNode line = lines.AppendChild(document.CreateElement("VoucherChild"));
  // An element with empty text still serializes as <cdefine/>.
  line.AppendChild(document.CreateElement("cdefine")).SetText("");
  line.SetAttribute("RowID", "1 < 2 & \"3\"");
  // Created elements are not part of the document until appended.
  XmlNode stray = document.CreateElement("Stray");
  stray.SetText("never appended");
  // lines is still detached, so only PKID appears; element text escapes <, > and & but keeps the
  // double quotes.
  EXPECT_EQ(document.Xml(), "<Voucher><PKID>&lt;b&gt;&amp;\"x\"</PKID></Voucher>");
  EXPECT_TRUE(document.SelectSingleNode("//VoucherChild").IsNull());
  EXPECT_TRUE(document.SelectSingleNode("//Stray").IsNull());
  root.AppendChild(lines);
  // Unlike element text, the attribute value also turns its double quotes into &quot;.
  EXPECT_EQ(document.Xml(),
            "<Voucher><PKID>&lt;b&gt;&amp;\"x\"</PKID><VoucherChilds>"
            "<VoucherChild RowID=\"1 &lt; 2 &amp; &quot;3&quot;\"><cdefine/></VoucherChild>"
            "</VoucherChilds></Voucher>");
  // The handles taken before the append still reach the nodes in the tree.
  line.SetAttribute("RowID", "2");
  // line was taken before lines was appended, yet the change made through it shows in the tree.
  EXPECT_EQ(document.SelectSingleNode("/Voucher/VoucherChilds/VoucherChild/@RowID").Text(), "2");
  EXPECT_EQ(document.SelectNodes("/*").size(), 1u);
}

TEST(XmlDocumentTest, WrittenTextReadsBackUnchanged) {
  // CR is written &#13; in text and attributes alike, while newline and tab are written as
  // references only in attributes, where a parser would otherwise normalize them into spaces.
  std::vector<std::string> values = {"plain",      "  blanks around  ",       "a < b && c > d",
                                     "\"quoted\"", "line\nbreak\r\nand\ttab", "中文 ]]> end"};
  for (const std::string& value : values) {
    XmlDocument written;
    XmlNode root = written.AppendChild(written.CreateElement("r"));
    root.SetText(value);
    root.SetAttribute("v", value);
    XmlDocument read;
    ASSERT_TRUE(read.LoadXml(written.Xml())) << written.Xml();
    EXPECT_EQ(read.DocumentElement().Text(), value) << written.Xml();
    EXPECT_EQ(read.DocumentElement().GetAttribute("v"), value) << written.Xml();
  }
}

TEST(XmlDocumentTest, BlanksWrittenAsReferencesSurviveSaveAndReload) {
  const std::string blanks = " \t\n\r ";
  XmlDocument loaded;
  // The references load as real blanks; because b then holds only white space, the writer emits
  // each byte as a decimal reference again instead of raw blanks that a reload would drop as
  // layout.
  ASSERT_TRUE(
      loaded.LoadXml("<r>\n  <b>&#32;&#9;&#10;&#13;&#x20;</b>\n  <c>x</c><d>&#32;</d>\n</r>"))
      << loaded.ParseError();
  ASSERT_EQ(loaded.SelectSingleNode("r/b").Text(), blanks);

  XmlDocument reloaded;
  ASSERT_TRUE(reloaded.LoadXml(loaded.Xml())) << loaded.Xml();
  EXPECT_EQ(reloaded.SelectSingleNode("r/b").Text(), blanks) << loaded.Xml();
  EXPECT_EQ(reloaded.SelectSingleNode("r/d").Text(), " ") << loaded.Xml();
  EXPECT_EQ(reloaded.Xml(), loaded.Xml()) << "saving again changes nothing";

  XmlDocument written;
  // Three spaces are written "&#32;&#32;&#32;", which reads back as three spaces.
  written.AppendChild(written.CreateElement("r")).SetText("   ");
  XmlDocument read;
  ASSERT_TRUE(read.LoadXml(written.Xml())) << written.Xml();
  EXPECT_EQ(read.DocumentElement().Text(), "   ") << written.Xml();
}

TEST(XmlDocumentTest, AnEmptyDocumentTakesOneRootElement) {
  XmlDocument document;
  EXPECT_EQ(document.Xml(), "");
  EXPECT_TRUE(document.DocumentElement().IsNull());
  // Created before any root exists, Pending can still be appended to the root later.
  XmlNode pending = document.CreateElement("Pending");
  XmlNode root = document.AppendChild(document.CreateElement("Root"));
  EXPECT_EQ(document.DocumentElement(), root);
  // The document level already holds Root, so a second element is refused with error 5.
  EXPECT_EQ(test::ErrorNumberOf([&] { document.AppendChild(document.CreateElement("Second")); }),
            errnum::kInvalidCall);
  // Appending the root again only moves it.
  document.AppendChild(root);
  root.AppendChild(pending);
  EXPECT_EQ(document.Xml(), "<Root><Pending/></Root>");
}

TEST(XmlDocumentTest, ElementNamesMustBeXmlNames) {
  XmlDocument document;
  // An empty name, a leading digit, a blank, '<', '=' and '#' are all refused; prefixed and
  // non-ASCII names pass unchanged.
  for (std::string name : {"", "1a", "a b", "<x>", "a=b", "#detached"}) {
    EXPECT_EQ(test::ErrorNumberOf([&] { document.CreateElement(name); }), errnum::kInvalidCall)
        << name;
  }
  for (std::string name : {"a", "_a1", "s:Schema", "rs:data", "a-b.c", "预算"}) {
    EXPECT_EQ(document.CreateElement(name).NodeName(), name);
  }
}

// A node outlives both a reload and the document object: b still reads the first tree after
// LoadXml replaces it, and created stays usable after the document is reset.
TEST(XmlDocumentTest, NodesKeepTheirTreeAliveAfterTheDocumentMovesOn) {
  auto document = std::make_shared<XmlDocument>();
  ASSERT_TRUE(document->LoadXml("<a><b>first</b></a>"));
  XmlNode b = document->SelectSingleNode("//b");
  ASSERT_TRUE(document->LoadXml("<a><b>second</b></a>"));
  EXPECT_EQ(b.Text(), "first");
  XmlNode created = document->CreateElement("c");
  document.reset();
  created.SetText("still here");
  EXPECT_EQ(created.Xml(), "<c>still here</c>");
  EXPECT_EQ(b.ParentNode().Xml(), "<a><b>first</b></a>");
}

TEST(XmlDocumentTest, NodesOfAnotherDocumentCannotBeAppended) {
  XmlDocument one;
  XmlDocument other;
  ASSERT_TRUE(one.LoadXml("<a/>"));
  ASSERT_TRUE(other.LoadXml("<b/>"));
  // An element created by other but never appended still counts as other's, so both appends fail
  // and neither document changes.
  EXPECT_EQ(
      test::ErrorNumberOf([&] { one.DocumentElement().AppendChild(other.DocumentElement()); }),
      errnum::kInvalidCall);
  EXPECT_EQ(
      test::ErrorNumberOf([&] { one.DocumentElement().AppendChild(other.CreateElement("c")); }),
      errnum::kInvalidCall);
  EXPECT_EQ(one.Xml(), "<a/>");
  EXPECT_EQ(other.Xml(), "<b/>");
}

}  // namespace
}  // namespace corvane::xml
