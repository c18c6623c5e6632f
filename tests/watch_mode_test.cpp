// talvex --watch in a real terminal (tmux), as a user leaves it running beside AutoCAD in
// an emulator: TALH's requests served one after another, each ended with its one line; a
// talvex.dat that cannot be read reported and waited past; no busy loop while waiting;
// Ctrl-C while waiting, and SIGTERM while editing, each leaving the terminal as it was
// found; the steady looks where inotify fails or cannot see the writer (a folder written
// underneath a FUSE mount); Return pressed in AutoCAD before END; two requests at once; a
// second watch; the folder moved, removed and made again, or unreadable; a storm of other
// files in a folder of 10,000; a FAT drive through FUSE.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "testbench/expected_script.h"
#include "testbench/shell.h"
#include "testbench/tmux_session.h"
#include "tests/talh_request.h"

namespace {

namespace fs = std::filesystem;
using talh_request::write_request;

const std::string Talvex = TALVEN_BINARY_DIR "/talvex/talvex";

// The sample values with aflags, their first line, set to `aflags`: requests told apart.
std::string values_with_aflags(const std::string& aflags) {
  const std::string values = talh_request::dos_values();
  return aflags + values.substr(values.find("\r\n"));
}

// aflags as the TALVEX in `s` shows it once picked: which request it serves.
std::string shown_aflags(testbench::tmux::Session& s) {
  if (!s.bar_after("a", "aflags") || !s.pick("aflags")) return "";
  return s.value();
}

// ucsicon, the last variable, edited to 2: the letter u twice from the top of the list.
bool edit_ucsicon(testbench::tmux::Session& s) {
  return s.bar_after("u", "ucsfollow") && s.bar_after("u", "ucsicon") && s.edit("ucsicon", "2");
}

// Why a FUSE file system cannot be mounted here by `program`, or nothing.
std::string fuse_missing(const std::string& program) {
  if (::access("/dev/fuse", R_OK | W_OK) != 0) return "/dev/fuse cannot be opened here";
  int status = -1;
  testbench::shell::run("command -v " + program + " >/dev/null 2>&1", &status);
  return status == 0 ? "" : program + " is not installed (tools/deps.sh test installs it)";
}

// A FUSE file system mounted at `point` by `command` for the object's lifetime.
class FuseMount {
 public:
  FuseMount(const std::string& command, const std::string& point) : point_(point) {
    said_ = testbench::shell::run(command + " 2>&1", &status_);
    struct stat at {}, above {};
    mounted_ = status_ == 0 && ::stat(point.c_str(), &at) == 0 &&
               ::stat(fs::path(point).parent_path().c_str(), &above) == 0 && at.st_dev != above.st_dev;
  }
  ~FuseMount() {
    if (mounted_) testbench::shell::run("fusermount -u -z " + testbench::shell::quote(point_) + " 2>&1");
  }
  FuseMount(const FuseMount&) = delete;
  FuseMount& operator=(const FuseMount&) = delete;
  bool mounted() const { return mounted_; }
  const std::string& said() const { return said_; }

