// Drawing texts to and from code page 437, through the C library's iconv for the file's side.
#include "talvex/dxf_text.h"

#include <iconv.h>

#include <cerrno>
#include <cstdio>
#include <vector>

#include "pc/cp437.h"

namespace {

constexpr std::string_view Utf8 = "UTF-8";
constexpr const char* CodePoints = "UTF-32LE";

// From R13 on, a pre-2007 drawing writes a character outside its code page as \U+XXXX.
bool HasEscapes(std::string_view version) { return version >= "AC1012" && version < "AC1021"; }

// Owns one iconv descriptor from construction to destruction. Copying is deleted because two
// owners would close the same descriptor twice. One object may convert many pieces in turn, as
// DxfTextFromEditor does character by character.
class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(::iconv_open(to, from)) {}
  ~Converter() {
    // A failed iconv_open leaves -1 here, which is no descriptor to close.
    if (ok()) ::iconv_close(cd_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;
  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

  // All of `in` converted, or nothing.
  std::optional<std::string> operator()(std::string_view in) {
    // Four bytes of output for each byte of input is enough for UTF-32, where a single ASCII byte
    // grows to four. The 16 extra leave room for short inputs and for a closing sequence.
    std::string out(in.size() * 4 + 16, '\0');
    char* from = const_cast<char*>(in.data());
    std::size_t from_left = in.size();
    char* to = out.data();
    std::size_t to_left = out.size();
    // The second call, without input, writes what a stateful encoding needs to end its text and
    // puts the descriptor back in its initial state, ready for the next call.
    if (::iconv(cd_, &from, &from_left, &to, &to_left) == static_cast<std::size_t>(-1) ||
        ::iconv(cd_, nullptr, nullptr, &to, &to_left) == static_cast<std::size_t>(-1)) {
      return std::nullopt;
    }
    out.resize(out.size() - to_left);
    return out;
  }

 private:
  iconv_t cd_;
};

std::vector<char32_t> FromUtf32(const std::string& bytes) {
  std::vector<char32_t> points;
  // Steps through whole groups of four bytes, so an incomplete group at the end would be left
  // unread.
  for (std::size_t i = 0; i + 4 <= bytes.size(); i += 4) {
    char32_t c = 0;
    // Goes from the highest byte down, since the lowest is stored first: E9 00 00 00 becomes 0xE9.
    // The cast keeps a byte from 128 up from being widened as a negative number.
    for (std::size_t b = 4; b-- > 0;) c = (c << 8) | static_cast<unsigned char>(bytes[i + b]);
    points.push_back(c);
  }
  return points;
}

std::string ToUtf32(char32_t c) {
  std::string bytes(4, '\0');
  for (std::size_t b = 0; b < 4; ++b, c >>= 8) bytes[b] = static_cast<char>(c & 0xFF);
  return bytes;
}

// The value of a hexadecimal digit, or -1.
int HexDigit(char32_t c) {
  if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
  if (c >= 'A' && c <= 'F') return static_cast<int>(c - 'A' + 10);
  if (c >= 'a' && c <= 'f') return static_cast<int>(c - 'a' + 10);
  return -1;
}

// \U+XXXX escapes in place of their characters.
std::vector<char32_t> Unescaped(const std::vector<char32_t>& in) {
  std::vector<char32_t> out;
  for (std::size_t i = 0; i < in.size(); ++i) {
    // An escape takes seven characters, so the one at i + 6 must exist. A shorter tail is copied
    // as it stands.
    if (in[i] == '\\' && i + 6 < in.size() && (in[i + 1] == 'U' || in[i + 1] == 'u') && in[i + 2] == '+') {
      bool hex = true;
      char32_t value = 0;
      for (std::size_t d = 3; d < 7 && hex; ++d) {
        const int digit = HexDigit(in[i + d]);
        hex = digit >= 0;
        // For \U+00E9 the value goes 0, 0, 14, 14 * 16 + 9 = 233.
        value = value * 16 + static_cast<char32_t>(hex ? digit : 0);
      }
      if (hex) {
        out.push_back(value);
        // Six here and one from the loop's own step pass over all seven characters.
        i += 6;
        continue;
      }
    }
    out.push_back(in[i]);
  }
  return out;
}

}  // namespace

std::string DxfEncoding(std::string_view version, std::string_view code_page) {
  // Release names are "AC" and four digits, so comparing them as strings puts them in order of
  // age.
  if (version >= "AC1021") return std::string(Utf8);
  const std::string name = pc::upper_case(std::string(code_page));
  std::string encoding;
  const auto number = [&](std::size_t from) { return name.substr(from); };
  if (name.rfind("ANSI_", 0) == 0) {
    encoding = number(5) == "936" ? "GBK" : "CP" + number(5);
  } else if (name.rfind("DOS", 0) == 0) {
    encoding = "CP" + number(3);
  } else if (name.rfind("ISO8859-", 0) == 0) {
    encoding = "ISO-8859-" + number(8);
  } else if (name == "ASCII") {
    encoding = "ASCII";
  }
  // A slash is refused along with other signs because iconv takes suffixes such as //IGNORE in a
  // name, and dropping characters would break the rule that a text converts whole or not at all.
  if (encoding.empty() || encoding.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-") != std::string::npos) return "";
  // Only what the C library converts.
  return Converter(CodePoints, encoding.c_str()).ok() ? encoding : "";
}

std::optional<std::string> DxfTextToEditor(std::string_view version, const std::string& encoding, std::string_view bytes,
                                           std::string& why) {
  std::optional<std::string> points;
  if (encoding.empty()) {
    // Without a known code page only ASCII reads the same in every one.
    for (const char c : bytes) {
      if (static_cast<unsigned char>(c) >= 128) {
        why = "its code page is not known";
        return std::nullopt;
      }
    }
    Converter ascii(CodePoints, "ASCII");
    points = ascii(bytes);
  } else {
    Converter from_file(CodePoints, encoding.c_str());
    points = from_file(bytes);
  }
  if (!points) {
    why = "not text in " + (encoding.empty() ? std::string("ASCII") : encoding);
    return std::nullopt;
  }
  std::vector<char32_t> text = FromUtf32(*points);
  // Escapes are looked for after decoding, not in the raw bytes: in GBK the second byte of a
  // character can have the value of a backslash. Texts from AC1021 on are searched too, though
  // DxfTextFromEditor writes no escapes there.
  if (version >= "AC1012") text = Unescaped(text);
  std::string editor;
  for (const char32_t c : text) {
    // Codes 32 to 127 are the same in both sets and skip the table; control codes and everything
    // from 128 up must be found in it.
    const std::optional<uint8_t> byte = c < 128 && c >= 32 ? std::optional<uint8_t>(static_cast<uint8_t>(c)) : pc::unicode_to_cp437(c);
    if (!byte) {
      why = "holds what code page 437 lacks";
      return std::nullopt;
    }
    editor += static_cast<char>(*byte);
  }
  return editor;
}

std::optional<std::string> DxfTextFromEditor(std::string_view version, const std::string& encoding,
                                             std::string_view text, std::string& why) {
  const std::string target = encoding.empty() ? "ASCII" : encoding;
  Converter to_file(target.c_str(), CodePoints);
  std::string bytes;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    const char32_t point = byte < 128 ? static_cast<char32_t>(byte) : pc::cp437_to_unicode(byte);
    // Converting one character at a time lets a single one that does not fit become an escape
    // while its neighbours are stored normally. Byte 0x82 of code page 437 is U+00E9, which CP1252
    // stores as E9.
    std::optional<std::string> stored = to_file.ok() ? to_file(ToUtf32(point)) : std::nullopt;
    if (!stored && HasEscapes(version)) {
      char escape[16];
      // Four digits suffice, as code page 437 has no character above U+FFFF. Its alpha, U+03B1, is
      // missing from CP1252 and is stored as the seven ASCII characters \U+03B1.
      std::snprintf(escape, sizeof escape, "\\U+%04X", static_cast<unsigned>(point));
      stored = escape;
    }
    if (!stored) {
      why = encoding.empty() ? "the file's code page is not known, so only ASCII can be stored"
                             : "the file's code page " + encoding + " has no such character";
      return std::nullopt;
    }
    bytes += *stored;
  }
  return bytes;
}
