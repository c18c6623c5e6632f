// talvex --watch in a real terminal (tmux), as a user leaves it running beside AutoCAD in
// an emulator: TALH's requests served one after another, each ended with its one line; a
// talvex.dat that cannot be read reported and waited past; no CPU while waiting; Ctrl-C
// while waiting, and SIGTERM while editing, each leaving the terminal as it was found; the
// steady looks where inotify fails or cannot see the writer (a folder written
// underneath a FUSE mount); Return pressed in AutoCAD before END; two requests at once; a
// second watch; the folder moved, removed and made again, or unreadable; a storm of other
// files in a folder of 10,000; a FAT drive through FUSE.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>

#include "testbench/expected_script.h"
#include "testbench/tmux.h"
#include "tests/talvex_pane.h"

namespace {

namespace fs = std::filesystem;
using talvex_pane::write_request;

const std::string Talvex = TALVEN_BINARY_DIR "/talvex/talvex";

// The sample values with aflags, their first line, set to `aflags`: requests told apart.
std::string values_with_aflags(const std::string& aflags) {
  const std::string values = talvex_pane::dos_values();
  return aflags + values.substr(values.find("\r\n"));
}

// aflags as the TALVEX in `pane` shows it once picked: which request it serves.
std::string shown_aflags(tmux::Pane& pane) {
  talvex_pane::press(pane, "a");
  pane.keys("Enter");
  if (!tmux::eventually([&] { return talvex_pane::after(pane, 2, "Current Variable :") == "aflags"; })) return "";
  return talvex_pane::after(pane, 3, "Current Value :");
}

// Why a FUSE file system cannot be mounted here by `program`, or nothing.
std::string fuse_missing(const std::string& program) {
  if (::access("/dev/fuse", R_OK | W_OK) != 0) return "/dev/fuse cannot be opened here";
  int status = -1;
  tmux::run("command -v " + program + " >/dev/null 2>&1", &status);
  return status == 0 ? "" : program + " is not installed (tools/deps.sh test installs it)";
}

// A FUSE file system mounted at `point` by `command` for the object's lifetime.
class FuseMount {
 public:
  FuseMount(const std::string& command, const std::string& point) : point_(point) {
    said_ = tmux::run(command + " 2>&1", &status_);
    struct stat at {}, above {};
    mounted_ = status_ == 0 && ::stat(point.c_str(), &at) == 0 &&
               ::stat(fs::path(point).parent_path().c_str(), &above) == 0 && at.st_dev != above.st_dev;
  }
  ~FuseMount() {
    if (mounted_) tmux::run("fusermount -u -z " + tmux::quote(point_) + " 2>&1");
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
  // talvex --watch `arguments` from the folder `from`, with Ctrl-C left to the program
  // (the shell waits it out rather than dying with it).
  // `runner` goes before the program.
  void start(const std::string& from, const std::string& arguments, const std::string& runner = "") {
    pane_.start_watched("trap : INT; cd " + tmux::quote(from) + "; env LANG=C.UTF-8 TERM=tmux-256color " + runner +
                        " " + tmux::quote(Talvex) + " --watch " + arguments);
  }
  std::string drawing() const { return pane_.dir() + "/drawing"; }
  // How often `line` is a whole line of the pane and its history, wrapped lines joined.
  int lines(const std::string& line, tmux::Pane* pane = nullptr) {
    std::istringstream screen((pane != nullptr ? *pane : pane_).tmux("capture-pane -p -J -S - -t probe"));
    int count = 0;
    for (std::string text; std::getline(screen, text);) {
      text.erase(text.find_last_not_of(' ') + 1);
      count += text == line ? 1 : 0;
    }
    return count;
  }
  bool shows_lines(const std::string& line, int count) {
    return tmux::eventually([&] { return lines(line) == count; }, 10.0);
  }
  // The watcher's process: the child of the pane's shell.
  int pid() {
    const std::string shell = pane_.flag("pane_pid");
    return shell.empty() ? 0 : std::atoi(tmux::run("ps -o pid= --ppid " + shell).c_str());
  }
  // Clock ticks of CPU the process has used.
  static long cpu_ticks(int pid) {
    const std::string stat = tmux::read_file("/proc/" + std::to_string(pid) + "/stat");
    std::istringstream fields(stat.substr(stat.rfind(')') + 2));
    std::string field;
    long ticks = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
      if (i == 14 || i == 15) ticks += std::atol(field.c_str());
    }
    return ticks;
  }
  void expect_terminal_given_back() {
    const std::string after = pane_.dir() + "/after";
    ASSERT_TRUE(tmux::eventually([&] { return !tmux::read_file(after).empty(); }));
    EXPECT_EQ(tmux::read_file(after), tmux::read_file(pane_.dir() + "/before"));
    EXPECT_EQ(pane_.flag("alternate_on"), "0");
    EXPECT_EQ(pane_.flag("cursor_flag"), "1");
  }

