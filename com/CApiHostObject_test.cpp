// Components the host implements through the C interface, seen from the
// component's own code: created by program id, called late bound, their
// by-reference answers and their failures reaching the caller, and a whole
// approval run through a subsystem plug-in written against the C interface.

#include "com/CApiHostObject.h"

#include <gtest/gtest.h>
#include <strings.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/clsControl.h"
#include "include/corvane.h"
#include "platform/Error.h"
#include "platform/Registry.h"
#include "suite/SubsystemPlugin.h"
#include "tests/ApprovalScenario.h"
#include "tests/TestErrors.h"

namespace corvane {
namespace {

using test::ApprovalScenario;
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

// ---- A subsystem plug-in in C: passes every call on to the suite's stand-in
// (created through the C interface too) and may fail the hand-back. --------

constexpr const char* kInnerProgId = "Test.InnerNE";

struct Plugin {
  corvane_handle inner = 0;
};

std::vector<std::string> pluginCalls;
int32_t handBackFailure = 0;

void* PluginCreate(void*) {
  auto* plugin = new Plugin;
  if (corvane_create(kInnerProgId, &plugin->inner) != CORVANE_OK) {
    delete plugin;
    return nullptr;
  }
  return plugin;
}

void PluginDestroy(void* instance) {
  auto* plugin = static_cast<Plugin*>(instance);
  corvane_release(plugin->inner);
  delete plugin;
}

corvane_status PluginInvoke(void* instance, const char* name, corvane_call_kind kind,
                            corvane_variant* args, size_t count, corvane_variant* result,
                            corvane_error* error) {
  pluginCalls.push_back(name);
  if (handBackFailure != 0 && strcasecmp(name, "SetOverVoucherFlag") == 0) {
    error->number = handBackFailure;
    error->source = "NE";
    error->description = "the claim is being edited";
    return CORVANE_E_CALL;
  }
  const auto* plugin = static_cast<Plugin*>(instance);
  if (corvane_invoke(plugin->inner, name, kind, args, count, result) == CORVANE_OK) {
    return CORVANE_OK;
  }
  corvane_last_error(error);
  return CORVANE_E_CALL;
}

class PluginFromC : public ::testing::Test {
 protected:
  void SetUp() override {
    pluginCalls.clear();
    handBackFailure = 0;
    Registry::Instance().Register(kInnerProgId,
                                  [] { return std::make_shared<SubsystemPlugin>("NE"); });
    const corvane_component plugin{PluginCreate, PluginInvoke, PluginDestroy};
    ASSERT_EQ(corvane_register_component(SubsystemPlugin::ProgId("NE").c_str(), &plugin, nullptr),
              CORVANE_OK);
  }
  // The scenario puts the suite's plug-in back when it goes.
  void TearDown() override { Registry::Instance().Unregister(kInnerProgId); }

  ApprovalScenario a_;
  const std::string agreed_ = ApprovalScenario::Opinion("1", "Agreed", "");
};

TEST_F(PluginFromC, RunsAnApproval) {
  a_.Waiting("C1", {"150"});
  auto control = a_.Approver("boss");

  EXPECT_TRUE(control->DoOverAudit("C1", agreed_, "NE")) << control->ShareString();

  EXPECT_EQ(a_.Row("C1", "iOverFlag"), "2");
  EXPECT_EQ(a_.February(), 200);
  EXPECT_NE(std::find(pluginCalls.begin(), pluginCalls.end(), "SetOverVoucherFlag"),
            pluginCalls.end());
}

TEST_F(PluginFromC, ItsFailureReachesTheApprovalAsItsOwnError) {
  a_.Waiting("C1", {"150"});
  handBackFailure = errnum::kBusiness;
  auto control = a_.Approver("boss");

  EXPECT_FALSE(control->DoOverAudit("C1", agreed_, "NE"));

  EXPECT_EQ(control->ShareString(), "the claim is being edited");
  EXPECT_EQ(a_.Row("C1", "iOverFlag"), "1");
  EXPECT_EQ(a_.February(), 50);
}

}  // namespace
}  // namespace corvane
