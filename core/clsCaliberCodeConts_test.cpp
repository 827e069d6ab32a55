#include "core/clsCaliberCodeConts.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/clsArchiveTypes.h"
#include "core/clsCaliberCodeCont.h"
#include "core/clsCaliberKeyCont.h"
#include "core/clsCaliberKeyConts.h"
#include "platform/Error.h"
#include "platform/ado/AdoConstants.h"
#include "platform/ado/Connection.h"
#include "tests/TestErrors.h"
#include "tests/TestServer.h"

namespace corvane {
namespace {

constexpr const char* kBudgetDb = "zkdata_900_2026";

// Master data of the account and the caliber mapping of its control account,
// wired as the context wires them: every key's code mappings share one set of
// archive types.
class CaliberCodeContsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server_.Exec(
        server_.AccountDatabase(),
        "insert into Department (cDepCode) values ('01'), ('0102'), ('010203'), ('02');"
        "insert into Customer (cCusCode, cCCCode) values "
        "('C001', '0102'), ('C002', '0105'), ('C003', NULL), ('C004', '0299');"
        "insert into Person (cPersonCode, cDepCode) values "
        "('P01', '0101'), ('P02', '0101'), ('P03', '02');"
        "insert into Company (cComCode) values ('E1'), ('E10');"
        "insert into Inventory (cInvCode, cInvCCode) values "
        "('I01', '05'), ('I02', NULL), ('I03', '05'), ('I04', '07');"
        "insert into DistrictClass (cDCCode) values ('0101'), ('02');"
        "insert into fitem values ('97', 'Projects', 'fitem97');"
        "create table fitem97 (cItemCode TEXT COLLATE NOCASE, cItemName TEXT, cItemCCode TEXT);"
        "insert into fitem97 values ('P1', 'Plan', 'K1'), ('P2', 'Other', 'L1')");
    const char* masters[][2] = {{"M1", "Department"},   {"M2", "Customer"}, {"M3", "Person"},
                                {"M4", "EntityUnit"},   {"M5", "CH"},       {"M6", "cDefine1"},
                                {"M7", "DistrictSort"}, {"M8", "97"},       {"M9", "Nothing"},
                                {"M10", "Inventory"}};
    for (const auto& master : masters) {
      server_.Exec(server_.BudgetDatabase(),
                   std::string("insert into BG_CtrlContradistinguish_Master values ('") +
                       master[0] + "', '" + server_.CtrlAccountId() + "', '" + master[1] + "', 'B" +
                       master[1] + "')");
    }
    // Rows of one key are read in the order written here.
    server_.Exec(server_.BudgetDatabase(),
                 "insert into BG_CtrlContradistinguish_Detail values "
                 "('M1', '01', 'A'), ('M1', '0102', 'B'),"
                 "('M2', '0102''C001', 'X'), ('M2', '01', 'Y'),"
                 "('M3', '01', 'P'), ('M3', '0101''P02', 'R'),"
                 "('M4', 'E1', 'U'),"
                 "('M5', '05''I01', 'H1'), ('M5', '''I02', 'H2'), ('M5', '05', 'H3'),"
                 "('M6', 'abc', 'D'),"
                 "('M7', '', 'ALL'), ('M7', '0101', 'S'),"
                 "('M8', 'K1', 'Z'),"
                 "('M9', 'x', 'N'),"
                 "('M10', '', 'EMPTY')");
    cnn_->Open(server_.AccountConnectionString());
    types_->Init(cnn_);
    keys_->Init(cnn_, server_.CtrlAccountId(), kBudgetDb);
    for (int32_t i = 0; i < keys_->Count(); ++i) {
      keys_->Item(Variant(i))->CaliberCodeConts()->InitArchives(types_);
    }
  }

  std::shared_ptr<clsCaliberCodeConts> CodesOf(const std::string& key) {
    return keys_->Item(Variant(key))->CaliberCodeConts();
  }

  test::TestServer server_;
  std::shared_ptr<ado::Connection> cnn_ = std::make_shared<ado::Connection>();
  std::shared_ptr<clsArchiveTypes> types_ = std::make_shared<clsArchiveTypes>();
  std::shared_ptr<clsCaliberKeyConts> keys_ = std::make_shared<clsCaliberKeyConts>();
};

