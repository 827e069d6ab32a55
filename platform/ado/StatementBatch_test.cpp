#include "platform/ado/StatementBatch.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/Error.h"
#include "tests/TestErrors.h"

namespace corvane::ado {
namespace {

TEST(StatementBatchTest, TheTextWritesEachValueInAsItsLiteral) {
  StatementBatch batch;
  batch.Add("update t set a=@A, ab=@aB where c=@c and d='@a' and e=@e",
            {{"@a", Variant(-2.5)},
             {"@ab", Variant(int32_t{7})},
             {"@c", Variant("it's")},
             {"@e", Variant::Null()}});
  batch.Add("update t set a=coalesce(a,0)+@a", {{"@a", Variant(0.1 + 0.2)}});
  batch.Add("update t set a=@a", {{"@a", Variant(1e20)}});
  EXPECT_EQ(batch.Text(),
            "\r\nupdate t set a=-2.5, ab=7 where c='it''s' and d='@a' and e=NULL"
            "\r\nupdate t set a=coalesce(a,0)+0.3"
            "\r\nupdate t set a=1E+20");
  EXPECT_EQ(StatementBatch().Text(), "");
}

TEST(StatementBatchTest, StatementsOfOneShapeEachWriteTheirOwnValues) {
  auto shape = std::make_shared<const StatementBatch::Shape>(
      StatementBatch::Shape{"update t set a=@A where c=@c", {"@c", "@a"}});
  StatementBatch batch;
  batch.Add(shape, {Variant("x"), Variant(1.5)});
  batch.Add(shape, {Variant("it's"), Variant::Null()});
  EXPECT_EQ(batch.Text(),
            "\r\nupdate t set a=1.5 where c='x'"
            "\r\nupdate t set a=NULL where c='it''s'");
  EXPECT_EQ(test::ErrorNumberOf([&] { batch.Add(shape, {Variant(1.0)}); }), errnum::kInvalidCall);
  EXPECT_EQ(
      test::ErrorNumberOf([&] { batch.Add(std::shared_ptr<const StatementBatch::Shape>(), {}); }),
      errnum::kInvalidCall);
  EXPECT_EQ(batch.Statements().size(), 2u);
}

TEST(StatementBatchTest, AParameterWithoutAValueOrOfAnotherTypeIsRefused) {
  StatementBatch missing;
  missing.Add("update t set a=@a where c=@c", {{"@a", Variant(1.0)}});
  EXPECT_EQ(test::ErrorNumberOf([&] { missing.Text(); }), errnum::kInvalidCall);
  StatementBatch boolean;
  boolean.Add("update t set a=@a", {{"@a", Variant(true)}});
  EXPECT_EQ(test::ErrorNumberOf([&] { boolean.Text(); }), errnum::kTypeMismatch);
}

}  // namespace
}  // namespace corvane::ado