 private:
  std::string point_;
  std::string said_;
  int status_ = -1;
  bool mounted_ = false;
};

class WatchMode : public ::testing::Test {
 protected:
  void SetUp() override {
    REQUIRE_TMUX();
    fs::create_directory(drawing());
  }
  // talvex --watch `arguments` from the folder `from`; `runner` goes before the program.
  void start(const std::string& from, const std::string& arguments, const std::string& runner = "") {
    s_.start_watch(from, arguments, runner);
  }
  std::string drawing() const { return s_.dir() + "/drawing"; }
  // How often `line` is a whole line of the pane of `s` (the fixture's by default) and its
  // history, wrapped lines joined.
  int lines(const std::string& line, testbench::tmux::Session* s = nullptr) {
    std::istringstream screen((s != nullptr ? *s : s_).pane().tmux("capture-pane -p -J -S - -t probe"));
    int count = 0;
    for (std::string text; std::getline(screen, text);) {
      text.erase(text.find_last_not_of(' ') + 1);
      count += text == line ? 1 : 0;
    }
    return count;
  }
  bool shows_lines(const std::string& line, int count) {
    return testbench::process::eventually([&] { return lines(line) == count; }, 10.0);
  }
  // Clock ticks of CPU the process has used.
  static long cpu_ticks(int pid) {
    const std::string stat = testbench::ReadFileBytes("/proc/" + std::to_string(pid) + "/stat");
    std::istringstream fields(stat.substr(stat.rfind(')') + 2));
    std::string field;
    long ticks = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
      if (i == 14 || i == 15) ticks += std::atol(field.c_str());
    }
    return ticks;
  }
  // True when the process sleeps in one call that waits for a file for a long time: poll(2)
  // for half a second or more (or for ever), or ppoll(2), whose time /proc does not show. A
  // loop that looked again and again would be running, or waiting a moment each time.
  static bool waits_long(int pid, std::string& call) {
    if (!testbench::process::blocked_reading(pid)) return false;
    call = testbench::ReadFileBytes("/proc/" + std::to_string(pid) + "/syscall");
    std::istringstream fields(call);
    long number = -1;
    std::string fds, count, timeout;
    if (!(fields >> number >> fds >> count >> timeout)) return false;
#ifdef SYS_poll
    if (number == SYS_poll) {
      const int milliseconds = static_cast<int>(std::strtoul(timeout.c_str(), nullptr, 16));
      return milliseconds < 0 || milliseconds >= 500;
    }
#endif
    return number == SYS_ppoll;
  }
  testbench::tmux::Session s_;
};

TEST_F(WatchMode, ServesRequestsInARowPastABadOneUntilCtrlC) {
  start(s_.dir(), "drawing");
  const std::string waiting = "Waiting for TALH in " + drawing() + " (Ctrl-C stops)";
  ASSERT_TRUE(shows_lines(waiting, 1)) << s_.screen();
  const int watcher = s_.pid();
  ASSERT_GT(watcher, 0);
  // Waiting is one blocking call at a time, which uses no CPU until the folder changes or
  // the next look at its name is due.
  std::string call;
  EXPECT_TRUE(testbench::process::eventually([&] { return waits_long(watcher, call); })) << call;

  // A talvex.dat cut short: TALVEX says why, and the watch goes on.
  write_request(drawing(), "0\r\n1\r\n2\r\n");
  ASSERT_TRUE(shows_lines("talvex: TALVEX.DAT: only 3 of 114 lines; nothing saved; press Return in AutoCAD", 1))
      << s_.screen();
  ASSERT_TRUE(shows_lines(waiting, 2)) << s_.screen();

  write_request(drawing(), talh_request::dos_values());
  ASSERT_TRUE(s_.ready()) << s_.screen();
  ASSERT_TRUE(edit_ucsicon(s_)) << s_.screen();
  ASSERT_TRUE(s_.leave(true)) << s_.screen();
  ASSERT_TRUE(shows_lines("END: the changes are in $$$.LSP; press Return in AutoCAD", 1)) << s_.screen();
  ASSERT_TRUE(shows_lines(waiting, 3)) << s_.screen();
  const std::string script = testbench::ReadFileBytes(drawing() + "/$$$.LSP");
  EXPECT_NE(script.find("(setvar \"ucsicon\" 2)\r\n"), std::string::npos) << script;
  EXPECT_FALSE(fs::exists(drawing() + "/$$$.lsp")) << "one script, under the name DOS knows";

  // AutoCAD loads the script, which deletes itself; the next TALH ends with QUIT.
  fs::remove(drawing() + "/$$$.LSP");
  write_request(drawing(), talh_request::dos_values());
  ASSERT_TRUE(s_.ready()) << s_.screen();
  ASSERT_TRUE(s_.leave(false)) << s_.screen();
  ASSERT_TRUE(shows_lines("QUIT: nothing saved; press Return in AutoCAD", 1)) << s_.screen();
  ASSERT_TRUE(shows_lines(waiting, 4)) << s_.screen();
  EXPECT_EQ(testbench::ReadFileBytes(drawing() + "/$$$.LSP"), testbench::TalhPlaceholder());

  s_.pane().keys("C-c");
  ASSERT_TRUE(s_.exited(0)) << s_.screen();
  s_.expect_terminal_given_back("Ctrl-C");
}

