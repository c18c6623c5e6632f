// TALVEX's batch options in a real terminal (tmux): --list and --get through a pipe, and a
// --set over many files, leave the shell's screen as it was, the progress line gone.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "testbench/shell.h"
#include "testbench/temp_folder.h"
#include "testbench/tmux.h"

namespace {

namespace fs = std::filesystem;

const std::string Talvex = TALVEN_BINARY_DIR "/talvex/talvex";

void Copy(const std::string& fixture, const fs::path& to) {
  fs::copy_file(fs::path(TALVEN_SOURCE_DIR) / "talvex/tests/dxf" / fixture, to);
}

// In a terminal, --list and --get through a pipe take nothing of the screen: no alternate
// screen, what was there stays, and the progress line of a --set over many files is gone
// when it ends.
TEST(Batch, InATerminalTheScreenStaysTheShells) {
  REQUIRE_TMUX();
  testbench::tmux::Pane pane;
  const fs::path dir = pane.dir();
  Copy("lf.dxf", dir / "a.dxf");
  Copy("lf.dxf", dir / "b.dxf");
  Copy("crlf.dxf", dir / "crlf.dxf");
  // The run waits for Return, so that all it sends is recorded.
  const std::string talvex = testbench::shell::quote(Talvex);
  pane.start("cd " + testbench::shell::quote(dir.string()) + " && echo BEFORE && read go && " + talvex +
             " --list a.dxf | grep dimscale | tr \"\\t\" \"|\" && " + talvex + " --get DIMSCALE a.dxf | cat && " +
             talvex + " --set dimscale=4 a.dxf b.dxf crlf.dxf && echo \"AFTER $?\"; exec sleep 600");
  ASSERT_TRUE(pane.shows("BEFORE"));
  const std::string sent = (dir / ".sent").string();
  pane.record_output(sent);
  pane.keys("Enter");
  ASSERT_TRUE(pane.shows("AFTER 0")) << pane.screen();
  EXPECT_EQ(pane.flag("alternate_on"), "0");
  const std::string screen = pane.screen();
  EXPECT_EQ(screen.rfind("BEFORE\n\ndimscale|1.0|header\n1.0\nAFTER 0\n", 0), 0u) << screen;
  // The progress line was there, and is gone.
  EXPECT_NE(testbench::ReadFileBytes(sent).find("\rtalvex: writing 2 of 3: crlf.dxf"), std::string::npos);
  EXPECT_EQ(screen.find("of 3"), std::string::npos) << screen;
  EXPECT_NE(testbench::ReadFileBytes(dir / "b.dxf").find("$DIMSCALE\n 40\n4.0\n"), std::string::npos);
}

}  // namespace
