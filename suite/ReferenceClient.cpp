#include "suite/ReferenceClient.h"

#include "platform/Text.h"

namespace corvane {

Variant ReferenceClient::Invoke(const std::string& name, std::vector<Variant>& args,
                                CallKind kind) {
  const std::string member = text::LCase(name);
  if (kind == CallKind::Method && member == "strrefinit_setcolwidth") return Variant(false);
  if (kind == CallKind::Method && member == "show") return Variant();
  if (kind == CallKind::PropertyGet && member == "recmx") return Variant(ObjectPtr());
  return Object::Invoke(name, args, kind);
}

}  // namespace corvane
