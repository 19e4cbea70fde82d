// What the registry file costs a client: reads of the file and time per CLSIDFromProgID, per
// CoCreateInstance of the root and per creation of the root by its ProgID (the two together, as a
// client creates it), with the file unchanged and with it replaced before every call, at three
// file sizes; and time and file replacements per registration by tintra-regsvr, run as
// a program the way a user runs it.
//
// Reads and replacements are counted from outside, with inotify on the registry's folder: an
// open of the file is a read of it (every parse needs one), a rename onto its name is one
// replacement of it.
#include <benchmark/benchmark.h>

#include <windows.h>
#include <objbase.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <spawn.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

constexpr const char16_t *kProgId = u"TintraSrvr.Tintra";

// Events on the registry file's name in one folder, counted as they are drained.
class FolderWatch {
 public:
  explicit FolderWatch(const std::string &folder) {
    fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    // Closes too, though not counted: the kernel merges an event into an identical one queued
    // right before it, so two opens in a row would count as one.
    if (fd_ >= 0) ::inotify_add_watch(fd_, folder.c_str(), IN_OPEN | IN_CLOSE | IN_MOVED_TO);
  }
  ~FolderWatch() {
    if (fd_ >= 0) ::close(fd_);
  }
  FolderWatch(const FolderWatch &) = delete;
  FolderWatch &operator=(const FolderWatch &) = delete;

