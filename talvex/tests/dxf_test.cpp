// Drawing files: what the reader takes from each fixture and what it refuses, and the
// writer's byte-for-byte round trips: only the changed value lines differ.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "pc/cp437.h"
#include "talvex/catalogue.h"
#include "talvex/dxf.h"
#include "talvex/dxf_tags.h"
#include "talvex/tests/work_folder.h"

namespace {

namespace fs = std::filesystem;
using State = DxfValue::State;

std::string Fixture(const std::string& name) { return (fs::path(TALVEN_SOURCE_DIR) / "talvex/tests/dxf" / name).string(); }

std::size_t Index(std::string_view name) {
  const int16_t row = FindRow(name);
  EXPECT_GE(row, FirstVariableRow) << name;
  return static_cast<std::size_t>(row - FirstVariableRow);
}

// The lines of `bytes`, each with its own line end.
std::vector<std::string> Lines(const std::string& bytes) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < bytes.size()) {
    const std::size_t end = bytes.find('\n', start);
    const std::size_t next = end == std::string::npos ? bytes.size() : end + 1;
    lines.push_back(bytes.substr(start, next - start));
    start = next;
  }
  return lines;
}

// The lines that differ between two files of the same line count, as old -> new, line
// ends included; a different count is a failure of its own.
std::vector<std::pair<std::string, std::string>> ChangedLines(const std::string& before, const std::string& after) {
  const std::vector<std::string> a = Lines(before);
  const std::vector<std::string> b = Lines(after);
  EXPECT_EQ(a.size(), b.size());
  std::vector<std::pair<std::string, std::string>> changed;
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
    if (a[i] != b[i]) changed.emplace_back(a[i], b[i]);
  }
  return changed;
}


// The releases' fixtures (made by make_releases.py with ezdxf): each release ASCII and binary.
const char* const ReleaseFixtures[] = {
    "ac1009", "ac1012", "ac1014", "ac1015", "ac1018", "ac1021", "ac1024", "ac1027", "ac1032",
};

// A walk over a file's groups, independent of the reader: where each value lies.
struct GroupWalk {
  const std::string& bytes;
  bool binary;
  int code_bytes;
  std::size_t at;

  // The code of the next group, `at` then at its value.
  int Code() {
    int code = 0;
    if (!binary) {
      const std::size_t end = bytes.find('\n', at);
      code = std::stoi(bytes.substr(at, end - at));
      at = end + 1;
    } else if (code_bytes == 2) {
      code = static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1]) << 8;
      at += 2;
    } else {
      code = static_cast<unsigned char>(bytes[at++]);
    }
    return code;
  }
  // The value of a group of `code`: its offset and length, `at` then past it.
  std::pair<std::size_t, std::size_t> Value(int code) {
    const std::size_t start = at;
    std::size_t length = 0;
    if (!binary) {
      length = bytes.find('\n', at) - at;
      if (length > 0 && bytes[at + length - 1] == '\r') --length;
      at = bytes.find('\n', at) + 1;
    } else if ((code >= 10 && code < 60) || (code >= 110 && code < 150) || (code >= 210 && code < 240)) {
      length = 8;
      at += 8;
    } else if ((code >= 60 && code < 80) || (code >= 270 && code < 290) || (code >= 370 && code < 390)) {
      length = 2;
      at += 2;
    } else if (code >= 90 && code < 100) {
      length = 4;
      at += 4;
    } else if (code >= 290 && code < 300) {
      length = 1;
      at += 1;
    } else if (code >= 160 && code < 170) {
      length = 8;
      at += 8;
    } else {
      length = bytes.find('\0', at) - at;
      at += length + 1;
    }
    return {start, length};
  }
};

// The bytes of a number as a binary file stores a group of `code`.
std::string BinaryNumber(int code, double value) {
  std::string bytes;
  if (code >= 60 && code < 80) {
    const auto v = static_cast<int16_t>(value);
    bytes.assign(reinterpret_cast<const char*>(&v), 2);
  } else {
    bytes.assign(reinterpret_cast<const char*>(&value), 8);
  }
  return bytes;
}

class DrawingFile : public ::testing::Test {
 protected:
  void SetUp() override { FillCatalogueTables(); }
  void TearDown() override { ResetTables(); }

  // A fixture copied into the work folder, as `name`.
  static std::string Copy(const std::string& fixture, const std::string& name = "drawing.dxf") {
    WorkFolder::Write(name, testbench::ReadFileBytes(Fixture(fixture)));
    return name;
  }
  static std::string Refusal(const std::string& path) {
    try {
      ReadDxf(path);
    } catch (const FatalError& error) {
      return error.what();
    }
    return "";
  }
  // The file after ReadDxf, EditedPrefix with `changes` and WriteDxf.
  static std::string Written(const std::string& path, const std::vector<DxfChange>& changes) {
    const DxfDrawing drawing = ReadDxf(path);
    WriteDxf(drawing, EditedPrefix(drawing, changes));
    return WorkFolder::Read(path);
  }

