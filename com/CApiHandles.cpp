#include "com/CApiHandles.h"

#include <string>
#include <utility>

#include "com/CApiRefusal.h"

namespace corvane {

CApiHandles& CApiHandles::Instance() {
  // Never destroyed: a host may release handles while the process exits.
  static CApiHandles* handles = new CApiHandles();
  return *handles;
}

void CApiHandles::RefuseHandle(corvane_handle handle) {
  throw CApiRefusal(CORVANE_E_HANDLE, errnum::kObjectNotSet,
                    "handle " + std::to_string(handle) + " was released or never given");
}

corvane_handle CApiHandles::Add(ObjectPtr object) {
  if (!object) return 0;
  std::lock_guard<std::mutex> lock(mutex_);
  const corvane_handle handle = next_++;
  entries_.emplace(handle, Entry{std::move(object), 1});
  return handle;
}

ObjectPtr CApiHandles::Get(corvane_handle handle) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto found = entries_.find(handle);
  if (found == entries_.end()) RefuseHandle(handle);
  return found->second.object;
}

void CApiHandles::AddRef(corvane_handle handle) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto found = entries_.find(handle);
  if (found == entries_.end()) RefuseHandle(handle);
  ++found->second.references;
}

void CApiHandles::Release(corvane_handle handle) {
  ObjectPtr last;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = entries_.find(handle);
    if (found == entries_.end()) RefuseHandle(handle);
    if (--found->second.references > 0) return;
    last = std::move(found->second.object);
    entries_.erase(found);
  }
}

}  // namespace corvane
