// Runs a program to its end, as a user would from a shell, and collects what it printed.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern char **environ;

namespace test_support {

struct ProgramRun {
  int exitCode = -1;  // -1: did not start, or did not exit normally
  std::string out;
  std::string err;
};

inline std::string ReadWholeFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// arguments[0] is the program's path. Standard output and error go through files in `folder`
// (so neither can fill up and stall the program); `envp` defaults to the test's environment.
// With `input`, standard input reads that text (through a file in `folder`, then its end).
inline ProgramRun RunProgram(std::vector<std::string> arguments, const std::string &folder,
                             char *const *envp = environ, const std::string *input = nullptr) {
  std::vector<char *> argv;
  for (auto &argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  const std::string outFile = folder + "/out.txt";
  const std::string errFile = folder + "/err.txt";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const std::string inFile = folder + "/in.txt";
  if (input != nullptr) {
    std::ofstream(inFile, std::ios::binary) << *input;
    posix_spawn_file_actions_addopen(&actions, 0, inFile.c_str(), O_RDONLY, 0);
  }
  pid_t pid = 0;
  ProgramRun run;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return run;
  int status = 0;
  if (::waitpid(pid, &status, 0) == pid && WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
  run.out = ReadWholeFile(outFile);
  run.err = ReadWholeFile(errFile);
  return run;
}

}  // namespace test_support