  WorkFolder folder_;
};

TEST_F(DrawingFile, EveryLineEndAndPaddingReadsTheSameValues) {
  for (const char* fixture : {"lf.dxf", "crlf.dxf", "comments.dxf"}) {
    SCOPED_TRACE(fixture);
    const DxfDrawing drawing = ReadDxf(Fixture(fixture));
    EXPECT_EQ(drawing.version, "AC1009");
    EXPECT_EQ(drawing.line_end, std::string(fixture) == "crlf.dxf" ? "\r\n" : "\n");
    const std::pair<const char*, const char*> expected[] = {
        {"limmax", "12.0,9.0"}, {"insbase", "0.0,0.0,0.0"}, {"dimscale", "1.0"}, {"ltscale", "1.0"},
        {"blipmode", "1"},      {"dimapost", ""},           {"dimstyle", "*UNNAMED"}, {"maxactvp", "16"},
        {"snapunit", "1.0,1.0"}, {"snapmode", "0"},         {"ucsicon", "1"},     {"ucsfollow", "0"},
        {"gridunit", "0.0,0.0"}, {"snapang", "0.0"},
    };
    for (const auto& [name, text] : expected) {
      const DxfValue& value = drawing.values[Index(name)];
      EXPECT_EQ(value.state, State::Present) << name;
      EXPECT_FALSE(value.read_only) << name;
      EXPECT_EQ(value.text, text) << name;
    }
    EXPECT_EQ(drawing.values[Index("aperture")].state, State::NotStored);
    EXPECT_EQ(drawing.values[Index("cmdecho")].state, State::NotStored);
    EXPECT_EQ(drawing.values[Index("dimtxt")].state, State::Absent);
    // Read up to the current viewport's entry, and no further.
    EXPECT_EQ(drawing.prefix.find("LTYPE"), std::string::npos);
    EXPECT_NE(drawing.prefix.find("*ACTIVE"), std::string::npos);
  }
}


// One fixture per release and form: open, change a real, a point, an integer, a text and a
// viewport setting, add a variable the file lacks, END; the file read again holds the new
// values, and it differs from the old one only in those values' bytes.
TEST_F(DrawingFile, EveryReleaseAndFormChangesOnlyTheChangedValues) {
  for (const char* release : ReleaseFixtures) {
    for (const bool binary : {false, true}) {
      const std::string fixture = std::string("releases/") + release + (binary ? "_binary.dxf" : ".dxf");
      SCOPED_TRACE(fixture);
      const std::string path = Copy(fixture);
      const std::string before = WorkFolder::Read(path);
      const DxfDrawing drawing = ReadDxf(path);
      EXPECT_EQ(pc::upper_case(std::string(release)), drawing.version);
      EXPECT_EQ(drawing.form, binary ? DxfForm::Binary : DxfForm::Ascii);
      EXPECT_EQ(drawing.read_only, "");
      const std::pair<const char*, const char*> read[] = {
          {"limmax", "420.0,297.0"}, {"dimscale", "1.0"}, {"dimtad", "1"},      {"dimpost", ""},
          {"snapunit", "0.5,0.5"},   {"snapmode", "0"},   {"ucsfollow", "0"}, {"insbase", "0.0,0.0,0.0"},
      };
      for (const auto& [name, text] : read) {
        EXPECT_EQ(drawing.values[Index(name)].state, State::Present) << name;
        EXPECT_EQ(drawing.values[Index(name)].text, text) << name;
      }
      EXPECT_EQ(drawing.values[Index("sketchinc")].state, State::Absent);

      SaveDxf(drawing, {{Index("dimscale"), "2.5"},
                        {Index("limmax"), "594,420"},
                        {Index("dimtad"), "0"},
                        {Index("dimpost"), "mm"},
                        {Index("snapmode"), "1"},
                        {Index("sketchinc"), ".25"}});
      const DxfDrawing again = ReadDxf(path);
      const std::pair<const char*, const char*> written[] = {
          {"dimscale", "2.5"}, {"limmax", "594.0,420.0"}, {"dimtad", "0"},        {"dimpost", "mm"},
          {"snapmode", "1"},   {"sketchinc", "0.25"},      {"snapunit", "0.5,0.5"}, {"ltscale", "1.0"},
      };
      for (const auto& [name, text] : written) EXPECT_EQ(again.values[Index(name)].text, text) << name;

      // The old file with those values' bytes replaced, found by a walk of its own.
      const int code_bytes = !binary ? 0 : drawing.version <= "AC1009" ? 1 : 2;
      const std::string nul(1, '\0');
      const auto value_of = [&](const std::string& after, int code, int nth) {
        GroupWalk walk{before, binary, code_bytes, before.find(after) + after.size()};
        for (;;) {
          const int found = walk.Code();
          const auto value = walk.Value(found);
          if (found == code && nth-- == 0) return value;
        }
      };
      const std::string header_name_end = binary ? nul : "\n";
      struct Replacement {
        std::pair<std::size_t, std::size_t> at;
        std::string bytes;
      };
      const auto number = [&](int code, double value, const char* text) { return binary ? BinaryNumber(code, value) : text; };
      const std::string active = binary ? std::string("*Active") + nul : "\n*Active\n";
      std::vector<Replacement> replacements = {
          {value_of("$DIMSCALE" + header_name_end, 40, 0), number(40, 2.5, "2.5")},
          {value_of("$LIMMAX" + header_name_end, 10, 0), number(10, 594, "594.0")},
          {value_of("$LIMMAX" + header_name_end, 20, 0), number(20, 420, "420.0")},
          {value_of("$DIMTAD" + header_name_end, 70, 0), number(70, 0, "0")},
          {value_of("$DIMPOST" + header_name_end, 1, 0), "mm"},
          {value_of(active, 75, 0), number(75, 1, "1")},
      };
      std::sort(replacements.begin(), replacements.end(), [](const Replacement& a, const Replacement& b) { return a.at < b.at; });
      std::string expected = before;
      for (auto r = replacements.rbegin(); r != replacements.rend(); ++r) expected.replace(r->at.first, r->at.second, r->bytes);
      const std::string added =
          binary ? (code_bytes == 2 ? std::string("\x09\0", 2) : std::string("\x09")) + "$SKETCHINC" + nul +
                       (code_bytes == 2 ? std::string("\x28\0", 2) : std::string("\x28")) + BinaryNumber(40, 0.25)
                 : "  9\n$SKETCHINC\n 40\n0.25\n";
      const std::string header_end = binary ? (code_bytes == 2 ? std::string("\0\0", 2) : nul) + "ENDSEC" + nul
                                            : "  0\nENDSEC\n";
      expected.insert(expected.find(header_end), added);
      EXPECT_TRUE(WorkFolder::Read(path) == expected);
    }
  }
}

