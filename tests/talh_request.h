// TALH's request as AutoCAD in an emulator leaves it in its current directory, for the
// tests of the emulator round trip: the values with DOS's line ends, under DOS's names.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include "testbench/expected_script.h"
#include "testbench/temp_folder.h"

namespace talh_request {

// The sample values with CR LF line ends, as AutoLISP writes them on DOS.
inline std::string dos_values() {
  std::string dos;
  for (const char c : testbench::ReadFileBytes(TALVEN_SOURCE_DIR "/autocad/talvex.dat")) {
    if (c == '\n' && (dos.empty() || dos.back() != '\r')) dos += '\r';
    dos += c;
  }
  return dos;
}

// TALH's request as AutoCAD in an emulator makes it in `folder`: TALVEX.DAT in capitals,
// then the placeholder $$$.LSP.
inline void write_request(const std::filesystem::path& folder, const std::string& values) {
  std::ofstream(folder / "TALVEX.DAT", std::ios::binary) << values;
  std::ofstream(folder / "$$$.LSP", std::ios::binary) << testbench::TalhPlaceholder();
}

}  // namespace talh_request
