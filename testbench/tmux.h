// Driving a program in a real terminal: a tmux server of the test's own with one pane
// (80 x 25 unless asked otherwise), keys typed with send-keys, the pane read back with
// capture-pane (text, or cells with their colours). testbench/tmux_session.h drives the
// programs on it.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <sstream>
#include <string>
#include <vector>

#include "testbench/process.h"
#include "testbench/shell.h"
#include "testbench/temp_folder.h"

namespace testbench::tmux {

inline bool tmux_available() {
  int status = -1;
  shell::run("tmux -V >/dev/null 2>&1", &status);
  return status == 0;
}

// A capture with the cells drawn in the line-drawing set (between SO and SI, as tmux's
// capture-pane -e marks them) as the characters they show, so a screen reads the same
// however its lines were sent.
inline std::string from_line_drawing(const std::string& capture) {
  std::string out;
  bool acs = false;
  for (size_t i = 0; i < capture.size(); ++i) {
    const char c = capture[i];
    if (c == '\x1b') {  // an SGR sequence stays as it is
      const size_t end = capture.find('m', i);
      out += capture.substr(i, end == std::string::npos ? std::string::npos : end + 1 - i);
      if (end == std::string::npos) break;
      i = end;
      continue;
    }
    if (c == '\x0e' || c == '\x0f') {
      acs = c == '\x0e';
      continue;
    }
    const char* glyph = nullptr;
    if (acs) {
      switch (c) {
        case 'j': glyph = "┘"; break;
        case 'k': glyph = "┐"; break;
        case 'l': glyph = "┌"; break;
        case 'm': glyph = "└"; break;
        case 'n': glyph = "┼"; break;
        case 'q': glyph = "─"; break;
        case 't': glyph = "├"; break;
        case 'u': glyph = "┤"; break;
        case 'v': glyph = "┴"; break;
        case 'w': glyph = "┬"; break;
        case 'x': glyph = "│"; break;
        case 'a': glyph = "▒"; break;
        default: break;
      }
    }
    if (glyph != nullptr) {
      out += glyph;
    } else {
      out += c;
    }
  }
  return out;
}

// A capture -e without its SGR sequences: the text alone.
inline std::string without_sgr(const std::string& capture) {
  std::string out;
  for (size_t i = 0; i < capture.size(); ++i) {
    if (capture[i] == '\x1b' && i + 1 < capture.size() && capture[i + 1] == '[') {
      size_t end = i + 2;
      while (end < capture.size() && !(capture[end] >= 0x40 && capture[end] <= 0x7E)) ++end;
      i = end;
      continue;
    }
    out += capture[i];
  }
  return out;
}

// A tmux server of our own with one 80 x 25 pane, and a folder for the run's files.
class Pane {
 public:
  Pane() {
    static std::atomic<int> count = 0;  // panes may be made on several threads at once
    socket_ = "talven-" + std::to_string(getpid()) + "-" + std::to_string(++count);
    dir_ = MakeTempFolder("talven-terminal").string();
  }
  ~Pane() {
    // The server leaves its socket behind when killed.
    std::string socket_path = tmux("display -p '#{socket_path}'");
    while (!socket_path.empty() && socket_path.back() == '\n') socket_path.pop_back();
    tmux("kill-server");
    if (!socket_path.empty()) unlink(socket_path.c_str());
    RemoveTempFolder(dir_);
  }

  void start(const std::string& command) { start(command, 80, 25); }
  // `command` between two snapshots of the tty's modes, dir()/before and dir()/after,
  // with "EXIT status" printed after it; the pane stays open afterwards. With `record_to`,
  // as start_recorded.
  void start_with_snapshots(const std::string& command, int columns = 80, int rows = 25,
                            const std::string& record_to = "") {
    const std::string run = "stty -g > " + dir_ + "/before; " + command + "; echo \"EXIT $?\"; stty -g > " + dir_ +
                            "/after; exec sleep 600";
    if (record_to.empty()) {
      start(run, columns, rows);
    } else {
      start_recorded(run, columns, rows, record_to);
    }
  }
  // A pane of another size.
  void start(const std::string& command, int columns, int rows) {
    tmux("new-session -d -s probe -x " + std::to_string(columns) + " -y " + std::to_string(rows) + " " +
         shell::quote("sh -c " + shell::quote(command)));
  }
  // A pane of another size whose every byte, from the first on, is appended to `path` too:
  // the command waits on a pipe of its own until the recording is on.
  void start_recorded(const std::string& command, int columns, int rows, const std::string& path) {
    const std::string go = dir_ + "/go";
    ::mkfifo(go.c_str(), 0600);
    start("read go < " + shell::quote(go) + "; " + command, columns, rows);
    record_output(path);
    // The pipe opens for writing once the shell has opened it for reading.
    int fd = -1;
    process::eventually([&] { return (fd = ::open(go.c_str(), O_WRONLY | O_NONBLOCK)) >= 0; });
    if (fd >= 0) {
      (void)!::write(fd, "\n", 1);
      ::close(fd);
    }
  }
  // From now on every byte the program sends to the pane is appended to `path` too.
  void record_output(const std::string& path) {
    tmux("pipe-pane -o -t probe " + shell::quote("cat >> " + shell::quote(path)));
  }
  std::string tmux(const std::string& args) {
    return shell::run("LC_ALL=C.UTF-8 tmux -u -L " + socket_ + " -f /dev/null " + args + " 2>/dev/null");
  }
  std::string screen() { return without_sgr(screen_with_attributes()); }
  std::string screen_with_attributes() { return from_line_drawing(tmux("capture-pane -p -e -t probe")); }
  std::string line(int row) {
    std::istringstream s(screen());
    std::string text;
    for (int i = 0; i <= row && std::getline(s, text); ++i) {
    }
    return text;
  }
  std::string flag(const std::string& name) {
    std::string v = tmux("display -p -t probe " + shell::quote("#{" + name + "}"));
    while (!v.empty() && (v.back() == '\n' || v.back() == '\r')) v.pop_back();
    return v;
  }
  bool shows(const std::string& text, double seconds = 8.0) {
    return process::eventually([&] { return screen().find(text) != std::string::npos; }, seconds);
  }
  void keys(const std::string& names) { tmux("send-keys -t probe " + names); }
  void literal(const std::string& text) { tmux("send-keys -t probe -l " + shell::quote(text)); }
  const std::string& dir() const { return dir_; }

