#include "suite/ReferenceClient.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/clsControl.h"
#include "platform/Error.h"
#include "platform/Registry.h"
#include "tests/TestErrors.h"

namespace corvane {
namespace {

TEST(ReferenceClientTest, DefaultDeclinesEveryDialog) {
  ObjectPtr client = CreateObject(clsControl::kReferenceClientProgId);
  ASSERT_NE(std::dynamic_pointer_cast<ReferenceClient>(client), nullptr);
  std::vector<Variant> args{
      Variant(std::make_shared<Object>()),    Variant(false),       Variant(""),
      Variant("select 1 as 编码, 2 as 名称"), Variant("编码,名称"), Variant("3000,3000")};
  EXPECT_EQ(client->Invoke("strRefInit_SetColWidth", args), Variant(false));
  std::vector<Variant> none;
  EXPECT_TRUE(client->Invoke("Show", none).IsEmpty());
  EXPECT_EQ(client->Invoke("recmx", none, CallKind::PropertyGet).ToObject(), nullptr);
  EXPECT_EQ(test::ErrorNumberOf([&] { client->Invoke("Filter", none); }), errnum::kNotSupported);
}

}  // namespace
}  // namespace corvane
