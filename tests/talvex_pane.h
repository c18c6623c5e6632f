// TALVEX driven in a tmux pane by the plain text of its screen, for the tests of the
// emulator round trip: what the status section shows, a key given time to act, an edit,
// the two exits, and a request of TALH as AutoCAD in an emulator leaves it.
#pragma once

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "testbench/expected_script.h"
#include "testbench/tmux.h"

namespace talvex_pane {

// What follows `label` on the screen's line `row` (0-based), without the blanks around it.
inline std::string after(tmux::Pane& pane, int row, const std::string& label) {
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
inline void press(tmux::Pane& pane, const std::string& key) {
  pane.keys(key);
  std::this_thread::sleep_for(std::chrono::milliseconds(250));
}

// The main screen is up and takes keys.
inline bool started(tmux::Pane& pane) {
  if (!pane.shows("Variables")) return false;
  std::this_thread::sleep_for(std::chrono::milliseconds(500));  // the wipe and the first frame
  return true;
}

// From the bar on `name`: picked, edited to `value` a character at a time, taken.
inline bool edit(tmux::Pane& pane, const std::string& name, const std::string& value) {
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

// ucsicon, the last variable, edited to 2: the letter u twice from the top of the list.
inline bool edit_ucsicon(tmux::Pane& pane) {
  for (int i = 0; i < 2; ++i) press(pane, "u");  // ucsfollow, ucsicon
  return edit(pane, "ucsicon", "2");
}

// END (the eighth row of the list) or QUIT (the sixth), confirmed with Okay.
inline bool leave(tmux::Pane& pane, bool end) {
  press(pane, "Home");
  for (int i = 0; i < (end ? 7 : 5); ++i) press(pane, "Down");
  pane.keys("Enter");
  if (!pane.shows(end ? "Okay to save changes ?" : "About to abandon changes")) return false;
  // The box's text is up before the box waits for its key; a key before that is typed
  // ahead and thrown away.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  pane.keys("Enter");
  return true;
}

// The sample values with CR LF line ends, as AutoLISP writes them on DOS.
inline std::string dos_values() {
  std::string dos;
  for (const char c : ReadFileBytes(TALVEN_SOURCE_DIR "/autocad/talvex.dat")) {
    if (c == '\n' && (dos.empty() || dos.back() != '\r')) dos += '\r';
    dos += c;
  }
  return dos;
}

// TALH's request as AutoCAD in an emulator makes it in `folder`: TALVEX.DAT in capitals,
// then the placeholder $$$.LSP.
inline void write_request(const std::filesystem::path& folder, const std::string& values) {
  std::ofstream(folder / "TALVEX.DAT", std::ios::binary) << values;
  std::ofstream(folder / "$$$.LSP", std::ios::binary) << TalhPlaceholder();
}

}  // namespace talvex_pane
