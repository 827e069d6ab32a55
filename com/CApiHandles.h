#pragma once

#include <cstdint>
#include <mutex>
#include <unordered_map>

#include "include/corvane.h"
#include "platform/Object.h"

namespace corvane {

// The objects handed out through the C interface, each under a handle with
// its own reference count. Handles are never reused, so a released one stays
// unknown; every member is safe from any thread. An object is let go outside
// the lock, so its destructor may call back in.
class CApiHandles {
 public:
  static CApiHandles& Instance();

  // A new handle holding one reference to `object`; 0 for no object.
  corvane_handle Add(ObjectPtr object);
  // The object of `handle`; raises the handle refusal when it is not live.
  ObjectPtr Get(corvane_handle handle);
  void AddRef(corvane_handle handle);
  void Release(corvane_handle handle);

 private:
  struct Entry {
    ObjectPtr object;
    uint64_t references = 0;
  };

  CApiHandles() = default;
  [[noreturn]] static void RefuseHandle(corvane_handle handle);

  std::mutex mutex_;
  corvane_handle next_ = 1;
  std::unordered_map<corvane_handle, Entry> entries_;
};

}  // namespace corvane
