// Whole files on Windows. Names are wide texts, as the system's own calls take them.
#include "whole_file.h"
#include "whole_file_chunks.h"

#include <windows.h>

#include <atomic>
#include <cstdio>
#include <optional>

namespace tintra {

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

using WideText = std::basic_string<WCHAR>;

// The name as the system takes it; none for an empty one or one holding a NUL (which would name
// another file).
std::optional<WideText> SystemPath(const IdText& name) {
  if (name.empty()) return std::nullopt;
  for (const OLECHAR c : name) {
    if (c == 0) return std::nullopt;
  }
  return WideText(name.begin(), name.end());
}

class FileHandle {
 public:
  explicit FileHandle(HANDLE handle) : handle_(handle) {}
  ~FileHandle() { Close(); }
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  HANDLE get() const { return handle_; }
  bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
  // The member is cleared before the handle is closed, so the destructor's later call finds
  // nothing to close. ReplaceWholeFile calls this itself because it needs the result and must
  // release the file before renaming it.
  bool Close() {
    if (handle_ == INVALID_HANDLE_VALUE) return true;
    const HANDLE handle = handle_;
    handle_ = INVALID_HANDLE_VALUE;
    return CloseHandle(handle) != 0;
  }

 private:
  HANDLE handle_;
};

bool WriteAll(HANDLE file, std::string_view bytes) {
  while (!bytes.empty()) {
    // WriteFile takes a 32-bit count, so long content goes out in pieces of at most 256 MiB: 600
    // MiB is offered as 256, 256 and 88.
    const DWORD chunk = bytes.size() > 0x10000000u ? 0x10000000u : static_cast<DWORD>(bytes.size());
    DWORD written = 0;
    // A successful write of zero bytes counts as failure, since the loop would otherwise never
    // end.
    if (!WriteFile(file, bytes.data(), chunk, &written, nullptr) || written == 0) return false;
    bytes.remove_prefix(written);
  }
  return true;
}

// What a name that is a symbolic link (or another reparse point) stands for, so that the link
// stays and its file is replaced; the name itself otherwise.
WideText ResolvedTarget(const WideText& path, DWORD attributes) {
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) return path;
  // Access 0 is enough to query the path. The backup flag allows a directory to be opened, and the
  // link is followed because no flag asks for the reparse point itself.
  FileHandle file(CreateFileW(path.c_str(), 0, kShareAll, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
                              nullptr));
  if (!file.valid()) return path;
  // With no buffer the call returns the size including the terminator; the second call returns the
  // length without it. A 20-character path gives 21, then 20. A second result of 21 or more means
  // the path grew in between, and the original name is used.
  const DWORD needed = GetFinalPathNameByHandleW(file.get(), nullptr, 0, FILE_NAME_NORMALIZED);
  if (needed == 0) return path;
  WideText resolved(needed, L'\0');
  const DWORD length = GetFinalPathNameByHandleW(file.get(), resolved.data(), needed, FILE_NAME_NORMALIZED);
  if (length == 0 || length >= needed) return path;
  resolved.resize(length);
  return resolved;
}

// Splits "dir\name" (or "dir/name", "C:name") into the directory with its separator and the name.
std::pair<WideText, WideText> DirectoryAndName(const WideText& path) {
  // The separator stays with the directory, so joining needs no extra character. "C:\data\a.cal"
  // gives "C:\data\" and "a.cal"; a path ending in a separator gives an empty name, which
  // ReplaceWholeFile refuses.
  const std::size_t separator = path.find_last_of(L"\\/:");
  if (separator == WideText::npos) return {WideText(), path};
  return {path.substr(0, separator + 1), path.substr(separator + 1)};
}

WideText TemporaryName(const WideText& directory, const WideText& name) {
  // The counter separates calls within one process, including calls from several threads; the
  // process ID in the suffix separates processes.
  static std::atomic<unsigned> counter{0};
  char suffix[64];
  std::snprintf(suffix, sizeof suffix, ".%lu-%u-%lx.tmp", static_cast<unsigned long>(GetCurrentProcessId()),
                counter.fetch_add(1), static_cast<unsigned long>(GetTickCount()));
  WideText prefix = name.substr(0, kNamePrefixLength);
  // Half a surrogate pair would make the name invalid.
  if (!prefix.empty() && prefix.back() >= 0xD800 && prefix.back() <= 0xDBFF) prefix.pop_back();
  WideText temporary = directory + L"." + prefix;
  for (const char* c = suffix; *c != '\0'; ++c) temporary += static_cast<WCHAR>(*c);
  return temporary;
}

}  // namespace

bool ReadWholeFile(const IdText& name, std::size_t limit, std::string& bytes) {
  bytes.clear();
  const std::optional<WideText> path = SystemPath(name);
  if (!path) return false;
  FileHandle file(CreateFileW(path->c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) return false;
  return ReadChunksUpTo(limit, bytes, [&](char* buffer, std::size_t size) -> long {
    DWORD got = 0;
    // At the end of the file the read succeeds with a count of 0, which ends the loop normally; -1
    // makes ReadChunksUpTo discard what it has collected.
    if (!ReadFile(file.get(), buffer, static_cast<DWORD>(size), &got, nullptr)) return -1;
    return static_cast<long>(got);
  });
}

bool ReplaceWholeFile(const IdText& name, std::string_view bytes) {
  const std::optional<WideText> path = SystemPath(name);
  if (!path) return false;
  const DWORD attributes = GetFileAttributesW(path->c_str());
  const WideText target = ResolvedTarget(*path, attributes);
  // A link's own attributes do not tell whether its target is read-only, so a resolved name is
  // queried again.
  const DWORD targetAttributes = target == *path ? attributes : GetFileAttributesW(target.c_str());
  // The invalid value has every bit set, so without this first test a file that does not exist yet
  // would look like a read-only directory and be refused.
  if (targetAttributes != INVALID_FILE_ATTRIBUTES &&
      (targetAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY))) {
    return false;
  }
  const auto [directory, fileName] = DirectoryAndName(target);
  if (fileName.empty()) return false;
  WideText temporary;
  HANDLE handle = INVALID_HANDLE_VALUE;
  for (int attempt = 0; attempt < kTemporaryNameAttempts && handle == INVALID_HANDLE_VALUE; ++attempt) {
    temporary = TemporaryName(directory, fileName);
    // CREATE_NEW fails on a taken name instead of emptying that file, and share mode 0 keeps
    // others from opening the new one until it is closed.
    handle = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    // Only a name collision is worth another attempt; a missing directory or denied access would
    // fail the same way again.
    if (handle == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) return false;
  }
  FileHandle file(handle);
  if (!file.valid()) return false;
  // Flushed before the rename, so the target's name does not pass to content still waiting in the
  // system's cache.
  const bool complete = WriteAll(file.get(), bytes) && FlushFileBuffers(file.get());
  // Close comes first in the condition so that it runs even after a failed write: the handle
  // shares nothing, and an open one would block both the move and the deletion below.
  if (!file.Close() || !complete ||
      !MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    DeleteFileW(temporary.c_str());
    return false;
  }
  return true;
}

}  // namespace tintra