// A request that was waiting before the watch began is served at once; SIGTERM in the
// middle of an edit then ends the process as it ends TALVEX alone, writing nothing.
TEST_F(WatchMode, SigtermWhileEditingEndsAsTalvexAloneDoes) {
  write_request(drawing(), talh_request::dos_values());
  start(drawing(), "");
  ASSERT_TRUE(s_.ready()) << s_.screen();
  ASSERT_TRUE(s_.bar_after("a", "aflags")) << s_.screen();
  ASSERT_TRUE(s_.pick("aflags")) << s_.screen();
  ASSERT_TRUE(s_.key("Enter", [&] { return s_.input_window_on("aflags"); })) << s_.screen();
  ::kill(s_.pid(), SIGTERM);
  ASSERT_TRUE(s_.exited(143)) << s_.screen();
  s_.expect_terminal_given_back("SIGTERM");
  EXPECT_EQ(testbench::ReadFileBytes(drawing() + "/$$$.LSP"), testbench::TalhPlaceholder());
}

// Where inotify is not there (here strace makes it fail), a look at the folder at a steady
// pace finds the request.
TEST_F(WatchMode, WithoutInotifyLooksAtTheFolderFindTheRequest) {
  const std::string strace = "strace -f -e trace=inotify_init1 -e inject=inotify_init1:error=ENOSYS -o ";
  int status = -1;
  testbench::shell::run(strace + "/dev/null true 2>/dev/null", &status);
  if (status != 0) GTEST_SKIP() << "strace is not installed or may not trace here";
  const std::string trace = s_.dir() + "/trace";
  start(drawing(), "", strace + testbench::shell::quote(trace));
  ASSERT_TRUE(s_.shows("Waiting for TALH in " + drawing())) << s_.screen();
  EXPECT_NE(testbench::ReadFileBytes(trace).find("ENOSYS"), std::string::npos) << testbench::ReadFileBytes(trace);
  write_request(drawing(), talh_request::dos_values());
  ASSERT_TRUE(s_.ready()) << s_.screen();
  ASSERT_TRUE(s_.leave(false)) << s_.screen();
  ASSERT_TRUE(s_.shows("QUIT: nothing saved; press Return in AutoCAD")) << s_.screen();
}

// Where other machines write the folder (a share, WSL's /mnt/c), inotify sees none of their
// writes: here the request is written underneath a bindfs mount of the folder, and the
// watch on the mount finds it by its looks.
TEST_F(WatchMode, AFolderWrittenUnderneathAFuseMountIsServed) {
  if (const std::string missing = fuse_missing("bindfs"); !missing.empty()) GTEST_SKIP() << missing;
  const std::string shared = s_.dir() + "/shared";
  fs::create_directory(shared);
  const FuseMount mount("bindfs " + testbench::shell::quote(drawing()) + " " + testbench::shell::quote(shared), shared);
  if (!mount.mounted()) GTEST_SKIP() << "bindfs cannot mount here: " << mount.said();
  start(s_.dir(), "shared");
  ASSERT_TRUE(shows_lines("Waiting for TALH in " + shared + " (Ctrl-C stops)", 1)) << s_.screen();
  write_request(drawing(), talh_request::dos_values());
  ASSERT_TRUE(s_.ready()) << s_.screen();
  ASSERT_TRUE(edit_ucsicon(s_)) << s_.screen();
  ASSERT_TRUE(s_.leave(true)) << s_.screen();
  ASSERT_TRUE(shows_lines("END: the changes are in $$$.LSP; press Return in AutoCAD", 1)) << s_.screen();
  EXPECT_NE(testbench::ReadFileBytes(drawing() + "/$$$.LSP").find("(setvar \"ucsicon\" 2)\r\n"), std::string::npos);
  s_.pane().keys("C-c");
  ASSERT_TRUE(s_.exited(0)) << s_.screen();
}

