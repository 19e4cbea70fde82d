// Mutexes, named ones shared by every process of the user. A named mutex exists while any handle
// to it is open in any process. Each process keeps one lock file per name open, with a shared
// flock on it, for as long as it has handles to that name; "exists" means someone holds such a
// lock. The kernel drops the locks of a process that dies, so a dead owner never keeps a name.
// Creating and dropping a name happen under an exclusive flock on the folder itself, which makes
// "test whether anyone holds it, then hold it" and "am I the last one, then remove the file"
// atomic with respect to each other. The last process to close a name removes its file.
// A child forked without exec inherits the handle table and the descriptors, but its copy of a
// descriptor shares the parent's lock; only the process that took the lock may drop it.
#include <platform/activation.h>

#include "text_utf8.h"

#include <cerrno>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::size_t kMaxNameLength = MAX_PATH;
constexpr std::string_view kFilePrefix = "mutex-";
constexpr std::size_t kMaxFileNameLength = 255;

struct MutexObject {
  std::string fileName;  // empty: an unnamed mutex
  int lockFd = -1;
  pid_t lockHolder = 0;  // the process whose open of the file holds the lock
  unsigned handles = 0;
  DWORD owner = 0;  // thread id; 0 = not owned
  unsigned recursion = 0;
};

std::mutex tableMutex;
struct HandleTable {
  std::unordered_map<ULONG_PTR, std::shared_ptr<MutexObject>> handles;
  std::map<std::string, std::shared_ptr<MutexObject>> named;  // by file name
  ULONG_PTR next = 0x1000;
};
HandleTable &Table() {
  static auto *table = new HandleTable();  // outlives static destructors
  return *table;
}

// The per-user folder of lock files: $XDG_RUNTIME_DIR/tintra, else /tmp/tintra-<uid>. A folder
// that someone else owns or may write into is refused, since its files decide who holds a name.
int OpenRuntimeDirectory(DWORD &error) {
  std::string directory;
  if (const char *runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime == '/') {
    directory = std::string(runtime) + "/tintra";
  } else {
    directory = "/tmp/tintra-" + std::to_string(::geteuid());
  }
  if (::mkdir(directory.c_str(), 0700) != 0 && errno != EEXIST) {
    error = ERROR_PATH_NOT_FOUND;
    return -1;
  }
  const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    error = errno == ENOENT ? ERROR_PATH_NOT_FOUND : ERROR_ACCESS_DENIED;
    return -1;
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0 || info.st_uid != ::geteuid() || (info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    ::close(fd);
    error = ERROR_ACCESS_DENIED;
    return -1;
  }
  return fd;
}

int Flock(int fd, int operation) {
  int result;
  do {
    result = ::flock(fd, operation);
  } while (result != 0 && errno == EINTR);
  return result;
}

// Holds the folder's exclusive lock for one create or drop.
class DirectoryGate {
 public:
  DirectoryGate() {
    fd_ = OpenRuntimeDirectory(error_);
    if (fd_ >= 0 && Flock(fd_, LOCK_EX) != 0) {
      ::close(fd_);
      fd_ = -1;
      error_ = ERROR_ACCESS_DENIED;
    }
  }
  ~DirectoryGate() {
    if (fd_ >= 0) ::close(fd_);
  }
  DirectoryGate(const DirectoryGate &) = delete;
  DirectoryGate &operator=(const DirectoryGate &) = delete;
  int fd() const { return fd_; }
  DWORD error() const { return error_; }

 private:
  int fd_ = -1;
  DWORD error_ = ERROR_SUCCESS;
};