  tmux::Pane pane_;
};

TEST_F(WatchMode, ServesRequestsInARowPastABadOneUntilCtrlC) {
  start(pane_.dir(), "drawing");
  const std::string waiting = "Waiting for TALH in " + drawing() + " (Ctrl-C stops)";
  ASSERT_TRUE(shows_lines(waiting, 1)) << pane_.screen();
  const int watcher = pid();
  ASSERT_GT(watcher, 0);
  // Waiting is one blocking call: a loop that looked again and again would show here.
  const long ticks = cpu_ticks(watcher);
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  EXPECT_LE(cpu_ticks(watcher) - ticks, 1);

  // A talvex.dat cut short: TALVEX says why, and the watch goes on.
  write_request(drawing(), "0\r\n1\r\n2\r\n");
  ASSERT_TRUE(shows_lines("talvex: TALVEX.DAT: only 3 of 114 lines; nothing saved; press Return in AutoCAD", 1))
      << pane_.screen();
  ASSERT_TRUE(shows_lines(waiting, 2)) << pane_.screen();

  write_request(drawing(), talvex_pane::dos_values());
  ASSERT_TRUE(talvex_pane::started(pane_)) << pane_.screen();
  ASSERT_TRUE(talvex_pane::edit_ucsicon(pane_)) << pane_.screen();
  ASSERT_TRUE(talvex_pane::leave(pane_, true)) << pane_.screen();
  ASSERT_TRUE(shows_lines("END: the changes are in $$$.LSP; press Return in AutoCAD", 1)) << pane_.screen();
  ASSERT_TRUE(shows_lines(waiting, 3)) << pane_.screen();
  const std::string script = ReadFileBytes(drawing() + "/$$$.LSP");
  EXPECT_NE(script.find("(setvar \"ucsicon\" 2)\r\n"), std::string::npos) << script;
  EXPECT_FALSE(fs::exists(drawing() + "/$$$.lsp")) << "one script, under the name DOS knows";

  // AutoCAD loads the script, which deletes itself; the next TALH ends with QUIT.
  fs::remove(drawing() + "/$$$.LSP");
  write_request(drawing(), talvex_pane::dos_values());
  ASSERT_TRUE(talvex_pane::started(pane_)) << pane_.screen();
  ASSERT_TRUE(talvex_pane::leave(pane_, false)) << pane_.screen();
  ASSERT_TRUE(shows_lines("QUIT: nothing saved; press Return in AutoCAD", 1)) << pane_.screen();
  ASSERT_TRUE(shows_lines(waiting, 4)) << pane_.screen();
  EXPECT_EQ(ReadFileBytes(drawing() + "/$$$.LSP"), TalhPlaceholder());

  pane_.keys("C-c");
  ASSERT_TRUE(pane_.shows("EXIT 0\n")) << pane_.screen();
  expect_terminal_given_back();
}

// A request that was waiting before the watch began is served at once; SIGTERM in the
// middle of an edit then ends the process as it ends TALVEX alone, writing nothing.
TEST_F(WatchMode, SigtermWhileEditingEndsAsTalvexAloneDoes) {
  write_request(drawing(), talvex_pane::dos_values());
  start(drawing(), "");
  ASSERT_TRUE(talvex_pane::started(pane_)) << pane_.screen();
  talvex_pane::press(pane_, "a");
  pane_.keys("Enter");
  ASSERT_TRUE(tmux::eventually([&] { return talvex_pane::after(pane_, 2, "Current Variable :") == "aflags"; }));
  pane_.keys("Enter");
  ASSERT_TRUE(tmux::eventually([&] { return pane_.line(11).find("aflags") != std::string::npos; }))
      << pane_.screen();
  ::kill(pid(), SIGTERM);
  ASSERT_TRUE(pane_.shows("EXIT 143\n")) << pane_.screen();
  expect_terminal_given_back();
  EXPECT_EQ(ReadFileBytes(drawing() + "/$$$.LSP"), TalhPlaceholder());
}

// Where inotify is not there (here strace makes it fail), a look at the folder at a steady
// pace finds the request.
TEST_F(WatchMode, WithoutInotifyLooksAtTheFolderFindTheRequest) {
  const std::string strace = "strace -f -e trace=inotify_init1 -e inject=inotify_init1:error=ENOSYS -o ";
  int status = -1;
  tmux::run(strace + "/dev/null true 2>/dev/null", &status);
  if (status != 0) GTEST_SKIP() << "strace is not installed or may not trace here";
  const std::string trace = pane_.dir() + "/trace";
  start(drawing(), "", strace + tmux::quote(trace));
  ASSERT_TRUE(pane_.shows("Waiting for TALH in " + drawing())) << pane_.screen();
  EXPECT_NE(ReadFileBytes(trace).find("ENOSYS"), std::string::npos) << ReadFileBytes(trace);
  write_request(drawing(), talvex_pane::dos_values());
  ASSERT_TRUE(talvex_pane::started(pane_)) << pane_.screen();
  ASSERT_TRUE(talvex_pane::leave(pane_, false)) << pane_.screen();
  ASSERT_TRUE(pane_.shows("QUIT: nothing saved; press Return in AutoCAD")) << pane_.screen();
}

// Where other machines write the folder (a share, WSL's /mnt/c), inotify sees none of their
// writes: here the request is written underneath a bindfs mount of the folder, and the
// watch on the mount finds it by its looks.
TEST_F(WatchMode, AFolderWrittenUnderneathAFuseMountIsServed) {
  if (const std::string missing = fuse_missing("bindfs"); !missing.empty()) GTEST_SKIP() << missing;
  const std::string shared = pane_.dir() + "/shared";
  fs::create_directory(shared);
  const FuseMount mount("bindfs " + tmux::quote(drawing()) + " " + tmux::quote(shared), shared);
  if (!mount.mounted()) GTEST_SKIP() << "bindfs cannot mount here: " << mount.said();
  start(pane_.dir(), "shared");
  ASSERT_TRUE(shows_lines("Waiting for TALH in " + shared + " (Ctrl-C stops)", 1)) << pane_.screen();
  write_request(drawing(), talvex_pane::dos_values());
  ASSERT_TRUE(talvex_pane::started(pane_)) << pane_.screen();
  ASSERT_TRUE(talvex_pane::edit_ucsicon(pane_)) << pane_.screen();
  ASSERT_TRUE(talvex_pane::leave(pane_, true)) << pane_.screen();
  ASSERT_TRUE(shows_lines("END: the changes are in $$$.LSP; press Return in AutoCAD", 1)) << pane_.screen();
  EXPECT_NE(ReadFileBytes(drawing() + "/$$$.LSP").find("(setvar \"ucsicon\" 2)\r\n"), std::string::npos);
  pane_.keys("C-c");
  ASSERT_TRUE(pane_.shows("EXIT 0\n")) << pane_.screen();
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
    tmux::Pane pane;
    const std::string folder = pane.dir() + "/drawing";
    fs::create_directory(folder);
    write_request(folder, talvex_pane::dos_values());
    pane.start("cd " + tmux::quote(folder) + "; env LANG=C.UTF-8 TERM=tmux-256color " + tmux::quote(Talvex) +
               (watched ? " --watch" : "") + "; echo \"EXIT $?\"; exec sleep 600");
    ASSERT_TRUE(talvex_pane::started(pane)) << pane.screen();
    ASSERT_TRUE(talvex_pane::edit_ucsicon(pane)) << pane.screen();
    fs::remove(folder + "/$$$.LSP");
    ASSERT_TRUE(talvex_pane::leave(pane, true)) << pane.screen();
    ASSERT_TRUE(tmux::eventually([&] { return lines(gone_on, &pane) == 1; })) << pane.screen();
    if (watched) {
      ASSERT_TRUE(tmux::eventually([&] { return lines("Waiting for TALH in " + folder + " (Ctrl-C stops)", &pane) == 2; }))
          << pane.screen();
    } else {
      ASSERT_TRUE(pane.shows("EXIT 1\n")) << pane.screen();
    }
    EXPECT_EQ(pane.tmux("capture-pane -p -J -S - -t probe").find("press Return"), std::string::npos);
    EXPECT_FALSE(fs::exists(folder + "/$$$.lsp"));
    EXPECT_FALSE(fs::exists(folder + "/$$$.LSP"));
    if (!watched) continue;
    // QUIT after an early Return has lost nothing, and asks for no Return either.
    write_request(folder, talvex_pane::dos_values());
    ASSERT_TRUE(talvex_pane::started(pane)) << pane.screen();
    fs::remove(folder + "/$$$.LSP");
    ASSERT_TRUE(talvex_pane::leave(pane, false)) << pane.screen();
    ASSERT_TRUE(tmux::eventually([&] { return lines("QUIT: nothing saved; AutoCAD has already gone on", &pane) == 1; }))
        << pane.screen();
  }
}

