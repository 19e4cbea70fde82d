// A mutex_holder process (MUTEX_HOLDER names the program) with a line-based conversation over
// two pipes, for tests that need a named mutex owned by another process.
#pragma once

#include <csignal>
#include <cstdio>
#include <string>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

// A mutex_holder process with a line-based conversation over two pipes.
class Holder {
 public:
  explicit Holder(const std::string &name) {
    int toChild[2];
    int fromChild[2];
    // Close-on-exec, so that no other holder inherits this one's pipe ends and keeps its input
    // open (the spawned process gets its own copies through dup2).
    if (::pipe2(toChild, O_CLOEXEC) != 0 || ::pipe2(fromChild, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, toChild[0], 0);
    posix_spawn_file_actions_adddup2(&actions, fromChild[1], 1);
    std::string program = MUTEX_HOLDER;
    std::string argument = name;
    char *argv[] = {program.data(), argument.data(), nullptr};
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv, environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(toChild[0]);
    ::close(fromChild[1]);
    input_ = ::fdopen(toChild[1], "w");
    output_ = ::fdopen(fromChild[0], "r");
  }
  ~Holder() {
    if (input_) std::fclose(input_);  // end of input: the holder exits
    if (output_) std::fclose(output_);
    Wait();
  }
  Holder(const Holder &) = delete;
  Holder &operator=(const Holder &) = delete;

  std::string ReadLine() {
    char line[64];
    if (!output_ || !std::fgets(line, sizeof line, output_)) return "<no answer>";
    std::string text = line;
    if (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
  }
  std::string Close() {
    std::fputs("close\n", input_);
    std::fflush(input_);
    return ReadLine();
  }
  void Kill() {
    if (pid_ > 0) ::kill(pid_, SIGKILL);
    Wait();
  }

 private:
  void Wait() {
    if (pid_ <= 0) return;
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
  }
  pid_t pid_ = -1;
  std::FILE *input_ = nullptr;
  std::FILE *output_ = nullptr;
};