// Return pressed in AutoCAD while TALVEX runs: AutoCAD loads the placeholder, which deletes
// itself. END then writes nothing, and says so plainly, in the watch and in TALVEX run by
// hand; neither asks for Return.
TEST_F(WatchMode, EndAfterAnEarlyReturnSaysAutoCadHasGoneOn) {
  const std::string gone_on =
      "talvex: $$$.lsp: AutoCAD has gone on: TALH's $$$.lsp was loaded there before END, so none of these "
      "changes reached it and none were saved; type TALH in AutoCAD to make them again";
  for (const bool watched : {true, false}) {
    SCOPED_TRACE(watched ? "talvex --watch" : "talvex by hand");
    testbench::tmux::Session s;
    const std::string folder = s.dir() + "/drawing";
    fs::create_directory(folder);
    write_request(folder, talh_request::dos_values());
    s.start_in(folder, "TERM=tmux-256color", "", watched ? "--watch" : "");
    ASSERT_TRUE(s.ready()) << s.screen();
    ASSERT_TRUE(edit_ucsicon(s)) << s.screen();
    fs::remove(folder + "/$$$.LSP");
    ASSERT_TRUE(s.leave(true)) << s.screen();
    ASSERT_TRUE(testbench::process::eventually([&] { return lines(gone_on, &s) == 1; })) << s.screen();
    if (watched) {
      ASSERT_TRUE(testbench::process::eventually([&] {
        return lines("Waiting for TALH in " + folder + " (Ctrl-C stops)", &s) == 2;
      })) << s.screen();
    } else {
      ASSERT_TRUE(s.exited(1)) << s.screen();
    }
    EXPECT_EQ(s.pane().tmux("capture-pane -p -J -S - -t probe").find("press Return"), std::string::npos);
    EXPECT_FALSE(fs::exists(folder + "/$$$.lsp"));
    EXPECT_FALSE(fs::exists(folder + "/$$$.LSP"));
    if (!watched) continue;
    // QUIT after an early Return has lost nothing, and asks for no Return either.
    write_request(folder, talh_request::dos_values());
    ASSERT_TRUE(s.ready()) << s.screen();
    fs::remove(folder + "/$$$.LSP");
    ASSERT_TRUE(s.leave(false)) << s.screen();
    ASSERT_TRUE(testbench::process::eventually([&] {
      return lines("QUIT: nothing saved; AutoCAD has already gone on", &s) == 1;
    })) << s.screen();
  }
}

// Two requests within a millisecond make one run, on the second's values, reported by what
// it did; a request made while TALVEX runs (AutoCAD gone on, TALH typed again) is not
// written over by END, and the next run serves it.
TEST_F(WatchMode, EachRunServesOneRequestAndIsReportedByWhatItDid) {
  start(drawing(), "");
  const std::string waiting = "Waiting for TALH in " + drawing() + " (Ctrl-C stops)";
  ASSERT_TRUE(shows_lines(waiting, 1)) << s_.screen();
  write_request(drawing(), values_with_aflags("1"));
  write_request(drawing(), values_with_aflags("2"));
  ASSERT_TRUE(s_.ready()) << s_.screen();
  EXPECT_EQ(shown_aflags(s_), "2");
  ASSERT_TRUE(s_.leave(false)) << s_.screen();
  ASSERT_TRUE(shows_lines("QUIT: nothing saved; press Return in AutoCAD", 1)) << s_.screen();
  ASSERT_TRUE(shows_lines(waiting, 2)) << s_.screen();

  write_request(drawing(), values_with_aflags("3"));
  ASSERT_TRUE(s_.ready()) << s_.screen();
  EXPECT_EQ(shown_aflags(s_), "3");
  write_request(drawing(), values_with_aflags("4"));
  ASSERT_TRUE(s_.leave(true)) << s_.screen();
  // The next run follows at once, past a blank screen between the two; its line and the
  // END's are read once it has ended.
  ASSERT_TRUE(testbench::process::eventually([&] { return s_.screen().find("Variables") == std::string::npos; }));
  ASSERT_TRUE(s_.ready()) << s_.screen();
  EXPECT_EQ(shown_aflags(s_), "4");
  ASSERT_TRUE(s_.leave(false)) << s_.screen();
  ASSERT_TRUE(shows_lines("QUIT: nothing saved; press Return in AutoCAD", 2)) << s_.screen();
  EXPECT_EQ(lines("talvex: $$$.LSP: AutoCAD has gone on to a new TALH, so none of these changes reached it and "
                  "none were saved; make them again for the new one"),
            1);
  ASSERT_TRUE(shows_lines(waiting, 4)) << s_.screen();
  EXPECT_EQ(lines("END: the changes are in $$$.LSP; press Return in AutoCAD"), 0);
  EXPECT_EQ(testbench::ReadFileBytes(drawing() + "/$$$.LSP"), testbench::TalhPlaceholder());
}

