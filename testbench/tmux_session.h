// TALVEX, TALGUIDE or a test's probe program run in a tmux pane of its own and driven as a
// user drives it, one key at a time, read back from the pane's cells (TALVEX's screen has
// readers of its own here). The programs take the first key waiting and throw away what
// was typed ahead, so no key goes before the program is blocked reading the terminal (its
// /proc entries say so), and each key then waits for what it shows; a key that shows
// nothing waits for the program to have read it and to be blocked reading again. Nothing
// here waits a fixed time.
#pragma once

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "testbench/process.h"
#include "testbench/shell.h"
#include "testbench/temp_folder.h"
#include "testbench/tmux.h"

namespace testbench::tmux {

inline std::string trimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  while (!s.empty() && s.front() == ' ') s.erase(0, 1);
  return s;
}

inline std::string repeat(const std::string& s, int n) {
  std::string r;
  for (int i = 0; i < n; ++i) r += s;
  return r;
}

// The Variables list's row 1, the top corner of the menu box, where the bar starts.
inline const std::string TopCorner = "\u250C" + repeat("\u2500", 10) + "\u2510";

// One program run in a pane, between two snapshots of the tty's modes (dir()/before and
// dir()/after) and with "EXIT status" printed after it; the pane stays open afterwards.
// The run's files go in work(), a folder of the pane's own, which holds the sample
// talvex.dat to begin with.
class Session {
 public:
  Session() {
    std::filesystem::create_directory(work());
    std::filesystem::copy_file(TALVEN_SOURCE_DIR "/autocad/talvex.dat", work() + "/talvex.dat");
  }

  // `command`, a line of sh, whose program is `program` (its process name), in a pane of
  // `columns` x `rows`; with `record_to`, every byte the program sends is kept there too,
  // from the first on.
  void run(const std::string& command, const std::string& program = "talvex", int columns = 80, int rows = 25,
           const std::string& record_to = "") {
    program_ = program;
    pane_.start_with_snapshots(command, columns, rows, record_to);
  }
  // TALVEX in work(), `runner` (setpriv ..., strace ...) before it and `arguments` after.
  void start(const std::string& environment = "TERM=tmux-256color", const std::string& runner = "",
             const std::string& arguments = "") {
    start_in(work(), environment, runner, arguments);
  }
  void start_in(const std::string& folder, const std::string& environment, const std::string& runner,
                const std::string& arguments) {
    run("cd " + shell::quote(folder) + "; env LANG=C.UTF-8 " + environment + " " + runner + " " +
        shell::quote(TALVEN_BINARY_DIR "/talvex/talvex") + (arguments.empty() ? "" : " " + arguments));
  }
  // TALVEX on the drawing file `file` of work().
  void start_on(const std::string& file) { start("TERM=tmux-256color", "", shell::quote(file)); }
  // talvex --watch `arguments` from `folder`, with Ctrl-C left to the program (the shell
  // waits it out rather than dying with it).
  void start_watch(const std::string& folder, const std::string& arguments = "", const std::string& runner = "") {
    run("trap : INT; cd " + shell::quote(folder) + "; env LANG=C.UTF-8 TERM=tmux-256color " + runner + " " +
        shell::quote(TALVEN_BINARY_DIR "/talvex/talvex") + " --watch" + (arguments.empty() ? "" : " " + arguments));
  }
  // TALGUIDE.
  void start_guide(const std::string& environment = "TERM=tmux-256color") {
    run("env LANG=C.UTF-8 " + environment + " " + shell::quote(TALVEN_BINARY_DIR "/talguide/talguide"), "talguide");
  }

