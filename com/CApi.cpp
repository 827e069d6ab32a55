// The C interface of include/corvane.h. Every function runs its body through
// Answer, which turns whatever is raised into a status and the thread's last
// error, so no exception leaves the library.
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "com/CApiHandles.h"
#include "com/CApiHostObject.h"
#include "com/CApiRefusal.h"
#include "com/CApiVariant.h"
#include "include/corvane.h"
#include "platform/Error.h"
#include "platform/Registry.h"

namespace corvane {
namespace {

struct LastError {
  int32_t number = 0;
  std::string source;
  std::string description;
};

LastError& ThreadError() {
  thread_local LastError error;
  return error;
}

void SetThreadError(int32_t number, std::string source, std::string description) {
  LastError& error = ThreadError();
  error.number = number;
  error.source = std::move(source);
  error.description = std::move(description);
}

template <class Body>
corvane_status Answer(Body body) {
  try {
    SetThreadError(0, "", "");
    body();
    return CORVANE_OK;
  } catch (const CApiRefusal& refusal) {
    SetThreadError(refusal.number(), refusal.source(), refusal.description());
    return refusal.status();
  } catch (const Error& error) {
    SetThreadError(error.number(), error.source(), error.description());
  } catch (const std::bad_alloc&) {
    SetThreadError(7, "Corvane", "Out of memory");
  } catch (const std::exception& error) {
    SetThreadError(errnum::kInvalidCall, "Corvane", error.what());
  } catch (...) {
    SetThreadError(errnum::kInvalidCall, "Corvane", "unknown failure");
  }
  return CORVANE_E_CALL;
}

template <class T>
void RequirePointer(const T* pointer, const char* what) {
  if (pointer == nullptr) RefuseArgument(std::string(what) + " is a null pointer");
}

// A caller in C may pass any int as the kind: its bytes are read as an int,
// never loaded as the enum, whose range holds only the three kinds.
CallKind KindOf(const corvane_call_kind& kind) {
  int raw = 0;
  std::memcpy(&raw, &kind, sizeof raw);
  switch (raw) {
    case CORVANE_METHOD:
      return CallKind::Method;
    case CORVANE_PROPERTY_GET:
      return CallKind::PropertyGet;
    case CORVANE_PROPERTY_PUT:
      return CallKind::PropertyPut;
  }
  RefuseArgument("unknown call kind " + std::to_string(raw));
}

// Converts the arguments, makes the call, then writes the by-reference
// arguments and the result back. Nothing is written when the call fails.
template <class Call>
void InvokeWith(corvane_handle handle, const corvane_call_kind& kind, corvane_variant* args,
                size_t argCount, corvane_variant* result, Call call) {
  if (argCount > 0) RequirePointer(args, "args");
  const CallKind callKind = KindOf(kind);
  ObjectPtr object = CApiHandles::Instance().Get(handle);
  std::vector<Variant> values;
  values.reserve(argCount);
  for (size_t i = 0; i < argCount; ++i) values.push_back(capi::ToVariant(args[i]));
  const Variant answer = call(*object, values, callKind);
  for (size_t i = 0; i < argCount; ++i) {
    if ((args[i].flags & CORVANE_BYREF) != 0) capi::StoreVariant(values[i], &args[i]);
  }
  if (result != nullptr) capi::StoreVariant(answer, result);
}

}  // namespace
}  // namespace corvane

using corvane::Answer;
using corvane::CApiHandles;
using corvane::RefuseArgument;
using corvane::RequirePointer;