TEST_F(CaliberCodeContsTest, BudgetCodeOfAControlCode) {
  struct Case {
    const char* key;
    const char* code;
    const char* budgetCode;
  };
  const Case cases[] = {
      // Hierarchical, no class: exact first, then the first leading part in load order.
      {"Department", "0102", "B"},
      {"Department", "010203", "A"},  // 01 comes first, though 0102 is longer
      {"Department", "02", ""},
      // Classified, not hierarchical: "class'code" exactly, then a leading part of the class.
      {"Customer", "C001", "X"},
      {"Customer", "C002", "Y"},  // class 0105 begins with 01
      {"Customer", "C003", ""},   // no class: the code alone, no class to match
      {"Customer", "C004", ""},
      // Hierarchical with a class (the person's department): leading part of "class'code".
      {"Person", "P01", "P"},
      {"Person", "P02", "R"},
      {"Person", "P03", ""},
      // Neither class nor hierarchy: exact mappings only.
      {"EntityUnit", "E1", "U"},
      {"EntityUnit", "E10", ""},
      // Two-character key: always "class'code", an empty class included.
      {"CH", "I01", "H1"},
      {"CH", "I02", "H2"},
      {"CH", "I03", "H3"},
      {"CH", "I04", ""},
      // A user-defined field that is no archive type: the exact code only.
      {"cDefine1", "abc", "D"},
      {"cDefine1", "ABC", ""},
      {"cDefine1", "ab", ""},
      // An empty control code first in load order leads every code of a hierarchical type.
      {"DistrictSort", "0101", "S"},
      {"DistrictSort", "02", "ALL"},
      // An empty control code leads every class code, but an empty class has no leading part.
      {"Inventory", "I04", "EMPTY"},
      {"Inventory", "I02", ""},
      // An item class of fitem: classified by cItemCCode.
      {"97", "P1", "Z"},
      {"97", "P2", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " " + c.code);
    EXPECT_EQ(CodesOf(c.key)->GetBudgetCodeByCtrlCode(c.code), c.budgetCode);
  }
}

TEST_F(CaliberCodeContsTest, MappingTheSameCodeAgainReadsNothing) {
  std::shared_ptr<clsCaliberCodeConts> customers = CodesOf("Customer");
  EXPECT_EQ(customers->GetBudgetCodeByCtrlCode("C002"), "Y");
  EXPECT_EQ(test::StatementsOf(*cnn_,
                               [&] { EXPECT_EQ(customers->GetBudgetCodeByCtrlCode("C002"), "Y"); }),
            0);
}

TEST_F(CaliberCodeContsTest, CodesAreMatchedExactlyAsStored) {
  std::shared_ptr<clsCaliberCodeConts> customers = CodesOf("Customer");
  EXPECT_EQ(customers->Count(), 2);
  EXPECT_EQ(customers->Exists("0102'C001"), Variant(true));
  EXPECT_EQ(customers->Exists("0102'c001"), Variant(false));
  EXPECT_EQ(customers->Item(Variant("01"))->BudgetCode(), "Y");
  EXPECT_FALSE(customers->Item(Variant("0")));
  EXPECT_EQ(customers->Item(Variant(0))->CtrlCode(), "0102'C001");
  EXPECT_FALSE(customers->Item(Variant(2)));
}

TEST_F(CaliberCodeContsTest, UnmappableCodeIsObjectNotSet) {
  struct Case {
    const char* key;
    const char* code;
  };
  const Case cases[] = {
      {"Department", "99"},  // not in the archive table
      {"Customer", "C999"},
      {"CH", "I99"},
      {"Nothing", "x"},  // the key names no archive type
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    Error error = test::ErrorOf([&] { CodesOf(c.key)->GetBudgetCodeByCtrlCode(c.code); });
    EXPECT_EQ(error.number(), 91);
  }
}

TEST_F(CaliberCodeContsTest, WithoutArchiveTypesTheMappingIsObjectNotSet) {
  auto codes = std::make_shared<clsCaliberCodeConts>();
  codes->Init(cnn_, server_.CtrlAccountId(), "Department", kBudgetDb);
  EXPECT_EQ(test::ErrorOf([&] { codes->GetBudgetCodeByCtrlCode("0102"); }).number(), 91);
  // A later InitArchives makes it work.
  codes->InitArchives(types_);
  EXPECT_EQ(codes->GetBudgetCodeByCtrlCode("0102"), "B");
}