  // Counts the events since the last call: opens of the file, and renames onto its name.
  void Drain(const std::string &name, long &opens, long &replacements) {
    opens = replacements = 0;
    alignas(inotify_event) char buffer[65536];
    while (true) {
      const ssize_t length = ::read(fd_, buffer, sizeof buffer);
      if (length <= 0) return;
      for (ssize_t at = 0; at < length;) {
        const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
        if (event->len > 0 && name == event->name) {
          if (event->mask & IN_OPEN) ++opens;
          if (event->mask & IN_MOVED_TO) ++replacements;
        }
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
  }

 private:
  int fd_ = -1;
};

int Run(std::vector<std::string> arguments) {
  std::vector<char *> argv;
  for (auto &argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// A registry of its own in a fresh folder, padded with other classes' keys to a given size, with
// the module registered in it.
class Registry {
 public:
  explicit Registry(std::size_t bytes) {
    char pattern[] = "/tmp/tintra-registry-bench-XXXXXX";
    folder_ = ::mkdtemp(pattern);
    file_ = folder_ + "/registry";
    ::setenv("TINTRA_REGISTRY", file_.c_str(), 1);
    WritePadding(bytes, 'a');
    registered_ = RegSvr({"-s"}) == 0;
    watch_ = std::make_unique<FolderWatch>(folder_);
  }
  ~Registry() {
    ::unsetenv("TINTRA_REGISTRY");
    std::filesystem::remove_all(folder_);
  }

  bool Registered() const { return registered_; }
  std::size_t Size() const { return std::filesystem::file_size(file_); }

  int RegSvr(std::vector<std::string> options) const {
    options.insert(options.begin(), TINTRA_REGSVR);
    options.push_back(TINTRA_SERVER_MODULE);
    return Run(options);
  }

  // Another writer's change: the same content with one padding letter changed, written beside the
  // file and renamed onto it, as every writer of the registry does.
  void ReplaceFromOutside() {
    std::string content = Content();
    const auto at = content.find(kPaddingMarker);
    if (at != std::string::npos) {
      char &letter = content[at + std::strlen(kPaddingMarker)];
      letter = letter == 'a' ? 'b' : 'a';
    }
    const std::string temporary = folder_ + "/replacement";
    std::ofstream(temporary, std::ios::binary | std::ios::trunc) << content;
    std::filesystem::rename(temporary, file_);
  }

  // Waits until the file is older than any file system's timestamp granularity, so that a reader
  // may trust its identity without reading it again.
  void LetTheFileAge() const { std::this_thread::sleep_for(std::chrono::milliseconds(3500)); }

  void Count(long &reads, long &replacements) { watch_->Drain("registry", reads, replacements); }

 private:
  static constexpr const char *kPaddingMarker = "value \"\" 1 \"padding ";

  std::string Content() const {
    std::ifstream in(file_, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  // Keys of other classes in the file's own form: each class key with its InprocServer32.
  void WritePadding(std::size_t bytes, char letter) const {
    std::string body;
    std::size_t lines = 0;
    if (bytes > 0) {
      body += "key \"Padding\"\n";
      ++lines;
    }
    for (int index = 0; body.size() < bytes; ++index) {
      std::string name = "{";
      name.append(std::to_string(10000000 + index)).append("-0000-4000-8000-000000000000}");
      body.append("key \"Padding\" \"").append(name).append("\"\n");
      body.append(kPaddingMarker).append(1, letter).append(" class ").append(name).append("\"\n");
      body.append("key \"Padding\" \"").append(name).append("\" \"InprocServer32\"\n");
      body.append("value \"\" 1 \"/opt/padding/module-").append(std::to_string(index)).append(".so\"\n");
      lines += 4;
    }
    std::ofstream(file_, std::ios::binary | std::ios::trunc)
        << "tintra-registry 1\n" << body << "end " << lines << "\n";
    ::chmod(file_.c_str(), 0600);
  }

  std::string folder_;
  std::string file_;
  bool registered_ = false;
  std::unique_ptr<FolderWatch> watch_;
};

// Sizes: the registration alone (about 6 KB), and padded to 25 KB and 1 MB.
constexpr std::size_t kPadding[] = {0, 19 * 1024, 1018 * 1024};

void Describe(benchmark::State &state, const Registry &registry, long reads, long calls) {
  state.counters["file_KB"] = static_cast<double>(registry.Size()) / 1024.0;
  state.counters["reads_per_call"] = static_cast<double>(reads) / static_cast<double>(calls);
}

HRESULT CreateRoot(REFCLSID clsid) {
  IUnknown *root = nullptr;
  const HRESULT hr =
      CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, reinterpret_cast<void **>(&root));
  if (root) root->Release();
  return hr;
}

// Runs call in the timed loop; reads are counted over a separate, untimed series of calls.
void Measure(benchmark::State &state, Registry &registry, bool changeBeforeEachCall,
             const std::function<HRESULT()> &call) {
  constexpr long kCountedCalls = 20;
  long reads = 0;
  long replacements = 0;
  long total = 0;
  for (long i = 0; i < kCountedCalls; ++i) {
    if (changeBeforeEachCall) registry.ReplaceFromOutside();
    registry.Count(reads, replacements);
    if (FAILED(call())) state.SkipWithError("the call failed");
    registry.Count(reads, replacements);
    total += reads;
  }
  for (auto _ : state) {
    if (changeBeforeEachCall) {
      state.PauseTiming();
      registry.ReplaceFromOutside();
      state.ResumeTiming();
    }
    if (FAILED(call())) {
      state.SkipWithError("the call failed");
      break;
    }
  }
  registry.Count(reads, replacements);  // keeps the event queue short
  Describe(state, registry, total, kCountedCalls);
}

void BM_CLSIDFromProgID(benchmark::State &state) {
  Registry registry(kPadding[state.range(0)]);
  if (!registry.Registered()) return state.SkipWithError("registration failed");
  registry.LetTheFileAge();
  CLSID clsid;
  Measure(state, registry, false, [&] { return CLSIDFromProgID(kProgId, &clsid); });
}

void BM_CoCreateInstance(benchmark::State &state) {
  Registry registry(kPadding[state.range(0)]);
  if (!registry.Registered()) return state.SkipWithError("registration failed");
  CLSID clsid;
  if (FAILED(CLSIDFromProgID(kProgId, &clsid))) return state.SkipWithError("no class");
  registry.LetTheFileAge();
  Measure(state, registry, false, [&] { return CreateRoot(clsid); });
}

void BM_CoCreateInstanceAfterAChange(benchmark::State &state) {
  Registry registry(kPadding[state.range(0)]);
  if (!registry.Registered()) return state.SkipWithError("registration failed");
  CLSID clsid;
  if (FAILED(CLSIDFromProgID(kProgId, &clsid))) return state.SkipWithError("no class");
  Measure(state, registry, true, [&] { return CreateRoot(clsid); });
}

// CLSIDFromProgID, then CoCreateInstance of its class and Release: what a client's creation of
// the root costs.
HRESULT CreateRootByProgId() {
  CLSID clsid;
  const HRESULT hr = CLSIDFromProgID(kProgId, &clsid);
  return FAILED(hr) ? hr : CreateRoot(clsid);
}

void BM_CreateRootByProgID(benchmark::State &state) {
  Registry registry(kPadding[state.range(0)]);
  if (!registry.Registered()) return state.SkipWithError("registration failed");
  if (FAILED(CreateRootByProgId())) return state.SkipWithError("no class");
  registry.LetTheFileAge();
  Measure(state, registry, false, CreateRootByProgId);
}

void BM_CreateRootByProgIDAfterAChange(benchmark::State &state) {
  Registry registry(kPadding[state.range(0)]);
  if (!registry.Registered()) return state.SkipWithError("registration failed");
  Measure(state, registry, true, CreateRootByProgId);
}

// One iteration unregisters and registers again, each a whole run of tintra-regsvr.
void BM_UnregisterAndRegister(benchmark::State &state) {
  Registry registry(kPadding[state.range(0)]);
  if (!registry.Registered()) return state.SkipWithError("registration failed");
  long reads = 0;
  long replacements = 0;
  long total = 0;
  long runs = 0;
  registry.Count(reads, replacements);
  for (auto _ : state) {
    if (registry.RegSvr({"-s", "-u"}) != 0 || registry.RegSvr({"-s"}) != 0) {
      state.SkipWithError("tintra-regsvr failed");
      break;
    }
    runs += 2;
    registry.Count(reads, replacements);
    total += replacements;
  }
  state.counters["file_KB"] = static_cast<double>(registry.Size()) / 1024.0;
  state.counters["replacements_per_run"] = runs ? static_cast<double>(total) / static_cast<double>(runs) : 0.0;
}

BENCHMARK(BM_CLSIDFromProgID)->DenseRange(0, 2)->UseRealTime();
BENCHMARK(BM_CoCreateInstance)->DenseRange(0, 2)->UseRealTime();
BENCHMARK(BM_CoCreateInstanceAfterAChange)->DenseRange(0, 2)->UseRealTime();
BENCHMARK(BM_CreateRootByProgID)->DenseRange(0, 2)->UseRealTime();
BENCHMARK(BM_CreateRootByProgIDAfterAChange)->DenseRange(0, 2)->UseRealTime();
BENCHMARK(BM_UnregisterAndRegister)->DenseRange(0, 2)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  if (FAILED(CoInitialize(nullptr))) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  CoUninitialize();
  return 0;
}