// Two requests within a millisecond make one run, on the second's values, reported by what
// it did; a request made while TALVEX runs (AutoCAD gone on, TALH typed again) is not
// written over by END, and the next run serves it.
TEST_F(WatchMode, EachRunServesOneRequestAndIsReportedByWhatItDid) {
  start(drawing(), "");
  const std::string waiting = "Waiting for TALH in " + drawing() + " (Ctrl-C stops)";
  ASSERT_TRUE(shows_lines(waiting, 1)) << pane_.screen();
  write_request(drawing(), values_with_aflags("1"));
  write_request(drawing(), values_with_aflags("2"));
  ASSERT_TRUE(talvex_pane::started(pane_)) << pane_.screen();
  EXPECT_EQ(shown_aflags(pane_), "2");
  ASSERT_TRUE(talvex_pane::leave(pane_, false)) << pane_.screen();
  ASSERT_TRUE(shows_lines("QUIT: nothing saved; press Return in AutoCAD", 1)) << pane_.screen();
  ASSERT_TRUE(shows_lines(waiting, 2)) << pane_.screen();

  write_request(drawing(), values_with_aflags("3"));
  ASSERT_TRUE(talvex_pane::started(pane_)) << pane_.screen();
  EXPECT_EQ(shown_aflags(pane_), "3");
  write_request(drawing(), values_with_aflags("4"));
  ASSERT_TRUE(talvex_pane::leave(pane_, true)) << pane_.screen();
  // The next run follows at once, past a blank screen between the two; its line and the
  // END's are read once it has ended.
  ASSERT_TRUE(tmux::eventually([&] { return pane_.screen().find("Variables") == std::string::npos; }));
  ASSERT_TRUE(talvex_pane::started(pane_)) << pane_.screen();
  EXPECT_EQ(shown_aflags(pane_), "4");
  ASSERT_TRUE(talvex_pane::leave(pane_, false)) << pane_.screen();
  ASSERT_TRUE(shows_lines("QUIT: nothing saved; press Return in AutoCAD", 2)) << pane_.screen();
  EXPECT_EQ(lines("talvex: $$$.LSP: AutoCAD has gone on to a new TALH, so none of these changes reached it and "
                  "none were saved; make them again for the new one"),
            1);
  ASSERT_TRUE(shows_lines(waiting, 4)) << pane_.screen();
  EXPECT_EQ(lines("END: the changes are in $$$.LSP; press Return in AutoCAD"), 0);
  EXPECT_EQ(ReadFileBytes(drawing() + "/$$$.LSP"), TalhPlaceholder());
}

