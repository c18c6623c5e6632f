// The host's shell from a test: a word quoted for sh, and a command run by it with its
// output and exit status. Tests with and without a terminal use it.
#pragma once

#include <stdio.h>
#include <sys/wait.h>

#include <string>

namespace testbench::shell {

// `s` as one word of a sh command line, whatever it holds.
inline std::string quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// What `command` writes on its standard output; its exit status in `status`, -1 when a
// signal ended it or it could not be started.
inline std::string run(const std::string& command, int* status = nullptr) {
  std::string output;
  FILE* p = popen(command.c_str(), "r");
  if (p == nullptr) {
    if (status != nullptr) *status = -1;
    return output;
  }
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) output.append(buffer, n);
  const int s = pclose(p);
  if (status != nullptr) *status = WIFEXITED(s) ? WEXITSTATUS(s) : -1;
  return output;
}

}  // namespace testbench::shell
