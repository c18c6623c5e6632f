// Waiting for a program's state instead of a fixed time: a condition looked at until it
// holds, and processes as /proc shows them (blocked reading, bytes read, the processes
// under another, ended).
#pragma once

#include <signal.h>
#include <sys/syscall.h>

#include <cerrno>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "testbench/temp_folder.h"

namespace testbench::process {

// True once `condition` holds, false when it has not within `seconds`. It looks again
// after 1 ms, then at twice the pause each time up to 20 ms: what comes at once (a key's
// effect) is seen at once, and a long wait looks 50 times a second.
inline bool eventually(const std::function<bool()>& condition, double seconds = 8.0) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  std::chrono::microseconds pause(1000);
  while (std::chrono::steady_clock::now() < end) {
    if (condition()) return true;
    std::this_thread::sleep_for(pause);
    pause = std::min(pause * 2, std::chrono::microseconds(20000));
  }
  return condition();
}

// `each` for every one of `cases` at the same time, a thread a case, back when all are
// done: for a table of cases that each drive a program of their own and mostly wait for
// it. Failures are reported from every thread as from one.
template <typename Cases, typename Each>
void each_at_once(const Cases& cases, Each each) {
  std::vector<std::thread> threads;
  for (const auto& c : cases) threads.emplace_back([&each, &c] { each(c); });
  for (std::thread& t : threads) t.join();
}

// The kernel's view of a process that waits for input: asleep in a call that waits on a
// file (poll, select, read and their kin). A process that only sleeps (nanosleep), waits
// for a lock or runs is not waiting for input.
inline bool blocked_reading(int pid) {
  if (pid <= 0) return false;
  const std::string proc = "/proc/" + std::to_string(pid);
  const std::string stat = ReadFileBytes(proc + "/stat");
  const std::size_t paren = stat.rfind(')');
  if (paren == std::string::npos || paren + 2 >= stat.size() || stat[paren + 2] != 'S') return false;
  const std::string call = ReadFileBytes(proc + "/syscall");
  if (call.empty() || call.compare(0, 7, "running") == 0) return false;
  const long number = std::atol(call.c_str());
  for (const long waits : {static_cast<long>(SYS_read), static_cast<long>(SYS_ppoll), static_cast<long>(SYS_pselect6),
                           static_cast<long>(SYS_epoll_pwait),
#ifdef SYS_poll
                           static_cast<long>(SYS_poll), static_cast<long>(SYS_select),
                           static_cast<long>(SYS_epoll_wait),
#endif
                          }) {
    if (number == waits) return true;
  }
  return false;
}

// The bytes a process has read with read(2) and its kin, -1 once it has gone.
inline long bytes_read(int pid) {
  std::istringstream io(ReadFileBytes("/proc/" + std::to_string(pid) + "/io"));
  for (std::string field; io >> field;) {
    long value = 0;
    if (!(io >> value)) break;
    if (field == "rchar:") return value;
  }
  return -1;
}

// The processes under `pid`, children before grandchildren.
inline std::vector<int> descendants(int pid) {
  std::vector<int> found;
  std::vector<int> parents{pid};
  while (!parents.empty()) {
    const int parent = parents.back();
    parents.pop_back();
    const std::string task = "/proc/" + std::to_string(parent) + "/task/" + std::to_string(parent) + "/children";
    std::istringstream children(ReadFileBytes(task));
    for (int child; children >> child;) {
      found.push_back(child);
      parents.push_back(child);
    }
  }
  return found;
}

// The first process under `pid` named `name` (its comm), 0 when there is none.
inline int descendant_named(int pid, const std::string& name) {
  for (const int p : descendants(pid)) {
    if (ReadFileBytes("/proc/" + std::to_string(p) + "/comm") == name + "\n") return p;
  }
  return 0;
}

// True when the process has ended: gone, or a zombie nobody reaps.
inline bool ended(int pid) {
  if (::kill(pid, 0) != 0) return errno == ESRCH;
  const std::string stat = ReadFileBytes("/proc/" + std::to_string(pid) + "/stat");
  const size_t paren = stat.rfind(')');
  return paren != std::string::npos && paren + 2 < stat.size() && stat[paren + 2] == 'Z';
}

}  // namespace testbench::process
