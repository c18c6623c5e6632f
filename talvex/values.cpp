// LOADVALUES: talvex.dat into the row tables, points into the form the editor works on.
#include "talvex/values.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "pc/dos_names.h"
#include "talvex/catalogue.h"
#include "talvex/fatal.h"

namespace {

// The file by the name it has in the folder, so that the message names what is there.
std::string value_file;

[[noreturn]] void Fail(const std::string& reason) { throw FatalError(value_file + ": " + reason); }

class OpenFile {
 public:
  explicit OpenFile(int fd) : fd_(fd) {}
  ~OpenFile() { ::close(fd_); }
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;

 private:
  int fd_;
};

// The first VariableCount lines of the file, each without its line end.
std::vector<std::string> ReadValueLines() {
  // AutoCAD in a PC emulator writes TALVEX.DAT; a stale talvex.dat beside it is older.
  value_file = pc::dos_name(ValueFile);
  // Non-blocking, so that a FIFO by that name cannot stop start-up waiting for a writer;
  // it is refused below like every other file that is not a regular one.
  const int fd = ::open(value_file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) Fail(std::strerror(errno));
  OpenFile file(fd);

  struct stat status {};
  if (::fstat(fd, &status) != 0) Fail(std::strerror(errno));
  if (S_ISDIR(status.st_mode)) Fail(std::strerror(EISDIR));
  if (!S_ISREG(status.st_mode)) Fail("not a regular file");

  std::vector<std::string> lines;
  lines.reserve(static_cast<std::size_t>(VariableCount));
  std::string line;
  auto fail_long_line = [&] {
    Fail("line " + std::to_string(lines.size() + 1) + " is longer than " +
         std::to_string(MaxValueLength) + " characters");
  };
  auto end_line = [&] {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > MaxValueLength) fail_long_line();
    lines.push_back(std::move(line));
    line.clear();
  };

  // Read in pieces; a line may run across two of them. Not cleared first: only what
  // read() put in is looked at.
  std::array<char, 16384> buffer;
  while (lines.size() < static_cast<std::size_t>(VariableCount)) {
    const ssize_t got = ::read(fd, buffer.data(), buffer.size());
    if (got < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      Fail(std::strerror(errno));
    }
    if (got == 0) {
      if (!line.empty()) end_line();
      break;
    }
    const char* next = buffer.data();
    const char* const end = buffer.data() + got;
    while (next != end && lines.size() < static_cast<std::size_t>(VariableCount)) {
      const char* newline = static_cast<const char*>(
          std::memchr(next, '\n', static_cast<std::size_t>(end - next)));
      const char* piece_end = newline != nullptr ? newline : end;
      line.append(next, piece_end);
      // One character more than the longest value may still be the CR of its CR LF.
      if (line.size() > MaxValueLength + 1) fail_long_line();
      if (newline == nullptr) break;
      end_line();
      next = newline + 1;
    }
  }

  if (lines.size() < static_cast<std::size_t>(VariableCount)) {
    Fail("only " + std::to_string(lines.size()) + " of " + std::to_string(VariableCount) +
         " lines");
  }
  return lines;
}

// (1.0 2.0 0.0) -> 1.0,2.0,0.0: the outer characters go, each blank becomes a comma.
std::string PointEditForm(const std::string& printed) {
  if (printed.size() < 2) return {};
  std::string edit = printed.substr(1, printed.size() - 2);
  for (char& c : edit) {
    if (c == ' ') c = ',';
  }
  return edit;
}

}  // namespace

void LOADVALUES() {
  std::vector<std::string> lines = ReadValueLines();
  for (int16_t k = 1; k <= VariableCount; ++k) {
    RowValue[k + MenuRowCount] = std::move(lines[k - 1]);
  }
  FillCatalogueTables();
  for (int16_t row = FirstVariableRow; row <= LastRow; ++row) {
    if (RowType[row] == "P") RowValue[row] = PointEditForm(RowValue[row]);
  }
}