TEST_F(WatchMode, ASecondWatchOnTheFolderSaysOneServesItAlready) {
  start(drawing(), "");
  ASSERT_TRUE(shows_lines("Waiting for TALH in " + drawing() + " (Ctrl-C stops)", 1)) << pane_.screen();
  tmux::Pane second;
  second.start("cd " + tmux::quote(drawing()) + "; env LANG=C.UTF-8 TERM=tmux-256color " + tmux::quote(Talvex) +
               " --watch; echo \"EXIT $?\"; exec sleep 600");
  ASSERT_TRUE(second.shows("EXIT 1\n")) << second.screen();
  EXPECT_EQ(lines("talvex: another talvex --watch already serves " + drawing(), &second), 1) << second.screen();
  write_request(drawing(), talvex_pane::dos_values());
  ASSERT_TRUE(talvex_pane::started(pane_)) << pane_.screen();
  ASSERT_TRUE(talvex_pane::leave(pane_, false)) << pane_.screen();
  ASSERT_TRUE(shows_lines("QUIT: nothing saved; press Return in AutoCAD", 1)) << pane_.screen();
}

// The folder is followed by its name: moved away or removed, it is waited for, and the
// folder made again under that name is served.
TEST_F(WatchMode, TheFolderMovedOrRemovedIsFollowedByItsName) {
  start(pane_.dir(), "drawing");
  const std::string waiting = "Waiting for TALH in " + drawing() + " (Ctrl-C stops)";
  const std::string gone = "The folder " + drawing() + " is gone; waiting for a folder of that name (Ctrl-C stops)";
  ASSERT_TRUE(shows_lines(waiting, 1)) << pane_.screen();
  fs::rename(drawing(), drawing() + ".old");
  ASSERT_TRUE(shows_lines(gone, 1)) << pane_.screen();
  fs::create_directory(drawing());
  ASSERT_TRUE(shows_lines(waiting, 2)) << pane_.screen();
  fs::remove_all(drawing());
  ASSERT_TRUE(shows_lines(gone, 2)) << pane_.screen();
  fs::create_directory(drawing());
  ASSERT_TRUE(shows_lines(waiting, 3)) << pane_.screen();
  write_request(drawing(), talvex_pane::dos_values());
  ASSERT_TRUE(talvex_pane::started(pane_)) << pane_.screen();
  ASSERT_TRUE(talvex_pane::leave(pane_, false)) << pane_.screen();
  ASSERT_TRUE(shows_lines("QUIT: nothing saved; press Return in AutoCAD", 1)) << pane_.screen();
}

