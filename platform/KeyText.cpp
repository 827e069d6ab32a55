#include "platform/KeyText.h"

namespace corvane {

const std::string KeyText::kEmpty;

KeyText::KeyText(const std::string& text) : held_(text.empty() ? nullptr : new Held{{1}, text}) {}

KeyText& KeyText::operator=(const KeyText& other) noexcept {
  Held* next = Share(other.held_);
  Release(held_);
  held_ = next;
  return *this;
}

KeyText& KeyText::operator=(KeyText&& other) noexcept {
  if (this != &other) {
    Release(held_);
    held_ = std::exchange(other.held_, nullptr);
  }
  return *this;
}

}  // namespace corvane
