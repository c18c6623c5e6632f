// Drawing files: what a DXF drawing of R10 to 2018, ASCII or binary, holds of the catalogue's
// variables, and the writing back of changed values into a file whose every other byte stays
// as it was. The file's remainder, however large, is never read into memory: it is copied on
// from the original when the file is written. The jobs sit in files of their own: where each
// release keeps a variable (dxf_releases), the group reader (dxf_tags), texts in the file's
// encoding (dxf_text), the reading (dxf_reader), the new values' bytes (dxf_writer) and the
// new file beside the old (dxf_copy).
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
  Text,      // one group 1 or 2, a string of at most 255 bytes in the file's encoding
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
  // The last release whose drawings store it ($ACADVER), or empty: every release from R10.
  std::string_view until;
};

// In catalogue order: DxfTable[k - 1] is catalogue entry k.
extern const std::array<DxfStorage, VariableCount> DxfTable;

enum class DxfForm : uint8_t { Ascii, Binary };

// One variable as the read file holds it.
struct DxfValue {
  enum class State : uint8_t {
    NotStored,   // no drawing holds it: shown "not stored in a drawing", read-only
    Dropped,     // a HEADER variable this release no longer stores: read-only
    Absent,      // a HEADER variable the file lacks: shown "not in this file", added when set
    Missing,     // a viewport variable that cannot be found or told: read-only
    Present,
  };
  State state = State::NotStored;
  DxfKind kind = DxfKind::None;  // the kind in this file (R10 keeps viewport rows in HEADER)
  bool read_only = false;        // a Present value that must not be changed here
  // Why a Present text is read-only, in at most 30 characters, when the editor cannot show
  // it (`text` is then empty): shown in its place.
  std::string note;
  std::string text;  // the value in the editor's form (code page 437): 1, 2.5, 0.0,12.0, a text
  struct Span {
    std::size_t offset, length;  // a value in `prefix`: an ASCII line without its line end,
                                 // or a binary value's bytes (a string without its NUL)
    int code;                    // its group code
  };
  std::vector<Span> lines;

  // Whether a value may be set in this file: a Present one not read-only, or a HEADER
  // variable the file lacks (added when set). The others are read-only rows.
  bool Settable() const { return (state == State::Present && !read_only) || state == State::Absent; }
};

// What ReadDxf took from a drawing file.
struct DxfDrawing {
  std::string path;     // as the user named it
  std::string version;  // $ACADVER: AC1006 to AC1032
  DxfForm form = DxfForm::Ascii;
  int code_bytes = 0;  // a binary file's group code size: 1 before R13, 2 from R13 on
  // How its texts are stored: "UTF-8" from AC1021 on, before that the iconv name of its
  // $DWGCODEPAGE, or empty when that is missing or unknown (then only ASCII texts are taken).
  std::string encoding;
  std::string code_page;  // $DWGCODEPAGE as the file names it
  // The file's first bytes, from its start to the end of the last group read: the HEADER
  // section, and from R11 on the TABLES section up to the end of the first *ACTIVE VPORT
  // entry when it can be found. The rest of the file is never read.
  std::string prefix;
  std::array<DxfValue, VariableCount> values;
  std::size_t header_end = 0;  // where a new HEADER variable goes: the start of ENDSEC's code
  std::string line_end = "\n";
  std::string code_sample = "  9";  // a group code line as the file writes them, for new lines
  std::size_t integer_width = 0;    // the width a 70 value is padded to in this file, 0 for none
  // A drawing TALVEX may not write: why, in a few words ("you may not write it"), or empty.
  std::string read_only;
  // The file as it was read, to tell a change made by another program before writing.
  off_t size = 0;
  int64_t mtime_ns = 0;
};

// The longest line or string read. The DXF strings are at most 255 bytes (2049 from 2007
// on); a longer line than this is no value of a drawing's header.
constexpr std::size_t DxfMaxLine = 4096;
// The most of a file read before its HEADER has ended: a drawing's header is some 10-40 KB.
constexpr std::size_t DxfMaxHeader = 4 * 1024 * 1024;

// Reads the drawing at `path`. Refused, each with FatalError "path: reason": a file that
// cannot be opened, a directory, FIFO or device, a DWG file, a release other than AC1006 to
// AC1032, no HEADER section, a $NAME twice, a catalogue variable whose groups are not those
// of DxfTable or whose number does not read, damaged binary groups, and a file that ends
// inside its header. A file the user may not write, or that a new file could not replace
// without loss (hard links, another user's file), is read with `read_only` set.
DxfDrawing ReadDxf(const std::string& path);

// The same from bytes handed in by `more`, which appends up to `room` bytes to its string
// and returns how many (0 at the end). `name` names the file in messages.
DxfDrawing ParseDxf(const std::string& name, const std::function<std::size_t(std::string&, std::size_t room)>& more);

// Whether `value` (in the editor's form, already passing its type code's checks) can be
// stored as variable `index` (catalogue number - 1) of `drawing`: a settable variable; a
// text of printable characters that the file's encoding holds, at most 255 bytes there; an
// integer within 16 bits; a point with as many coordinates as the file keeps. `why`, when
// given, says why not.
bool DxfValueFits(const DxfDrawing& drawing, std::size_t index, const std::string& value, std::string* why = nullptr);

struct DxfChange {
  std::size_t index;  // catalogue number - 1
  std::string value;  // in the editor's form, DxfValueFits
};

// The new prefix: only the values of the changed variables differ, each ASCII number in the
// width the old one was padded to, and each changed variable the file lacked added as the
// last variable of its HEADER in the file's own form, line ends and code padding. A change
// that does not fit (DxfValueFits) throws FatalError "path: NAME: reason".
std::string EditedPrefix(const DxfDrawing& drawing, const std::vector<DxfChange>& changes);

// Writes `new_prefix` and the rest of the original file after its old prefix to a new file
// in the same folder as the file (a symbolic link is followed to the file it names), with
// the old permission bits and owner, synced, then put in its place. The new file has no
// name while it is written where the file system allows, so that nothing is left behind
// whatever ends the program. Refused with FatalError "path: reason": a read-only drawing
// ("...; nothing can be written"), a file whose size, time of change or prefix is no longer
// what was read ("changed since it was read; nothing written"), and any error of the write;
// the original is then untouched and no new file is left.
void WriteDxf(const DxfDrawing& drawing, const std::string& new_prefix);

// EditedPrefix and WriteDxf in one.
void SaveDxf(const DxfDrawing& drawing, const std::vector<DxfChange>& changes);