// Which variables each release stores: dropped ones read-only, whatever the file holds.
TEST_F(DrawingFile, EachReleaseStoresItsOwnVariables) {
  const struct {
    const char* fixture;
    State attdia, axismode, blipmode;
  } cases[] = {
      {"releases/ac1009.dxf", State::Present, State::Absent, State::Absent},
      {"releases/ac1014.dxf", State::Absent, State::Dropped, State::Absent},
      {"releases/ac1015_binary.dxf", State::Dropped, State::Dropped, State::Dropped},
      {"releases/ac1032.dxf", State::Dropped, State::Dropped, State::Dropped},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fixture);
    const DxfDrawing drawing = ReadDxf(Fixture(c.fixture));
    EXPECT_EQ(drawing.values[Index("attdia")].state, c.attdia);
    EXPECT_EQ(drawing.values[Index("axismode")].state, c.axismode);
    EXPECT_EQ(drawing.values[Index("blipmode")].state, c.blipmode);
    std::string why;
    EXPECT_EQ(DxfValueFits(drawing, Index("blipmode"), "1", &why), c.blipmode != State::Dropped);
    if (c.blipmode == State::Dropped) {
      EXPECT_EQ(why, "not in this release's drawings");
    }
  }
  // An R12 writer's $ATTDIA in a 2018 drawing means nothing to AutoCAD there.
  std::string bytes = testbench::ReadFileBytes(Fixture("releases/ac1032.dxf"));
  bytes.insert(bytes.find("  9\n$DIMSCALE"), "  9\n$ATTDIA\n 70\n1\n");
  WorkFolder::Write("attdia.dxf", bytes);
  EXPECT_EQ(ReadDxf("attdia.dxf").values[Index("attdia")].state, State::Dropped);
  EXPECT_THROW(EditedPrefix(ReadDxf("attdia.dxf"), {{Index("attdia"), "0"}}), FatalError);
}

