#include "platform/IniFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/Text.h"

namespace corvane {

namespace {

// One writer at a time in this process; flock on the side lock file keeps
// other processes out.
std::mutex& WriteMutex() {
  static std::mutex mutex;
  return mutex;
}

// A file changed less than this long before it was read may change again
// without its timestamps moving (they advance in ticks, two seconds on FAT).
constexpr int64_t kTimestampTickNs = 2'000'000'000;

std::string Trim(const std::string& text) {
  size_t begin = text.find_first_not_of(" \t");
  if (begin == std::string::npos) return "";
  size_t end = text.find_last_not_of(" \t");
  return text.substr(begin, end - begin + 1);
}

bool SameName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i];
    char y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

bool ParseSection(const std::string& line, std::string& name) {
  std::string trimmed = Trim(line);
  if (trimmed.empty() || trimmed[0] != '[') return false;
  name = Trim(trimmed.substr(1, trimmed.find(']') - 1));
  return true;
}

bool ParseEntry(const std::string& line, std::string& key, std::string& value) {
  std::string trimmed = Trim(line);
  if (trimmed.empty() || trimmed[0] == ';' || trimmed[0] == '[') return false;
  size_t equals = trimmed.find('=');
  if (equals == std::string::npos) return false;
  key = Trim(trimmed.substr(0, equals));
  value = Trim(trimmed.substr(equals + 1));
  return true;
}

std::string EncodeValue(const std::string& value) {
  std::string encoded;
  for (char c : value) {
    if (c == '\\') {
      encoded += "\\\\";
    } else if (c == '\n') {
      encoded += "\\n";
    } else if (c == '\r') {
      encoded += "\\r";
    } else {
      encoded += c;
    }
  }
  return encoded;
}

std::string DecodeValue(const std::string& value) {
  std::string decoded;
  for (size_t i = 0; i < value.size(); ++i) {
    char next = i + 1 < value.size() ? value[i + 1] : '\0';
    if (value[i] == '\\' && (next == '\\' || next == 'n' || next == 'r')) {
      decoded += next == 'n' ? '\n' : next == 'r' ? '\r' : '\\';
      ++i;
    } else {
      decoded += value[i];
    }
  }
  return decoded;
}

// Some editors start a UTF-8 file with a byte-order mark.
constexpr const char* kByteOrderMark = "\xEF\xBB\xBF";

bool SkipByteOrderMark(std::string& content) {
  if (content.rfind(kByteOrderMark, 0) != 0) return false;
  content.erase(0, 3);
  return true;
}

std::string SystemReason(int error) { return std::strerror(error); }

std::string TooLong() {
  return "it is longer than " + std::to_string(IniFile::kMaxFileSize) + " bytes";
}

// Why a file of this kind and size is not read; "" for a regular file within
// the limit.
std::string KindProblem(const struct stat& info) {
  if (S_ISDIR(info.st_mode)) return "it is a directory";
  if (!S_ISREG(info.st_mode)) return "it is no regular file";
  if (info.st_size > IniFile::kMaxFileSize) return TooLong();
  return "";
}

// Reads at most one byte more than the limit, so a file that grew after its
// size was tested is still bounded.
std::string ReadBounded(int fd, std::string& content) {
  char buffer[8192];
  ssize_t count;
  while ((count = read(fd, buffer, sizeof buffer)) != 0) {
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return SystemReason(errno);
    content.append(buffer, static_cast<size_t>(count));
    if (static_cast<int64_t>(content.size()) > IniFile::kMaxFileSize) return TooLong();
  }
  if (content.find('\0') != std::string::npos) return "it holds NUL bytes, so it is no text file";
  return "";
}

// Reads the whole file into `content`, its byte-order mark included, and its
// status into `info`. A missing file reads as empty with `exists` false.
// Answers why the file cannot be read, or "". The kind is tested before the
// file is opened, and again on the opened file, which a FIFO put in its place
// meanwhile cannot block (O_NONBLOCK).
std::string ReadFile(const std::string& path, std::string& content, bool& exists,
                     struct stat& info) {
  content.clear();
  exists = false;
  if (stat(path.c_str(), &info) != 0) return errno == ENOENT ? "" : SystemReason(errno);
  exists = true;
  std::string problem = KindProblem(info);
  if (!problem.empty()) return problem;
  int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return SystemReason(errno);
  problem = fstat(fd, &info) == 0 ? KindProblem(info) : SystemReason(errno);
  if (problem.empty()) problem = ReadBounded(fd, content);
  close(fd);
  return problem;
}

std::vector<std::string> SplitLines(const std::string& content) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < content.size()) {
    size_t end = content.find('\n', start);
    if (end == std::string::npos) end = content.size();
    std::string line = content.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

// Sets the entry in `lines`: see IniFile::WriteString.
void SetEntry(std::vector<std::string>& lines, const std::string& section, const std::string& key,
              const std::string& line) {
  bool inSection = false;
  size_t lastEntry = std::string::npos;   // last line of the key in the section
  size_t sectionEnd = std::string::npos;  // last non-blank line of the section's last occurrence
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string name;
    std::string value;
    if (ParseSection(lines[i], name)) {
      inSection = SameName(name, section);
      if (inSection) sectionEnd = i;
    } else if (inSection) {
      if (!Trim(lines[i]).empty()) sectionEnd = i;
      if (ParseEntry(lines[i], name, value) && SameName(name, key)) lastEntry = i;
    }
  }
  if (lastEntry != std::string::npos) {
    lines[lastEntry] = line;
  } else if (sectionEnd != std::string::npos) {
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(sectionEnd) + 1, line);
  } else {
    lines.push_back("[" + section + "]");
    lines.push_back(line);
  }
}

