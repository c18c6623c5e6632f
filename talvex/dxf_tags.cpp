// The group reader, ASCII lines and binary groups, and the bytes of binary groups.
#include "talvex/dxf_tags.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>

#include "talvex/numbers.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

constexpr int BinaryEscape = 255;  // before R13: a code past 254 follows in two bytes

// Gives 0 for strings, chunks and unknown types. NextBinary never relies on that 0: it finds a
// string's end by its zero byte, takes a chunk's size from its length byte and stops on an unknown
// type.
std::size_t FixedSize(DxfBinaryType type) {
  switch (type) {
    case DxfBinaryType::Int16: return 2;
    case DxfBinaryType::Int32: return 4;
    case DxfBinaryType::Int64:
    case DxfBinaryType::Double: return 8;
    case DxfBinaryType::Bool: return 1;
    default: return 0;
  }
}

// Little-endian, whatever the machine's order.
uint64_t LittleEndian(std::string_view raw) {
  uint64_t value = 0;
  // Goes from the last byte to the first, so that the first ends lowest: 46 00 gives 0x0046, which
  // is 70. No bytes give 0.
  for (std::size_t i = raw.size(); i-- > 0;) value = (value << 8) | static_cast<unsigned char>(raw[i]);
  return value;
}

std::string LittleEndianBytes(uint64_t value, std::size_t size) {
  std::string bytes(size, '\0');
  // A negative number arrives as its two's complement, so its low bytes are already right: -1 in 2
  // bytes is FF FF.
  for (std::size_t i = 0; i < size; ++i, value >>= 8) bytes[i] = static_cast<char>(value & 0xFF);
  return bytes;
}

}  // namespace

// The code alone tells how many bytes a binary value takes, and NextBinary finds the next group by
// it. A code put in the wrong range would misplace each group after it. Codes in no range, such as
// 80, are Unknown.
DxfBinaryType DxfBinaryTypeOf(int code) {
  const auto in = [code](int first, int last) { return code >= first && code <= last; };
  if (in(0, 9) || in(100, 109) || in(300, 309) || in(320, 369) || in(390, 399) || in(410, 419) || in(430, 439) ||
      in(470, 481) || code == 999 || in(1000, 1003) || in(1005, 1009)) {
    return DxfBinaryType::String;
  }
  if (in(310, 319) || code == 1004) return DxfBinaryType::Chunk;
  if (in(60, 79) || in(170, 179) || in(270, 289) || in(370, 389) || in(400, 409) || in(1060, 1070)) {
    return DxfBinaryType::Int16;
  }
  if (in(90, 99) || in(420, 429) || in(440, 459) || code == 1071) return DxfBinaryType::Int32;
  if (in(160, 169)) return DxfBinaryType::Int64;
  if (in(10, 59) || in(110, 149) || in(210, 239) || in(460, 469) || in(1010, 1059)) return DxfBinaryType::Double;
  if (in(290, 299)) return DxfBinaryType::Bool;
  return DxfBinaryType::Unknown;
}

bool DxfIsInteger(std::string_view s) {
  const bool negative = !s.empty() && s.front() == '-';
  if (!s.empty() && (s.front() == '-' || s.front() == '+')) s.remove_prefix(1);
  if (s.empty() || !std::all_of(s.begin(), s.end(), IsDigit)) return false;
  while (s.size() > 1 && s.front() == '0') s.remove_prefix(1);
  // Leading zeros are gone by now, so 0000070 passes. Five digits at most also keep strtol within
  // a long of 32 bits.
  if (s.size() > 5) return false;
  const long value = std::strtol(std::string(s).c_str(), nullptr, 10);
  // The negative side reaches one further: -32768 passes and 32768 does not.
  return value <= (negative ? 32768 : 32767);
}