extern "C" {

const char* corvane_version(void) { return CORVANE_VERSION; }

corvane_status corvane_last_error(corvane_error* error) {
  if (error == nullptr) return CORVANE_E_ARGUMENT;
  const corvane::LastError& last = corvane::ThreadError();
  error->number = last.number;
  error->source = last.source.c_str();
  error->description = last.description.c_str();
  return CORVANE_OK;
}

void corvane_variant_init(corvane_variant* variant) {
  if (variant == nullptr) return;
  variant->type = CORVANE_EMPTY;
  variant->flags = 0;
  variant->value.object = 0;
}

void corvane_variant_clear(corvane_variant* variant) {
  if (variant == nullptr) return;
  if (variant->type == CORVANE_TEXT) {
    std::free(variant->value.text.data);
  } else if (variant->type == CORVANE_OBJECT && variant->value.object != 0) {
    // A handle already gone has nothing left to release; the thread's last
    // error is left alone.
    try {
      CApiHandles::Instance().Release(variant->value.object);
    } catch (...) {
    }
  }
  corvane_variant_init(variant);
}

corvane_status corvane_variant_set_text(corvane_variant* variant, const char* data, size_t size) {
  return Answer([&] {
    RequirePointer(variant, "variant");
    if (size > 0) RequirePointer(data, "data");
    if (!corvane::capi::IsCleanUtf8(data, size)) {
      RefuseArgument("a text holds a NUL or bytes that are no UTF-8");
    }
    corvane::capi::StoreVariant(corvane::Variant(std::string(data, size)), variant);
  });
}

corvane_status corvane_variant_set_object(corvane_variant* variant, corvane_handle object) {
  return Answer([&] {
    RequirePointer(variant, "variant");
    corvane::ObjectPtr target = object == 0 ? nullptr : CApiHandles::Instance().Get(object);
    corvane::capi::StoreVariant(corvane::Variant(target), variant);
  });
}

corvane_status corvane_create(const char* prog_id, corvane_handle* object) {
  return Answer([&] {
    RequirePointer(object, "object");
    *object = 0;
    const std::string id = corvane::capi::NameArgument(prog_id, "prog_id");
    *object = CApiHandles::Instance().Add(corvane::CreateObject(id));
  });
}

corvane_status corvane_add_ref(corvane_handle object) {
  return Answer([&] { CApiHandles::Instance().AddRef(object); });
}

corvane_status corvane_release(corvane_handle object) {
  return Answer([&] { CApiHandles::Instance().Release(object); });
}

corvane_status corvane_invoke(corvane_handle object, const char* name, corvane_call_kind kind,
                              corvane_variant* args, size_t arg_count, corvane_variant* result) {
  return Answer([&] {
    const std::string member = corvane::capi::NameArgument(name, "name");
    corvane::InvokeWith(
        object, kind, args, arg_count, result,
        [&](corvane::Object& target, std::vector<corvane::Variant>& values,
            corvane::CallKind callKind) { return target.Invoke(member, values, callKind); });
  });
}

corvane_status corvane_get_id_of_name(corvane_handle object, const char* name, int32_t* id) {
  return Answer([&] {
    RequirePointer(id, "id");
    const std::string member = corvane::capi::NameArgument(name, "name");
    *id = CApiHandles::Instance().Get(object)->GetIdOfName(member);
  });
}

corvane_status corvane_invoke_by_id(corvane_handle object, int32_t id, corvane_call_kind kind,
                                    corvane_variant* args, size_t arg_count,
                                    corvane_variant* result) {
  return Answer([&] {
    corvane::InvokeWith(
        object, kind, args, arg_count, result,
        [&](corvane::Object& target, std::vector<corvane::Variant>& values,
            corvane::CallKind callKind) { return target.InvokeById(id, values, callKind); });
  });
}

corvane_status corvane_register_component(const char* prog_id, const corvane_component* component,
                                          void* context) {
  return Answer([&] {
    RequirePointer(component, "component");
    if (component->create == nullptr || component->invoke == nullptr) {
      RefuseArgument("a component needs create and invoke");
    }
    const std::string id = corvane::capi::NameArgument(prog_id, "prog_id");
    const corvane_component table = *component;
    corvane::Registry::Instance().Register(id, [id, table, context]() -> corvane::ObjectPtr {
      void* instance = table.create(context);
      if (instance == nullptr) return nullptr;
      return std::make_shared<corvane::CApiHostObject>(id, table, instance);
    });
  });
}

corvane_status corvane_unregister_component(const char* prog_id) {
  return Answer([&] {
    corvane::Registry::Instance().Unregister(corvane::capi::NameArgument(prog_id, "prog_id"));
  });
}

}  // extern "C"