 private:
  std::string socket_;
  std::string dir_;
};

// A cell of `capture-pane -e` with the SGR state it was drawn in: colours as terminal
// colour numbers, -1 for the terminal's default.
struct Cell {
  std::string glyph;
  int fg = -1;
  int bg = -1;
  bool bold = false;
  bool underline = false;
  bool blink = false;
  bool reverse = false;
  bool operator==(const Cell&) const = default;
};

// The PC's colour numbers (blue 1, red 4) as the terminal's (red 1, blue 4).
constexpr int TerminalColour[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};

// The entries of the 256-colour palette nearest the CGA's 16 colours, in the PC's order,
// which the console draws the PC's colours in on a 256-colour terminal.
constexpr int Cga256[16] = {16, 19, 34, 37, 124, 127, 130, 248, 240, 63, 83, 87, 203, 207, 227, 231};

// A 256-colour entry the console uses for a PC colour, as that colour's number among the
// terminal's first 16 (see TerminalColour), so that tests read the PC's colour whatever
// the depth; other entries as they are.
inline int colour_of_256(int entry) {
  for (int c = 0; c < 16; ++c) {
    if (Cga256[c] == entry) return TerminalColour[c];
  }
  return entry;
}

inline std::vector<std::vector<Cell>> cells_of(const std::string& capture) {
  std::vector<std::vector<Cell>> rows(1);
  Cell state;
  for (size_t i = 0; i < capture.size();) {
    const unsigned char c = static_cast<unsigned char>(capture[i]);
    if (c == '\n') {
      rows.emplace_back();
      ++i;
    } else if (c == 0x1B && i + 1 < capture.size() && capture[i + 1] == '[') {
      size_t end = i + 2;
      while (end < capture.size() && !(capture[end] >= 0x40 && capture[end] <= 0x7E)) ++end;
      if (end < capture.size() && capture[end] == 'm') {
        std::vector<int> p;
        std::stringstream params(capture.substr(i + 2, end - i - 2));
        std::string item;
        while (std::getline(params, item, ';')) p.push_back(item.empty() ? 0 : std::stoi(item));
        if (p.empty()) p.push_back(0);
        for (size_t k = 0; k < p.size(); ++k) {
          const int v = p[k];
          if (v == 0) state = Cell{};
          else if (v == 1) state.bold = true;
          else if (v == 4) state.underline = true;
          else if (v == 5) state.blink = true;
          else if (v == 7) state.reverse = true;
          else if (v == 22) state.bold = false;
          else if (v == 24) state.underline = false;
          else if (v == 25) state.blink = false;
          else if (v == 27) state.reverse = false;
          else if (v >= 30 && v <= 37) state.fg = v - 30;
          else if (v >= 90 && v <= 97) state.fg = v - 90 + 8;
          else if (v == 39) state.fg = -1;
          else if (v >= 40 && v <= 47) state.bg = v - 40;
          else if (v >= 100 && v <= 107) state.bg = v - 100 + 8;
          else if (v == 49) state.bg = -1;
          else if ((v == 38 || v == 48) && k + 2 < p.size() && p[k + 1] == 5) {
            (v == 38 ? state.fg : state.bg) = colour_of_256(p[k + 2]);
            k += 2;
          }
        }
      }
      i = end + 1;
    } else {
      size_t length = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
      Cell cell = state;
      cell.glyph = capture.substr(i, length);
      rows.back().push_back(cell);
      i += length;
    }
  }
  return rows;
}

// The glyphs of `count` columns of a 1-based row from a 1-based column, of a screen whose
// top left cell is the capture's (left, top); cells past the capture give nothing.
inline std::string text_of(const std::vector<std::vector<Cell>>& rows, int row, int column, int count, int left = 0, int top = 0) {
  std::string s;
  const size_t r = static_cast<size_t>(top + row - 1);
  if (top + row < 1 || r >= rows.size()) return s;
  for (int c = column; c < column + count; ++c) {
    const size_t i = static_cast<size_t>(left + c - 1);
    if (left + c >= 1 && i < rows[r].size()) s += rows[r][i].glyph;
  }
  return s;
}

}  // namespace testbench::tmux

#define REQUIRE_TMUX() \
  if (!testbench::tmux::tmux_available()) GTEST_SKIP() << "tmux is not installed"
