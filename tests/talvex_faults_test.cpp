// TALVEX when END meets a full disk: the whole program driven through the scripted
// console in a folder on a tmpfs of 16 KiB, where the new update script does not fit. The
// run must end with the reason, the script of the last run must stay byte for byte, and
// no temporary file may be left behind.
#include <gtest/gtest.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "pc/keycodes.h"
#include "pc/machine.h"
#include "talvex/catalogue.h"
#include "talvex/program.h"
#include "talvex/script.h"
#include "testbench/expected_script.h"
#include "testbench/scripted_console.h"
#include "testbench/temp_folder.h"
#include "testbench/shell.h"

namespace {

namespace fs = std::filesystem;

using namespace pc::key;

// What an earlier END left in the folder.
const std::string& OldScript = testbench::CmdechoScript().whole;

class FullDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "mounting a tmpfs needs root";
    mount_point_ = testbench::MakeTempFolder("talvex-full");
    int status = -1;
    const std::string said = testbench::shell::run(
        "mount -t tmpfs -o size=16k tmpfs " + testbench::shell::quote(mount_point_) + " 2>&1", &status);
    if (status != 0) {
      fs::remove(mount_point_);
      mount_point_.clear();
      GTEST_SKIP() << "cannot mount a tmpfs: " << said;
    }
    mounted_ = true;
    old_dir_ = fs::current_path();
    fs::current_path(mount_point_);
    fs::copy_file(fs::path(TALVEN_SOURCE_DIR) / "autocad" / "talvex.dat", "talvex.dat");
    std::ofstream("$$$.lsp", std::ios::binary) << OldScript;
    ResetTalvex();
  }
  void TearDown() override {
    if (!old_dir_.empty()) fs::current_path(old_dir_);
    if (mounted_) testbench::shell::run("umount " + testbench::shell::quote(mount_point_));
    if (!mount_point_.empty()) testbench::RemoveTempFolder(mount_point_);
  }

  // Bytes a new file can still take.
  static unsigned long long Room() {
    struct statvfs s {};
    if (::statvfs(".", &s) != 0) return 0;
    return static_cast<unsigned long long>(s.f_bavail) * s.f_frsize;
  }
  static std::set<std::string> Entries() {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(".")) names.insert(e.path().filename().string());
    return names;
  }

  std::string mount_point_;
  bool mounted_ = false;
  fs::path old_dir_;
};

TEST_F(FullDisk, EndSaysSoAndKeepsTheOldScript) {
  const struct {
    const char* room;
    size_t filler;   // bytes of the filler file
    int changes;     // how many variables are changed before END
  } cases[] = {
      // Not one block free: the first write fails.
      {"none", 8192, 1},
      // One 4 KiB block free, and a script of some 5 KiB: a short write, then none.
      {"4096 bytes", 4096, 1000},
  };
  for (const auto& c : cases) {
    ResetTalvex();
    fs::remove("filler");
    std::ofstream("filler", std::ios::binary) << std::string(c.filler, 'x');
    ASSERT_EQ(std::string(c.room) == "none" ? 0ull : 4096ull, Room()) << c.room;

    // Every variable that takes a long number or point gets one (an integer: the largest), up to `changes`; the
    // bar stays on the variable edited last, so each is reached by Down from there.
    testbench::ScriptedConsole console;
    console.keep_frames(2);
    int bar_row = 1;
    int changed = 0;
    for (int k = 1; k <= VariableCount && changed < c.changes; ++k) {
      const std::string type(Catalogue[static_cast<size_t>(k - 1)].type_code);
      if (type != "IP" && type != "R" && type != "RP" && type != "P") continue;
      const int row = k + MenuRowCount;
      for (; bar_row < row; ++bar_row) console.key(Down);
      const char* typed = type == "P" ? "1234567890,123456789" : type == "IP" ? "32767" : "12345678901234567890";
      console.key(Enter).key(Enter).type(typed).key(Enter);
      ++changed;
    }
    console.key(Home);
    for (int r = 1; r < EndRow; ++r) console.key(Down);
    console.key(Enter).key(Enter);  // END, Okay

    std::string message;
    int code = -1;
    {
      pc::Machine machine(console);
      try {
        code = RunTalvex(message);
      } catch (const testbench::ScriptExhausted&) {
        FAIL() << c.room << ": the run did not end";
      }
    }
    EXPECT_EQ(code, 1) << c.room;
    EXPECT_EQ(message, "$$$.lsp: No space left on device") << c.room;
    EXPECT_EQ(testbench::ReadFileBytes("$$$.lsp"), OldScript) << c.room;
    EXPECT_EQ(Entries(), (std::set<std::string>{"$$$.lsp", "filler", "talvex.dat"})) << c.room;
    if (c.changes > 1) {
      EXPECT_GE(changed, 50) << c.room;
      EXPECT_GT(ScriptText().size(), 4096u) << c.room << ": the script would have fitted";
    }
    // The exit wiped the screen as any other exit does.
    EXPECT_EQ(testbench::frame_text(console.screen(), 4, 12, 10), std::string(10, ' ')) << c.room;
  }
}

}  // namespace
