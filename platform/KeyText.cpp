#include "platform/KeyText.h"

#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>

namespace corvane {

KeyText::KeyText(std::string_view text) {
  if (text.empty()) return;
  if (text.size() > std::numeric_limits<uint32_t>::max()) {
    throw std::length_error("a key text longer than 4 GiB");
  }
  void* block = ::operator new(sizeof(Held) + text.size());
  held_ = new (block) Held{{1}, static_cast<uint32_t>(text.size())};
  std::memcpy(static_cast<char*>(block) + sizeof(Held), text.data(), text.size());
}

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
