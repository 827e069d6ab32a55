#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <utility>

#include "documents/clsVoucher.h"
#include "tools/host/Arguments.h"

namespace corvane::host {

// A file descriptor closed when it goes out of scope.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor();
  int get() const { return fd_; }

 private:
  int fd_;
};

// Thrown for a file that holds no readable document; main exits with status 1.
struct Unreadable {
  std::string message;
};

// A document file that cannot be read, and why.
BadArguments CannotRead(const std::string& path, const std::string& why);
// Opens a document file without blocking (a pipe's open would wait for a writer) and tests
// its type and size on what was opened, so no other file can take its place in between. A
// document file is a regular file of at most 16 MiB (not a device, a pipe or a folder, which
// could block or exhaust memory).
FileDescriptor OpenDocumentFile(const std::string& path, off_t& size);
std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& text);
// A document read from a file in the document XML form. A file that holds
// no readable document (no XML, lines sharing a key) is not checked at all.
std::shared_ptr<clsVoucher> LoadDocument(const std::string& path);

}  // namespace corvane::host
