// WRITESCRIPT: the update script's text from the row tables and its safe replacement of
// $$$.lsp.
#include "talvex/script.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>

#include "pc/dos_names.h"
#include "talvex/catalogue.h"
#include "talvex/fatal.h"
#include "talvex/handoff.h"
#include "talvex/numbers.h"
#include "talvex/safe_write.h"

namespace {

constexpr const char* LineEnd = "\r\n";
constexpr const char* DegreeToRadian = "0.017453292519943295";

constexpr const char* Head[] = {
    "(SETQ EL 0)",
    "(command \"shell\" \"del $$$.lsp\")",
    "(graphscr)",
    "(setq oe *error*)",
    "(DEFUN $$$ ()",
    "(DEFUN *ERROR* (MSG)",
    "(SETQ EL (+ EL 1))",
    "($$$)",
    ")",
    "(prompt (strcat \"\\nSetting Variables ... Just a Second\"))",
};

// The blanks after DONE cover the rest of the first prompt, which \r returns over.
constexpr const char* Tail[] = {
    "(prompt (strcat \"\\rSetting Variables ... DONE !!             \"))",
    "(setq *error* oe)",
    "(setq $$$ nil)",
    "(prin1)",
    ")",
    "($$$)",
};

bool IsOctal(char c) { return c >= '0' && c <= '7'; }
bool IsControl(char c) {
  const auto code = static_cast<unsigned char>(c);
  return code < 32 || code == 127;
}

bool HoldsOnly(const std::string& value, const std::string& allowed) {
  return std::all_of(value.begin(), value.end(),
                     [&](char c) { return allowed.find(c) != std::string::npos; });
}

// One string literal and nothing else: a double quote, printable characters and the
// escapes \\ \" \e \n \r \t \nnn, a closing double quote. Control characters are refused
// even inside the quotes, since a raw line end would split the script's lines.
bool IsAutoLispString(const std::string& value) {
  if (value.size() < 2 || value.front() != '"' || value.back() != '"') return false;
  const std::size_t close = value.size() - 1;
  for (std::size_t i = 1; i < close; ++i) {
    const char c = value[i];
    if (c == '"' || IsControl(c)) return false;
    if (c != '\\') continue;
    if (i + 1 >= close) return false;
    const char escaped = value[i + 1];
    if (std::strchr("\\\"enrt", escaped) != nullptr) {
      i += 1;
    } else if (i + 3 < close && IsOctal(value[i + 1]) && IsOctal(value[i + 2]) &&
               IsOctal(value[i + 3])) {
      i += 3;
    } else {
      return false;
    }
  }
  return true;
}

std::string AutoLispString(const std::string& text) {
  std::string literal = "\"";
  for (char c : text) {
    switch (c) {
      case '\\': literal += "\\\\"; break;
      case '"': literal += "\\\""; break;
      case '\n': literal += "\\n"; break;
      case '\r': literal += "\\r"; break;
      case '\t': literal += "\\t"; break;
      case '\x1B': literal += "\\e"; break;
      default:
        if (IsControl(c)) {
          const auto code = static_cast<unsigned char>(c);
          literal += '\\';
          literal += static_cast<char>('0' + ((code >> 6) & 7));
          literal += static_cast<char>('0' + ((code >> 3) & 7));
          literal += static_cast<char>('0' + (code & 7));
        } else {
          literal += c;
        }
    }
  }
  literal += '"';
  return literal;
}

// A numeric or point value in the form AutoLISP reads as its variable's kind: integers of
// 16 bits, reals with a digit on both sides of the period, points as quoted lists of reals;
// nothing for a value that has no such form.
std::optional<std::string> NumberForm(const std::string& type, const std::string& value) {
  if (IntegerTypeHighest(type) >= 0) return AutoLispInteger(value, LargestInteger);
  if (type == "P") {
    const auto point = AutoLispPoint(value);
    if (!point) return std::nullopt;
    return "'" + *point;
  }
  return AutoLispReal(value, type == "R");
}

bool IsVariableName(const std::string& name) {
  return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || IsDigit(c);
  });
}

