// Counts what happens to one file, seen from outside the process's own code: opens (every read
// of the registry file needs one) and renames onto its name (every replacement is one).
#pragma once

#include <string>

#include <sys/inotify.h>
#include <unistd.h>

class FileEvents {
 public:
  // Watches the file of this name in folder from now on. Closes are watched too, though not
  // counted: the kernel merges an event into an identical one still queued before it, so two
  // opens in a row would count as one.
  FileEvents(const std::string &folder, std::string name) : name_(std::move(name)) {
    fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ >= 0 && ::inotify_add_watch(fd_, folder.c_str(), IN_OPEN | IN_CLOSE | IN_MOVED_TO) < 0) {
      ::close(fd_);
      fd_ = -1;
    }
  }
  ~FileEvents() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileEvents(const FileEvents &) = delete;
  FileEvents &operator=(const FileEvents &) = delete;

  bool Watching() const { return fd_ >= 0; }

  // The events since the last call. The kernel queues them as the calls happen, so all of a
  // finished call's events are there to be read.
  struct Counts {
    int opens = 0;
    int replacements = 0;
  };
  Counts Take() {
    Counts counts;
    alignas(inotify_event) char buffer[16384];
    while (fd_ >= 0) {
      const ssize_t length = ::read(fd_, buffer, sizeof buffer);
      if (length <= 0) break;
      for (ssize_t at = 0; at < length;) {
        const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
        if (event->mask & IN_Q_OVERFLOW) counts.opens = counts.replacements = 1 << 20;  // lost count: fail loudly
        if (event->len > 0 && name_ == event->name) {
          if (event->mask & IN_OPEN) ++counts.opens;
          if (event->mask & IN_MOVED_TO) ++counts.replacements;
        }
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
    return counts;
  }

 private:
  std::string name_;
  int fd_ = -1;
};