// Each text variable a file lacks is added with the group that real files use: $DIMBLK with
// 1, as ezdxf, LibreCAD and AutoCAD's R12 files write it; $DIMSTYLE with 2.
TEST_F(DrawingFile, AddedTextsTakeTheGroupsRealFilesUse) {
  std::string bytes = testbench::ReadFileBytes(Fixture("releases/ac1032.dxf"));
  for (const char* name : {"$DIMBLK\n  1\n\n", "$DIMSTYLE\n  2\nISO-25\n"}) {
    const std::size_t at = bytes.find(std::string("  9\n") + name);
    ASSERT_NE(at, std::string::npos) << name;
    bytes.erase(at, 4 + std::string(name).size());
  }
  WorkFolder::Write("drawing.dxf", bytes);
  const std::string after = Written("drawing.dxf", {{Index("dimblk"), "DOT"}, {Index("dimstyle"), "ISO"}});
  EXPECT_NE(after.find("  9\n$DIMBLK\n  1\nDOT\n  9\n$DIMSTYLE\n  2\nISO\n  0\nENDSEC"), std::string::npos);
}

// A degree sign in $DIMPOST: one byte in an ANSI_1252 drawing, two in a UTF-8 one; shown as
// code page 437's, written back in the file's encoding; what the file cannot hold refused.
TEST_F(DrawingFile, TextsKeepTheFilesEncoding) {
  const struct {
    const char* fixture;
    std::string degree, plus_minus, identical_to;  // °, ± and ≡ as the file stores them
  } cases[] = {
      {"releases/ac1015_degree.dxf", "\xB0", "\xB1", "\\U+2261"},
      {"releases/ac1032_degree.dxf", "\xC2\xB0", "\xC2\xB1", "\xE2\x89\xA1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fixture);
    const std::string path = Copy(c.fixture);
    const std::string before = WorkFolder::Read(path);
    const DxfDrawing drawing = ReadDxf(path);
    EXPECT_EQ(drawing.values[Index("dimpost")].text, "<>\xF8");  // ° in code page 437
    EXPECT_FALSE(drawing.values[Index("dimpost")].read_only);
    SaveDxf(drawing, {{Index("dimpost"), "\xF1<>\xF8"}, {Index("dimapost"), "\xF0"}});
    std::string expected = before;
    expected.replace(expected.find("$DIMPOST\n  1\n<>" + c.degree), 15 + c.degree.size(),
                     "$DIMPOST\n  1\n" + c.plus_minus + "<>" + c.degree);
    expected.replace(expected.find("$DIMAPOST\n  1\n\n"), 15, "$DIMAPOST\n  1\n" + c.identical_to + "\n");
    EXPECT_TRUE(WorkFolder::Read(path) == expected);
    EXPECT_EQ(ReadDxf(path).values[Index("dimapost")].text, "\xF0");
  }
  // R12 has no escapes: what its code page lacks is refused, with why.
  const DxfDrawing r12 = ReadDxf(Fixture("releases/ac1009.dxf"));
  std::string why;
  EXPECT_TRUE(DxfValueFits(r12, Index("dimpost"), "<>\xF8"));
  EXPECT_FALSE(DxfValueFits(r12, Index("dimpost"), "\xF0", &why));
  EXPECT_EQ(why, "the file's code page CP1252 has no such character");
  // What code page 437 cannot show stays as it is, read-only, with why.
  std::string euro = testbench::ReadFileBytes(Fixture("releases/ac1032_degree.dxf"));
  euro.replace(euro.find("<>\xC2\xB0"), 4, "\xE2\x82\xAC");
  std::string broken = euro;
  broken.replace(broken.find("\xE2\x82\xAC"), 3, "\xE2\x82");
  const std::pair<std::string, std::string> unshown[] = {
      {euro, "holds what code page 437 lacks"},
      {broken, "not text in UTF-8"},
  };
  for (const auto& [bytes, note] : unshown) {
    WorkFolder::Write("shown.dxf", bytes);
    const DxfDrawing shown = ReadDxf("shown.dxf");
    EXPECT_TRUE(shown.values[Index("dimpost")].read_only);
    EXPECT_EQ(shown.values[Index("dimpost")].note, note);
  }
}


// A drawing the user may not write, or that a new file could not replace without loss, is
// read read-only, and its writing refused with the reason, the file untouched. Run as an
// unprivileged user where the tests run as root.
TEST_F(DrawingFile, DrawingThatMayNotBeWrittenIsReadOnly) {
  ASSERT_EQ(::chmod(".", 0777), 0);
  const std::string lf = testbench::ReadFileBytes(Fixture("lf.dxf"));
  for (const char* name : {"mode.dxf", "root.dxf", "shared.dxf", "linked.dxf", "locked/drawing.dxf"}) {
    if (std::string(name).rfind("locked/", 0) == 0) fs::create_directory("locked");
    WorkFolder::Write(name, lf);
  }
  ASSERT_EQ(::link("linked.dxf", "second.dxf"), 0);
  ASSERT_EQ(::chmod("mode.dxf", 0444), 0);
  ASSERT_EQ(::chmod("root.dxf", 0644), 0);
  ASSERT_EQ(::chmod("shared.dxf", 0666), 0);
  ASSERT_EQ(::chmod("locked/drawing.dxf", 0666), 0);
  ASSERT_EQ(::chmod("locked", 0755), 0);
  const bool as_root = ::geteuid() == 0;
  // Root's files in the cases of another user's; the user's own without write bits and
  // with two links. Without root there is no other user's file to make: those two cases
  // are left out, and the folder is the user's own, made read-only.
  if (as_root) {
    ASSERT_EQ(::chown("mode.dxf", 65534, 65534), 0);
    ASSERT_EQ(::chown("linked.dxf", 65534, 65534), 0);
  } else {
    ASSERT_EQ(::chmod("locked", 0555), 0);
  }
  std::vector<const char*> cases = {"mode.dxf", "root.dxf", "shared.dxf", "linked.dxf", "locked/drawing.dxf"};
  if (!as_root) cases = {"mode.dxf", "linked.dxf", "locked/drawing.dxf"};
  const std::string seen = WorkFolder::Unprivileged([&] {
    std::string result;
    for (const char* name : cases) {
      const DxfDrawing drawing = ReadDxf(name);
      result += std::string(name) + ": " + drawing.read_only + " / ";
      try {
        SaveDxf(drawing, {{Index("dimscale"), "2"}});
      } catch (const FatalError& error) {
        result += error.what();
      }
      result += "\n";
    }
    return result;
  });
  const std::string mode = "mode.dxf: you may not write it / mode.dxf: you may not write it; nothing can be written\n";
  const std::string others =
      "root.dxf: you may not write it / root.dxf: you may not write it; nothing can be written\n"
      "shared.dxf: it is another user's file / shared.dxf: it is another user's file; nothing can be written\n";
  const std::string linked_and_locked =
      "linked.dxf: it has 2 hard links / linked.dxf: it has 2 hard links; nothing can be written\n"
      "locked/drawing.dxf: you may not write in its folder / locked/drawing.dxf: you may not write in its folder; nothing "
      "can be written\n";
  EXPECT_EQ(seen, as_root ? mode + others + linked_and_locked : mode + linked_and_locked);
  ASSERT_EQ(::chmod("locked", 0755), 0);
  for (const char* name : {"mode.dxf", "root.dxf", "shared.dxf", "linked.dxf", "second.dxf", "locked/drawing.dxf"}) {
    EXPECT_EQ(WorkFolder::Read(name), lf) << name;
  }
  struct stat st {};
  ASSERT_EQ(::stat("root.dxf", &st), 0);
  EXPECT_EQ(st.st_uid, ::geteuid());
  EXPECT_EQ(st.st_nlink, 1u);
  EXPECT_EQ(folder_.Entries(), (std::set<std::string>{"mode.dxf", "root.dxf", "shared.dxf", "linked.dxf", "second.dxf",
                                                      "locked"}));
}

// A kill during END leaves the drawing whole, old or new, and nothing beside it: the new file
// has no name while it is written. The kill comes once the writer is seen holding it.
TEST_F(DrawingFile, KillDuringEndLeavesNothingBehind) {
  const int probe = ::open(".", O_TMPFILE | O_WRONLY, 0600);
  if (probe < 0) GTEST_SKIP() << "this file system makes no files without a name (O_TMPFILE)";
  ::close(probe);
  const std::string lf = testbench::ReadFileBytes(Fixture("lf.dxf"));
  const std::string entities = "  0\nSECTION\n  2\nENTITIES\n";
  std::string line;
  while (line.size() < (1 << 20)) line += "  0\nLINE\n  8\n0\n 10\n1.0\n 20\n1.0\n 30\n0.0\n 11\n4.0\n 21\n3.0\n 31\n0.0\n";
  std::string big = lf;
  std::string lines;
  for (int i = 0; i < 64; ++i) lines += line;
  big.insert(big.find(entities) + entities.size(), lines);
  WorkFolder::Write("drawing.dxf", big);
  std::string changed = big;
  changed.replace(changed.find("$DIMSCALE\n 40\n1.0"), 17, "$DIMSCALE\n 40\n2.0");
  const DxfDrawing drawing = ReadDxf("drawing.dxf");
  const std::string prefix = EditedPrefix(drawing, {{Index("dimscale"), "2"}});
  const pid_t child = ::fork();
  if (child == 0) {
    try {
      WriteDxf(drawing, prefix);
    } catch (const FatalError&) {
      ::_exit(1);
    }
    ::_exit(0);
  }
  const std::string fds = "/proc/" + std::to_string(child) + "/fd";
  const std::string unnamed = folder_.path().string() + "/#";
  bool seen = false;
  int status = 0;
  while (!seen && ::waitpid(child, &status, WNOHANG) == 0) {
    std::error_code ignored;
    for (const auto& fd : fs::directory_iterator(fds, ignored)) {
      const std::string target = fs::read_symlink(fd.path(), ignored).string();
      seen = seen || (target.rfind(unnamed, 0) == 0 && target.find(" (deleted)") != std::string::npos);
    }
  }
  if (seen) {
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
  }
  EXPECT_TRUE(seen) << "the writer finished before it was seen with its unnamed file";
  EXPECT_EQ(folder_.Entries(), std::set<std::string>{"drawing.dxf"});
  const std::string after = WorkFolder::Read("drawing.dxf");
  EXPECT_TRUE(after == big || after == changed);
}

// Damaged binary groups are refused with where and why, never read past.
TEST_F(DrawingFile, DamagedBinaryFileIsRefused) {
  const std::string good = testbench::ReadFileBytes(Fixture("releases/ac1032_binary.dxf"));
  const std::string r12 = testbench::ReadFileBytes(Fixture("releases/ac1009_binary.dxf"));
  const std::size_t dimscale = good.find("$DIMSCALE");
  std::string unknown = good;
  unknown[dimscale + 10] = '\xFF';  // code 255 for its 40
  std::string endless = good.substr(0, dimscale + 10);
  endless[dimscale + 9] = 'X';  // the name's NUL gone, the file cut there
  std::string wrong_size = r12;
  wrong_size.replace(wrong_size.find("AC1009"), 6, "AC1015");
  const std::pair<std::string, std::string> cases[] = {
      {good.substr(0, dimscale + 14), "ends inside the HEADER section"},
      {unknown, "byte " + std::to_string(dimscale + 10) + ": group code 255 is no DXF group"},
      {endless, "ends inside the HEADER section"},
      {wrong_size, "binary group codes in 1 bytes, which AC1015 does not write"},
      {std::string(DxfBinarySentinel) + "\x01", "a binary DXF file without its first group"},
  };
  for (const auto& [bytes, reason] : cases) {
    WorkFolder::Write("damaged.dxf", bytes);
    EXPECT_EQ(Refusal("damaged.dxf"), "damaged.dxf: " + reason);
  }
}

TEST_F(DrawingFile, ReleaseTenKeepsTheViewportInItsHeader) {
  const DxfDrawing drawing = ReadDxf(Fixture("r10.dxf"));
  EXPECT_EQ(drawing.values[Index("snapstyl")].text, "0");  // $SNAPSTYLE in the file
  EXPECT_EQ(drawing.values[Index("snapunit")].text, "1.0,1.0");
  EXPECT_EQ(drawing.values[Index("gridmode")].text, "1");
  EXPECT_EQ(drawing.values[Index("gridunit")].state, State::Absent);
  EXPECT_EQ(drawing.values[Index("ucsicon")].state, State::Missing);
  EXPECT_EQ(drawing.values[Index("ucsfollow")].state, State::Missing);
}

TEST_F(DrawingFile, ViewportThatCannotBeToldIsReadOnly) {
  std::string paper = testbench::ReadFileBytes(Fixture("lf.dxf"));
  paper.replace(paper.find("$TILEMODE\n 70\n     1"), 20, "$TILEMODE\n 70\n     0");
  WorkFolder::Write("paper.dxf", paper);
  const DxfDrawing in_paper_space = ReadDxf("paper.dxf");
  EXPECT_TRUE(in_paper_space.values[Index("snapmode")].read_only);
  EXPECT_FALSE(in_paper_space.values[Index("limmax")].read_only);

  std::string no_tables = testbench::ReadFileBytes(Fixture("lf.dxf"));
  no_tables.erase(no_tables.find("  0\nSECTION\n  2\nTABLES"));
  WorkFolder::Write("header_only.dxf", no_tables);
  const DxfDrawing header_only = ReadDxf("header_only.dxf");
  EXPECT_EQ(header_only.values[Index("snapmode")].state, State::Missing);
  EXPECT_EQ(header_only.values[Index("limmax")].text, "12.0,9.0");
}

TEST_F(DrawingFile, ReadingStopsAtItsLimit) {
  const std::string lf = testbench::ReadFileBytes(Fixture("lf.dxf"));
  std::string layers;
  while (layers.size() < DxfMaxHeader) layers += "  0\nLAYER\n  2\nWALLS\n 70\n     0\n 62\n     7\n  6\nCONTINUOUS\n";
  // A long table before the viewport's: the header is read, the viewport is not found.
  std::string tables = lf;
  tables.insert(tables.find("  0\nTABLE\n  2\nVPORT"), "  0\nTABLE\n  2\nLAYER\n 70\n     1\n" + layers + "  0\nENDTAB\n");
  WorkFolder::Write("tables.dxf", tables);
  const DxfDrawing drawing = ReadDxf("tables.dxf");
  EXPECT_EQ(drawing.values[Index("limmax")].text, "12.0,9.0");
  EXPECT_EQ(drawing.values[Index("snapmode")].state, State::Missing);
  EXPECT_LT(drawing.prefix.size(), 2048u);
  // A header that long is no drawing's.
  std::string header = lf;
  std::string variables;
  while (variables.size() < DxfMaxHeader) variables += "  9\n$X" + std::to_string(variables.size()) + "\n 70\n     0\n";
  header.insert(header.find("  9\n$INSBASE"), variables);
  WorkFolder::Write("header.dxf", header);
  EXPECT_EQ(Refusal("header.dxf"), "header.dxf: no end of the HEADER section in its first 4 MB");
}

TEST_F(DrawingFile, RefusalsNameTheFileAndTheReason) {
  const std::string lf = testbench::ReadFileBytes(Fixture("lf.dxf"));
  const auto edited = [&](const std::string& from, const std::string& to) {
    std::string bytes = lf;
    bytes.replace(bytes.find(from), from.size(), to);
    return bytes;
  };
  WorkFolder::Write("twice.dxf", edited("  9\n$ORTHOMODE", "  9\n$LTSCALE\n 40\n1.0\n  9\n$ORTHOMODE"));
  WorkFolder::Write("code.dxf", edited("$DIMSCALE\n 40\n1.0", "$DIMSCALE\n 70\n     1"));
  WorkFolder::Write("point.dxf", edited("$LIMMAX\n 10\n12.0\n 20\n9.0", "$LIMMAX\n 10\n12.0\n 20\n9.0\n 30\n0.0"));
  WorkFolder::Write("number.dxf", edited("$DIMSCALE\n 40\n1.0", "$DIMSCALE\n 40\none"));
  WorkFolder::Write("integer.dxf", edited("$DIMCLRD\n 70\n     0", "$DIMCLRD\n 70\n 70000"));
  WorkFolder::Write("entities.dxf", "  0\nSECTION\n  2\nENTITIES\n  0\nENDSEC\n  0\nEOF\n");
  WorkFolder::Write("text.dxf", "This is not a drawing.\n");
  WorkFolder::Write("noversion.dxf", edited("  9\n$ACADVER\n  1\nAC1009\n", ""));
  WorkFolder::Write("r9.dxf", edited("AC1009", "AC1004"));
  WorkFolder::Write("r2019.dxf", edited("AC1009", "AC1033"));
  WorkFolder::Write("dwg.dxf", std::string("AC1032\0\0\0\0\0\x01", 12));
  ASSERT_EQ(::mkfifo("fifo.dxf", 0600), 0);
  fs::create_directory("folder.dxf");

  const std::pair<std::string, std::string> cases[] = {
      {Fixture("binary.dxf"), "ends inside the HEADER section"},
      {"r9.dxf", "version AC1004 is older than R10; only AC1006 (R10) to AC1032 (2018) are read"},
      {"r2019.dxf", "version AC1033 is later than 2018; only AC1006 (R10) to AC1032 (2018) are read"},
      {"dwg.dxf", "a DWG drawing, not a DXF file; only DXF files are read"},
      {Fixture("truncated.dxf"), "ends inside the HEADER section"},
      {"entities.dxf", "no HEADER section at its start"},
      {"text.dxf", "line 1: not a group code"},
      {"twice.dxf", "$LTSCALE is in the HEADER twice"},
      {"code.dxf", "$DIMSCALE is not stored with group 40"},
      {"point.dxf", "$LIMMAX is not stored with group 10, 20"},
      {"number.dxf", "$DIMSCALE: not a number"},
      {"integer.dxf", "$DIMCLRD: not an integer"},
      {"noversion.dxf", "no $ACADVER in its HEADER, so its release is not known"},
      {"fifo.dxf", "not a regular file"},
      {"folder.dxf", "Is a directory"},
      {"/dev/null", "not a regular file"},
      {"missing.dxf", "No such file or directory"},
  };
  for (const auto& [path, reason] : cases) EXPECT_EQ(Refusal(path), path + ": " + reason);
}

TEST_F(DrawingFile, RoundTripChangesOnlyTheValueLines) {
  const std::vector<DxfChange> changes = {
      {Index("limmax"), "24,18"}, {Index("dimscale"), ".5"}, {Index("dimapost"), "mm"},
      {Index("snapmode"), "1"},   {Index("ucsfollow"), "1"},  {Index("angbase"), "90"},
  };
  for (const char* fixture : {"lf.dxf", "crlf.dxf", "comments.dxf"}) {
    SCOPED_TRACE(fixture);
    const std::string path = Copy(fixture);
    const std::string before = WorkFolder::Read(path);
    const std::string e = std::string(fixture) == "crlf.dxf" ? "\r\n" : "\n";
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"12.0" + e, "24.0" + e}, {"9.0" + e, "18.0" + e},       {"0.0" + e, "90.0" + e},
        {"1.0" + e, "0.5" + e},   {e, "mm" + e},                 {"     0" + e, "     8" + e},
        {"     0" + e, "     1" + e},
    };
    EXPECT_EQ(ChangedLines(before, Written(path, changes)), expected);
  }
}

