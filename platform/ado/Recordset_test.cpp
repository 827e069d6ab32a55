#include "platform/ado/Recordset.h"

#include <gtest/gtest.h>

#include <functional>
#include <pugixml.hpp>

#include "platform/Error.h"
#include "platform/ado/AdoConstants.h"
#include "tests/TestErrors.h"

namespace corvane::ado {
namespace {

constexpr int32_t kVariantFieldAttributes = adFldUpdatable | adFldIsNullable | adFldMayBeNull;

// The in-memory form the grids build: variant fields, size 0, attributes 100.
std::shared_ptr<Recordset> GridRecordset(const std::vector<std::string>& names) {
  auto recordset = std::make_shared<Recordset>();
  for (const std::string& name : names) {
    recordset->Fields().Append(name, adVariant, 0, kVariantFieldAttributes);
  }
  recordset->Open();
  return recordset;
}

TEST(RecordsetTest, InMemoryRecordsKeepTheirValuesAndLeaveOthersWithoutValue) {
  auto recordset = GridRecordset({"RowSequence", "RuleName", "BudgetValue"});
  EXPECT_TRUE(recordset->Eof());
  EXPECT_TRUE(recordset->Bof());

  recordset->AddNew({"RowSequence", "RuleName", "BudgetValue"},
                    {Variant(1), Variant("r1"), Variant("")});
  recordset->AddNew({"rulename", "ROWSEQUENCE"}, {Variant("r2"), Variant(2)});

  EXPECT_EQ(recordset->RecordCount(), 2);
  recordset->MoveFirst();
  EXPECT_EQ(recordset->Value("RowSequence"), Variant(1));
  EXPECT_EQ(recordset->Value("BudgetValue"), Variant(""));
  recordset->MoveNext();
  EXPECT_EQ(recordset->Fields().Item("rulename").Value(), Variant("r2"));
  EXPECT_TRUE(recordset->Value("BudgetValue").IsEmpty());
  recordset->MoveNext();
  EXPECT_TRUE(recordset->Eof());
  EXPECT_FALSE(recordset->Bof());
  recordset->MoveLast();
  EXPECT_EQ(recordset->Value("RowSequence"), Variant(2));
}

TEST(RecordsetTest, FieldsAreFoundByNameWithoutRegardToCaseOrByPosition) {
  auto recordset = GridRecordset({"cItemCode", "fMoney"});
  EXPECT_EQ(recordset->Fields().Count(), 2);
  EXPECT_EQ(recordset->Fields().Item("CITEMCODE").Name(), "cItemCode");
  EXPECT_EQ(recordset->Fields().Item(1).Name(), "fMoney");
  EXPECT_EQ(recordset->Fields().Item(1).Type(), adVariant);
  EXPECT_EQ(recordset->Fields().Item(1).Attributes(), kVariantFieldAttributes);
  try {
    recordset->Fields().Item("cItemName");
    FAIL() << "an unknown field was found";
  } catch (const Error& error) {
    EXPECT_EQ(error.number(), adErrItemNotFound);
    EXPECT_EQ(error.description().rfind("Item cannot be found in the collection corresponding to "
                                        "the requested name or ordinal.",
                                        0),
              0u);
  }
}

TEST(RecordsetTest, MisuseRaisesThePlatformErrors) {
  struct Case {
    const char* what;
    std::function<void()> action;
    int32_t number;
  };
  const Case cases[] = {
      {"Eof when closed", [] { Recordset().Eof(); }, adErrObjectClosed},
      {"RecordCount when closed", [] { Recordset().RecordCount(); }, adErrObjectClosed},
      {"Close when closed", [] { Recordset().Close(); }, adErrObjectClosed},
      {"Open without fields", [] { Recordset().Open(); }, adErrIllegalOperation},
      {"Open without connection", [] { Recordset().Open("select 1", nullptr); },
       adErrInvalidConnection},
      {"Open when open", [] { GridRecordset({"a"})->Open(); }, adErrObjectOpen},
      {"Append when open", [] { GridRecordset({"a"})->Fields().Append("b", adVariant); },
       adErrIllegalOperation},
      {"Append a second field of a name",
       [] {
         Recordset recordset;
         recordset.Fields().Append("a", adVariant);
         recordset.Fields().Append("A", adVariant);
       },
       adErrObjectInCollection},
      {"MoveNext at EOF", [] { GridRecordset({"a"})->MoveNext(); }, adErrNoCurrentRecord},
      {"MoveFirst when empty", [] { GridRecordset({"a"})->MoveFirst(); }, adErrNoCurrentRecord},
      {"Value without a record", [] { GridRecordset({"a"})->Value("a"); }, adErrNoCurrentRecord},
      {"Field by position out of range", [] { GridRecordset({"a"})->Fields().Item(1); },
       adErrItemNotFound},
      {"AddNew with an unknown field", [] { GridRecordset({"a"})->AddNew({"b"}, {Variant(1)}); },
       adErrItemNotFound},
      {"AddNew with lists of two lengths",
       [] {
         GridRecordset({"a"})->AddNew({"a"}, {Variant(1), Variant(2)});
       },
       adErrIllegalOperation},
  };
  for (const Case& c : cases) EXPECT_EQ(test::ErrorNumberOf(c.action), c.number) << c.what;
}

TEST(RecordsetTest, CloseEndsTheRowsButKeepsAppendedFields) {
  auto recordset = GridRecordset({"a"});
  recordset->AddNew({"a"}, {Variant(1)});
  recordset->Close();
  EXPECT_EQ(recordset->State(), adStateClosed);
  recordset->Open();
  EXPECT_EQ(recordset->RecordCount(), 0);
  EXPECT_EQ(recordset->Fields().Count(), 1);
}

TEST(RecordsetTest, SaveXmlWritesTheRowsetPersistenceFormat) {
  auto recordset = GridRecordset({"RowSequence", "Note", "Last Name"});
  recordset->AddNew({"RowSequence", "Note", "Last Name"},
                    {Variant(1), Variant("a<b & \"c\" 'd'\n"), Variant("")});
  recordset->AddNew({"RowSequence"}, {Variant(2)});
  recordset->AddNew({"Note"}, {Variant::Null()});

  const std::string expected =
      R"(<xml xmlns:s="uuid:BDC6E3F0-6DA3-11d1-A2A3-00AA00C14882" )"
      R"(xmlns:dt="uuid:C2F41010-65B3-11d1-A29F-00AA00C14882" )"
      R"(xmlns:rs="urn:schemas-microsoft-com:rowset" xmlns:z="#RowsetSchema">)"
      R"(<s:Schema id="RowsetSchema"><s:ElementType name="row" content="eltOnly" rs:updatable="true">)"
      R"(<s:AttributeType name="RowSequence" rs:number="1" rs:nullable="true" rs:write="true">)"
      R"(<s:datatype dt:type="string" rs:dbtype="variant" dt:maxLength="16"/></s:AttributeType>)"
      R"(<s:AttributeType name="Note" rs:number="2" rs:nullable="true" rs:write="true">)"
      R"(<s:datatype dt:type="string" rs:dbtype="variant" dt:maxLength="16"/></s:AttributeType>)"
      R"(<s:AttributeType name="c2" rs:name="Last Name" rs:number="3" rs:nullable="true" rs:write="true">)"
      R"(<s:datatype dt:type="string" rs:dbtype="variant" dt:maxLength="16"/></s:AttributeType>)"
      R"(<s:extends type="rs:rowbase"/></s:ElementType></s:Schema>)"
      R"(<rs:data>)"
      R"(<z:row RowSequence="1" Note="a&lt;b &amp; &quot;c&quot; &apos;d&apos;&#xA;" c2=""/>)"
      R"(<z:row RowSequence="2"/>)"
      R"(<z:row/>)"
      R"(</rs:data></xml>)";
  EXPECT_EQ(recordset->SaveXml(), expected);
  EXPECT_EQ(recordset->Value("RowSequence"), Variant(1)) << "Save moves to the first record";
}

TEST(RecordsetTest, SavedXmlReadsBackWithEveryValueAndNoValueForMissingOnes) {
  auto recordset = GridRecordset({"RowSequence", "ItemName"});
  recordset->AddNew({"RowSequence", "ItemName"}, {Variant(1), Variant("差旅费 <A&B>")});
  recordset->AddNew({"RowSequence", "ItemName"}, {Variant(2.5), Variant("")});
  recordset->AddNew({"RowSequence"}, {Variant(3)});

  pugi::xml_document document;
  ASSERT_TRUE(document.load_string(recordset->SaveXml().c_str()));
  const pugi::xpath_node_set rows = document.select_nodes("/xml/rs:data/z:row");
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_STREQ(rows[0].node().attribute("ItemName").value(), "差旅费 <A&B>");
  EXPECT_STREQ(rows[1].node().attribute("RowSequence").value(), "2.5");
  EXPECT_FALSE(rows[1].node().attribute("ItemName").empty()) << "an empty text is a value";
  EXPECT_STREQ(rows[1].node().attribute("ItemName").value(), "");
  EXPECT_TRUE(rows[2].node().attribute("ItemName").empty());
}

// A value no XML parser could read back is refused, never dropped or written.
TEST(RecordsetTest, SaveXmlRefusesAValueXmlCannotCarry) {
  for (const std::string& value : {std::string("a\x01"
                                               "b"),
                                   std::string("a\xFF"
                                               "b")}) {
    auto recordset = GridRecordset({"ItemName"});
    recordset->AddNew({"ItemName"}, {Variant(value)});
    EXPECT_EQ(test::ErrorOf([&] { recordset->SaveXml(); }).number(), 5);
  }
}

TEST(RecordsetTest, SaveXmlOfARecordsetWithoutRowsHasTheSchemaAndAnEmptyDataSection) {
  auto recordset = GridRecordset({"RowSequence"});
  const std::string xml = recordset->SaveXml();
  EXPECT_NE(xml.find(R"(<s:AttributeType name="RowSequence")"), std::string::npos);
  EXPECT_NE(xml.find("<rs:data></rs:data></xml>"), std::string::npos);
}

}  // namespace
}  // namespace corvane::ado