bool WriteAll(int fd, const std::string& content) {
  size_t written = 0;
  while (written < content.size()) {
    ssize_t count = write(fd, content.data() + written, content.size() - written);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return false;
    written += static_cast<size_t>(count);
  }
  return true;
}

// Replaces the file by `content` through a temporary file in the same folder
// and a rename, so a reader sees either the old or the new file, never a
// part. The file keeps its permissions.
bool ReplaceFile(const std::string& path, const std::string& content, bool exists) {
  std::string temp = path + ".tmp" + std::to_string(getpid());
  int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  struct stat info;
  bool ok = WriteAll(fd, content);
  if (ok && exists && stat(path.c_str(), &info) == 0) fchmod(fd, info.st_mode & 07777);
  ok = ok && fsync(fd) == 0;
  ok = close(fd) == 0 && ok;
  ok = ok && rename(temp.c_str(), path.c_str()) == 0;
  if (!ok) unlink(temp.c_str());
  return ok;
}

// Lower-case section name -> lower-case key -> decoded value (the last one).
using Sections = std::map<std::string, std::map<std::string, std::string>>;

Sections Parse(std::string content) {
  SkipByteOrderMark(content);
  Sections sections;
  std::map<std::string, std::string>* entries = nullptr;  // none before the first section
  for (const std::string& line : SplitLines(content)) {
    std::string name;
    std::string value;
    if (ParseSection(line, name)) {
      entries = &sections[text::LCase(name)];
    } else if (entries != nullptr && ParseEntry(line, name, value)) {
      (*entries)[text::LCase(name)] = DecodeValue(value);
    }
  }
  return sections;
}

// One version of a file: a write, a replacement or a change of permissions
// gives another (the change time moves with every one of them).
struct FileStamp {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  timespec modified{};
  timespec changed{};
};

FileStamp StampOf(const struct stat& info) {
  return FileStamp{info.st_dev, info.st_ino, info.st_size, info.st_mtim, info.st_ctim};
}