// As a user without root's rights (nobody, when the tests run as root): a folder that can
// be entered but not listed is refused in one line; a request written while the watched
// folder could not be read is served once it can.
TEST_F(WatchMode, AFolderThatCannotBeListed) {
  const bool root = ::geteuid() == 0;
  const std::string as_user = root ? "setpriv --reuid=65534 --regid=65534 --clear-groups" : "";
  ASSERT_EQ(::chmod(pane_.dir().c_str(), 0755), 0);
  const std::string locked = pane_.dir() + "/locked";
  fs::create_directory(locked);
  // Root's folder of mode 711 for nobody; the user's own without its read bit.
  ASSERT_EQ(::chmod(locked.c_str(), root ? 0711 : 0311), 0);
  start(pane_.dir(), "locked", as_user);
  ASSERT_TRUE(pane_.shows("EXIT 1\n")) << pane_.screen();
  EXPECT_EQ(lines("talvex: cannot list " + locked + ": Permission denied"), 1) << pane_.screen();
  ASSERT_EQ(::chmod(locked.c_str(), 0755), 0);

  tmux::Pane pane;
  ASSERT_EQ(::chmod(pane.dir().c_str(), 0755), 0);
  const std::string folder = pane.dir() + "/drawing";
  fs::create_directory(folder);
  if (root) {
    ASSERT_EQ(::chown(folder.c_str(), 65534, 65534), 0);
  }
  pane.start("cd " + tmux::quote(folder) + "; env LANG=C.UTF-8 TERM=tmux-256color " + as_user + " " +
             tmux::quote(Talvex) + " --watch; echo \"EXIT $?\"; exec sleep 600");
  ASSERT_TRUE(pane.shows("Waiting for TALH in " + folder)) << pane.screen();
  ASSERT_EQ(::chmod(folder.c_str(), 0300), 0);
  write_request(folder, talvex_pane::dos_values());
  ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
  ASSERT_TRUE(talvex_pane::started(pane)) << pane.screen();
  ASSERT_TRUE(talvex_pane::leave(pane, false)) << pane.screen();
  ASSERT_TRUE(pane.shows("QUIT: nothing saved; press Return in AutoCAD")) << pane.screen();
}

