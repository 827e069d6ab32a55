#pragma once

#include <string>
#include <vector>

#include "platform/Object.h"

namespace corvane {

// Default of the suite's reference-dialog client (prog id
// clsControl::kReferenceClientProgId). Without a screen there is no dialog to
// show, so it declines every dialog: the reference dialogs then answer "".
// A host with a user interface registers its own client under the prog id.
//
// Late bound: "StrRefInit_SetColWidth"(login, flag, text, SQL, titles,
// widths) answers False; "Show" does nothing; the property "recmx" is no
// object (nothing chosen).
class ReferenceClient : public Object {
 public:
  Variant Invoke(const std::string& name, std::vector<Variant>& args,
                 CallKind kind = CallKind::Method) override;
};

}  // namespace corvane