TEST_F(WatchMode, ASecondWatchOnTheFolderSaysOneServesItAlready) {
  start(drawing(), "");
  ASSERT_TRUE(shows_lines("Waiting for TALH in " + drawing() + " (Ctrl-C stops)", 1)) << s_.screen();
  testbench::tmux::Session second;
  second.start_in(drawing(), "TERM=tmux-256color", "", "--watch");
  ASSERT_TRUE(second.exited(1)) << second.screen();
  EXPECT_EQ(lines("talvex: another talvex --watch already serves " + drawing(), &second), 1) << second.screen();
  write_request(drawing(), talh_request::dos_values());
  ASSERT_TRUE(s_.ready()) << s_.screen();
  ASSERT_TRUE(s_.leave(false)) << s_.screen();
  ASSERT_TRUE(shows_lines("QUIT: nothing saved; press Return in AutoCAD", 1)) << s_.screen();
}

// The folder is followed by its name: moved away or removed, it is waited for, and the
// folder made again under that name is served.
TEST_F(WatchMode, TheFolderMovedOrRemovedIsFollowedByItsName) {
  start(s_.dir(), "drawing");
  const std::string waiting = "Waiting for TALH in " + drawing() + " (Ctrl-C stops)";
  const std::string gone = "The folder " + drawing() + " is gone; waiting for a folder of that name (Ctrl-C stops)";
  ASSERT_TRUE(shows_lines(waiting, 1)) << s_.screen();
  fs::rename(drawing(), drawing() + ".old");
  ASSERT_TRUE(shows_lines(gone, 1)) << s_.screen();
  fs::create_directory(drawing());
  ASSERT_TRUE(shows_lines(waiting, 2)) << s_.screen();
  fs::remove_all(drawing());
  ASSERT_TRUE(shows_lines(gone, 2)) << s_.screen();
  fs::create_directory(drawing());
  ASSERT_TRUE(shows_lines(waiting, 3)) << s_.screen();
  write_request(drawing(), talh_request::dos_values());
  ASSERT_TRUE(s_.ready()) << s_.screen();
  ASSERT_TRUE(s_.leave(false)) << s_.screen();
  ASSERT_TRUE(shows_lines("QUIT: nothing saved; press Return in AutoCAD", 1)) << s_.screen();
}

// As a user without root's rights (nobody, when the tests run as root): a folder that can
// be entered but not listed is refused in one line; a request written while the watched
// folder could not be read is served once it can.
TEST_F(WatchMode, AFolderThatCannotBeListed) {
  const bool root = ::geteuid() == 0;
  const std::string as_user = root ? "setpriv --reuid=65534 --regid=65534 --clear-groups" : "";
  ASSERT_EQ(::chmod(s_.dir().c_str(), 0755), 0);
  const std::string locked = s_.dir() + "/locked";
  fs::create_directory(locked);
  // Root's folder of mode 711 for nobody; the user's own without its read bit.
  ASSERT_EQ(::chmod(locked.c_str(), root ? 0711 : 0311), 0);
  start(s_.dir(), "locked", as_user);
  ASSERT_TRUE(s_.exited(1)) << s_.screen();
  EXPECT_EQ(lines("talvex: cannot list " + locked + ": Permission denied"), 1) << s_.screen();
  ASSERT_EQ(::chmod(locked.c_str(), 0755), 0);

  testbench::tmux::Session s;
  ASSERT_EQ(::chmod(s.dir().c_str(), 0755), 0);
  const std::string folder = s.dir() + "/drawing";
  fs::create_directory(folder);
  if (root) {
    ASSERT_EQ(::chown(folder.c_str(), 65534, 65534), 0);
  }
  s.start_in(folder, "TERM=tmux-256color", as_user, "--watch");
  ASSERT_TRUE(s.shows("Waiting for TALH in " + folder)) << s.screen();
  ASSERT_EQ(::chmod(folder.c_str(), 0300), 0);
  write_request(folder, talh_request::dos_values());
  ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
  ASSERT_TRUE(s.ready()) << s.screen();
  ASSERT_TRUE(s.leave(false)) << s.screen();
  ASSERT_TRUE(s.shows("QUIT: nothing saved; press Return in AutoCAD")) << s.screen();
}