// The result points into the caller's characters, so it must not outlive them.
std::string_view DxfTrimmed(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

std::string DxfBinaryText(int code, std::string_view raw) {
  // Worked out for strings and chunks too, where the default branch leaves it unused.
  const uint64_t bits = LittleEndian(raw);
  switch (DxfBinaryTypeOf(code)) {
    // The narrowing brings back the sign: FF FF is 65535 in `bits` and -1 here.
    case DxfBinaryType::Int16: return std::to_string(static_cast<int16_t>(bits));
    case DxfBinaryType::Int32: return std::to_string(static_cast<int32_t>(bits));
    case DxfBinaryType::Int64: return std::to_string(static_cast<int64_t>(bits));
    case DxfBinaryType::Bool: return std::to_string(bits & 0xFF);
    case DxfBinaryType::Double: {
      double value = 0;
      static_assert(sizeof value == sizeof bits);
      std::memcpy(&value, &bits, sizeof value);
      char text[32];
      // to_chars writes the shortest text that reads back as the same double, with a period in any
      // locale. A result such as 1e+30 has a letter in it and gets no .0 below.
      const auto [end, error] = std::to_chars(text, text + sizeof text, value);
      std::string written(text, error == std::errc() ? end : text);
      // 12 is written 12.0, as DXF writers write a real, so that it reads as one.
      if (written.find_first_not_of("-0123456789") == std::string::npos) written += ".0";
      return written;
    }
    default: return std::string(raw);
  }
}

std::string DxfBinaryCode(int code, int code_bytes) {
  if (code_bytes == 2) return LittleEndianBytes(static_cast<uint64_t>(code), 2);
  // 254 is the last code in one byte, as 255 itself marks the long form: 1000 becomes FF E8 03.
  if (code < BinaryEscape) return std::string(1, static_cast<char>(code));
  return std::string(1, static_cast<char>(BinaryEscape)) + LittleEndianBytes(static_cast<uint64_t>(code), 2);
}

// Turns text back into the bytes that DxfBinaryText reads. A string comes back without its closing
// zero and a chunk without its length byte, just as the spans from NextBinary leave them out.
std::string DxfBinaryValue(int code, const std::string& text) {
  const DxfBinaryType type = DxfBinaryTypeOf(code);
  switch (type) {
    case DxfBinaryType::Double: {
      const double value = std::strtod(text.c_str(), nullptr);
      uint64_t bits = 0;
      std::memcpy(&bits, &value, sizeof bits);
      return LittleEndianBytes(bits, 8);
    }
    case DxfBinaryType::Int16:
    case DxfBinaryType::Int32:
    case DxfBinaryType::Int64:
    case DxfBinaryType::Bool:
      // Only the low bytes are kept, so the number must already fit its type: 70000 as an Int16
      // would become 4464.
      return LittleEndianBytes(static_cast<uint64_t>(std::strtoll(text.c_str(), nullptr, 10)), FixedSize(type));
    default: return text;
  }
}

DxfTagReader::DxfTagReader(const std::string& name, std::string& bytes, const More& more, int code_bytes)
    : name_(name), bytes_(bytes), more_(more), code_bytes_(code_bytes) {
  if (binary()) next_ = DxfBinarySentinel.size();
}

void DxfTagReader::Fail(const std::string& reason) const { throw FatalError(name_ + ": " + reason); }

void DxfTagReader::FailHere(const std::string& reason) const {
  // NextBinary moves next_ only once a group is complete, so a failure inside it names the byte
  // where that group starts.
  if (binary()) Fail("byte " + std::to_string(next_) + ": " + reason);
  Fail("line " + std::to_string(line_) + ": " + reason);
}

bool DxfTagReader::Next(DxfPair& pair) {
  for (;;) {
    if (!(binary() ? NextBinary(pair) : NextAscii(pair))) return false;
    // 999 is a comment group. Skipping it here lets callers match groups in sequence without
    // meeting one.
    if (pair.code != 999) return true;
  }
}

// Both forms give callers the same text to compare: an ASCII line of blanks and a 1, and the
// binary Int16 01 00, are both "1".
std::string DxfTagReader::Value(const DxfPair& pair) const {
  if (!binary()) return std::string(DxfTrimmed(Raw(pair.value)));
  return DxfBinaryText(pair.code, Raw(pair.value));
}

bool DxfTagReader::Stop(const std::string& reason) {
  // FailHere throws, so what follows runs only once stopping is allowed. The false returned then
  // lets a reader end with `return Stop(...)`.
  if (!stop_allowed_) FailHere(reason);
  // Past the header a damaged file only hides the viewport, and is copied on as it is.
  stopped_ = true;
  return false;
}

bool DxfTagReader::NextAscii(DxfPair& pair) {
  DxfValue::Span code_line{};
  pair.code_offset = next_;
  if (!Line(code_line)) return false;
  const std::string_view code_text = DxfTrimmed(Raw(code_line));
  if (code_text.empty() || code_text.size() > 4 || !std::all_of(code_text.begin(), code_text.end(), IsDigit)) {
    return Stop("not a group code");
  }
  // Converted before the value line is read, because that read may grow the buffer and leave
  // code_text pointing at freed memory. Four digits at most keep atoi in range.
  pair.code = std::atoi(std::string(code_text).c_str());
  if (!Line(pair.value)) {
    // After the header, a file cut short only hides the viewport.
    if (stop_allowed_) return false;
    Fail("ends inside the HEADER section");
  }
  pair.value.code = pair.code;
  return true;
}

bool DxfTagReader::Have(std::size_t at, std::size_t count) {
  // One Fill may bring fewer bytes than are wanted, so it is repeated until they are there or the
  // input ends.
  while (bytes_.size() < at + count) {
    if (at_end_ || !Fill()) {
      at_end_ = true;
      return false;
    }
  }
  return true;
}

bool DxfTagReader::NextBinary(DxfPair& pair) {
  if (stopped_) return false;
  pair.code_offset = next_;
  std::size_t at = next_;
  if (!Have(at, 1)) {
    if (stop_allowed_) return false;
    Fail("ends inside the HEADER section");
  }
  const auto cut = [this]() -> bool {
    if (stop_allowed_) return false;
    Fail("ends inside the HEADER section");
  };
  int code = 0;
  if (code_bytes_ == 2) {
    if (!Have(at, 2)) return cut();
    code = static_cast<int>(LittleEndian(Raw({at, 2, 0})));
    at += 2;
  } else {
    code = static_cast<unsigned char>(bytes_[at]);
    at += 1;
    if (code == BinaryEscape) {
      if (!Have(at, 2)) return cut();
      code = static_cast<int>(LittleEndian(Raw({at, 2, 0})));
      at += 2;
    }
  }
  const DxfBinaryType type = DxfBinaryTypeOf(code);
  if (type == DxfBinaryType::Unknown) return Stop("group code " + std::to_string(code) + " is no DXF group");
  pair.code = code;
  if (type == DxfBinaryType::String) {
    std::size_t end = at;
    for (;;) {
      // Bounds the search when no zero byte comes. A string of exactly DxfMaxLine bytes still
      // passes.
      if (end - at > DxfMaxLine) return Stop("a string longer than " + std::to_string(DxfMaxLine) + " bytes");
      if (!Have(end, 1)) return cut();
      if (bytes_[end] == '\0') break;
      ++end;
    }
    pair.value = {at, end - at, code};
    next_ = end + 1;
    return true;
  }
  std::size_t size = FixedSize(type);
  if (type == DxfBinaryType::Chunk) {
    if (!Have(at, 1)) return cut();
    // A chunk starts with its length in one byte, so it holds 0 to 255 bytes, and the span begins
    // after that byte.
    size = static_cast<unsigned char>(bytes_[at]);
    at += 1;
  }
  if (!Have(at, size)) return cut();
  pair.value = {at, size, code};
  next_ = at + size;
  return true;
}

bool DxfTagReader::Line(DxfValue::Span& span) {
  for (;;) {
    // scan_ marks how far the line has been searched, so a line that spans several fills is not
    // searched again from its start.
    const std::size_t newline = bytes_.find('\n', scan_);
    if (newline != std::string::npos) {
      std::size_t end = newline;
      // The test against next_ keeps an empty line from looking at the byte before its own start.
      if (end > next_ && bytes_[end - 1] == '\r') --end;
      if (end - next_ > DxfMaxLine) return TooLong();
      span = {next_, end - next_, 0};
      next_ = scan_ = newline + 1;
      ++line_;
      return true;
    }
    scan_ = bytes_.size();
    // The one extra byte allows for a '\r' whose '\n' has not been read yet.
    if (scan_ - next_ > DxfMaxLine + 1) return TooLong();
    if (!at_end_ && !Fill()) at_end_ = true;
    if (at_end_) {
      // Where the reading stopped, a line may go on in the file.
      if (next_ == bytes_.size() || stopped_) return false;
      // A last line without a line end.
      span = {next_, bytes_.size() - next_, 0};
      next_ = scan_ = bytes_.size();
      ++line_;
      return true;
    }
  }
}

bool DxfTagReader::TooLong() {
  if (!stop_allowed_) {
    // Line has not counted the overlong line, so it is counted here for the message to name it.
    ++line_;
    FailHere("longer than " + std::to_string(DxfMaxLine) + " characters");
  }
  stopped_ = true;
  return false;
}

bool DxfTagReader::Fill() {
  if (bytes_.size() >= DxfMaxHeader) {
    if (stop_allowed_) {
      stopped_ = true;
      return false;
    }
    Fail("no end of the HEADER section in its first " + std::to_string(DxfMaxHeader / (1024 * 1024)) + " MB");
  }
  // The check above keeps this subtraction from wrapping, and the smaller of the two sizes keeps
  // the request within DxfMaxHeader.
  return more_(bytes_, std::min<std::size_t>(65536, DxfMaxHeader - bytes_.size())) > 0;
}
