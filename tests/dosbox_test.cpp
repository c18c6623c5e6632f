// The emulator round trip as users run it, in real DOSBox (headless: SDL's dummy video and
// audio, no sound) with a host folder mounted as drive C:. AutoCAD is not there; TALH.COM
// (tests/dos/talh.asm, built with nasm) makes its file steps through DOS's own file calls:
// TALVEX.DAT and the placeholder $$$.LSP, then, once the host says TALVEX has ended,
// $$$.LSP found, opened and read into a log. TALVEX runs on the host in tmux, once started
// by hand and twice by talvex --watch; DOS must read TALVEX's script after END and the
// placeholder after QUIT, with no rescan of the drive. A file the host makes under a name
// DOS has never seen stays unseen: the control that the emulator keeps its own list.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "testbench/expected_script.h"
#include "testbench/shell.h"
#include "testbench/tmux_session.h"
#include "tests/talh_request.h"

namespace {

namespace fs = std::filesystem;


bool HaveDosbox() {
  int status = -1;
  testbench::shell::run("command -v dosbox >/dev/null && command -v nasm >/dev/null", &status);
  return status == 0;
}

#define REQUIRE_DOSBOX() \
  if (!HaveDosbox()) GTEST_SKIP() << "DOSBox or nasm is not installed (tools/deps.sh test installs them)"

// How long a step of DOS may take at most; the steps themselves take a fraction of it.
constexpr double DosSeconds = 30.0;

// DOSBox running TALH.COM on drive C:, the folder `drive`, and ending when it ends.
class Dosbox {
 public:
  Dosbox(const fs::path& work, const fs::path& drive, int rounds) {
    const fs::path home = work / "home";  // DOSBox writes its own settings file there
    fs::create_directory(home);
    std::ofstream(work / "dosbox.conf") << "[sdl]\noutput=surface\n"
                                        << "[mixer]\nnosound=true\n"
                                        << "[speaker]\npcspeaker=false\ntandy=off\ndisney=false\n"
                                        << "[sblaster]\nsbtype=none\n"
                                        << "[gus]\ngus=false\n"
                                        << "[midi]\nmpu401=none\nmididevice=none\n"
                                        << "[cpu]\ncycles=fixed 10000\n"
                                        << "[autoexec]\nmount c \"" << drive.string() << "\"\nc:\nTALH.COM "
                                        << rounds << "\nexit\n";
    const std::string log = (work / "dosbox.log").string();
    const std::string conf = (work / "dosbox.conf").string();
    pid_ = ::fork();
    if (pid_ == 0) {
      const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (out < 0) ::_exit(126);
      ::dup2(out, 1);
      ::dup2(out, 2);
      const int nothing = ::open("/dev/null", O_RDONLY);
      ::dup2(nothing, 0);
      ::setenv("HOME", home.c_str(), 1);
      ::setenv("SDL_VIDEODRIVER", "dummy", 1);
      ::setenv("SDL_AUDIODRIVER", "dummy", 1);
      ::execlp("dosbox", "dosbox", "-conf", conf.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
  }
  ~Dosbox() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  Dosbox(const Dosbox&) = delete;
  Dosbox& operator=(const Dosbox&) = delete;

  // Its exit status once it has ended within `seconds`, else -1.
  int ended(double seconds) {
    int status = 0;
    if (!testbench::process::eventually([&] { return ::waitpid(pid_, &status, WNOHANG) == pid_; }, seconds)) return -1;
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

 private:
  pid_t pid_ = -1;
};

class DosboxRoundTrip : public ::testing::Test {
 protected:
  void SetUp() override {
    REQUIRE_TMUX();
    REQUIRE_DOSBOX();
    fs::create_directory(drive());
    int status = -1;
    const std::string said =
        testbench::shell::run("nasm -f bin " + testbench::shell::quote(TALVEN_SOURCE_DIR "/tests/dos/talh.asm") +
                                  " -o " + testbench::shell::quote(at("TALH.COM")) + " 2>&1",
                              &status);
    ASSERT_EQ(status, 0) << said;
    std::ofstream(at("VALUES.TXT"), std::ios::binary) << talh_request::dos_values();
    std::ofstream(at("PLACE.TXT"), std::ios::binary) << testbench::TalhPlaceholder();
    std::ofstream(at("FLAG.TXT"), std::ios::binary);
  }

  std::string drive() const { return by_hand_.dir() + "/c"; }
  std::string at(const std::string& name) const { return drive() + "/" + name; }
  // One step on for DOS: FLAG.TXT, a name DOS knows, grows by a byte.
  void flag() {
    const int fd = ::open(at("FLAG.TXT").c_str(), O_WRONLY | O_APPEND);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "+", 1), 1);
    ::close(fd);
  }
  // TALH's request, as DOS made it, is in the folder.
  bool requested() {
    const std::string values = talh_request::dos_values();
    return testbench::process::eventually(
        [&] {
          return testbench::ReadFileBytes(at("$$$.LSP")) == testbench::TalhPlaceholder() &&
                 testbench::ReadFileBytes(at("TALVEX.DAT")) == values;
        },
        DosSeconds);
  }
  // After the host's step: what DOS read of $$$.LSP in round `round`, once DOS has deleted
  // it again.
  std::string read_by_dos(int round) {
    flag();
    const std::string log = at("LOG" + std::to_string(round) + ".TXT");
    if (!testbench::process::eventually([&] { return fs::exists(log) && !fs::exists(at("$$$.LSP")); }, DosSeconds))
      return "(none)";
    const std::string read = testbench::ReadFileBytes(log);
    std::cout << "DOS read in round " << round << ":\n" << read << "\n";
    return read;
  }
  void expect_one_script() {
    std::vector<std::string> scripts;
    for (const auto& entry : fs::directory_iterator(drive())) {
      std::string name = entry.path().filename().string();
      for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      if (name == "$$$.lsp" || name == "talvex.dat") scripts.push_back(entry.path().filename().string());
    }
    std::sort(scripts.begin(), scripts.end());
    EXPECT_EQ(scripts, (std::vector<std::string>{"$$$.LSP", "TALVEX.DAT"}));
  }

  testbench::tmux::Session by_hand_;
  testbench::tmux::Session watch_;
};

TEST_F(DosboxRoundTrip, DosReadsTalvexsScriptAfterEndAndThePlaceholderAfterQuit) {
  Dosbox dosbox(by_hand_.dir(), drive(), 3);

  // Round 1: TALVEX started by hand in the folder, END.
  flag();
  ASSERT_TRUE(requested()) << testbench::ReadFileBytes(by_hand_.dir() + "/dosbox.log");
  by_hand_.start_in(drive(), "TERM=tmux-256color", "", "");
  ASSERT_TRUE(by_hand_.ready()) << by_hand_.screen();
  ASSERT_TRUE(by_hand_.bar_after("u", "ucsfollow") && by_hand_.bar_after("u", "ucsicon")) << by_hand_.screen();
  ASSERT_TRUE(by_hand_.edit("ucsicon", "2")) << by_hand_.screen();
  ASSERT_TRUE(by_hand_.leave(true)) << by_hand_.screen();
  ASSERT_TRUE(by_hand_.exited(0)) << by_hand_.screen();
  const std::string first = testbench::ReadFileBytes(at("$$$.LSP"));
  EXPECT_NE(first.find("(setvar \"ucsicon\" 2)\r\n"), std::string::npos) << first;
  expect_one_script();
  EXPECT_EQ(read_by_dos(1), first);

  // Rounds 2 and 3: talvex --watch waiting before TALH writes, END and then QUIT.
  watch_.start_watch(drive());
  ASSERT_TRUE(watch_.shows("Waiting for TALH in " + drive())) << watch_.screen();
  flag();
  ASSERT_TRUE(requested());
  ASSERT_TRUE(watch_.ready()) << watch_.screen();
  ASSERT_TRUE(watch_.bar_after("a", "aflags")) << watch_.screen();
  ASSERT_TRUE(watch_.edit("aflags", "3")) << watch_.screen();
  ASSERT_TRUE(watch_.leave(true)) << watch_.screen();
  ASSERT_TRUE(watch_.shows("END: the changes are in $$$.LSP")) << watch_.screen();
  const std::string second = testbench::ReadFileBytes(at("$$$.LSP"));
  EXPECT_NE(second.find("(setvar \"aflags\" 3)\r\n"), std::string::npos) << second;
  expect_one_script();
  EXPECT_EQ(read_by_dos(2), second);

  flag();
  ASSERT_TRUE(requested());
  ASSERT_TRUE(watch_.ready()) << watch_.screen();
  ASSERT_TRUE(watch_.leave(false)) << watch_.screen();
  ASSERT_TRUE(watch_.shows("QUIT: nothing saved")) << watch_.screen();
  EXPECT_EQ(read_by_dos(3), testbench::TalhPlaceholder());

  // The control: a name made on the host after DOS last changed the folder.
  std::ofstream(at("HOSTNEW.TXT")) << "made on the host\r\n";
  flag();
  ASSERT_TRUE(testbench::process::eventually([&] { return fs::exists(at("LOG0.TXT")); }, DosSeconds));
  const std::string control = testbench::ReadFileBytes(at("LOG0.TXT"));
  std::cout << "DOS looking for HOSTNEW.TXT:\n" << control << "\n";
  EXPECT_EQ(control, "find-first: not found\r\n");
  EXPECT_EQ(dosbox.ended(DosSeconds), 0) << testbench::ReadFileBytes(by_hand_.dir() + "/dosbox.log");
}

}  // namespace
