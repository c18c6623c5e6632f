// What the program's file writers share: the signals held while a file is written, a
// write that goes on until everything is written, the new file's mode and name, and the
// sync of the folder that names it.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <string>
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

// Gives the new file `fd` the permission bits `mode`: 0, or the errno of what failed. A
// file system that holds no modes (FAT through FUSE: ENOSYS, EPERM, EOPNOTSUPP) still
// takes the file, with the mode it gives.
int SetNewFileMode(int fd, mode_t mode);

// Gives the unnamed file `fd` (opened with O_TMPFILE) the name `path`, which must not
// exist yet: 0, or the errno of what failed; ENOENT, EPERM or EOPNOTSUPP where this process
// or file system cannot name an unnamed file (no /proc, no CAP_DAC_READ_SEARCH).
int LinkUnnamed(int fd, const std::string& path);

// A new name reaches the disk with its folder; a folder that cannot be synced still holds
// the complete file.
void SyncFolder(const std::string& folder);
