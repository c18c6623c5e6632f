// The round trip of AutoCAD in a PC emulator with TALVEX on the host: TALH (TAL.LSP under
// the AutoLISP stand-in) writes talvex.dat in the drawing's folder and waits; the user
// runs TALVEX in that folder in a real terminal (tmux), edits and ends with END; Return
// at TALH's prompt then loads the script, which sets exactly the variables changed.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "lisp_check.h"
#include "tmux.h"

namespace {

namespace fs = std::filesystem;

const std::string SourceDir = TALVEN_SOURCE_DIR;

// What follows `label` on the screen's line `row` (0-based), without the blanks around it.
std::string after(tmux::Pane& pane, int row, const std::string& label) {
  std::string line = pane.line(row);
  const std::size_t at = line.find(label);
  if (at == std::string::npos) return "";
  line = line.substr(at + label.size());
  const std::size_t first = line.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return line.substr(first, line.find("  ", first) - first);
}

// A key whose effect (the bar moving) the plain screen text does not show: the program
// takes one key at a time and throws away what was typed ahead, so it gets time to act.
void press(tmux::Pane& pane, const std::string& key) {
  pane.keys(key);
  std::this_thread::sleep_for(std::chrono::milliseconds(250));
}

// From the bar on `name`: picked, edited to `value` a character at a time, taken.
bool edit(tmux::Pane& pane, const std::string& name, const std::string& value) {
  pane.keys("Enter");
  if (!tmux::eventually([&] { return after(pane, 2, "Current Variable :") == name; })) return false;
  pane.keys("Enter");
  if (!tmux::eventually([&] { return pane.line(11).find(name) != std::string::npos; })) return false;
  for (std::size_t i = 0; i < value.size(); ++i) {
    pane.literal(value.substr(i, 1));
    const std::string shown = value.substr(0, i + 1);
    if (!tmux::eventually([&] { return pane.line(13).find(shown) != std::string::npos; })) return false;
  }
  pane.keys("Enter");
  return tmux::eventually([&] {
    return pane.line(11).find(name) == std::string::npos && after(pane, 3, "Current Value :") == value;
  });
}

TEST(TalhRoundTrip, TalvexOnTheHostEndsAndTalhSetsExactlyTheChangedVariables) {
  REQUIRE_TMUX();
  tmux::Pane pane;
  const std::string drawing = pane.dir() + "/drawing";
  fs::create_directory(drawing);
  fs::copy_file(SourceDir + "/autocad/TAL.LSP", drawing + "/TAL.LSP");

  LispSession talh = StartTalh(drawing);
  ASSERT_TRUE(talh.WaitFor(TalhPrompt()));
  const std::string values = tmux::read_file(drawing + "/talvex.dat");
  ASSERT_EQ(values, tmux::read_file(SourceDir + "/autocad/talvex.dat"));

  pane.start("cd " + tmux::quote(drawing) + "; env LANG=C.UTF-8 TERM=tmux-256color " +
             tmux::quote(TALVEN_BINARY_DIR "/talvex/talvex") + "; echo \"EXIT $?\"; exec sleep 600");
  ASSERT_TRUE(pane.shows("Variables")) << pane.screen();
  std::this_thread::sleep_for(std::chrono::milliseconds(500));  // the wipe and the first frame

  press(pane, "a");  // aflags
  ASSERT_TRUE(edit(pane, "aflags", "3")) << pane.screen();
  for (int i = 0; i < 3; ++i) press(pane, "l");  // lastpoint, limcheck, limmax
  ASSERT_TRUE(edit(pane, "limmax", "420,297")) << pane.screen();
  for (int i = 0; i < 2; ++i) press(pane, "u");  // ucsfollow, ucsicon
  ASSERT_TRUE(edit(pane, "ucsicon", "2")) << pane.screen();

  press(pane, "Home");
  for (int i = 0; i < 7; ++i) press(pane, "Down");  // END
  pane.keys("Enter");
  ASSERT_TRUE(pane.shows("Okay to save changes ?")) << pane.screen();
  EXPECT_TRUE(talh.Running()) << "TALH still waits";
  pane.keys("Enter");
  ASSERT_TRUE(pane.shows("EXIT 0\n", 10.0)) << pane.screen();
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

}  // namespace
