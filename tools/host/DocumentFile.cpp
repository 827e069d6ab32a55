#include "tools/host/DocumentFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <fstream>
#include <stdexcept>

namespace corvane::host {

namespace {

// A document file is a regular file of at most this size (not a device, a pipe
// or a folder, which could block or exhaust memory).
constexpr off_t kMaxDocumentBytes = 16 << 20;

}  // namespace

FileDescriptor::~FileDescriptor() {
  if (fd_ >= 0) close(fd_);
}

BadArguments CannotRead(const std::string& path, const std::string& why) {
  return BadArguments{"cannot read " + path + ": " + why};
}

FileDescriptor OpenDocumentFile(const std::string& path, off_t& size) {
  FileDescriptor file(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  struct stat status {};
  if (file.get() < 0 || fstat(file.get(), &status) != 0) throw CannotRead(path, strerror(errno));
  if (!S_ISREG(status.st_mode)) throw CannotRead(path, "not a regular file");
  if (status.st_size > kMaxDocumentBytes) throw CannotRead(path, "larger than 16 MiB");
  size = status.st_size;
  return file;
}

std::string ReadFile(const std::string& path) {
  off_t size = 0;
  const FileDescriptor file = OpenDocumentFile(path, size);
  // One byte more than its size tells a file that grows while it is read.
  std::string text(static_cast<size_t>(size) + 1, '\0');
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t got = read(file.get(), text.data() + done, text.size() - done);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) throw CannotRead(path, strerror(errno));
    if (got == 0) break;
    done += static_cast<size_t>(got);
  }
  if (done > static_cast<size_t>(size)) throw CannotRead(path, "it grew while it was read");
  text.resize(done);
  return text;
}

void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text << "\n";
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::shared_ptr<corvane::clsVoucher> LoadDocument(const std::string& path) {
  const std::string xml = ReadFile(path);
  auto voucher = std::make_shared<corvane::clsVoucher>();
  try {
    voucher->LoadXml(xml);
  } catch (const std::exception& error) {
    throw Unreadable{path + ": unreadable document: " + error.what()};
  }
  return voucher;
}

}  // namespace corvane::host
