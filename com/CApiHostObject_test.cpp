// Components the host implements through the C interface, seen from the
// component's own code: created by program id, called late bound, their
// by-reference answers and their failures reaching the caller. A whole
// approval through a plug-in written in C is CApi_approval_test.c.

#include "com/CApiHostObject.h"

#include <gtest/gtest.h>
#include <strings.h>

#include <memory>
#include <string>
#include <vector>

#include "include/corvane.h"
#include "platform/Error.h"
#include "platform/Registry.h"
#include "tests/TestErrors.h"

namespace corvane {
namespace {

using test::ErrorOf;

// ---- A component in C: Double(byref n) doubles n; Fail fails. -------------

int destroyed = 0;

void* EchoCreate(void*) { return &destroyed; }
void EchoDestroy(void*) { ++destroyed; }

corvane_status EchoInvoke(void*, const char* name, corvane_call_kind, corvane_variant* args,
                          size_t count, corvane_variant* result, corvane_error* error) {
  if (strcasecmp(name, "Double") == 0 && count == 1 && args[0].type == CORVANE_INTEGER) {
    args[0].value.integer *= 2;
    return corvane_variant_set_text(result, "doubled", 7);
  }
  error->number = 7001;
  error->description = "the echo refused";
  return CORVANE_E_CALL;
}

TEST(CApiHostObject, AnswersLateBoundCallsOfTheComponent) {
  const corvane_component echo{EchoCreate, EchoInvoke, EchoDestroy};
  ASSERT_EQ(corvane_register_component("Test.Echo", &echo, nullptr), CORVANE_OK);
  const int destroyedBefore = destroyed;
  {
    ObjectPtr object = CreateObject("test.echo");
    std::vector<Variant> args{Variant(int32_t{21})};
    EXPECT_EQ(object->Invoke("DOUBLE", args).ToString(), "doubled");
    EXPECT_EQ(args[0], Variant(int32_t{42}));
    EXPECT_EQ(object->InvokeById(object->GetIdOfName("Double"), args).ToString(), "doubled");
    EXPECT_EQ(args[0], Variant(int32_t{84}));

    Error error = ErrorOf([&] { object->Invoke("Fail", args); });
    EXPECT_EQ(error.number(), 7001);
    EXPECT_EQ(error.source(), "Test.Echo");
    EXPECT_EQ(error.description(), "the echo refused");
    EXPECT_EQ(destroyed, destroyedBefore);
  }
  EXPECT_EQ(destroyed, destroyedBefore + 1);
  Registry::Instance().Unregister("Test.Echo");
}

}  // namespace
}  // namespace corvane