bool SameTime(const timespec& a, const timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

bool SameStamp(const FileStamp& a, const FileStamp& b) {
  return a.device == b.device && a.inode == b.inode && a.size == b.size &&
         SameTime(a.modified, b.modified) && SameTime(a.changed, b.changed);
}

int64_t Nanoseconds(const timespec& time) {
  return static_cast<int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

// The settings are read far more often than they change (the trace switch on
// every traced step), so each file's parse is kept while its stamp stays the
// same: a read then costs one stat.
struct CachedFile {
  FileStamp stamp;
  std::shared_ptr<const Sections> sections;
};

std::mutex& CacheMutex() {
  static std::mutex mutex;
  return mutex;
}

std::unordered_map<std::string, CachedFile>& Cache() {
  static std::unordered_map<std::string, CachedFile> cache;
  return cache;
}

void Forget(const std::string& path) {
  std::lock_guard<std::mutex> guard(CacheMutex());
  Cache().erase(path);
}

// Reads and parses the file; keeps the parse unless the file changed so
// shortly before that a next change could leave the same stamp. Null when
// the file is missing or cannot be read.
std::shared_ptr<const Sections> ReadSections(const std::string& path) {
  timespec readStart{};
  clock_gettime(CLOCK_REALTIME, &readStart);
  std::string content;
  bool exists = false;
  struct stat info;
  if (!ReadFile(path, content, exists, info).empty() || !exists) return nullptr;
  auto sections = std::make_shared<const Sections>(Parse(std::move(content)));
  FileStamp stamp = StampOf(info);
  if (Nanoseconds(readStart) - Nanoseconds(stamp.changed) > kTimestampTickNs) {
    std::lock_guard<std::mutex> guard(CacheMutex());
    Cache()[path] = CachedFile{stamp, sections};
  }
  return sections;
}

// The parsed file at `path`, from the cache while the file is unchanged;
// null when it is missing or cannot be read.
std::shared_ptr<const Sections> LoadSections(const std::string& path) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0) return nullptr;
  {
    std::lock_guard<std::mutex> guard(CacheMutex());
    auto cached = Cache().find(path);
    if (cached != Cache().end() && SameStamp(cached->second.stamp, StampOf(info))) {
      return cached->second.sections;
    }
  }
  return ReadSections(path);
}

bool ValidName(const std::string& name, char forbidden) {
  return !name.empty() && name.find_first_of(std::string("\r\n") + forbidden) == std::string::npos;
}

}  // namespace

std::string IniFile::Problem(const std::string& path) {
  std::string content;
  bool exists = false;
  struct stat info;
  return ReadFile(path, content, exists, info);
}

std::string IniFile::GetString(const std::string& path, const std::string& section,
                               const std::string& key, const std::string& defaultValue) {
  std::shared_ptr<const Sections> sections = LoadSections(path);
  if (sections == nullptr) return defaultValue;
  auto entries = sections->find(text::LCase(Trim(section)));
  if (entries == sections->end()) return defaultValue;
  auto entry = entries->second.find(text::LCase(Trim(key)));
  return entry == entries->second.end() ? defaultValue : entry->second;
}

std::map<std::string, std::string> IniFile::GetSection(const std::string& path,
                                                       const std::string& section) {
  std::shared_ptr<const Sections> sections = LoadSections(path);
  if (sections == nullptr) return {};
  auto entries = sections->find(text::LCase(Trim(section)));
  return entries == sections->end() ? std::map<std::string, std::string>() : entries->second;
}

bool IniFile::WriteString(const std::string& path, const std::string& section,
                          const std::string& key, const std::string& value) {
  std::string sectionName = Trim(section);
  std::string keyName = Trim(key);
  // A name that would change the file's structure is refused.
  if (!ValidName(sectionName, ']') || !ValidName(keyName, '=') || keyName[0] == ';' ||
      keyName[0] == '[') {
    return false;
  }
  std::lock_guard<std::mutex> guard(WriteMutex());
  std::string lockPath = path + ".lock";
  int lockFd = open(lockPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (lockFd < 0) return false;
  bool ok = false;
  if (flock(lockFd, LOCK_EX) == 0) {
    std::string content;
    bool exists = false;
    struct stat info;
    if (ReadFile(path, content, exists, info).empty()) {
      const bool marked = SkipByteOrderMark(content);
      bool crlf = content.find("\r\n") != std::string::npos;
      std::vector<std::string> lines = SplitLines(content);
      SetEntry(lines, sectionName, keyName, keyName + "=" + EncodeValue(value));
      std::string updated = marked ? kByteOrderMark : "";
      for (const std::string& line : lines) updated += line + (crlf ? "\r\n" : "\n");
      ok = ReplaceFile(path, updated, exists);
      Forget(path);  // the next read takes the new file, whatever its stamp
    }
    flock(lockFd, LOCK_UN);
  }
  close(lockFd);
  return ok;
}

}  // namespace corvane
