#include "registry_store.h"

#include "failure_text.h"
#include "registry_file.h"
#include "registry_format.h"

#include <atomic>
#include <mutex>

namespace platform_registry {
namespace {

// One version of the file as read: what tells it from others, its bytes, and what they parse to.
struct Version {
  std::string file;
  bool exists = false;
  FileIdentity identity{};
  mode_t mode = 0600;
  std::string content;
  Snapshot root;                   // when status is ERROR_SUCCESS
  LSTATUS status = ERROR_SUCCESS;  // ERROR_REGISTRY_CORRUPT: the bytes are not a registry
  std::string failure;             // its description, recorded again at every use
  bool settled = false;            // the identity alone shows the content unchanged
};
using VersionPtr = std::shared_ptr<const Version>;

// What WorkDone() reports.
std::atomic<unsigned long> looks{0};
std::atomic<unsigned long> reads{0};
std::atomic<unsigned long> parses{0};

LSTATUS Look(Location &location) {
  looks.fetch_add(1, std::memory_order_relaxed);
  return Locate(location);
}

// The last version read or written by this process: one file at a time, which is what a process
// uses (a new TINTRA_REGISTRY simply replaces it).
std::mutex cacheMutex;
VersionPtr &Cached() {
  static auto *cached = new VersionPtr();  // outlives static destructors
  return *cached;
}
void Publish(VersionPtr version) {
  std::lock_guard<std::mutex> guard(cacheMutex);
  Cached() = std::move(version);
}

struct Batch {
  unsigned depth = 1;
  Location location;
  std::unique_ptr<WriteLock> lock;
  VersionPtr base;
  std::shared_ptr<Key> root;
};

struct ThreadState {
  std::unique_ptr<Batch> batch;  // a thread that ends inside a batch drops it, lock and all
  unsigned scopes = 0;
  VersionPtr pinned;  // the version this thread's reads see while scopes > 0
  Location lastRead;  // for messages about what was read
};
ThreadState &State() {
  thread_local ThreadState state;
  return state;
}

VersionPtr Missing(const Location &location) {
  static const Snapshot *empty = new Snapshot(std::make_shared<const Key>());
  auto version = std::make_shared<Version>();
  version->file = location.file;
  version->root = *empty;
  return version;
}

LSTATUS Replay(const Version &version) {
  if (version.status != ERROR_SUCCESS) platform_failure::Record(version.status, version.failure);
  return version.status;
}

std::string ParseFailureText(const Location &location, const ParseFailure &failure) {
  std::string text = FileInMessages(location);
  switch (failure.kind) {
    case ParseFailure::Kind::NotARegistry:
      text += " is not a registry file: ";
      break;
    case ParseFailure::Kind::Truncated:
      text += " is truncated: ";
      break;
    case ParseFailure::Kind::Corrupt:
      text += " is corrupt: ";
      break;
  }
  if (failure.line > 0) text += "line " + std::to_string(failure.line) + ": ";
  return text + failure.reason + platform_failure::Win32CodeText(ERROR_REGISTRY_CORRUPT) +
         "; it is left as it is and nothing is written to it";
}

// The version at location now: the kept one while the file is unchanged, else read anew and
// parsed only when its bytes differ from the kept ones.
LSTATUS Current(const Location &location, VersionPtr &version) {
  if (!location.exists) {
    version = Missing(location);
    return ERROR_SUCCESS;
  }
  VersionPtr kept;
  {
    std::lock_guard<std::mutex> guard(cacheMutex);
    kept = Cached();
  }
  const bool sameFile = kept && kept->exists && kept->file == location.file;
  if (sameFile && kept->settled && kept->identity == IdentityOf(location.info)) {
    version = kept;
    return Replay(*kept);
  }
  if (LSTATUS status = CheckTrusted(location); status != ERROR_SUCCESS) return status;
  const timespec readAt = Now();  // before the read: whatever changes after it shows in the times
  bool exists = false;
  FileIdentity identity;
  std::string content;
  reads.fetch_add(1, std::memory_order_relaxed);
  if (LSTATUS status = ReadFile(location, exists, identity, content); status != ERROR_SUCCESS) return status;
  if (!exists) {
    version = Missing(location);
    return ERROR_SUCCESS;
  }
  auto fresh = std::make_shared<Version>();
  fresh->file = location.file;
  fresh->exists = true;
  fresh->identity = identity;
  fresh->mode = location.info.st_mode & 0777;
  fresh->settled = Settled(identity, readAt);
  if (sameFile && kept->identity == identity && kept->content == content) {
    fresh->root = kept->root;
    fresh->status = kept->status;
    fresh->failure = kept->failure;
  } else {
    auto root = std::make_shared<Key>();
    ParseFailure failure;
    parses.fetch_add(1, std::memory_order_relaxed);
    if (Parse(content, *root, &failure)) {
      fresh->root = std::move(root);
    } else {
      fresh->status = ERROR_REGISTRY_CORRUPT;
      fresh->failure = ParseFailureText(location, failure);
    }
  }
  fresh->content = std::move(content);
  Publish(fresh);
  version = std::move(fresh);
  return Replay(*version);
}

// Locates the file and takes its writers' lock, then looks again: what was there before the lock
// may have been replaced by the writer that held it.
LSTATUS LockAndLocate(Location &location, std::unique_ptr<WriteLock> &lock) {
  if (LSTATUS status = Look(location); status != ERROR_SUCCESS) return status;
  if (LSTATUS status = WriteLock::Take(location, lock); status != ERROR_SUCCESS) return status;
  const std::string locked = location.file;
  if (LSTATUS status = Look(location); status != ERROR_SUCCESS) return status;
  if (location.file != locked) {
    platform_failure::Record(ERROR_CANTWRITE, FileInMessages(location) + " was moved while being written" +
                                                  platform_failure::Win32CodeText(ERROR_CANTWRITE));
    return ERROR_CANTWRITE;
  }
  return ERROR_SUCCESS;
}

// Writes root as the file's new content unless it says what base already said.
LSTATUS Write(const Location &location, const Version &base, std::shared_ptr<Key> root, bool &written) {
  written = false;
  std::string content = Serialize(*root);
  if (content == base.content || content == Serialize(*base.root)) return ERROR_SUCCESS;
  FileIdentity identity;
  const mode_t mode = base.exists ? base.mode : 0600;
  if (LSTATUS status = ReplaceFile(location, content, mode, identity); status != ERROR_SUCCESS) return status;
  auto fresh = std::make_shared<Version>();
  fresh->file = location.file;
  fresh->exists = true;
  fresh->identity = identity;
  fresh->mode = mode;
  fresh->content = std::move(content);
  fresh->root = std::move(root);
  Publish(std::move(fresh));
  written = true;
  return ERROR_SUCCESS;
}

}  // namespace

LSTATUS ReadRegistry(Snapshot &root) {
  ThreadState &state = State();
  if (state.batch) {
    root = state.batch->root;
    return ERROR_SUCCESS;
  }
  if (state.pinned) {
    root = state.pinned->root;
    return ERROR_SUCCESS;
  }
  if (LSTATUS status = Look(state.lastRead); status != ERROR_SUCCESS) return status;
  VersionPtr version;
  if (LSTATUS status = Current(state.lastRead, version); status != ERROR_SUCCESS) return status;
  if (state.scopes > 0) state.pinned = version;
  root = version->root;
  return ERROR_SUCCESS;
}

LSTATUS ChangeRegistry(const Change &change) {
  ThreadState &state = State();
  if (state.batch) {
    bool modified = false;
    return change(*state.batch->root, modified);
  }
  state.pinned.reset();  // this thread's next read sees its own change
  Location location;
  std::unique_ptr<WriteLock> lock;
  if (LSTATUS status = LockAndLocate(location, lock); status != ERROR_SUCCESS) return status;
  VersionPtr current;
  if (LSTATUS status = Current(location, current); status != ERROR_SUCCESS) return status;
  auto root = std::make_shared<Key>(*current->root);
  bool modified = false;
  if (LSTATUS status = change(*root, modified); status != ERROR_SUCCESS || !modified) return status;
  bool written = false;
  return Write(location, *current, std::move(root), written);
}

ReadScope::ReadScope() { ++State().scopes; }

ReadScope::~ReadScope() {
  ThreadState &state = State();
  if (--state.scopes == 0) state.pinned.reset();
}

LSTATUS BeginBatch() {
  ThreadState &state = State();
  if (state.batch) {
    ++state.batch->depth;
    return ERROR_SUCCESS;
  }
  state.pinned.reset();
  auto batch = std::make_unique<Batch>();
  if (LSTATUS status = LockAndLocate(batch->location, batch->lock); status != ERROR_SUCCESS) return status;
  if (LSTATUS status = Current(batch->location, batch->base); status != ERROR_SUCCESS) return status;
  batch->root = std::make_shared<Key>(*batch->base->root);
  state.batch = std::move(batch);
  return ERROR_SUCCESS;
}

LSTATUS CommitBatch(bool &written) {
  written = false;
  ThreadState &state = State();
  if (!state.batch) return ERROR_INVALID_HANDLE;  // no batch to end
  if (--state.batch->depth > 0) return ERROR_SUCCESS;
  const std::unique_ptr<Batch> batch = std::move(state.batch);  // its lock goes with it
  return Write(batch->location, *batch->base, batch->root, written);
}

void AbortBatch() { State().batch.reset(); }

FileWork WorkDone() {
  return FileWork{looks.load(std::memory_order_relaxed), reads.load(std::memory_order_relaxed),
                  parses.load(std::memory_order_relaxed)};
}

std::string RegistryFile(bool &isDefault) {
  std::string named;
  isDefault = false;
  NameRegistry(named, isDefault);
  return named;
}

std::string DescribeRegistry() {
  const ThreadState &state = State();
  const Location &location = state.batch ? state.batch->location : state.lastRead;
  return FileInMessages(location) + (location.exists ? "" : ", which does not exist");
}

}  // namespace platform_registry
