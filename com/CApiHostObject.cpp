#include "com/CApiHostObject.h"

#include <cstring>
#include <string>
#include <utility>

#include "com/CApiVariant.h"
#include "platform/Error.h"

namespace corvane {
namespace {

corvane_call_kind KindOf(CallKind kind) {
  switch (kind) {
    case CallKind::PropertyGet:
      return CORVANE_PROPERTY_GET;
    case CallKind::PropertyPut:
      return CORVANE_PROPERTY_PUT;
    case CallKind::Method:
      break;
  }
  return CORVANE_METHOD;
}

// C variants that are cleared however the call ends.
class OwnedVariants {
 public:
  explicit OwnedVariants(size_t count) : variants_(count) {
    for (corvane_variant& variant : variants_) corvane_variant_init(&variant);
  }
  ~OwnedVariants() {
    for (corvane_variant& variant : variants_) corvane_variant_clear(&variant);
  }
  OwnedVariants(const OwnedVariants&) = delete;
  OwnedVariants& operator=(const OwnedVariants&) = delete;

  corvane_variant* data() { return variants_.data(); }
  corvane_variant& operator[](size_t i) { return variants_[i]; }

 private:
  std::vector<corvane_variant> variants_;
};

std::string TextOrEmpty(const char* text) { return text == nullptr ? "" : text; }

// A host in C may answer any int as the status: its bytes are read as an int,
// never loaded as the enum, whose range holds only the four statuses.
int RawStatus(const corvane_status& status) {
  int raw = 0;
  std::memcpy(&raw, &status, sizeof raw);
  return raw;
}

bool IsKnownStatus(int status) {
  return status == CORVANE_OK || status == CORVANE_E_ARGUMENT || status == CORVANE_E_HANDLE ||
         status == CORVANE_E_CALL;
}

}  // namespace

CApiHostObject::CApiHostObject(std::string progId, const corvane_component& component,
                               void* instance)
    : progId_(std::move(progId)), component_(component), instance_(instance) {}

CApiHostObject::~CApiHostObject() {
  if (component_.destroy != nullptr) component_.destroy(instance_);
}

void CApiHostObject::RaiseHostError(const std::string& name, const corvane_error& error) const {
  std::string source = TextOrEmpty(error.source);
  if (source.empty()) source = progId_;
  std::string description = TextOrEmpty(error.description);
  if (error.number == 0) {
    RaisePlatform(errnum::kInvalidCall, progId_ + "." + name + " failed without an error", source);
  }
  Raise(error.number, source, description);
}

Variant CApiHostObject::Invoke(const std::string& name, std::vector<Variant>& args, CallKind kind) {
  if (component_.invoke == nullptr) return Object::Invoke(name, args, kind);
  // One extra slot keeps the result, so all of them are cleared together.
  OwnedVariants variants(args.size() + 1);
  for (size_t i = 0; i < args.size(); ++i) {
    variants[i].flags = CORVANE_BYREF;
    capi::StoreVariant(args[i], &variants[i]);
  }
  corvane_variant& result = variants[args.size()];
  corvane_error error{0, nullptr, nullptr};
  const corvane_status answer = component_.invoke(instance_, name.c_str(), KindOf(kind),
                                                  variants.data(), args.size(), &result, &error);
  const int status = RawStatus(answer);
  if (!IsKnownStatus(status)) {
    RaisePlatform(errnum::kInvalidCall,
                  progId_ + "." + name + " answered the unknown status " + std::to_string(status),
                  progId_);
  }
  if (status != CORVANE_OK) RaiseHostError(name, error);
  for (size_t i = 0; i < args.size(); ++i) args[i] = capi::ToVariant(variants[i]);
  return capi::ToVariant(result);
}

}  // namespace corvane