// Other programs creating, writing, renaming and removing files in a folder of 10,000: the
// watch looks only at events on TALH's files, so it takes a small part of the CPU the storm
// itself takes (at most 1 % of a core is bench/watch_bench's target), and still serves a
// request afterwards.
TEST_F(WatchMode, AStormOfOtherFilesInABigFolderCostsTheWatchLittle) {
  for (int i = 0; i < 10000; ++i) std::ofstream(drawing() + "/f" + std::to_string(i));
  start(drawing(), "");
  ASSERT_TRUE(shows_lines("Waiting for TALH in " + drawing() + " (Ctrl-C stops)", 1)) << pane_.screen();
  const int watcher = pid();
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
  write_request(drawing(), talvex_pane::dos_values());
  ASSERT_TRUE(talvex_pane::started(pane_)) << pane_.screen();
  ASSERT_TRUE(talvex_pane::leave(pane_, false)) << pane_.screen();
  ASSERT_TRUE(shows_lines("QUIT: nothing saved; press Return in AutoCAD", 1)) << pane_.screen();
}

// A FAT drive (a USB stick, a DOS disk image) mounted through FUSE holds no modes: the
// script is written there all the same.
TEST_F(WatchMode, EndWritesTheScriptOnAFatDriveThroughFuse) {
  if (const std::string missing = fuse_missing("fusefat"); !missing.empty()) GTEST_SKIP() << missing;
  int status = -1;
  const std::string image = pane_.dir() + "/drive.img";
  const std::string made = tmux::run("mkfs.fat -C " + tmux::quote(image) + " 2048 2>&1", &status);
  if (status != 0) GTEST_SKIP() << "mkfs.fat (dosfstools) cannot make a FAT image: " << made;
  const std::string fat = pane_.dir() + "/fat";
  fs::create_directory(fat);
  const FuseMount mount("fusefat -o rw+ " + tmux::quote(image) + " " + tmux::quote(fat), fat);
  if (!mount.mounted()) GTEST_SKIP() << "fusefat cannot mount here: " << mount.said();
  start(pane_.dir(), "fat");
  ASSERT_TRUE(shows_lines("Waiting for TALH in " + fat + " (Ctrl-C stops)", 1)) << pane_.screen();
  write_request(fat, talvex_pane::dos_values());
  ASSERT_TRUE(talvex_pane::started(pane_)) << pane_.screen();
  ASSERT_TRUE(talvex_pane::edit_ucsicon(pane_)) << pane_.screen();
  ASSERT_TRUE(talvex_pane::leave(pane_, true)) << pane_.screen();
  ASSERT_TRUE(shows_lines("END: the changes are in $$$.LSP; press Return in AutoCAD", 1)) << pane_.screen();
  EXPECT_NE(ReadFileBytes(fat + "/$$$.LSP").find("(setvar \"ucsicon\" 2)\r\n"), std::string::npos);
  pane_.keys("C-c");
  ASSERT_TRUE(pane_.shows("EXIT 0\n")) << pane_.screen();
}

TEST(WatchCommandLine, AnEmptyFolderNameIsRefusedInOneLine) {
  int status = -1;
  const std::string said = tmux::run(tmux::quote(Talvex) + " --watch '' 2>&1 </dev/null", &status);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(said, "talvex: --watch '': a folder's name cannot be empty (leave it out for this folder)\n");
}

}  // namespace
