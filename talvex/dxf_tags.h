// The group reader of a DXF file, ASCII or binary: a file's groups (code and value) read as
// they are needed, each value found by where it lies in the bytes read so far, and the bytes
// of a binary group's code and value for the writer. Damaged input gives one line that says
// where and why; nothing is read outside the bytes at hand.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "talvex/dxf.h"

// The first 22 bytes of every binary DXF file.
constexpr std::string_view DxfBinarySentinel{"AutoCAD Binary DXF\r\n\x1a\0", 22};

// How a binary file stores a group's value, by its code.
enum class DxfBinaryType : uint8_t { String, Int16, Int32, Int64, Double, Bool, Chunk, Unknown };
DxfBinaryType DxfBinaryTypeOf(int code);

struct DxfPair {
  int code = 0;
  std::size_t code_offset = 0;  // the start of the code line or bytes
  DxfValue::Span value{};
};

class DxfTagReader {
 public:
  using More = std::function<std::size_t(std::string&, std::size_t)>;
  // An ASCII reader, or with `code_bytes` 1 or 2 a binary one whose groups start at byte
  // 22; `bytes` is the growing prefix that `more` appends to.
  DxfTagReader(const std::string& name, std::string& bytes, const More& more, int code_bytes = 0);

  [[noreturn]] void Fail(const std::string& reason) const;
  // The reason with where the reading is: a line number, or a binary file's byte offset.
  [[noreturn]] void FailHere(const std::string& reason) const;

  bool binary() const { return code_bytes_ != 0; }
  std::size_t position() const { return next_; }

  // The next group that is not a 999 comment; false at the end of the file.
  bool Next(DxfPair& pair);

  std::string_view Raw(DxfValue::Span span) const { return std::string_view(bytes_).substr(span.offset, span.length); }
  // A value as text: an ASCII line without its surrounding blanks, a binary string, or a
  // binary number written out (a real in the fewest digits that read back to it).
  std::string Value(const DxfPair& pair) const;
  bool Is(const DxfPair& pair, int code, std::string_view value) const { return pair.code == code && Value(pair) == value; }

  // Set once the header is read: from then on the reading may stop where it stands.
  void AllowStop() { stop_allowed_ = true; }
  bool stopped() const { return stopped_; }

 private:
  bool NextAscii(DxfPair& pair);
  bool NextBinary(DxfPair& pair);
  bool Line(DxfValue::Span& span);
  bool TooLong();
  bool Fill();
  // At least `count` bytes from `at` on: false at the end of what may be read.
  bool Have(std::size_t at, std::size_t count);
  // The end of the header's reading may not stop: a refusal; later, a stop.
  bool Stop(const std::string& reason);

  const std::string& name_;
  std::string& bytes_;
  const More& more_;
  int code_bytes_;
  std::size_t next_ = 0;  // the start of the next line or group
  std::size_t scan_ = 0;  // where the search for a line's end goes on
  std::size_t line_ = 0;
  bool at_end_ = false;
  bool stop_allowed_ = false;
  bool stopped_ = false;
};

// Blanks and tabs around an ASCII value.
std::string_view DxfTrimmed(std::string_view s);

// A binary value as text, by its code (DxfTagReader::Value).
std::string DxfBinaryText(int code, std::string_view raw);
// The bytes of a binary group code, in `code_bytes` bytes (1: 255 and two bytes past 254).
std::string DxfBinaryCode(int code, int code_bytes);
// The bytes of a binary value of `code` from its text: a string as it is (the NUL is the
// caller's), a number as the code's type stores it. The text has passed its checks.
std::string DxfBinaryValue(int code, const std::string& text);

// An integer as DXF writes one: an optional sign and digits, within 16 bits.
bool DxfIsInteger(std::string_view s);
