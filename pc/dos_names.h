// File names as DOS has them: without case. AutoCAD in a PC emulator creates every file
// with an upper-case name (TALVEX.DAT, $$$.LSP), and the emulator shows DOS only names it
// has seen, so the programs look a name up whatever its case and write onto the name that
// is there rather than beside it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pc {

// Whether DOS takes the two names for one: the same but for the case of their ASCII letters.
bool same_dos_name(std::string_view a, std::string_view b);

// The name of the entry in `folder` that is `name` but for the case of its ASCII letters,
// the most recently modified one where there are several (a tie goes to `name` as given,
// then to the first in byte order); `name` itself when there is none or the folder cannot
// be read. Links are not followed: a link's own time counts.
std::string dos_name(const std::string& name, const std::string& folder = ".");

// dos_name of each of `names`, found on one listing of `folder`.
std::vector<std::string> dos_names(const std::vector<std::string>& names, const std::string& folder = ".");

}  // namespace pc
