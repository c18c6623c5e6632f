// A fresh folder made the current directory for one test, as AutoCAD's current directory
// is for TALVEX, and removed with everything in it afterwards; and the message of the
// fatal error a file operation ends with.
#pragma once

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <filesystem>
#include <fstream>
#include <set>
#include <stdexcept>
#include <string>

#include "talvex/fatal.h"
#include "testbench/temp_folder.h"

// The message of the FatalError that run throws, or "" when it throws none.
inline std::string FatalMessage(void (*run)()) {
  try {
    run();
  } catch (const FatalError& error) {
    return error.what();
  }
  return "";
}

class WorkFolder {
 public:
  WorkFolder() : previous_(std::filesystem::current_path()) { std::filesystem::current_path(folder_.path()); }
  // Back to the previous folder before this one is removed.
  ~WorkFolder() {
    std::error_code ignored;
    std::filesystem::current_path(previous_, ignored);
  }
  WorkFolder(const WorkFolder&) = delete;
  WorkFolder& operator=(const WorkFolder&) = delete;

  const std::filesystem::path& path() const { return folder_.path(); }

  static void Write(const std::string& name, const std::string& bytes) {
    std::ofstream(name, std::ios::binary) << bytes;
  }
  static std::string Read(const std::string& name) { return testbench::ReadFileBytes(name); }
  // The names in the folder, to show that nothing was left behind.
  std::set<std::string> Entries() const {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path())) {
      names.insert(entry.path().filename().string());
    }
    return names;
  }

  // What check gives when run by a user without root's right to read and write any file:
  // in a child process as user and group 65534, without root's other groups, when the
  // tests run as root.
  static std::string Unprivileged(const std::function<std::string()>& check) {
    if (::geteuid() != 0) return check();
    int pipe_ends[2];
    if (::pipe(pipe_ends) != 0) throw std::runtime_error("pipe failed");
    const pid_t child = ::fork();
    if (child == 0) {
      ::close(pipe_ends[0]);
      std::string result = "could not drop root";
      if (::setgroups(0, nullptr) == 0 && ::setgid(65534) == 0 && ::setuid(65534) == 0) result = check();
      if (::write(pipe_ends[1], result.data(), result.size()) < 0) ::_exit(2);
      ::_exit(0);
    }
    ::close(pipe_ends[1]);
    std::string result;
    char buffer[256];
    for (ssize_t got; (got = ::read(pipe_ends[0], buffer, sizeof buffer)) > 0;) {
      result.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(pipe_ends[0]);
    ::waitpid(child, nullptr, 0);
    return result;
  }

 private:
  std::filesystem::path previous_;
  testbench::TempFolder folder_{"talvex-test"};
};
