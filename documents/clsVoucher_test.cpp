#include "documents/clsVoucher.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "core/clsRules.h"
#include "documents/clsFactDatas.h"
#include "documents/clsVoucherChild.h"
#include "documents/clsVoucherChilds.h"
#include "platform/Error.h"
#include "resources/MessageCatalogue.h"
#include "tests/ExpectObjectMember.h"
#include "tests/TestErrors.h"

namespace corvane {
namespace {

std::string MessageText(int32_t id) { return std::string(MessageCatalogue::Text(id).value()); }

std::shared_ptr<clsVoucherChild> Line(const std::string& rowID) {
  auto line = std::make_shared<clsVoucherChild>();
  line->RowID(rowID);
  return line;
}

// The XML of a line element holding only the given inner markup and the
// cdefine element every line needs.
std::string LineXml(const std::string& inner) {
  return "<VoucherChild>" + inner + "<cdefine/></VoucherChild>";
}

std::string DocumentXml(const std::string& header, const std::string& lines) {
  return "<Voucher>" + header + "<VoucherChilds>" + lines + "</VoucherChilds></Voucher>";
}

// ---- the document's own members

TEST(VoucherTest, ANewDocumentHoldsItsDefaults) {
  clsVoucher voucher;
  EXPECT_EQ(voucher.ControlResult(), 0);
  EXPECT_EQ(voucher.OverFlag(), 0);
  EXPECT_FALSE(voucher.VoucherAudited());
  EXPECT_TRUE(voucher.IsUpdateDatabase());
  EXPECT_FALSE(voucher.IsModifyRate());
  EXPECT_EQ(voucher.PKID(), "");
  EXPECT_EQ(voucher.ControlObject(), "");
  EXPECT_EQ(voucher.TimeStamp(), "");
  EXPECT_EQ(voucher.AuditTime(), "");
  EXPECT_EQ(voucher.ControlResultInfo(), "");
}

TEST(VoucherTest, ControlObjectAndTimeStampAreStoredUpperCased) {
  clsVoucher voucher;
  voucher.ControlObject("gl");
  voucher.TimeStamp("0x00ab-Fe");
  EXPECT_EQ(voucher.ControlObject(), "GL");
  EXPECT_EQ(voucher.TimeStamp(), "0X00AB-FE");
  voucher.ControlObject("ne费用");
  EXPECT_EQ(voucher.ControlObject(), "NE费用") << "only ASCII letters change";
}

TEST(VoucherTest, AuditTimeOfTheYear1901OrEarlierIsStoredEmpty) {
  struct Case {
    const char* written;
    const char* stored;
  };
  const Case cases[] = {
      {"1900-01-01", ""},
      {"1901-12-31", ""},
      {"1901-12-31 23:59:59", ""},
      {"1899/12/30", ""},
      {"1902-01-01", "1902-01-01"},
      {"2010/1/2 08:30", "2010/1/2 08:30"},
      {"n/a", "n/a"},
      {"1800", "1800"},
      {"", ""},
  };
  for (const Case& c : cases) {
    clsVoucher voucher;
    voucher.AuditTime("2020-01-01");
    voucher.AuditTime(c.written);
    EXPECT_EQ(voucher.AuditTime(), c.stored) << c.written;
  }
}

TEST(VoucherTest, ObjectMembersAreCreatedOnFirstReadAndSharedOnWrite) {
  clsVoucher voucher;
  test::ExpectObjectMember<clsVoucherChilds>(
      "VoucherChilds", [&](auto v) { voucher.VoucherChilds(v); },
      [&] { return voucher.VoucherChilds(); });
  test::ExpectObjectMember<clsFactDatas>(
      "FactDatas", [&](auto v) { voucher.FactDatas(v); }, [&] { return voucher.FactDatas(); });
  test::ExpectObjectMember<clsRules>(
      "Rules", [&](auto v) { voucher.Rules(v); }, [&] { return voucher.Rules(); });
  EXPECT_EQ(voucher.VoucherChilds()->Count(), 0);
}

// ---- writing the document XML

const char kEmptyDocumentXml[] =
    "<Voucher><PKID/><ControlObject/><VoucherType/><VoucherFlag/><VoucherCode/><VoucherDate/>"
    "<Summary/><VoucherAudited>0</VoucherAudited><OverFlag>0</OverFlag><Auditor/><AuditTime/>"
    "<ControlResult>0</ControlResult><ControlResultInfo/><Remark1/><Remark2/><VoucherChilds/>"
    "</Voucher>";

TEST(VoucherXmlTest, ANewDocumentWritesTheHeaderAndAnEmptyLineList) {
  clsVoucher voucher;
  EXPECT_EQ(voucher.GetXml(), kEmptyDocumentXml);
}

// A document with one line of every kind of value, and a second line as new.
std::shared_ptr<clsVoucher> SampleVoucher() {
  auto voucher = std::make_shared<clsVoucher>();
  voucher->PKID("V-1");
  voucher->ControlObject("ne");
  voucher->TimeStamp("ts");
  voucher->VoucherType("01");
  voucher->VoucherFlag("F");
  voucher->VoucherCode("0007");
  voucher->VoucherDate("2009-7-5 13:45");
  voucher->Summary(" trip & hotel ");
  voucher->VoucherAudited(true);
  voucher->OverFlag(1);
  voucher->Auditor("Wang");
  voucher->AuditTime("2010/1/2");
  voucher->ControlResult(-1);
  voucher->ControlResultInfo("通过");
  voucher->Remark1(" r1 ");
  voucher->Remark2("<r2>");
  voucher->IsUpdateDatabase(false);
  voucher->IsModifyRate(true);

  auto line = Line("1");
  line->Code("6602");
  line->Name("差旅费");
  line->Summary(" taxi ");
  line->Direction(1);
  line->itemCode("01");
  line->ItemName("Travel");
  line->CaliberKey1("dept");
  line->CaliberKey2("person");
  line->CaliberKey3("project");
  line->CaliberKey1Name("Department");
  line->CaliberKey2Name("Person");
  line->CaliberKey3Name("Project");
  line->caliberCode1("D01");
  line->caliberCode2("P02");
  line->caliberCode3("J03");
  line->CaliberName1("Sales");
  line->CaliberName2("Li");
  line->CaliberName3("Alpha");
  line->CaliberCDefineXml("<cdefine><cdefine1>A</cdefine1><cdefine2>B&amp;C</cdefine2></cdefine>");
  line->BudgetValue(1000);
  line->UsedValue(0.1 + 0.2);
  line->FactValue("12.50");
  line->OverValue(-1e14);
  line->BudgetQuantity(3);
  line->UsedQuantity(1.5);
  line->FactQuantity("2");
  line->OverQuantity(-0.5);
  line->OverFlag(1);
  line->AuditOpinion("  over budget  ");
  line->IsCtrl(true);
  line->IsUpdateFactData(false);
  line->IsOver(true);
  line->AuditRemark(" keep ");
  line->Remark1(" l1 ");
  line->Remark2("l2 ");
  line->IsCtrlMoney(false);
  line->IsCtrlQuantity(true);
  voucher->VoucherChilds()->Add(line);
  voucher->VoucherChilds()->Add(Line("2"));
  return voucher;
}

TEST(VoucherXmlTest, ADocumentWithLinesWritesEveryElementInItsForm) {
  const std::string header =
      "<PKID>V-1</PKID><ControlObject>NE</ControlObject><VoucherType>01</VoucherType>"
      "<VoucherFlag>F</VoucherFlag><VoucherCode>0007</VoucherCode>"
      "<VoucherDate>2009-07-05</VoucherDate><Summary> trip &amp; hotel </Summary>"
      "<VoucherAudited>1</VoucherAudited><OverFlag>1</OverFlag><Auditor>Wang</Auditor>"
      "<AuditTime>2010-01-02</AuditTime><ControlResult>-1</ControlResult>"
      "<ControlResultInfo>通过</ControlResultInfo><Remark1> r1 </Remark1>"
      "<Remark2>&lt;r2&gt;</Remark2>";
  const std::string fullLine =
      "<VoucherChild><RowID>1</RowID><Code>6602</Code><Name>差旅费</Name>"
      "<Summary> taxi </Summary><Direction>1</Direction><ItemCode>01</ItemCode>"
      "<ItemName>Travel</ItemName><CaliberKey1>dept</CaliberKey1><CaliberKey2>person</CaliberKey2>"
      "<CaliberKey3>project</CaliberKey3><CaliberKey1Name>Department</CaliberKey1Name>"
      "<CaliberKey2Name>Person</CaliberKey2Name><CaliberKey3Name>Project</CaliberKey3Name>"
      "<CaliberCode1>D01</CaliberCode1><CaliberCode2>P02</CaliberCode2>"
      "<CaliberCode3>J03</CaliberCode3><CaliberName1>Sales</CaliberName1>"
      "<CaliberName2>Li</CaliberName2><CaliberName3>Alpha</CaliberName3>"
      "<cdefine><cdefine1>A</cdefine1><cdefine2>B&amp;C</cdefine2></cdefine>"
      "<BudgetValue>1000</BudgetValue><UsedValue>0.3</UsedValue><FactValue>12.5</FactValue>"
      "<OverValue>-100000000000000</OverValue><BudgetQuantity>3</BudgetQuantity>"
      "<UsedQuantity>1.5</UsedQuantity><FactQuantity>2</FactQuantity>"
      "<OverQuantity>-0.5</OverQuantity><OverFlag>1</OverFlag>"
      "<AuditOpinion>over budget</AuditOpinion><IsCtrl>1</IsCtrl>"
      "<IsUpdateFactData>0</IsUpdateFactData><IsOver>1</IsOver><AuditRemark> keep </AuditRemark>"
      "<Remark1>l1</Remark1><Remark2>l2</Remark2><IsCtrlMoney>0</IsCtrlMoney>"
      "<IsCtrlQuantity>1</IsCtrlQuantity></VoucherChild>";
  const std::string newLine =
      "<VoucherChild><RowID>2</RowID><Code/><Name/><Summary/><Direction>0</Direction><ItemCode/>"
      "<ItemName/><CaliberKey1/><CaliberKey2/><CaliberKey3/><CaliberKey1Name/><CaliberKey2Name/>"
      "<CaliberKey3Name/><CaliberCode1/><CaliberCode2/><CaliberCode3/><CaliberName1/>"
      "<CaliberName2/><CaliberName3/><cdefine/><BudgetValue>0</BudgetValue>"
      "<UsedValue>0</UsedValue><FactValue>0</FactValue><OverValue>0</OverValue>"
      "<BudgetQuantity>0</BudgetQuantity><UsedQuantity>0</UsedQuantity>"
      "<FactQuantity>0</FactQuantity><OverQuantity>0</OverQuantity><OverFlag>0</OverFlag>"
      "<AuditOpinion/><IsCtrl>0</IsCtrl><IsUpdateFactData>0</IsUpdateFactData><IsOver>0</IsOver>"
      "<AuditRemark/><Remark1/><Remark2/><IsCtrlMoney>1</IsCtrlMoney>"
      "<IsCtrlQuantity>0</IsCtrlQuantity></VoucherChild>";
  EXPECT_EQ(SampleVoucher()->GetXml(), "<Voucher>" + header + "<VoucherChilds>" + fullLine +
                                           newLine + "</VoucherChilds></Voucher>");
}

TEST(VoucherXmlTest, DatesAreWrittenAsYearMonthDay) {
  struct Case {
    const char* date;
    const char* written;
  };
  const Case cases[] = {
      {"2009-7-5", "2009-07-05"},
      {"2009/07/05 23:59:59", "2009-07-05"},
      {"", ""},
      {"n/a", "n/a"},
      {"2009-13-01", "2009-13-01"},
      {"40000", "2009-07-06"},
      {"99999999", "99999999"},
  };
  for (const Case& c : cases) {
    clsVoucher voucher;
    voucher.VoucherDate(c.date);
    std::string expected = std::string(c.written).empty()
                               ? "<VoucherDate/>"
                               : "<VoucherDate>" + std::string(c.written) + "</VoucherDate>";
    EXPECT_NE(voucher.GetXml().find(expected), std::string::npos) << c.date;
  }
}

TEST(VoucherXmlTest, UserDefinedFieldsSurviveEveryRoundTripUnchanged) {
  struct Case {
    const char* stored;
    const char* written;  // the cdefine element of the document XML
    const char* read;     // what reading it back stores
  };
  const Case cases[] = {
      {"<cdefine><cdefine1>A</cdefine1><cdefine2>B&amp;C &lt;x&gt;</cdefine2></cdefine>",
       "<cdefine><cdefine1>A</cdefine1><cdefine2>B&amp;C &lt;x&gt;</cdefine2></cdefine>",
       "<cdefine><cdefine1>A</cdefine1><cdefine2>B&amp;C &lt;x&gt;</cdefine2></cdefine>"},
      {"<CDEFINE a=\"1\"><cdefine3>x</cdefine3></CDEFINE>",
       "<cdefine a=\"1\"><cdefine3>x</cdefine3></cdefine>",
       "<cdefine a=\"1\"><cdefine3>x</cdefine3></cdefine>"},
      {"<cdefine/>", "<cdefine/>", "<cdefine/>"},
      {"<cdefine></cdefine>", "<cdefine/>", "<cdefine/>"},
      {"", "<cdefine/>", "<cdefine/>"},
      {"plain & <odd", "<cdefine>plain &amp; &lt;odd</cdefine>",
       "<cdefine>plain &amp; &lt;odd</cdefine>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    clsVoucher voucher;
    auto line = Line("1");
    line->CaliberCDefineXml(c.stored);
    voucher.VoucherChilds()->Add(line);
    const std::string written = voucher.GetXml();
    EXPECT_NE(written.find(c.written), std::string::npos) << written;

    // Each trip reads back what the one before wrote: no escaping is added.
    std::string xml = written;
    for (int trip = 1; trip <= 3; ++trip) {
      clsVoucher copy;
      ASSERT_TRUE(copy.LoadXml(xml));
      EXPECT_EQ(copy.VoucherChilds()->Item(Variant(0))->CaliberCDefineXml(), c.read) << trip;
      xml = copy.GetXml();
      EXPECT_EQ(xml, written) << trip;
    }
  }
}

// ---- reading the document XML

TEST(VoucherXmlTest, HeaderTextsGoThroughTheMembersWrites) {
  clsVoucher voucher;
  ASSERT_TRUE(voucher.LoadXml(
      DocumentXml("<PKID> K </PKID><ControlObject>gl</ControlObject><VoucherType>t</VoucherType>"
                  "<VoucherFlag>f</VoucherFlag><VoucherCode>c</VoucherCode>"
                  "<VoucherDate>2009-7-5</VoucherDate><Summary>s</Summary><Auditor>a</Auditor>"
                  "<AuditTime>1900-01-01</AuditTime><Remark1> r1 </Remark1><Remark2>r2</Remark2>",
                  "")));
  EXPECT_EQ(voucher.PKID(), " K ");
  EXPECT_EQ(voucher.ControlObject(), "GL");
  EXPECT_EQ(voucher.VoucherType(), "t");
  EXPECT_EQ(voucher.VoucherFlag(), "f");
  EXPECT_EQ(voucher.VoucherCode(), "c");
  EXPECT_EQ(voucher.VoucherDate(), "2009-7-5") << "read as it stands";
  EXPECT_EQ(voucher.Summary(), "s");
  EXPECT_EQ(voucher.Auditor(), "a");
  EXPECT_EQ(voucher.AuditTime(), "") << "an early date is no audit time";
  EXPECT_EQ(voucher.Remark1(), " r1 ");
  EXPECT_EQ(voucher.Remark2(), "r2");
}

TEST(VoucherXmlTest, VoucherAuditedReadsTrueForTheText1AndTheWordTrue) {
  struct Case {
    const char* text;
    bool audited;
  };
  const Case cases[] = {{"TRUE", true}, {"True", true},         {"true", true}, {"1", true},
                        {" 1 ", true},  {"\n\ttrue\r\n", true}, {"-1", false},  {"0", false},
                        {"", false},    {"yes", false},         {"1 1", false}};
  for (const Case& c : cases) {
    clsVoucher voucher;
    voucher.VoucherAudited(!c.audited);
    ASSERT_TRUE(voucher.LoadXml(
        DocumentXml("<VoucherAudited>" + std::string(c.text) + "</VoucherAudited>", "")));
    EXPECT_EQ(voucher.VoucherAudited(), c.audited) << c.text;
  }
}

TEST(VoucherXmlTest, LineFlagsReadTrueForTheText1AroundWhiteSpace) {
  struct Case {
    const char* text;
    bool flag;
  };
  const Case cases[] = {{"1", true},     {" 1", true},  {"\n  1\n", true}, {"True", false},
                        {"TRUE", false}, {"-1", false}, {"01", false},     {"", false}};
  const char* flags[] = {"IsCtrl", "IsUpdateFactData", "IsOver", "IsCtrlMoney", "IsCtrlQuantity"};
  for (const Case& c : cases) {
    std::string inner = "<RowID>r</RowID>";
    for (const char* flag : flags) {
      inner += "<" + std::string(flag) + ">" + c.text + "</" + flag + ">";
    }
    clsVoucher voucher;
    ASSERT_TRUE(voucher.LoadXml(DocumentXml("", LineXml(inner))));
    std::shared_ptr<clsVoucherChild> line = voucher.VoucherChilds()->Item(Variant("r"));
    EXPECT_EQ(line->IsCtrl(), c.flag) << c.text;
    EXPECT_EQ(line->IsUpdateFactData(), c.flag) << c.text;
    EXPECT_EQ(line->IsOver(), c.flag) << c.text;
    EXPECT_EQ(line->IsCtrlMoney(), c.flag) << c.text;
    EXPECT_EQ(line->IsCtrlQuantity(), c.flag) << c.text;
  }
}

TEST(VoucherXmlTest, AnAbsentLineFlagKeepsTheNewLinesDefault) {
  clsVoucher voucher;
  ASSERT_TRUE(voucher.LoadXml(DocumentXml("", LineXml("<RowID>r</RowID>"))));
  std::shared_ptr<clsVoucherChild> line = voucher.VoucherChilds()->Item(Variant("r"));
  EXPECT_TRUE(line->IsCtrlMoney()) << "controlled unless the document says otherwise";
  EXPECT_FALSE(line->IsCtrlQuantity());
  EXPECT_FALSE(line->IsCtrl());
  EXPECT_FALSE(line->IsUpdateFactData());
  EXPECT_FALSE(line->IsOver());
}

TEST(VoucherXmlTest, IntegersReadTheLeadingNumberRoundedHalfToEven) {
  struct Case {
    const char* text;
    int16_t value;
  };
  const Case cases[] = {{"2.5", 2},       {"3.5", 4},         {"-2.5", -2}, {"abc", 0},
                        {"", 0},          {"7 apples", 7},    {"1 2", 12},  {"1e2", 100},
                        {"32767", 32767}, {"-32768", -32768}, {"-1", -1},   {"1,5", 1}};
  for (const Case& c : cases) {
    std::string text(c.text);
    clsVoucher voucher;
    ASSERT_TRUE(voucher.LoadXml(DocumentXml(
        "<OverFlag>" + text + "</OverFlag><ControlResult>" + text + "</ControlResult>",
        LineXml("<Direction>" + text + "</Direction><OverFlag>" + text + "</OverFlag>"))));
    std::shared_ptr<clsVoucherChild> line = voucher.VoucherChilds()->Item(Variant(0));
    EXPECT_EQ(voucher.OverFlag(), c.value) << text;
    EXPECT_EQ(voucher.ControlResult(), c.value) << text;
    EXPECT_EQ(line->Direction(), c.value) << text;
    EXPECT_EQ(line->OverFlag(), c.value) << text;
  }
}

TEST(VoucherXmlTest, AmountsReadAsNumbersWithAPoint) {
  struct Case {
    const char* text;
    double number;
    const char* numberText;  // as FactValue and FactQuantity read back
  };
  const Case cases[] = {
      {"", 0, "0"},          {"  12.5\n", 12.5, "12.5"},
      {"-.5", -0.5, "-0.5"}, {"0.1234567890123456", 0.123456789012346, "0.123456789012346"},
      {"2E3", 2000, "2000"},
  };
  for (const Case& c : cases) {
    std::string text(c.text);
    std::string inner;
    for (const char* name :
         {"BudgetValue", "UsedValue", "FactValue", "OverValue", "FactQuantity"}) {
      inner += "<" + std::string(name) + ">" + text + "</" + name + ">";
    }
    clsVoucher voucher;
    ASSERT_TRUE(voucher.LoadXml(DocumentXml("", LineXml(inner))));
    std::shared_ptr<clsVoucherChild> line = voucher.VoucherChilds()->Item(Variant(0));
    EXPECT_EQ(line->BudgetValue(), c.number) << text;
    EXPECT_EQ(line->UsedValue(), c.number) << text;
    EXPECT_EQ(line->OverValue(), c.number) << text;
    EXPECT_EQ(line->FactValue(), c.numberText) << text;
    EXPECT_EQ(line->FactQuantity(), c.numberText) << text;
  }
}

// An amount that is no number as a whole is never read as its leading number:
// the document is refused with the element and line named, and nothing is read.
TEST(VoucherXmlBadInputTest, AmountsThatAreNoNumbersAreRefusedWithTheElementNamed) {
  const char* texts[] = {"abc", "12.5abc", "1,234.5", "1 000"};
  for (const char* name : {"BudgetValue", "UsedValue", "FactValue", "OverValue", "FactQuantity"}) {
    for (const char* text : texts) {
      SCOPED_TRACE(std::string(name) + " " + text);
      const std::string inner =
          "<RowID>r1</RowID><" + std::string(name) + ">" + text + "</" + name + ">";
      clsVoucher voucher;
      Error error =
          test::ErrorOf([&] { voucher.LoadXml(DocumentXml("<PKID>new</PKID>", LineXml(inner))); });
      EXPECT_EQ(error.number(), 1010);
      EXPECT_NE(error.description().find("the amount <" + std::string(name) + "> \"" + text +
                                         "\" of the line \"r1\" is not a number"),
                std::string::npos)
          << error.description();
      EXPECT_EQ(voucher.PKID(), "") << "nothing is read";
      EXPECT_EQ(voucher.VoucherChilds()->Count(), 0);
    }
  }
}

TEST(VoucherXmlTest, LineTextsAndTheCdefineMarkupAreReadAsTheyStand) {
  clsVoucher voucher;
  ASSERT_TRUE(voucher.LoadXml(DocumentXml(
      "",
      "<VoucherChild><RowID> 1 </RowID><Code>6602</Code><Name>n</Name><Summary>s</Summary>"
      "<ItemCode>01</ItemCode><ItemName>in</ItemName><CaliberKey1>k1</CaliberKey1>"
      "<CaliberKey2>k2</CaliberKey2><CaliberKey3>k3</CaliberKey3>"
      "<CaliberKey1Name>kn1</CaliberKey1Name><CaliberKey2Name>kn2</CaliberKey2Name>"
      "<CaliberKey3Name>kn3</CaliberKey3Name><CaliberCode1>c1</CaliberCode1>"
      "<CaliberCode2>c2</CaliberCode2><CaliberCode3>c3</CaliberCode3>"
      "<CaliberName1>cn1</CaliberName1><CaliberName2>cn2</CaliberName2>"
      "<CaliberName3>cn3</CaliberName3>"
      "<cdefine><cdefine1>A</cdefine1><cdefine2>B&amp;C</cdefine2></cdefine>"
      "<AuditOpinion> o </AuditOpinion><AuditRemark>ignored</AuditRemark>"
      "<BudgetQuantity>9</BudgetQuantity><UsedQuantity>9</UsedQuantity>"
      "<OverQuantity>9</OverQuantity><Remark1> r1 </Remark1><Remark2>r2</Remark2>"
      "</VoucherChild>")));
  std::shared_ptr<clsVoucherChild> line = voucher.VoucherChilds()->Item(Variant(0));
  EXPECT_EQ(line->RowID(), " 1 ");
  EXPECT_EQ(voucher.VoucherChilds()->Item(Variant(" 1 ")), line) << "keyed by the RowID read";
  EXPECT_EQ(line->Code(), "6602");
  EXPECT_EQ(line->Name(), "n");
  EXPECT_EQ(line->Summary(), "s");
  EXPECT_EQ(line->itemCode(), "01");
  EXPECT_EQ(line->ItemName(), "in");
  EXPECT_EQ(line->CaliberKey1() + line->CaliberKey2() + line->CaliberKey3(), "k1k2k3");
  EXPECT_EQ(line->CaliberKey1Name() + line->CaliberKey2Name() + line->CaliberKey3Name(),
            "kn1kn2kn3");
  EXPECT_EQ(line->caliberCode1() + line->caliberCode2() + line->caliberCode3(), "c1c2c3");
  EXPECT_EQ(line->CaliberName1() + line->CaliberName2() + line->CaliberName3(), "cn1cn2cn3");
  EXPECT_EQ(line->CaliberCDefineXml(),
            "<cdefine><cdefine1>A</cdefine1><cdefine2>B&amp;C</cdefine2></cdefine>");
  EXPECT_EQ(line->AuditOpinion(), " o ");
  EXPECT_EQ(line->Remark1(), " r1 ");
  EXPECT_EQ(line->Remark2(), "r2");
  EXPECT_EQ(line->AuditRemark(), "") << "not read";
  EXPECT_EQ(line->BudgetQuantity(), 0) << "not read";
  EXPECT_EQ(line->UsedQuantity(), 0) << "not read";
  EXPECT_EQ(line->OverQuantity(), 0) << "not read";
  EXPECT_TRUE(line->IsCtrlMoney()) << "an absent flag keeps the new line's default";
}

TEST(VoucherXmlTest, ReadingOverwritesTheHeaderAndAddsLinesAfterThoseHeld) {
  std::shared_ptr<clsVoucher> voucher = SampleVoucher();
  auto factDatas = voucher->FactDatas();
  auto rules = voucher->Rules();
  ASSERT_TRUE(voucher->LoadXml(
      DocumentXml("<PKID>V-2</PKID>", LineXml("<RowID>3</RowID>") + LineXml("<RowID>4</RowID>"))));

  EXPECT_EQ(voucher->PKID(), "V-2");
  EXPECT_EQ(voucher->ControlObject(), "") << "absent elements empty what was held";
  EXPECT_EQ(voucher->VoucherDate(), "");
  EXPECT_FALSE(voucher->VoucherAudited());
  EXPECT_EQ(voucher->OverFlag(), 0);
  EXPECT_EQ(voucher->ControlResult(), 0);
  EXPECT_EQ(voucher->Remark1(), "");

  EXPECT_EQ(voucher->TimeStamp(), "TS") << "not read, kept";
  EXPECT_EQ(voucher->ControlResultInfo(), "通过") << "not read, kept";
  EXPECT_FALSE(voucher->IsUpdateDatabase());
  EXPECT_TRUE(voucher->IsModifyRate());
  EXPECT_EQ(voucher->FactDatas(), factDatas);
  EXPECT_EQ(voucher->Rules(), rules);

  std::shared_ptr<clsVoucherChilds> lines = voucher->VoucherChilds();
  ASSERT_EQ(lines->Count(), 4);
  EXPECT_EQ(lines->Item(Variant(0))->Code(), "6602") << "the lines held come first";
  EXPECT_EQ(lines->Item(Variant(2))->RowID(), "3");
  EXPECT_EQ(lines->Item(Variant(3))->RowID(), "4");
}

TEST(VoucherXmlTest, ReadingTheSameTextTwiceIsRefusedTheSecondTime) {
  const std::string xml = DocumentXml("<PKID>A</PKID>", LineXml("<RowID>1</RowID>"));
  clsVoucher voucher;
  ASSERT_TRUE(voucher.LoadXml(xml));
  voucher.PKID("changed");
  EXPECT_EQ(test::ErrorOf([&] { voucher.LoadXml(xml); }).number(), 1010);
  EXPECT_EQ(voucher.PKID(), "changed");
  EXPECT_EQ(voucher.VoucherChilds()->Count(), 1);
}

TEST(VoucherXmlTest, LayoutWhitespaceAndTheRootNameDoNotMatter) {
  const std::string compact = DocumentXml(
      "<PKID>A</PKID><Summary>s</Summary>",
      LineXml("<RowID>1</RowID><FactValue>5</FactValue>") + LineXml("<RowID>2</RowID>"));
  const std::string laidOut =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Document>\n  <PKID>A</PKID>\n"
      "  <Summary>s</Summary>\n  <VoucherChilds>\n    <VoucherChild>\n"
      "      <RowID>1</RowID>\n      <FactValue>5</FactValue>\n      <cdefine/>\n"
      "    </VoucherChild>\n\t<VoucherChild><RowID>2</RowID><cdefine></cdefine></VoucherChild>\n"
      "  </VoucherChilds>\n</Document>\n";
  clsVoucher fromCompact;
  clsVoucher fromLaidOut;
  ASSERT_TRUE(fromCompact.LoadXml(compact));
  ASSERT_TRUE(fromLaidOut.LoadXml(laidOut));
  EXPECT_EQ(fromLaidOut.GetXml(), fromCompact.GetXml());
  EXPECT_EQ(fromLaidOut.VoucherChilds()->Count(), 2);
}

TEST(VoucherXmlTest, AnEmptyLineListReadsAsNoLine) {
  for (const char* xml :
       {"<Voucher><VoucherChilds/></Voucher>", "<V><VoucherChilds></VoucherChilds></V>"}) {
    clsVoucher voucher;
    EXPECT_TRUE(voucher.LoadXml(xml)) << xml;
    EXPECT_EQ(voucher.VoucherChilds()->Count(), 0) << xml;
  }
}

// ---- writing and reading back

TEST(VoucherXmlTest, ARoundTripCarriesChangesAndLosesWhatTheFormsSay) {
  std::shared_ptr<clsVoucher> original = SampleVoucher();
  std::shared_ptr<clsVoucherChild> sent = original->VoucherChilds()->Item(Variant(0));
  sent->CtrlMode(1);
  sent->targetType(3);
  sent->DisplayRowID("1.");
  sent->VoucherChildDate("2009-07-01");
  sent->CalcedFactValue("-12.5");
  sent->isOverValue = true;
  sent->IsCtrlByCtrlCaliberGroup(true);
  sent->ShowCaliberKey1 = "dept";
  sent->TargetCodeMoneyItem->Add("k", Variant("t"));
  sent->FactValue("1234.56789012345");

  clsVoucher copy;
  ASSERT_TRUE(copy.LoadXml(original->GetXml()));

  // Carried unchanged.
  EXPECT_EQ(copy.PKID(), "V-1");
  EXPECT_EQ(copy.ControlObject(), "NE");
  EXPECT_EQ(copy.VoucherType(), "01");
  EXPECT_EQ(copy.VoucherFlag(), "F");
  EXPECT_EQ(copy.VoucherCode(), "0007");
  EXPECT_EQ(copy.Summary(), " trip & hotel ");
  EXPECT_EQ(copy.Auditor(), "Wang");
  EXPECT_EQ(copy.Remark1(), " r1 ");
  EXPECT_EQ(copy.Remark2(), "<r2>");
  EXPECT_EQ(copy.OverFlag(), 1);
  EXPECT_EQ(copy.ControlResult(), -1);
  ASSERT_EQ(copy.VoucherChilds()->Count(), 2);
  std::shared_ptr<clsVoucherChild> line = copy.VoucherChilds()->Item(Variant("1"));
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->Code(), "6602");
  EXPECT_EQ(line->Name(), "差旅费");
  EXPECT_EQ(line->Summary(), " taxi ");
  EXPECT_EQ(line->itemCode(), "01");
  EXPECT_EQ(line->CaliberKey3Name(), "Project");
  EXPECT_EQ(line->caliberCode2(), "P02");
  EXPECT_EQ(line->CaliberName3(), "Alpha");
  EXPECT_EQ(line->Direction(), 1);
  EXPECT_EQ(line->OverFlag(), 1);
  EXPECT_TRUE(line->IsCtrl());
  EXPECT_FALSE(line->IsUpdateFactData());
  EXPECT_TRUE(line->IsOver());
  EXPECT_FALSE(line->IsCtrlMoney());
  EXPECT_TRUE(line->IsCtrlQuantity());
  EXPECT_EQ(line->BudgetValue(), 1000);
  EXPECT_EQ(line->UsedValue(), 0.3);
  EXPECT_EQ(line->FactValue(), "1234.56789012345");
  EXPECT_EQ(line->OverValue(), -1e14);
  EXPECT_EQ(line->FactQuantity(), "2");
  EXPECT_EQ(copy.VoucherChilds()->Item(Variant(1))->RowID(), "2");

  // Changed.
  EXPECT_EQ(copy.VoucherDate(), "2009-07-05");
  EXPECT_EQ(copy.AuditTime(), "2010-01-02");
  EXPECT_TRUE(copy.VoucherAudited()) << "written 1, read back as True";
  EXPECT_EQ(line->AuditOpinion(), "over budget");
  EXPECT_EQ(line->Remark1(), "l1");
  EXPECT_EQ(line->Remark2(), "l2");
  EXPECT_EQ(line->CaliberCDefineXml(),
            "<cdefine><cdefine1>A</cdefine1><cdefine2>B&amp;C</cdefine2></cdefine>")
      << "the user-defined fields come back as they were";

  // Lost: written but not read.
  EXPECT_EQ(copy.ControlResultInfo(), "");
  EXPECT_EQ(line->BudgetQuantity(), 0);
  EXPECT_EQ(line->UsedQuantity(), 0);
  EXPECT_EQ(line->OverQuantity(), 0);
  EXPECT_EQ(line->AuditRemark(), "");

  // Not carried: the new objects' defaults.
  EXPECT_EQ(copy.TimeStamp(), "");
  EXPECT_TRUE(copy.IsUpdateDatabase());
  EXPECT_FALSE(copy.IsModifyRate());
  EXPECT_EQ(line->CtrlMode(), 100);
  EXPECT_EQ(line->targetType(), 0);
  EXPECT_EQ(line->DisplayRowID(), "");
  EXPECT_EQ(line->VoucherChildDate(), "");
  EXPECT_EQ(line->CalcedFactValue(), "0");
  EXPECT_FALSE(line->isOverValue);
  EXPECT_FALSE(line->IsCtrlByCtrlCaliberGroup());
  EXPECT_EQ(line->ShowCaliberKey1, "");
  EXPECT_EQ(line->TargetCodeMoneyItem->Count(), 0);
}

// ---- bad input

// A document holding values that a failed read must leave or overwrite.
std::shared_ptr<clsVoucher> HeldVoucher() {
  auto voucher = std::make_shared<clsVoucher>();
  voucher->PKID("held");
  voucher->Summary("held");
  voucher->Auditor("held");
  voucher->VoucherChilds()->Add(Line("held"));
  return voucher;
}

std::string Nested(int depth) {
  std::string xml;
  for (int i = 0; i < depth; ++i) xml += "<a>";
  for (int i = 0; i < depth; ++i) xml += "</a>";
  return xml;
}

TEST(VoucherXmlBadInputTest, LinesSharingAKeyAreRefusedWithTheKeyAndNothingIsRead) {
  struct Case {
    const char* what;
    std::string lines;
    const char* named;  // a piece of the description
  };
  const Case cases[] = {
      {"two lines with one RowID",
       LineXml("<RowID>7</RowID><Code>first</Code>") + LineXml("<RowID>2</RowID>") +
           LineXml("<RowID>7</RowID><Code>again</Code>"),
       "share the line key (RowID) \"7\""},
      {"two lines without a RowID", LineXml("<Code>a</Code>") + LineXml("<RowID></RowID>"),
       "several lines have no line key (RowID)"},
      {"a RowID held before the read", LineXml("<RowID>held</RowID>"),
       "the line key (RowID) \"held\" is held"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::shared_ptr<clsVoucher> voucher = HeldVoucher();
    Error error =
        test::ErrorOf([&] { voucher->LoadXml(DocumentXml("<PKID>new</PKID>", c.lines)); });
    EXPECT_EQ(error.number(), 1010);
    EXPECT_EQ(error.description().rfind(MessageText(1010) + ":", 0), 0u) << error.description();
    EXPECT_NE(error.description().find(c.named), std::string::npos) << error.description();
    EXPECT_EQ(voucher->PKID(), "held") << "nothing is read";
    EXPECT_EQ(voucher->VoucherChilds()->Count(), 1) << "no line is added";
  }
}

TEST(VoucherXmlBadInputTest, AmountsTheStoredValuesCannotHoldAreRefusedWithTheElement) {
  struct Case {
    std::string element;
    std::string amount;
    bool refused;
  };
  const Case cases[] = {
      {"FactValue", "999999999999999.5", false},
      {"FactValue", "-999999999999999", false},
      {"FactValue", "1e15", true},
      {"FactValue", "-1e308", true},
      {"FactValue", "1E400", true},
      {"FactQuantity", "-1000000000000000", true},
      {"BudgetValue", "2e15", true},
      {"UsedValue", "1e16", true},
      {"OverValue", "-5e20", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.element + " " + c.amount);
    std::shared_ptr<clsVoucher> voucher = HeldVoucher();
    const std::string line =
        "<RowID>2</RowID><" + c.element + ">" + c.amount + "</" + c.element + ">";
    const std::string xml =
        DocumentXml("<PKID>new</PKID>", LineXml("<RowID>1</RowID>") + LineXml(line));
    if (!c.refused) {
      EXPECT_TRUE(voucher->LoadXml(xml));
      continue;
    }
    Error error = test::ErrorOf([&] { voucher->LoadXml(xml); });
    EXPECT_EQ(error.number(), 1010);
    EXPECT_NE(error.description().find("<" + c.element + ">"), std::string::npos)
        << error.description();
    EXPECT_NE(error.description().find("line \"2\""), std::string::npos) << error.description();
    EXPECT_EQ(voucher->PKID(), "held") << "nothing is read";
    EXPECT_EQ(voucher->VoucherChilds()->Count(), 1) << "no line is added";
  }
}

TEST(VoucherXmlBadInputTest, TextThatIsNoAcceptableXmlRaises1010AndChangesNothing) {
  const std::string laughs =
      "<!DOCTYPE Voucher [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">"
      "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;\">]><Voucher><PKID>&c;</PKID>"
      "<VoucherChilds/></Voucher>";
  const std::string external =
      "<!DOCTYPE Voucher [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>"
      "<Voucher><PKID>&x;</PKID><VoucherChilds/></Voucher>";
  const std::string deep = "<Voucher><PKID>x</PKID><VoucherChilds>" +
                           LineXml("<RowID>1</RowID><Summary>" + Nested(5000) + "</Summary>") +
                           "</VoucherChilds></Voucher>";
  struct Case {
    const char* what;
    std::string xml;
  };
  const Case cases[] = {
      {"empty text", ""},
      {"not XML", "not xml at all"},
      {"unclosed", "<Voucher><PKID>x</PKID><VoucherChilds/>"},
      {"two roots", "<Voucher/><Voucher/>"},
      {"mismatched tags", "<Voucher><PKID>x</Summary></Voucher>"},
      {"entity expansion", laughs},
      {"external entity", external},
      {"deep nesting", deep},
      {"a control character", DocumentXml("<PKID>a\x01b</PKID>", "")},
      {"NUL", DocumentXml("<PKID>a" + std::string(1, '\0') + "b</PKID>", "")},
      {"no UTF-8", DocumentXml("<Summary>caf\xE9</Summary>", "")},
      {"an overlong form", DocumentXml("<Summary>\xC0\xAF</Summary>", "")},
      {"a surrogate written as UTF-8", DocumentXml("<Summary>\xED\xA0\x80</Summary>", "")},
      {"a reference to a control character", DocumentXml("<PKID>a&#1;b</PKID>", "")},
      {"a reference to NUL, which would cut the text", DocumentXml("<PKID>a&#x0;b</PKID>", "")},
      {"a reference to U+FFFE", DocumentXml("<PKID>&#65534;</PKID>", "")},
      {"a reference to a surrogate", DocumentXml("<PKID>&#xD800;</PKID>", "")},
      {"a reference beyond Unicode", DocumentXml("<PKID>&#x110000;</PKID>", "")},
      {"a control character in a line",
       DocumentXml("", LineXml("<RowID>1</RowID><Summary>\x1B[31m</Summary>"))},
  };
  for (const Case& c : cases) {
    std::shared_ptr<clsVoucher> voucher = HeldVoucher();
    Error error = test::ErrorOf([&] { voucher->LoadXml(c.xml); });
    EXPECT_EQ(error.number(), 1010) << c.what;
    EXPECT_EQ(error.description().rfind(MessageText(1010) + ":", 0), 0u)
        << c.what << ": " << error.description();
    EXPECT_GT(error.description().size(), MessageText(1010).size() + 1) << c.what << ": a reason";
    EXPECT_EQ(voucher->PKID(), "held") << c.what;
    EXPECT_EQ(voucher->VoucherChilds()->Count(), 1) << c.what;
  }
}

TEST(VoucherXmlBadInputTest, ValuesXmlCannotCarryAreNeverWritten) {
  struct Case {
    const char* what;
    void (*spoil)(clsVoucher&);
    const char* named;  // the element the description names
  };
  const Case cases[] = {
      {"a control character in the header", [](clsVoucher& v) { v.Summary("a\x07"); }, "<Summary>"},
      {"no UTF-8 in a line",
       [](clsVoucher& v) { v.VoucherChilds()->Item(Variant(0))->Name("caf\xE9"); }, "<Name>"},
      {"a control character among the user-defined fields",
       [](clsVoucher& v) {
         v.VoucherChilds()->Item(Variant(0))->CaliberCDefineXml("<cdefine><cdefine1>\x02");
       },
       "<cdefine>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::shared_ptr<clsVoucher> voucher = SampleVoucher();
    c.spoil(*voucher);
    Error error = test::ErrorOf([&] { voucher->GetXml(); });
    EXPECT_EQ(error.number(), errnum::kInvalidCall);
    EXPECT_NE(error.description().find(c.named), std::string::npos) << error.description();
    EXPECT_NE(error.description().find("a character XML cannot carry"), std::string::npos);
  }
  std::shared_ptr<clsVoucher> voucher = SampleVoucher();
  voucher->Remark1("\x1B[31m");
  EXPECT_EQ(test::ErrorOf([&] { voucher->GetOverBudgetDetailsXml(); }).number(),
            errnum::kInvalidCall)
      << "the over-budget result shares the header";
}

TEST(VoucherXmlBadInputTest, MissingElementsRaise91AfterWhatWasReadBefore) {
  struct Case {
    const char* what;
    std::string xml;
    int32_t lines;  // held afterwards, the held line included
  };
  const Case cases[] = {
      {"no VoucherChilds", "<Voucher><PKID>new</PKID><Summary>new</Summary></Voucher>", 1},
      {"VoucherChilds not below the root",
       "<Voucher><PKID>new</PKID><Summary>new</Summary><x><VoucherChilds/></x></Voucher>", 1},
      {"a line without cdefine",
       DocumentXml("<PKID>new</PKID><Summary>new</Summary>",
                   LineXml("<RowID>1</RowID>") + "<VoucherChild><RowID>2</RowID></VoucherChild>" +
                       LineXml("<RowID>3</RowID>")),
       2},
      {"cdefine deeper than the line",
       DocumentXml("<PKID>new</PKID><Summary>new</Summary>",
                   "<VoucherChild><RowID>2</RowID><x><cdefine/></x></VoucherChild>"),
       1},
      {"a text node among the lines",
       DocumentXml("<PKID>new</PKID><Summary>new</Summary>",
                   LineXml("<RowID>1</RowID>") + "stray text" + LineXml("<RowID>3</RowID>")),
       2},
      {"a comment among the lines",
       DocumentXml("<PKID>new</PKID><Summary>new</Summary>", "<!-- no line -->"), 1},
  };
  for (const Case& c : cases) {
    std::shared_ptr<clsVoucher> voucher = HeldVoucher();
    EXPECT_EQ(test::ErrorOf([&] { voucher->LoadXml(c.xml); }).number(), errnum::kObjectNotSet)
        << c.what;
    EXPECT_EQ(voucher->PKID(), "new") << c.what;
    EXPECT_EQ(voucher->Auditor(), "") << c.what << ": every header member is written first";
    EXPECT_EQ(voucher->VoucherChilds()->Count(), c.lines) << c.what;
  }
}

TEST(VoucherXmlBadInputTest, AnIntegerOutOfRangeRaises6AndKeepsWhatWasWrittenBefore) {
  std::shared_ptr<clsVoucher> voucher = HeldVoucher();
  EXPECT_EQ(test::ErrorOf([&] {
              voucher->LoadXml(
                  DocumentXml("<PKID>new</PKID><Summary>new</Summary><OverFlag>32768</OverFlag>"
                              "<Auditor>new</Auditor>",
                              ""));
            }).number(),
            errnum::kOverflow);
  EXPECT_EQ(voucher->PKID(), "new");
  EXPECT_EQ(voucher->Summary(), "new");
  EXPECT_EQ(voucher->Auditor(), "held") << "read after the failing element";

  voucher = HeldVoucher();
  EXPECT_EQ(test::ErrorOf([&] {
              voucher->LoadXml(DocumentXml(
                  "<PKID>new</PKID>", LineXml("<RowID>1</RowID>") +
                                          LineXml("<RowID>2</RowID><Direction>-40000</Direction>") +
                                          LineXml("<RowID>3</RowID>")));
            }).number(),
            errnum::kOverflow);
  EXPECT_EQ(voucher->Auditor(), "");
  ASSERT_EQ(voucher->VoucherChilds()->Count(), 2);
  EXPECT_EQ(voucher->VoucherChilds()->Item(Variant(1))->RowID(), "1");

  voucher = HeldVoucher();
  EXPECT_EQ(
      test::ErrorOf([&] {
        voucher->LoadXml(DocumentXml("", LineXml("<RowID>1</RowID><OverFlag>1e400</OverFlag>")));
      }).number(),
      errnum::kOverflow)
      << "a number beyond the double's range";
  EXPECT_EQ(voucher->VoucherChilds()->Count(), 1);
}

TEST(VoucherXmlBadInputTest, LargeAndOddContentIsReadAsText) {
  const std::string big(1 << 20, 'x');
  std::string lines;
  for (int i = 0; i < 2000; ++i) lines += LineXml("<RowID>" + std::to_string(i) + "</RowID>");
  clsVoucher voucher;
  ASSERT_TRUE(voucher.LoadXml(
      DocumentXml("<PKID>" + big +
                      "</PKID><Summary><![CDATA[<b>&amp;</b>]]></Summary>"
                      "<Remark1>&lt;&#x4E2D;&gt;</Remark1><Remark2>a<b>b</b>c</Remark2>",
                  lines)));
  EXPECT_EQ(voucher.PKID(), big);
  EXPECT_EQ(voucher.Summary(), "<b>&amp;</b>");
  EXPECT_EQ(voucher.Remark1(), "<中>");
  EXPECT_EQ(voucher.Remark2(), "abc") << "the text of every descendant";
  EXPECT_EQ(voucher.VoucherChilds()->Count(), 2000);
}

}  // namespace
}  // namespace corvane