  Pane& pane() { return pane_; }
  const std::string& dir() const { return pane_.dir(); }
  std::string work() const { return dir() + "/work"; }
  std::string script() const { return work() + "/$$$.lsp"; }
  std::set<std::string> entries() const {
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(work())) names.insert(e.path().filename().string());
    return names;
  }
  std::string screen() { return pane_.screen(); }
  bool shows(const std::string& text, double seconds = 8.0) { return pane_.shows(text, seconds); }

  // The program's process: under the pane's shell, named as the program; 0 while there is
  // none.
  int pid() {
    if (shell_pid_ <= 0) shell_pid_ = std::atoi(pane_.flag("pane_pid").c_str());
    if (shell_pid_ <= 0) return 0;
    return process::descendant_named(shell_pid_, program_);
  }
  // The program is there and blocked reading the terminal, with nothing typed left unread.
  bool reading() {
    const int p = pid();
    return p > 0 && process::blocked_reading(p) && unread() == 0;
  }
  bool wait_reading(double seconds = 8.0) {
    return process::eventually([&] { return reading(); }, seconds);
  }

  // One key (a tmux key name) once the program reads, then wait for its effect.
  bool key(const std::string& name, const std::function<bool()>& effect) {
    if (!wait_reading()) return false;
    pane_.keys(name);
    return process::eventually(effect);
  }
  // Text typed as it is, once the program reads, then wait for its effect.
  bool literal(const std::string& text, const std::function<bool()>& effect) {
    if (!wait_reading()) return false;
    pane_.literal(text);
    return process::eventually(effect);
  }
  // A key whose effect nothing on the screen shows: sent once the program reads, and
  // waited for until the program has read it and is blocked reading again.
  bool unseen_key(const std::string& name) {
    if (!wait_reading()) return false;
    const int p = pid();
    const long before = process::bytes_read(p);
    pane_.keys(name);
    return process::eventually([&] { return process::bytes_read(p) > before && reading(); });
  }

  // A key (a tmux key name) once the program reads, whose effect the caller waits for.
  bool press(const std::string& name) {
    if (!wait_reading()) return false;
    pane_.keys(name);
    return true;
  }

  // TALVEX's screen, read from the cells. The main screen is up with the bar on the
  // menu's top corner.
  bool ready() {
    return process::eventually([&] { return bar() == TopCorner; });
  }
  // On a terminal without colour the bar (71h) is the underlined row.
  void monochrome() { mono_ = true; }
  std::vector<std::vector<Cell>> cells() { return cells_of(pane_.screen_with_attributes()); }
  // `count` glyphs of a 1-based row from a 1-based column.
  std::string text(int row, int column, int count) {
    return text_of(cells(), row, column, count);
  }
  // The text of the Variables window's bar row, "" when no row there is the bar.
  std::string bar() {
    const auto rows = cells();
    for (size_t r = 8; r <= 22 && r < rows.size(); ++r) {
      if (rows[r].size() < 79 || !is_bar(rows[r][65]) || !is_bar(rows[r][77])) continue;
      std::string s;
      for (size_t c = 65; c < 79; ++c) s += rows[r][c].glyph;
      return trimmed(s);
    }
    return "";
  }
  // The status section: the current variable and its value.
  std::string variable() { return trimmed(text(3, 49, 16)); }
  std::string value() { return trimmed(text(4, 49, 30)); }
  bool input_window_on(const std::string& name) {
    return text(11, 29, 24) == "\u2554" + repeat("\u2550", 22) + "\u2557" && trimmed(text(12, 30, 22)) == name;
  }
  // The input window's field.
  std::string field() { return trimmed(text(14, 31, 20)); }

  bool bar_after(const std::string& name, const std::string& item) {
    return key(name, [&] { return bar() == item; });
  }
  bool typed(const std::string& character, const std::string& shown) {
    return literal(character, [&] { return field() == shown; });
  }
  // From the bar on `name`: picked with Enter, so that the status section shows it.
  bool pick(const std::string& name) {
    return key("Enter", [&] { return variable() == name; });
  }
  // From `name` current: Enter opens the editor, the value is typed a character at a time
  // over the old one, Enter; true once the status section shows the new value.
  bool change(const std::string& name, const std::string& new_value) {
    if (!key("Enter", [&] { return input_window_on(name); })) return false;
    for (size_t i = 0; i < new_value.size(); ++i) {
      if (!typed(new_value.substr(i, 1), new_value.substr(0, i + 1))) return false;
    }
    return key("Enter", [&] { return !input_window_on(name) && value() == new_value; });
  }
  bool edit(const std::string& name, const std::string& new_value) { return pick(name) && change(name, new_value); }
  // Home, then Down until the bar is on the menu item that shows `label`.
  bool menu(const std::string& label) {
    if (!bar_after("Home", TopCorner)) return false;
    for (int i = 0; i < 10; ++i) {
      if (bar().find(label) != std::string::npos) return true;
      const std::string before = bar();
      if (!key("Down", [&] { return bar() != before && !bar().empty(); })) return false;
    }
    return bar().find(label) != std::string::npos;
  }
  // The confirmation box of END or QUIT, open with Okay chosen.
  bool confirm_box(const std::string& item, const std::string& message) {
    return menu(item) && key("Enter", [&] { return screen().find(message) != std::string::npos; });
  }
  bool end_box() { return confirm_box("END", "Okay to save changes ?"); }
  bool quit_box() { return confirm_box("QUIT", "About to abandon changes"); }
  // END or QUIT chosen with Okay.
  bool leave(bool end) { return (end ? end_box() : quit_box()) && press("Enter"); }

  // The program has ended with `status`, the shell after it printing it.
  bool exited(int status, double seconds = 10.0) {
    return pane_.shows("EXIT " + std::to_string(status) + "\n", seconds);
  }
  // The tty's modes snapshot after the run, once it is there.
  std::string modes_after() {
    const std::string after = pane_.dir() + "/after";
    process::eventually([&] { return !ReadFileBytes(after).empty(); });
    return ReadFileBytes(after);
  }
  std::string modes_before() { return ReadFileBytes(pane_.dir() + "/before"); }
  // The tty's modes as they were, the cursor shown, mouse reports and the alternate
  // screen off.
  void expect_terminal_given_back(const std::string& what) {
    const std::string after = modes_after();
    ASSERT_FALSE(after.empty()) << what;
    EXPECT_EQ(after, modes_before()) << what;
    EXPECT_EQ(pane_.flag("cursor_flag"), "1") << what;
    EXPECT_EQ(pane_.flag("mouse_any_flag"), "0") << what;
    EXPECT_EQ(pane_.flag("alternate_on"), "0") << what;
  }

 private:
  // Bytes typed into the pane that no process has read yet.
  int unread() {
    if (tty_.empty()) tty_ = pane_.flag("pane_tty");
    const int fd = ::open(tty_.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return -1;
    int count = -1;
    if (::ioctl(fd, FIONREAD, &count) != 0) count = -1;
    ::close(fd);
    return count;
  }

  bool is_bar(const Cell& c) const {
    if (mono_) return c.underline && !c.bold && !c.reverse;
    return c.fg == TerminalColour[1] && c.bg == TerminalColour[7];
  }

  Pane pane_;
  std::string program_ = "talvex";
  int shell_pid_ = 0;
  std::string tty_;
  bool mono_ = false;
};

}  // namespace testbench::tmux