TEST_F(DrawingFile, MissingVariableIsAddedAtTheHeadersEnd) {
  for (const char* line_end : {"\n", "\r\n"}) {
    std::string bytes = testbench::ReadFileBytes(Fixture("no_limmax.dxf"));
    if (std::string(line_end) == "\r\n") {
      for (std::size_t at = 0; (at = bytes.find('\n', at)) != std::string::npos; at += 2) bytes.insert(at, "\r");
    }
    WorkFolder::Write("drawing.dxf", bytes);
    const std::string e = line_end;
    const std::string added = "  9" + e + "$LIMMAX" + e + " 10" + e + "12.0" + e + " 20" + e + "9.0" + e;
    const std::string header_end = "  0" + e + "ENDSEC" + e;
    std::string expected = bytes;
    expected.insert(expected.find(header_end), added);
    EXPECT_EQ(Written("drawing.dxf", {{Index("limmax"), "12,9"}}), expected);
  }
}

TEST_F(DrawingFile, ChangedFileIsRefusedAndLeftAsItIs) {
  const std::string path = Copy("lf.dxf");
  const DxfDrawing drawing = ReadDxf(path);
  const std::string edited = EditedPrefix(drawing, {{Index("limmax"), "1,1"}});
  // Same size, other header bytes, the time of change put back.
  struct stat before {};
  ASSERT_EQ(::stat(path.c_str(), &before), 0);
  std::string other = WorkFolder::Read(path);
  other.replace(other.find("12.0"), 4, "13.0");
  WorkFolder::Write(path, other);
  const struct timespec times[2] = {before.st_atim, before.st_mtim};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  const auto refusal = [&] {
    try {
      WriteDxf(drawing, edited);
    } catch (const FatalError& error) {
      return std::string(error.what());
    }
    return std::string();
  };
  EXPECT_EQ(refusal(), path + ": changed since it was read; nothing written");
  EXPECT_EQ(WorkFolder::Read(path), other);
  // Longer, as another program's save would leave it.
  WorkFolder::Write(path, other + "\n");
  EXPECT_EQ(refusal(), path + ": changed since it was read; nothing written");
  EXPECT_EQ(folder_.Entries(), std::set<std::string>{path});
}

