// TALGUIDE in a real terminal: started in a tmux pane, paged down twice, ended with Esc.
// The pane must show the document's lines as the viewer places them, and the program
// must end with exit code 0, the terminal given back.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "pc/cp437.h"
#include "talguide/document.h"
#include "testbench/tmux_session.h"

namespace {

std::string Utf8(const std::string& cp437) {
  std::string out;
  for (char c : cp437) out += pc::cp437_to_utf8(static_cast<uint8_t>(c));
  return out;
}

std::string TrimRight(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// The 24 rows the viewer shows with document line `top` on row 1, as capture-pane gives
// them (blanks at the ends of rows dropped).
std::vector<std::string> PageFrom(int top) {
  std::vector<std::string> rows;
  for (int r = 0; r < 24; ++r) rows.push_back(TrimRight(Utf8("   " + DOCLINE(static_cast<int16_t>(top + r)))));
  return rows;
}

std::vector<std::string> Rows(testbench::tmux::Pane& pane) {
  std::vector<std::string> rows;
  std::istringstream s(pane.screen());
  std::string line;
  while (std::getline(s, line) && rows.size() < 24) rows.push_back(TrimRight(line));
  return rows;
}

TEST(TalguideInTerminal, PagesDownTwiceAndEndsWithEsc) {
  REQUIRE_TMUX();
  testbench::tmux::Session s;
  s.start_guide();
  ASSERT_TRUE(testbench::process::eventually([&] { return Rows(s.pane()) == PageFrom(1); })) << s.screen();
  ASSERT_TRUE(s.key("PageDown", [&] { return Rows(s.pane()) == PageFrom(24); })) << s.screen();
  ASSERT_TRUE(s.key("PageDown", [&] { return Rows(s.pane()) == PageFrom(47); })) << s.screen();
  ASSERT_TRUE(s.press("Escape"));
  ASSERT_TRUE(s.exited(0)) << s.screen();
  EXPECT_EQ(s.pane().flag("alternate_on"), "0");
  EXPECT_EQ(s.pane().flag("cursor_flag"), "1");
  EXPECT_EQ(s.modes_after(), s.modes_before());
}

// zutty shows the last byte of a question it does not know (the p of DECRQM) where the
// cursor stands. TALGUIDE's bytes, its questions each shown so, in a terminal of their own:
// the first page as the program's own pane shows it, the question's tail cleared away and
// the first row drawn from a cursor placed after it.
TEST(TalguideInTerminal, QuestionsShownByTheTerminalAreDrawnOver) {
  REQUIRE_TMUX();
  testbench::tmux::Pane pane;
  pane.start_recorded("env LANG=C.UTF-8 TERM=xterm-256color " + testbench::shell::quote(TALVEN_BINARY_DIR "/talguide/talguide") + "; exec sleep 600",
                      80, 25, pane.dir() + "/sent");
  ASSERT_TRUE(testbench::process::eventually([&] { return Rows(pane) == PageFrom(1); })) << pane.screen();
  std::string bytes = testbench::ReadFileBytes(pane.dir() + "/sent");
  const std::string question = "\x1b[?2026$p";
  ASSERT_NE(bytes.find(question), std::string::npos) << "no question asked";
  for (size_t at = bytes.find(question); at != std::string::npos; at = bytes.find(question, at + 1)) bytes.replace(at, question.size(), "p");
  std::ofstream(pane.dir() + "/as-zutty") << bytes;

  testbench::tmux::Pane zutty;
  zutty.start("stty -onlcr; cat " + testbench::shell::quote(pane.dir() + "/as-zutty") + "; exec sleep 600");
  EXPECT_TRUE(testbench::process::eventually([&] { return Rows(zutty) == PageFrom(1); })) << zutty.screen();
}

}  // namespace
