#include "platform/Object.h"

#include <gtest/gtest.h>

#include <functional>

#include "platform/Error.h"
#include "platform/Text.h"

namespace corvane {
namespace {

TEST(ObjectTest, DefaultInvokeRaises438NamingTheMember) {
  Object object;
  for (CallKind kind : {CallKind::Method, CallKind::PropertyGet, CallKind::PropertyPut}) {
    std::vector<Variant> args = {Variant(int32_t{1})};
    try {
      object.Invoke("GetString", args, kind);
      ADD_FAILURE() << "no error";
    } catch (const Error& error) {
      EXPECT_EQ(error.number(), errnum::kNotSupported);
      EXPECT_EQ(error.description(), "Object doesn't support this property or method: GetString");
    }
  }
}

// Answers "Echo" (any case) with its argument, and writes "seen" back into it.
class Echo : public Object {
 public:
  Variant Invoke(const std::string& name, std::vector<Variant>& args, CallKind kind) override {
    if (text::LCase(name) != "echo") return Object::Invoke(name, args, kind);
    Variant answer = args.at(0);
    args[0] = Variant("seen");
    return answer;
  }
};

TEST(ObjectTest, AMemberResolvedOnceIsCalledByIdAsByName) {
  Echo echo;
  const int32_t id = echo.GetIdOfName("ECHO");
  EXPECT_EQ(echo.GetIdOfName("echo"), id) << "names are resolved without regard to case";
  EXPECT_NE(echo.GetIdOfName("Other"), id);
  std::vector<Variant> args = {Variant("hello")};
  EXPECT_EQ(echo.InvokeById(id, args), Variant("hello"));
  EXPECT_EQ(args[0], Variant("seen")) << "by-reference arguments are written back";

  const std::vector<std::function<void()>> faults = {
      [&] { echo.GetIdOfName(""); },
      [&] { echo.InvokeById(-1, args); },
      [&] { echo.InvokeById(echo.GetIdOfName("Other"), args); },
  };
  for (const auto& fault : faults) {
    try {
      fault();
      ADD_FAILURE() << "no error";
    } catch (const Error& error) {
      EXPECT_EQ(error.number(), errnum::kNotSupported);
    }
  }
}

}  // namespace
}  // namespace corvane
