// Drawing files: where an R10-R12 ASCII DXF keeps each catalogue variable, the reading of
// the part of such a file that holds them (the HEADER section and the current viewport's
// VPORT entry), and the writing back of changed values into a file whose every other byte
// stays as it was. The file's remainder, however large, is never read into memory: it is
// copied on from the original when the file is written.
#pragma once

#include <sys/types.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "talvex/catalogue.h"
#include "talvex/fatal.h"

// Where AutoCAD keeps a variable, as a drawing file sees it.
enum class DxfPlace : uint8_t {
  Header,         // a HEADER variable of the drawing
  Viewport,       // the current viewport's VPORT entry from R11 on; HEADER in R10
  Configuration,  // AutoCAD's configuration file, never a drawing
  Session,        // the editing session only
};

// The groups that hold a value.
enum class DxfKind : uint8_t {
  Integer,   // one group 70 (VPORT: its own code), a 16-bit integer
  Real,      // one group 40 (VPORT: its own code)
  Angle,     // one group 50, in degrees as talvex.dat holds them
  Text,      // one group 1 or 2, a string of at most 255 bytes
  Point2,    // groups 10 and 20 (VPORT: x code and x code + 10)
  Point3,    // groups 10, 20 and 30
  ViewBit,   // bit value 8 of the VPORT's view mode, group 71
  None,      // not in a drawing file
};

struct DxfStorage {
  std::string_view name;  // the catalogue name
  DxfPlace place;
  DxfKind kind;
  int16_t code;  // the first value group: 70, 40, 50, 1, 2 or 10; VPORT codes for viewport rows
  // For viewport rows: the R10 HEADER variable that holds it and its kind there, or empty
  // when R10 keeps none.
  std::string_view r10_name;
  DxfKind r10_kind;
};

// In catalogue order: DxfTable[k - 1] is catalogue entry k.
extern const std::array<DxfStorage, VariableCount> DxfTable;

// One variable as the read file holds it.
struct DxfValue {
  enum class State : uint8_t {
    NotStored,   // no drawing holds it: shown "not stored in a drawing", read-only
    Absent,      // a HEADER variable the file lacks: shown "not in this file", added when set
    Missing,     // a viewport variable that cannot be found or told: read-only
    Present,
  };
  State state = State::NotStored;
  DxfKind kind = DxfKind::None;  // the kind in this file (R10 keeps viewport rows in HEADER)
  bool read_only = false;        // a Present value that must not be changed here
  std::string text;              // the value in the editor's form: 1, 2.5, 0.0,12.0, a text
  struct Span {
    std::size_t offset, length;  // a value line in `prefix`, without its line end
  };
  std::vector<Span> lines;
};

// What ReadDxf took from a drawing file.
struct DxfDrawing {
  std::string path;     // as the user named it
  std::string version;  // AC1006 or AC1009
  // The file's first bytes, from its start to the end of the last pair read: the HEADER
  // section, and in R11/R12 the TABLES section up to the end of the first *ACTIVE VPORT
  // entry when it can be found. The rest of the file is never read.
  std::string prefix;
  std::array<DxfValue, VariableCount> values;
  std::size_t header_end = 0;  // where a new HEADER variable goes: the start of ENDSEC's code line
  std::string line_end = "\n";
  std::string code_sample = "  9";  // a group code line as the file writes them, for new lines
  std::size_t integer_width = 0;    // the width a 70 value is padded to in this file, 0 for none
  // The file as it was read, to tell a change made by another program before writing.
  off_t size = 0;
  int64_t mtime_ns = 0;
};

// The longest line read. The DXF strings of R12 are at most 255 bytes; a longer line than
// this is no value of a drawing's header.
constexpr std::size_t DxfMaxLine = 4096;
// The most of a file read before its HEADER has ended: a drawing's header is some 10 KB.
constexpr std::size_t DxfMaxHeader = 4 * 1024 * 1024;

// Reads the drawing at `path`. Refused, each with FatalError "path: reason": a file that
// cannot be opened, a directory, FIFO or device, a binary DXF, a version other than
// AC1006 and AC1009, no HEADER section, a $NAME twice, a catalogue variable whose groups are
// not those of DxfTable or whose number does not read, and a file that ends inside its
// header.
DxfDrawing ReadDxf(const std::string& path);

// The same from bytes handed in by `more`, which appends up to `room` bytes to its string
// and returns how many (0 at the end). `name` names the file in messages.
DxfDrawing ParseDxf(const std::string& name, const std::function<std::size_t(std::string&, std::size_t room)>& more);

// Whether `value` (in the editor's form, already passing its type code's checks) can be
// stored as variable `index` (catalogue number - 1) of `drawing`: a text of printable
// characters and at most 255 bytes, an integer within 16 bits, a point with as many
// coordinates as the file keeps.
bool DxfValueFits(const DxfDrawing& drawing, std::size_t index, const std::string& value);

struct DxfChange {
  std::size_t index;  // catalogue number - 1
  std::string value;  // in the editor's form, DxfValueFits
};

// The new prefix: only the value lines of the changed variables differ, each number in
// the width the old one was padded to, and each changed variable the file lacked added as
// the last variable of its HEADER in the file's own line ends and code padding.
std::string EditedPrefix(const DxfDrawing& drawing, const std::vector<DxfChange>& changes);

// Writes `new_prefix` and the rest of the original file after its old prefix to a new file
// in the same folder as the file (a symbolic link is followed to the file it names), with
// the old permission bits, synced, then renamed over it. Refused with FatalError when the
// file's size, time of change or prefix is no longer what was read, and on any error of
// the write; the original is then untouched and no new file is left.
void WriteDxf(const DxfDrawing& drawing, const std::string& new_prefix);
