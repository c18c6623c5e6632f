// The round trip of AutoCAD in a PC emulator with TALVEX on the host: TALH (TAL.LSP under
// the AutoLISP stand-in) writes talvex.dat and its placeholder in AutoCAD's current directory and
// waits; the user runs TALVEX in that folder in a real terminal (tmux), or talvex --watch
// runs it there, edits and ends with END; Return at TALH's prompt then loads the script,
// which sets exactly the variables changed.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "lisp_check.h"
#include "testbench/temp_folder.h"
#include "testbench/tmux_session.h"

namespace {

namespace fs = std::filesystem;

const std::string SourceDir = TALVEN_SOURCE_DIR;

// Once with TALVEX started by hand, once with talvex --watch waiting in the folder before
// TALH is typed; the two at the same time, each in a folder of its own.
TEST(TalhRoundTrip, TalvexOnTheHostEndsAndTalhSetsExactlyTheChangedVariables) {
  REQUIRE_TMUX();
  const bool runs[] = {false, true};
  testbench::process::each_at_once(runs, [](const bool watched) {
    SCOPED_TRACE(watched ? "talvex --watch" : "talvex by hand");
    testbench::tmux::Session s;
    const std::string drawing = s.dir() + "/drawing";
    fs::create_directory(drawing);
    fs::copy_file(SourceDir + "/autocad/TAL.LSP", drawing + "/TAL.LSP");
    if (watched) {
      s.start_watch(drawing);
      ASSERT_TRUE(s.shows("Waiting for TALH in " + drawing)) << s.screen();
    }

    LispSession talh = StartTalh(drawing);
    ASSERT_TRUE(talh.WaitFor(TalhPrompt()));
    const std::string values = testbench::ReadFileBytes(drawing + "/talvex.dat");
    ASSERT_EQ(values, testbench::ReadFileBytes(SourceDir + "/autocad/talvex.dat"));

    if (!watched) s.start_in(drawing, "TERM=tmux-256color", "", "");
    ASSERT_TRUE(s.ready()) << s.screen();

    ASSERT_TRUE(s.bar_after("a", "aflags")) << s.screen();
    ASSERT_TRUE(s.edit("aflags", "3")) << s.screen();
    ASSERT_TRUE(s.bar_after("l", "lastpoint") && s.bar_after("l", "limcheck") && s.bar_after("l", "limmax"));
    ASSERT_TRUE(s.edit("limmax", "420,297")) << s.screen();
    ASSERT_TRUE(s.bar_after("u", "ucsfollow") && s.bar_after("u", "ucsicon")) << s.screen();
    ASSERT_TRUE(s.edit("ucsicon", "2")) << s.screen();

    ASSERT_TRUE(s.end_box()) << s.screen();
    EXPECT_TRUE(talh.Running()) << "TALH still waits";
    ASSERT_TRUE(s.press("Enter")) << s.screen();
    ASSERT_TRUE(s.shows(watched ? "END: the changes are in $$$.lsp" : "EXIT 0\n", 10.0)) << s.screen();
    ASSERT_TRUE(fs::exists(drawing + "/$$$.lsp"));

    ASSERT_TRUE(talh.Answer(""));
    const LispRun run = talh.Finish();
    EXPECT_EQ(run.exit_code, 0) << run.errors;
    EXPECT_TRUE(run.Events("error").empty()) << run.errors;
    EXPECT_EQ(run.setvars, (std::vector<std::pair<std::string, std::string>>{
                               {"aflags", "3"}, {"limmax", "(420.0 297.0)"}, {"ucsicon", "2"}}));
    EXPECT_FALSE(fs::exists(drawing + "/$$$.lsp")) << "the script deletes itself";
    EXPECT_EQ(testbench::ReadFileBytes(drawing + "/talvex.dat"), values) << "TALVEX never writes it";
  });
}

}  // namespace
