// The round trip of AutoCAD in a PC emulator with TALVEX on the host: TALH (TAL.LSP under
// the AutoLISP stand-in) writes talvex.dat and its placeholder in the drawing's folder and
// waits; the user runs TALVEX in that folder in a real terminal (tmux), or talvex --watch
// runs it there, edits and ends with END; Return at TALH's prompt then loads the script,
// which sets exactly the variables changed.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "lisp_check.h"
#include "testbench/tmux.h"
#include "tests/talvex_pane.h"

namespace {

namespace fs = std::filesystem;
using talvex_pane::edit;
using talvex_pane::press;

const std::string SourceDir = TALVEN_SOURCE_DIR;

// Once with TALVEX started by hand, once with talvex --watch waiting in the folder before
// TALH is typed.
TEST(TalhRoundTrip, TalvexOnTheHostEndsAndTalhSetsExactlyTheChangedVariables) {
  REQUIRE_TMUX();
  for (const bool watched : {false, true}) {
    SCOPED_TRACE(watched ? "talvex --watch" : "talvex by hand");
    tmux::Pane pane;
    const std::string drawing = pane.dir() + "/drawing";
    fs::create_directory(drawing);
    fs::copy_file(SourceDir + "/autocad/TAL.LSP", drawing + "/TAL.LSP");
    const std::string talvex = "cd " + tmux::quote(drawing) + "; env LANG=C.UTF-8 TERM=tmux-256color " +
                               tmux::quote(TALVEN_BINARY_DIR "/talvex/talvex");
    if (watched) {
      pane.start(talvex + " --watch; exec sleep 600");
      ASSERT_TRUE(pane.shows("Waiting for TALH in " + drawing)) << pane.screen();
    }

    LispSession talh = StartTalh(drawing);
    ASSERT_TRUE(talh.WaitFor(TalhPrompt()));
    const std::string values = tmux::read_file(drawing + "/talvex.dat");
    ASSERT_EQ(values, tmux::read_file(SourceDir + "/autocad/talvex.dat"));

    if (!watched) pane.start(talvex + "; echo \"EXIT $?\"; exec sleep 600");
    ASSERT_TRUE(talvex_pane::started(pane)) << pane.screen();

    press(pane, "a");  // aflags
    ASSERT_TRUE(edit(pane, "aflags", "3")) << pane.screen();
    for (int i = 0; i < 3; ++i) press(pane, "l");  // lastpoint, limcheck, limmax
    ASSERT_TRUE(edit(pane, "limmax", "420,297")) << pane.screen();
    ASSERT_TRUE(talvex_pane::edit_ucsicon(pane)) << pane.screen();

    press(pane, "Home");
    for (int i = 0; i < 7; ++i) press(pane, "Down");  // END
    pane.keys("Enter");
    ASSERT_TRUE(pane.shows("Okay to save changes ?")) << pane.screen();
    EXPECT_TRUE(talh.Running()) << "TALH still waits";
    pane.keys("Enter");
    ASSERT_TRUE(pane.shows(watched ? "END: the changes are in $$$.lsp" : "EXIT 0\n", 10.0)) << pane.screen();
    ASSERT_TRUE(fs::exists(drawing + "/$$$.lsp"));

    ASSERT_TRUE(talh.Answer(""));
    const LispRun run = talh.Finish();
    EXPECT_EQ(run.exit_code, 0) << run.errors;
    EXPECT_TRUE(run.Events("error").empty()) << run.errors;
    EXPECT_EQ(run.setvars, (std::vector<std::pair<std::string, std::string>>{
                               {"aflags", "3"}, {"limmax", "(420.0 297.0)"}, {"ucsicon", "2"}}));
    EXPECT_FALSE(fs::exists(drawing + "/$$$.lsp")) << "the script deletes itself";
    EXPECT_EQ(tmux::read_file(drawing + "/talvex.dat"), values) << "TALVEX never writes it";
  }
}

}  // namespace
