// The scripts the tests expect, each kept once in testbench/expected/: cmdecho_script.lsp,
// what END writes when only cmdecho was changed, to 0 (its head, the lines up to the
// first prompt, and its tail, from the second prompt on, are every script's), and TALH's
// placeholder. The files have plain line ends, so that no checkout can change them; the
// scripts' are CR LF.
#pragma once

#include <string>

#include "pc/error.h"
#include "testbench/temp_folder.h"

namespace testbench {

struct ExpectedScript {
  std::string whole;
  std::string head;
  std::string tail;
};

// A file of testbench/expected/ with CR LF line ends, as DOS and AutoLISP write them.
inline std::string ExpectedDosFile(const std::string& name) {
  const std::string path = std::string(TALVEN_SOURCE_DIR) + "/testbench/expected/" + name;
  const std::string text = ReadFileBytes(path);
  if (text.empty()) throw pc::Error("cannot read " + path);
  std::string dos;
  for (const char c : text) dos += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return dos;
}

// The $$$.lsp that TALH writes from AutoCAD before it waits for TALVEX on the host.
inline const std::string& TalhPlaceholder() {
  static const std::string placeholder = ExpectedDosFile("talh_placeholder.lsp");
  return placeholder;
}

inline const ExpectedScript& CmdechoScript() {
  static const ExpectedScript script = [] {
    const std::string path = "cmdecho_script.lsp";
    ExpectedScript s;
    s.whole = ExpectedDosFile(path);
    const std::size_t block = s.whole.find("(if (= el ");
    const std::size_t tail = s.whole.find("(prompt", block);
    if (block == std::string::npos || tail == std::string::npos) throw pc::Error(path + ": no variable's block");
    s.head = s.whole.substr(0, block);
    s.tail = s.whole.substr(tail);
    return s;
  }();
  return script;
}

}  // namespace testbench
