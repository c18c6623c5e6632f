// What the program's file writers share: the signals held while a file is written, and a
// write that goes on until everything is written.
#pragma once

#include <signal.h>

#include <string_view>

// While a new file is written: the signals that end the program or stop it wait until
// the file is complete or removed, and a file-size limit gives an error, not a kill.
class WriteGuard {
 public:
  WriteGuard();
  ~WriteGuard();
  WriteGuard(const WriteGuard&) = delete;
  WriteGuard& operator=(const WriteGuard&) = delete;

 private:
  sigset_t old_mask_{};
  struct sigaction old_xfsz_ {};
};

// Writes all of `text` to fd: 0, or the errno of what failed.
int WriteAll(int fd, std::string_view text);
