#include "platform/SharedString.h"

namespace corvane {

const std::string SharedString::kEmpty;

SharedString::SharedString(const std::string& text)
    : held_(text.empty() ? nullptr : new Held{{1}, text}) {}

SharedString& SharedString::operator=(const SharedString& other) noexcept {
  Held* next = Share(other.held_);
  Release(held_);
  held_ = next;
  return *this;
}

SharedString& SharedString::operator=(SharedString&& other) noexcept {
  if (this != &other) {
    Release(held_);
    held_ = std::exchange(other.held_, nullptr);
  }
  return *this;
}

}  // namespace corvane
