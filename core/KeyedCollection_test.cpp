#include "core/KeyedCollection.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "platform/Error.h"
#include "platform/Object.h"
#include "tests/TestErrors.h"

namespace corvane {
namespace {

class Element : public Object {
 public:
  explicit Element(std::string name) : name(std::move(name)) {}
  std::string name;
};

std::shared_ptr<Element> Make(const std::string& name) { return std::make_shared<Element>(name); }

// "GL", "NE", "ST" held upper-cased, in that order.
KeyedCollection<Element> ThreeUpperCased() {
  KeyedCollection<Element> items(KeyRule::UpperCase);
  items.Add("gl", Make("general ledger"));
  items.Add("NE", Make("expenses"));
  items.Add("st", Make("stock"));
  return items;
}

std::string NameOf(const std::shared_ptr<Element>& element) {
  return element ? element->name : "(none)";
}

TEST(KeyedCollectionTest, ItemByKeyOrPosition) {
  KeyedCollection<Element> items = ThreeUpperCased();
  struct Case {
    Variant index;
    std::string expected;
  };
  const Case cases[] = {
      {Variant("GL"), "general ledger"}, {Variant("gl"), "general ledger"},
      {Variant("xx"), "(none)"},         {Variant(""), "(none)"},
      {Variant("0"), "(none)"},          {Variant(int16_t{0}), "general ledger"},
      {Variant(int32_t{2}), "stock"},    {Variant(1.0), "expenses"},
      {Variant(int32_t{3}), "(none)"},   {Variant(int32_t{100}), "(none)"},
      {Variant(), "general ledger"},     {Variant::Null(), "(none)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NameOf(items.Item(c.index)), c.expected) << TypeName(c.index.type());
  }
}

TEST(KeyedCollectionTest, NegativePositionRaisesSubscriptError) {
  KeyedCollection<Element> items = ThreeUpperCased();
  for (const Variant& index : {Variant(int32_t{-1}), Variant(true)}) {
    try {
      items.Item(index);
      FAIL() << "no error for a negative position";
    } catch (const Error& e) {
      EXPECT_EQ(e.number(), 9);
    }
  }
}

TEST(KeyedCollectionTest, EmptyCollectionGivesNoObject) {
  KeyedCollection<Element> items;
  EXPECT_EQ(items.Item(Variant(int32_t{0})), nullptr);
  EXPECT_EQ(items.Item(Variant("a")), nullptr);
  EXPECT_EQ(items.Count(), 0);
}

TEST(KeyedCollectionTest, KeyRuleAppliesToExistsAndAdd) {
  KeyedCollection<Element> upper = ThreeUpperCased();
  EXPECT_TRUE(upper.Exists("ne"));
  EXPECT_EQ(upper.KeyAt(0), "GL");
  try {
    upper.Add("Gl", Make("again"));
    FAIL() << "duplicate key added";
  } catch (const Error& e) {
    EXPECT_EQ(e.number(), 457);
  }

  KeyedCollection<Element> asStored;
  asStored.Add("Key", Make("k"));
  EXPECT_TRUE(asStored.Exists("Key"));
  EXPECT_FALSE(asStored.Exists("KEY"));
  EXPECT_EQ(asStored.Item(Variant("key")), nullptr);
}

TEST(KeyedCollectionTest, ReplaceMovesToEndPutKeepsPosition) {
  KeyedCollection<Element> replaced = ThreeUpperCased();
  replaced.Replace("gl", Make("second gl"));
  EXPECT_EQ(replaced.Count(), 3);
  EXPECT_EQ(replaced.KeyAt(2), "GL");
  EXPECT_EQ(NameOf(replaced.At(2)), "second gl");

  KeyedCollection<Element> put = ThreeUpperCased();
  put.Put("gl", Make("second gl"));
  put.Put("ap", Make("payables"));
  EXPECT_EQ(put.KeyAt(0), "GL");
  EXPECT_EQ(NameOf(put.At(0)), "second gl");
  EXPECT_EQ(put.KeyAt(3), "AP");

  std::vector<std::string> names;
  for (const auto& element : put.Items()) names.push_back(element->name);
  EXPECT_EQ(names, (std::vector<std::string>{"second gl", "expenses", "stock", "payables"}));

  put.Remove("ne");
  EXPECT_FALSE(put.Exists("NE"));
  put.RemoveAll();
  EXPECT_EQ(put.Count(), 0);
}

// Copies hold keys of their own, a move keeps them, and a removal leaves every
// later key naming its own element.
TEST(KeyedCollectionTest, CopiesMovesAndRemovalsKeepKeysWithTheirElements) {
  struct Case {
    const char* name;
    std::function<KeyedCollection<Element>()> make;
  };
  const std::vector<Case> cases = {
      {"copied",
       [] {
         KeyedCollection<Element> source = ThreeUpperCased();
         KeyedCollection<Element> copy(source);
         source.RemoveAll();
         source.Add("xx", Make("other"));
         return copy;
       }},
      {"assigned",
       [] {
         KeyedCollection<Element> source = ThreeUpperCased();
         KeyedCollection<Element> copy;
         copy.Add("old", Make("old"));
         copy = source;
         source.Remove("gl");
         return copy;
       }},
      {"moved",
       [] {
         KeyedCollection<Element> source = ThreeUpperCased();
         KeyedCollection<Element> moved(std::move(source));
         return moved;
       }},
  };
  for (const Case& c : cases) {
    KeyedCollection<Element> items = c.make();
    ASSERT_EQ(items.Count(), 3) << c.name;
    EXPECT_EQ(items.KeyAt(0), "GL") << c.name;
    EXPECT_EQ(items.KeyAt(2), "ST") << c.name;
    EXPECT_EQ(NameOf(items.ByKey("ne")), "expenses") << c.name;
    EXPECT_FALSE(items.Exists("OLD")) << c.name;
    // Upper-cased, as the copy's key rule says.
    items.Add("ap", Make("payables"));
    EXPECT_EQ(items.KeyAt(3), "AP") << c.name;

    items.Remove("gl");
    EXPECT_EQ(items.KeyAt(0), "NE") << c.name;
    EXPECT_EQ(NameOf(items.ByKey("st")), "stock") << c.name;
    EXPECT_EQ(NameOf(items.Item(Variant(int32_t{2}))), "payables") << c.name;
    items.Put("st", Make("second stock"));
    EXPECT_EQ(NameOf(items.At(1)), "second stock") << c.name;
    EXPECT_EQ(test::ErrorNumberOf([&] { items.Remove("gl"); }), 32811) << c.name;
    EXPECT_EQ(test::ErrorNumberOf([&] { items.KeyAt(3); }), 9) << c.name;
  }
}

// A key text given as held is kept as it is where the key rule leaves it, so a
// collection copies no text; where the rule changes it, the collection holds
// its own, and the given one stays as it was.
TEST(KeyedCollectionTest, PutOfAHeldKeyTextKeepsItUnlessTheRuleChangesIt) {
  const KeyText mixed("Gl");
  KeyedCollection<Element> asStored;
  asStored.Put(mixed, Make("general ledger"));
  EXPECT_EQ(asStored.KeyAt(0).data(), mixed.Text().data());
  asStored.Put(KeyText("Gl"), Make("second"));
  EXPECT_EQ(asStored.Count(), 1);
  EXPECT_EQ(NameOf(asStored.ByKey("Gl")), "second");

  KeyedCollection<Element> upper = ThreeUpperCased();
  upper.Put(KeyText("ap"), Make("payables"));
  upper.Put(mixed, Make("second gl"));
  EXPECT_EQ(upper.KeyAt(3), "AP");
  EXPECT_EQ(NameOf(upper.At(0)), "second gl");
  EXPECT_EQ(mixed.Text(), "Gl");
}

}  // namespace
}  // namespace corvane
