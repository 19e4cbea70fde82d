// The registry's content as the Reg* functions see it. The file is parsed once per version and
// the parsed tree kept while the file is unchanged; readers take no lock, since every change is
// written as a complete new file renamed into place. Changes run under an exclusive lock
// against other writers (threads or processes). A batch collects all the changes of one thread,
// a whole registration, in memory and writes them as one replacement of the file.
#pragma once

#include "registry_tree.h"

#include <functional>
#include <memory>
#include <string>

namespace platform_registry {

// One version of the content, shared by its readers and never changed once published.
using Snapshot = std::shared_ptr<const Key>;

// The current content. ERROR_SUCCESS (a missing or empty file is an empty registry), or the
// file's failure (ERROR_REGISTRY_CORRUPT, ERROR_CANTREAD, ERROR_ACCESS_DENIED) with its
// description recorded.
LSTATUS ReadRegistry(Snapshot &root);

// Runs change on the current content; when it returns ERROR_SUCCESS and sets modified, the
// result replaces the file (in a batch: the batch's content). A file that cannot be read or
// parsed is never replaced.
using Change = std::function<LSTATUS(Key &root, bool &modified)>;
LSTATUS ChangeRegistry(const Change &change);

// While one lives on a thread, that thread's reads all see the version the first of them read:
// one activation or lookup looks at the file once and sees one version of it throughout.
class ReadScope {
 public:
  ReadScope();
  ~ReadScope();
  ReadScope(const ReadScope &) = delete;
  ReadScope &operator=(const ReadScope &) = delete;
};

// The batch of the calling thread (see <platform/registry_batch.h>). Begin locks the file
// against other writers until the batch ends; nested batches join the outermost one.
LSTATUS BeginBatch();
LSTATUS CommitBatch(bool &written);
void AbortBatch();

// The registry file as named: TINTRA_REGISTRY when set, else the per-user default
// (*isDefault tells which); empty when there is no home folder for the default.
std::string RegistryFile(bool &isDefault);

// What this process has done with the registry file so far: looked at it (found it and stat'ed
// it, without opening it), read it whole, and parsed what it read. Tests and benchmarks count
// these to show what one activation costs.
struct FileWork {
  unsigned long looks = 0;
  unsigned long reads = 0;
  unsigned long parses = 0;
};
FileWork WorkDone();

// `registry file "PATH"` as messages name the registry this thread reads, with ", which does not
// exist" when there is no file.
std::string DescribeRegistry();

}  // namespace platform_registry