// Opens and share-locks the name's file; *existed tells whether another process held it.
DWORD AcquireName(const std::string &fileName, int &lockFd, bool &existed) {
  DirectoryGate gate;
  if (gate.fd() < 0) return gate.error();
  const int fd = ::openat(gate.fd(), fileName.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return ERROR_ACCESS_DENIED;
  // Holders keep only shared locks outside the gate, so an exclusive try tells whether any exist.
  existed = Flock(fd, LOCK_EX | LOCK_NB) != 0;
  if (Flock(fd, LOCK_SH | LOCK_NB) != 0) {
    ::close(fd);
    return ERROR_ACCESS_DENIED;
  }
  lockFd = fd;
  return ERROR_SUCCESS;
}

void DropName(const MutexObject &object) {
  if (object.lockHolder != ::getpid()) {
    // An inherited copy: closing it leaves the holder's lock, which converting it to test for
    // other holders would take over, and the file, which the holder still needs.
    ::close(object.lockFd);
    return;
  }
  DirectoryGate gate;
  if (gate.fd() >= 0 && Flock(object.lockFd, LOCK_EX | LOCK_NB) == 0) {
    // No other process holds it, and none can open it while the gate is held: remove the file.
    ::unlinkat(gate.fd(), object.fileName.c_str(), 0);
  }
  ::close(object.lockFd);
}

HANDLE AddHandle(HandleTable &table, const std::shared_ptr<MutexObject> &object) {
  const ULONG_PTR value = table.next;
  table.next += 4;
  table.handles.emplace(value, object);
  ++object->handles;
  return reinterpret_cast<HANDLE>(value);
}

// The file name for a mutex name, or an error for a name the system would refuse.
DWORD FileNameFor(std::u16string_view name, std::string &fileName) {
  if (name.size() > kMaxNameLength) return ERROR_FILENAME_EXCED_RANGE;
  if (name.find(u'/') != name.npos || name.find(u'\\') != name.npos) return ERROR_INVALID_NAME;
  const auto utf8 = platform_text::ToUtf8(name);
  if (!utf8) return ERROR_INVALID_NAME;
  fileName = std::string(kFilePrefix) + *utf8;
  if (fileName.size() > kMaxFileNameLength) return ERROR_FILENAME_EXCED_RANGE;
  return ERROR_SUCCESS;
}

}  // namespace

HANDLE CreateMutexW(LPSECURITY_ATTRIBUTES /*lpMutexAttributes*/, BOOL bInitialOwner, LPCWSTR lpName) {
  try {
    const std::u16string_view name = platform_text::View(lpName);
    std::string fileName;
    if (!name.empty()) {
      if (DWORD error = FileNameFor(name, fileName); error != ERROR_SUCCESS) {
        SetLastError(error);
        return nullptr;
      }
    }
    std::lock_guard<std::mutex> guard(tableMutex);
    HandleTable &table = Table();
    if (!fileName.empty()) {
      if (auto it = table.named.find(fileName); it != table.named.end()) {
        HANDLE handle = AddHandle(table, it->second);
        SetLastError(ERROR_ALREADY_EXISTS);  // an existing mutex is opened, never taken
        return handle;
      }
    }
    auto object = std::make_shared<MutexObject>();
    bool existed = false;
    if (!fileName.empty()) {
      object->fileName = fileName;
      if (DWORD error = AcquireName(fileName, object->lockFd, existed); error != ERROR_SUCCESS) {
        SetLastError(error);
        return nullptr;
      }
      object->lockHolder = ::getpid();
      table.named.emplace(fileName, object);
    }
    if (bInitialOwner && !existed) {
      object->owner = GetCurrentThreadId();
      object->recursion = 1;
    }
    HANDLE handle = AddHandle(table, object);
    SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return handle;
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
}

BOOL ReleaseMutex(HANDLE hMutex) {
  std::lock_guard<std::mutex> guard(tableMutex);
  auto it = Table().handles.find(reinterpret_cast<ULONG_PTR>(hMutex));
  if (it == Table().handles.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  MutexObject &object = *it->second;
  if (object.owner == 0 || object.owner != GetCurrentThreadId()) {
    SetLastError(ERROR_NOT_OWNER);
    return FALSE;
  }
  if (--object.recursion == 0) object.owner = 0;
  return TRUE;
}

BOOL CloseHandle(HANDLE hObject) {
  std::lock_guard<std::mutex> guard(tableMutex);
  HandleTable &table = Table();
  auto it = table.handles.find(reinterpret_cast<ULONG_PTR>(hObject));
  if (it == table.handles.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  std::shared_ptr<MutexObject> object = it->second;
  table.handles.erase(it);
  if (--object->handles == 0 && !object->fileName.empty()) {
    table.named.erase(object->fileName);
    DropName(*object);
  }
  return TRUE;
}