TEST_F(DrawingFile, LinkIsFollowedAndPermissionsKept) {
  fs::create_directory("real");
  Copy("lf.dxf", "real/drawing.dxf");
  ASSERT_EQ(::chmod("real/drawing.dxf", 04751), 0);
  fs::create_symlink("real/drawing.dxf", "link.dxf");
  Written("link.dxf", {{Index("dimscale"), "2"}});
  EXPECT_TRUE(fs::is_symlink("link.dxf"));
  EXPECT_NE(WorkFolder::Read("real/drawing.dxf").find("$DIMSCALE\n 40\n2.0\n"), std::string::npos);
  struct stat st {};
  ASSERT_EQ(::stat("real/drawing.dxf", &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0751u);
  EXPECT_EQ(folder_.Entries(), (std::set<std::string>{"link.dxf", "real"}));
  EXPECT_EQ(fs::directory_iterator("real")->path().filename(), "drawing.dxf");
}

TEST_F(DrawingFile, ValuesFitTheFilesForms) {
  const DxfDrawing drawing = ReadDxf(Fixture("lf.dxf"));
  const struct {
    const char* name;
    std::string value;
    bool fits;
  } cases[] = {
      {"dimapost", "mm", true},
      {"dimapost", std::string(255, 'x'), true},
      {"dimapost", std::string(256, 'x'), false},
      {"dimapost", "a\tb", false},
      {"dimclrd", "32767", true},
      {"dimclrd", "32768", false},
      {"dimclrd", "0000000007", true},
      {"limmax", "1,2", true},
      {"limmax", "1,2,3", false},
      {"insbase", "1,2", false},
      {"insbase", "1,2,3", true},
      {"dimscale", "2", true},
  };
  for (const auto& c : cases) EXPECT_EQ(DxfValueFits(drawing, Index(c.name), c.value), c.fits) << c.name << " " << c.value;
}

}  // namespace
