// The update script the tests expect, kept once in tests/expected/cmdecho_script.lsp: what
// END writes when only cmdecho was changed, to 0. Its head (the lines up to the first
// prompt) and its tail (from the second prompt on) are every script's. The file has plain
// line ends, so that no checkout can change them; the script's are CR LF.
#pragma once

#include <string>

#include "pc/error.h"
#include "tests/temp_folder.h"

struct ExpectedScript {
  std::string whole;
  std::string head;
  std::string tail;
};

inline const ExpectedScript& CmdechoScript() {
  static const ExpectedScript script = [] {
    const std::string path = std::string(TALVEN_SOURCE_DIR) + "/tests/expected/cmdecho_script.lsp";
    const std::string text = ReadFileBytes(path);
    if (text.empty()) throw pc::Error("cannot read " + path);
    ExpectedScript s;
    for (const char c : text) s.whole += c == '\n' ? std::string("\r\n") : std::string(1, c);
    const std::size_t block = s.whole.find("(if (= el ");
    const std::size_t tail = s.whole.find("(prompt", block);
    if (block == std::string::npos || tail == std::string::npos) throw pc::Error(path + ": no variable's block");
    s.head = s.whole.substr(0, block);
    s.tail = s.whole.substr(tail);
    return s;
  }();
  return script;
}