TEST_F(CaliberCodeContsTest, ArchiveErrorsPassThrough) {
  server_.Exec(server_.AccountDatabase(), "drop table Company; drop table fitem");
  EXPECT_EQ(test::ErrorOf([&] { CodesOf("EntityUnit")->GetBudgetCodeByCtrlCode("E1"); }).number(),
            1013);
  EXPECT_EQ(test::ErrorOf([&] { CodesOf("97")->GetBudgetCodeByCtrlCode("P1"); }).number(), 1016);
}

TEST_F(CaliberCodeContsTest, BadRowFailsTheLoadAndKeepsTheRowsReadBefore) {
  struct Case {
    const char* name;
    const char* rows;  // detail rows of M1 after ('M1', '01', 'A')
    int32_t number;
  };
  const Case cases[] = {
      {"null control code", "('M1', NULL, 'B')", 94},
      {"null budget code", "('M1', '0102', NULL)", 94},
      {"second row of one code", "('M1', '01', 'B')", 457},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    server_.Exec(server_.BudgetDatabase(),
                 std::string("delete from BG_CtrlContradistinguish_Detail where cID = 'M1';"
                             "insert into BG_CtrlContradistinguish_Detail values "
                             "('M1', '01', 'A'), ") +
                     c.rows);
    auto codes = std::make_shared<clsCaliberCodeConts>();
    codes->Init(cnn_, server_.CtrlAccountId(), "Department", kBudgetDb);

    Error error = test::ErrorOf([&] { codes->Exists("01"); });
    EXPECT_EQ(error.number(), c.number);
    EXPECT_EQ(error.description().rfind("AddItemByRst:", 0), 0u) << error.description();
    EXPECT_EQ(test::StatementsOf(*cnn_, [&] { EXPECT_EQ(codes->Count(), 1); }), 0);
  }
}

TEST_F(CaliberCodeContsTest, SecondKeyMappingOfTheAccountFailsEveryUse) {
  // Keys compare as the database compares texts: "department" is a second
  // mapping of the key "Department", and neither may lend its codes.
  server_.Exec(server_.BudgetDatabase(),
               "insert into BG_CtrlContradistinguish_Master values ('M11', '" +
                   server_.CtrlAccountId() +
                   "', 'department', 'BOther');"
                   "insert into BG_CtrlContradistinguish_Detail values ('M11', '01', 'Q')");
  auto codes = std::make_shared<clsCaliberCodeConts>();
  codes->Init(cnn_, server_.CtrlAccountId(), "Department", kBudgetDb);
  codes->InitArchives(types_);
  for (int round = 0; round < 2; ++round) {
    Error error = test::ErrorOf([&] { codes->GetBudgetCodeByCtrlCode("0102"); });
    EXPECT_EQ(error.number(), ado::kProviderError);
    EXPECT_EQ(error.description(),
              "Subquery returned more than 1 value: BG_CtrlContradistinguish_Master holds 2 "
              "mappings of archive key Department for the control account, where one is allowed");
  }
}

TEST_F(CaliberCodeContsTest, DatabaseNameThatIsNoIdentifierFailsEveryUseUnread) {
  auto codes = std::make_shared<clsCaliberCodeConts>();
  codes->Init(cnn_, server_.CtrlAccountId(), "Department", "budget')--");
  codes->InitArchives(types_);
  for (int round = 0; round < 2; ++round) {
    Error error(0, "", "");
    EXPECT_EQ(test::StatementsOf(*cnn_, [&] { error = test::ErrorOf([&] { codes->Count(); }); }),
              0);
    EXPECT_EQ(error.number(), 5);
  }
}

TEST_F(CaliberCodeContsTest, QuotesTheKeyAndTheAccount) {
  server_.Exec(server_.BudgetDatabase(),
               "insert into BG_CtrlContradistinguish_Master values ('Q1', 'O''K', 'c''Key', '');"
               "insert into BG_CtrlContradistinguish_Detail values ('Q1', 'v', 'W')");
  auto codes = std::make_shared<clsCaliberCodeConts>();
  codes->Init(cnn_, "O'K", "c'Key", kBudgetDb);
  EXPECT_EQ(codes->Count(), 1);
}

}  // namespace
}  // namespace corvane