// Other programs creating, writing, renaming and removing files in a folder of 10,000: the
// watch looks only at events on TALH's files, so it takes a small part of the CPU the storm
// itself takes (at most 1 % of a core is bench/watch_bench's target), and still serves a
// request afterwards.
TEST_F(WatchMode, AStormOfOtherFilesInABigFolderCostsTheWatchLittle) {
  for (int i = 0; i < 10000; ++i) std::ofstream(drawing() + "/f" + std::to_string(i));
  start(drawing(), "");
  ASSERT_TRUE(shows_lines("Waiting for TALH in " + drawing() + " (Ctrl-C stops)", 1)) << s_.screen();
  const int watcher = s_.pid();
  ASSERT_GT(watcher, 0);
  const long before = cpu_ticks(watcher);
  const pid_t storm = ::fork();
  ASSERT_GE(storm, 0);
  if (storm == 0) {
    if (::chdir(drawing().c_str()) != 0) ::_exit(1);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    for (long i = 0; std::chrono::steady_clock::now() < end; ++i) {
      const std::string made = "n" + std::to_string(i % 5000), moved = "m" + std::to_string(i % 5000);
      const int fd = ::open(made.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (fd < 0 || ::write(fd, "x", 1) != 1 || ::close(fd) != 0) ::_exit(1);
      if (::rename(made.c_str(), moved.c_str()) != 0 || ::unlink(moved.c_str()) != 0) ::_exit(1);
    }
    ::_exit(0);
  }
  int status = 0;
  rusage usage {};
  ASSERT_EQ(::wait4(storm, &status, 0, &usage), storm);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  const double watch_cpu = static_cast<double>(cpu_ticks(watcher) - before) / static_cast<double>(::sysconf(_SC_CLK_TCK));
  const double storm_cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  std::cout << "CPU during the storm: the watch " << watch_cpu << " s, the storm " << storm_cpu << " s\n";
  EXPECT_LT(watch_cpu, 0.05 * storm_cpu);
  write_request(drawing(), talh_request::dos_values());
  ASSERT_TRUE(s_.ready()) << s_.screen();
  ASSERT_TRUE(s_.leave(false)) << s_.screen();
  ASSERT_TRUE(shows_lines("QUIT: nothing saved; press Return in AutoCAD", 1)) << s_.screen();
}

// A FAT drive (a USB stick, a DOS disk image) mounted through FUSE holds no modes: the
// script is written there all the same.
TEST_F(WatchMode, EndWritesTheScriptOnAFatDriveThroughFuse) {
  if (const std::string missing = fuse_missing("fusefat"); !missing.empty()) GTEST_SKIP() << missing;
  int status = -1;
  const std::string image = s_.dir() + "/drive.img";
  const std::string made =
      testbench::shell::run("mkfs.fat -C " + testbench::shell::quote(image) + " 2048 2>&1", &status);
  if (status != 0) GTEST_SKIP() << "mkfs.fat (dosfstools) cannot make a FAT image: " << made;
  const std::string fat = s_.dir() + "/fat";
  fs::create_directory(fat);
  const FuseMount mount("fusefat -o rw+ " + testbench::shell::quote(image) + " " + testbench::shell::quote(fat), fat);
  if (!mount.mounted()) GTEST_SKIP() << "fusefat cannot mount here: " << mount.said();
  start(s_.dir(), "fat");
  ASSERT_TRUE(shows_lines("Waiting for TALH in " + fat + " (Ctrl-C stops)", 1)) << s_.screen();
  write_request(fat, talh_request::dos_values());
  ASSERT_TRUE(s_.ready()) << s_.screen();
  ASSERT_TRUE(edit_ucsicon(s_)) << s_.screen();
  ASSERT_TRUE(s_.leave(true)) << s_.screen();
  ASSERT_TRUE(shows_lines("END: the changes are in $$$.LSP; press Return in AutoCAD", 1)) << s_.screen();
  EXPECT_NE(testbench::ReadFileBytes(fat + "/$$$.LSP").find("(setvar \"ucsicon\" 2)\r\n"), std::string::npos);
  s_.pane().keys("C-c");
  ASSERT_TRUE(s_.exited(0)) << s_.screen();
}

TEST(WatchCommandLine, AnEmptyFolderNameIsRefusedInOneLine) {
  int status = -1;
  const std::string said =
      testbench::shell::run(testbench::shell::quote(Talvex) + " --watch '' 2>&1 </dev/null", &status);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(said, "talvex: --watch '': a folder's name cannot be empty (leave it out for this folder)\n");
}

}  // namespace