// The setvar line of a row, or empty when the row's value must not be written.
std::string SetvarLine(const std::string& name, const std::string& type,
                       const std::string& value) {
  if (!IsVariableName(name) || !IsWritableType(type)) return {};
  std::string argument;
  if (type == "S") {
    argument = IsAutoLispString(value) ? value : AutoLispString(value);
  } else {
    if (!HoldsOnly(value, AllowedCharacters(type))) return {};
    const std::optional<std::string> number = NumberForm(type, value);
    if (!number) return {};
    argument = *number;
    if (IsAngleVariable(name)) {
      // Degrees to radians with pi/180 to a double's 17 digits, so that 90 arrives as pi/2
      // and the snap grid is not turned off the angle the user typed.
      argument = "(* " + argument + " " + DegreeToRadian + ")";
    }
  }
  return "(setvar \"" + name + "\" " + argument + ")";
}

[[noreturn]] void Fail(const std::string& script, int error) {
  throw FatalError(script + ": " + std::strerror(error));
}

// The mode a new script gets: that of the $$$.lsp it replaces, so that a script the user
// has made private stays so, or else what any new file of the user's would get. Only the
// permission bits: a set-user-ID or set-group-ID bit planted on the old file would make
// the new one, written by whoever runs TALVEX, a program that runs as them.
mode_t NewScriptMode(const std::string& script) {
  struct stat old {};
  if (::lstat(script.c_str(), &old) == 0 && S_ISREG(old.st_mode)) return old.st_mode & 0777;
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

// 0, or the errno of the write or the sync that failed. A file system that cannot sync
// (EINVAL) has still been written.
int WriteAndSync(int fd, const std::string& text) {
  int error = WriteAll(fd, text);
  if (error == 0 && ::fsync(fd) != 0 && errno != EINVAL) error = errno;
  return error;
}

// Closes fd: the error of what went before, else that of the close.
int CloseAfter(int fd, int error) {
  if (::close(fd) != 0 && error == 0) error = errno;
  return error;
}

// Gives the new file its mode and contents: 0, or the errno of what failed.
int Fill(int fd, const std::string& text, mode_t mode) {
  const int error = SetNewFileMode(fd, mode);
  return error != 0 ? error : WriteAndSync(fd, text);
}

constexpr int CannotLink = -2;
// The folder refuses the removal of the old script (another user's $$$.lsp in a folder with
// the sticky bit, as /tmp is), so it can only be rewritten where it stands.
constexpr int CannotReplace = -3;

bool IsRefusal(int error) { return error == EACCES || error == EPERM; }

// Gives the complete unnamed file `fd` the name `script`. Linking cannot replace a name, so
// an old $$$.lsp is removed first, and only once a link has been seen to work here: a kill
// in between leaves no script rather than a stray file. Returns 0, CannotLink when this
// file system or process cannot name an unnamed file, CannotReplace when the old script
// may not be removed, or the errno of what failed.
int LinkInPlace(int fd, const std::string& script) {
  for (int attempt = 0; attempt < 4; ++attempt) {
    const int error = LinkUnnamed(fd, script);
    if (error == 0) return 0;
    if (error != EEXIST) {
      return error == ENOENT || error == EPERM || error == EOPNOTSUPP || error == EMLINK ? CannotLink : error;
    }
    if (::unlink(script.c_str()) != 0 && errno != ENOENT) return IsRefusal(errno) ? CannotReplace : errno;
  }
  // Something keeps making the name anew.
  return EEXIST;
}

// The script written to a file without a name and then linked in as `script`, so that no
// temporary file stays behind whatever kills the program. 0 when it is there, CannotLink
// when this file system cannot do that and nothing has changed, CannotReplace when the
// old script may not be removed and is still there as it was.
int WriteUnnamed(const std::string& script, const std::string& text, mode_t mode) {
  const int fd = ::open(".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  if (fd < 0) return CannotLink;
  int error = Fill(fd, text, mode);
  if (error == 0) error = LinkInPlace(fd, script);
  if (error == CannotLink || error == CannotReplace) {
    ::close(fd);
    return error;
  }
  error = CloseAfter(fd, error);
  if (error != 0) Fail(script, error);
  SyncFolder(".");
  return 0;
}

constexpr int NothingToRewrite = -1;

// In a folder the user may not write in, an existing $$$.lsp that the user may write is
// rewritten where it stands: truncated, written, synced. Only a regular file is taken, and
// never through a link. Returns 0 when the script is complete, NothingToRewrite when
// there is no such file, or the errno of the step that failed. A write that fails halfway
// empties the file again, so that AutoCAD finds nothing to load rather than a part.
int RewriteInPlace(const std::string& script, const std::string& text) {
  const int fd = ::open(script.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT || errno == ELOOP ? NothingToRewrite : errno;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return CloseAfter(fd, NothingToRewrite);
  int error = ::ftruncate(fd, 0) == 0 ? 0 : errno;
  // The owner's own file may carry a set-ID bit; it goes, as it would from a new one.
  if (error == 0 && (st.st_mode & 07000) != 0) ::fchmod(fd, st.st_mode & 0777);
  if (error == 0) error = WriteAndSync(fd, text);
  if (error != 0 && ::ftruncate(fd, 0) == 0) ::fsync(fd);
  return CloseAfter(fd, error);
}

// Where the folder refuses a new name (`refused`) or the removal of the old script: the
// old script rewritten in place, or, without one to take, the folder's refusal.
void RewriteInstead(const std::string& script, const std::string& text, int refused) {
  const int error = RewriteInPlace(script, text);
  if (error != 0) Fail(script, error == NothingToRewrite ? refused : error);
}

// The script under the name `script`, by the safest way the folder allows.
void WriteScriptFile(const std::string& script, const std::string& text) {
  const mode_t mode = NewScriptMode(script);
  const int unnamed = WriteUnnamed(script, text, mode);
  if (unnamed == 0) return;
  if (unnamed == CannotReplace) return RewriteInstead(script, text, EPERM);

  // Where files cannot be made without a name: a named one beside the script, renamed over it.
  std::string temporary = std::string(ScriptFile) + ".XXXXXX";
  const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) {
    const int refused = errno;
    if (!IsRefusal(refused)) Fail(script, refused);
    return RewriteInstead(script, text, refused);
  }
  int error = CloseAfter(fd, Fill(fd, text, mode));
  if (error == 0 && ::rename(temporary.c_str(), script.c_str()) != 0) error = errno;
  if (error != 0) ::unlink(temporary.c_str());
  if (IsRefusal(error)) return RewriteInstead(script, text, error);
  if (error != 0) Fail(script, error);
  SyncFolder(".");
}

}  // namespace

std::string ScriptText() {
  std::string script;
  // The head and tail alone are some 330 characters; room for them and a few blocks.
  script.reserve(1024);
  const auto line = [&script](std::string_view text) { script.append(text).append(LineEnd); };
  for (const char* text : Head) line(text);
  int16_t block = 0;
  for (int16_t row = FirstVariableRow; row <= LastRow; ++row) {
    if (RowChanged[row] != 1) continue;
    const std::string setvar = SetvarLine(RowName[row], RowType[row], RowValue[row]);
    if (setvar.empty()) continue;
    script.append("(if (= el  ").append(std::to_string(block)).append(" )").append(LineEnd);
    line("(progn");
    line(setvar);
    line("(setq el (1+ el))");
    line(")");
    line(")");
    ++block;
  }
  for (const char* text : Tail) line(text);
  return script;
}

void WRITESCRIPT() {
  const std::string text = ScriptText();
  // The name DOS already knows, so that AutoCAD in an emulator sees the new script at once;
  // a second script of another case beside it would be one too many.
  const std::string script = pc::dos_name(ScriptFile);
  WriteGuard guard;
  // A script AutoCAD no longer waits for would reach nothing, and over another's it would
  // take that one's place.
  const std::string lost = HandOffLost(script);
  if (!lost.empty()) throw FatalError(script + ": " + lost);
  WriteScriptFile(script, text);
  HandOff.script_written = true;
}
