// TALVEX's batch options run as a script runs them, with no terminal (standard input from
// /dev/null, no TERM): what --list, --get and --set print, refuse and exit with; a bad
// value anywhere writing nothing; --set giving byte for byte what the screen's END gives
// for the same edits; the bash completion. In a real terminal: batch_terminal_test.cpp.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "pc/keycodes.h"
#include "pc/machine.h"
#include "talvex/catalogue.h"
#include "talvex/drawing.h"
#include "talvex/program.h"
#include "testbench/screen_rig.h"
#include "testbench/scripted_console.h"
#include "testbench/shell.h"
#include "testbench/temp_folder.h"

namespace {

namespace fs = std::filesystem;

const std::string Talvex = TALVEN_BINARY_DIR "/talvex/talvex";

std::string Fixture(const std::string& name) {
  return testbench::ReadFileBytes(fs::path(TALVEN_SOURCE_DIR) / "talvex/tests/dxf" / name);
}
std::string SampleValues() { return testbench::ReadFileBytes(TALVEN_SOURCE_DIR "/autocad/talvex.dat"); }

void Write(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// The R12 fixture in paper space, where the current viewport's settings are read-only.
std::string PaperSpace() {
  std::string text = Fixture("lf.dxf");
  const std::string tile = "$TILEMODE\n 70\n     1";
  text.replace(text.find(tile), tile.size(), "$TILEMODE\n 70\n     0");
  return text;
}

struct Ran {
  int status = -1;
  std::string out, err;
};

// talvex with `arguments` (shell words) in `folder`, as a script runs it.
Ran Batch(const fs::path& folder, const std::string& arguments) {
  const std::string out = (folder / ".out").string();
  const std::string err = (folder / ".err").string();
  Ran ran;
  testbench::shell::run("cd " + testbench::shell::quote(folder.string()) + " && env -u TERM " +
                            testbench::shell::quote(Talvex) + " " + arguments + " </dev/null >" +
                            testbench::shell::quote(out) + " 2>" + testbench::shell::quote(err),
                        &ran.status);
  ran.out = testbench::ReadFileBytes(out);
  ran.err = testbench::ReadFileBytes(err);
  fs::remove(out);
  fs::remove(err);
  return ran;
}

// The files of a folder and their bytes.
std::map<std::string, std::string> Contents(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(folder))
    files[entry.path().filename().string()] = testbench::ReadFileBytes(entry.path());
  return files;
}

// A folder of drawings and the sample talvex.dat, as each case finds it.
void Populate(const fs::path& folder) {
  Write(folder / "a.dxf", Fixture("lf.dxf"));
  Write(folder / "crlf.dxf", Fixture("crlf.dxf"));
  Write(folder / "r10.dxf", Fixture("r10.dxf"));
  Write(folder / "paper.dxf", PaperSpace());
  Write(folder / "binary.dxf", Fixture("binary.dxf"));
  Write(folder / "b2018.dxf", Fixture("releases/ac1032_binary.dxf"));
  Write(folder / "deg15.dxf", Fixture("releases/ac1015_degree.dxf"));
  Write(folder / "deg32.dxf", Fixture("releases/ac1032_degree.dxf"));
  Write(folder / "ro.dxf", Fixture("lf.dxf"));
  fs::permissions(folder / "ro.dxf", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  Write(folder / "TALVEX.DAT", SampleValues());
}

struct Case {
  const char* arguments;
  int status;
  const char* out_begins;
  const char* err;  // standard error exactly
  const char* changed;  // the files that differ afterwards (or are new), blank-separated
};

TEST(Batch, OptionsRefusalsAndExitCodes) {
  const Case cases[] = {
      // --list: tab-separated name, value, where kept, read-only.
      {"--list a.dxf", 0, "aflags\t\tnot stored\tread-only\nangbase\t0.0\theader\nangdir\t0\theader\n", "", ""},
      {"--list", 0, "aflags\t0\tnot stored\nangbase\t0.0\theader\n", "", ""},
      {"--list r10.dxf", 0, "aflags\t\tnot stored\tread-only\n", "", ""},
      {"--list --json a.dxf", 0, "[\n{\"name\":\"aflags\",\"value\":null,\"kept\":\"not stored\",\"read_only\":true},\n", "", ""},
      // --get: the values alone, names in any case, one not in the file as an empty line.
      {"--get DIMSCALE,limmax,Attdia a.dxf", 0, "1.0\n12.0,9.0\n\n", "", ""},
      {"--get=dimscale --get snapunit crlf.dxf", 0, "1.0\n1.0,1.0\n", "", ""},
      {"--get dimscale --json a.dxf", 0, "[\n{\"name\":\"dimscale\",\"value\":\"1.0\",\"kept\":\"header\",\"read_only\":false}\n]\n", "", ""},
      {"--get cmdecho", 0, "1\n", "", ""},
      {"--get dimscale,nosuch a.dxf", 2, "", "talvex: --get nosuch: there is no variable nosuch\n", ""},
      {"--list missing.dxf", 1, "", "talvex: missing.dxf: No such file or directory\n", ""},
      {"--get dimscale binary.dxf", 1, "", nullptr, ""},
      // Texts in UTF-8 on the command line, whatever the drawing's encoding.
      {"--get dimpost deg15.dxf", 0, "<>\u00b0\n", "", ""},
      {"--get dimpost deg32.dxf", 0, "<>\u00b0\n", "", ""},
      // How the options go together.
      {"--get", 2, "", "talvex: an argument is needed after '--get'\nTry 'talvex --help'.\n", ""},
      {"--list a.dxf crlf.dxf", 2, "", "talvex: extra operand 'crlf.dxf'\nTry 'talvex --help'.\n", ""},
      {"--list --get dimscale", 2, "", "talvex: one of --list, --get and --set at a time, not '--get'\nTry 'talvex --help'.\n", ""},
      {"--set dimscale=2 --json a.dxf", 2, "", "talvex: --set does not go with '--json'\nTry 'talvex --help'.\n", ""},
      {"--set dimscale=2.5 --dry-run b2018.dxf", 0, "b2018.dxf: a binary drawing, whose changes are not shown as a diff\n", "", ""},
      {"--list --dry-run", 2, "", "talvex: --set is needed by '--dry-run'\nTry 'talvex --help'.\n", ""},
      {"--json", 2, "", "talvex: --list or --get is needed by '--json'\nTry 'talvex --help'.\n", ""},
      {"--watch --list", 2, "", "talvex: --watch does not go with '--list'\nTry 'talvex --help'.\n", ""},
      {"--help --list", 0, "Usage: talvex [--watch [FOLDER] | --help | --version]\n", "", ""},
      // --set: each value checked as the editing window checks it, before any file is read.
      {"--set dimscale=2.5 --set LIMMAX=420,297 a.dxf crlf.dxf", 0, "", "", "a.dxf crlf.dxf"},
      {"--set 'dimapost= mm ' a.dxf", 0, "", "", "a.dxf"},
      {"--set dimscale=3 a.dxf ./a.dxf", 0, "", "", "a.dxf"},  // one file by two names, written once
      {"--set 'dimapost=\u00b1' deg15.dxf", 0, "", "", "deg15.dxf"},
      {"--set 'dimapost=\u20ac' deg32.dxf", 2, "",
       "talvex: --set dimapost=\u20ac: the value holds a character that code page 437, TALVEX's, does not\n", ""},
      {"--set dimscale=1.0 a.dxf", 0, "", "", ""},  // the stored value: no change, not written
      {"--set dimscale a.dxf", 2, "", "talvex: --set dimscale: NAME=VALUE is needed\n", ""},
      {"--set dimscale=-1 a.dxf", 2, "", "talvex: --set dimscale=-1: dimscale takes a number of 0 or more\n", ""},
      {"--set snapmode=2 a.dxf", 2, "", "talvex: --set snapmode=2: snapmode takes a whole number from 0 to 1\n", ""},
      {"--set aflags=32768 a.dxf", 2, "", "talvex: --set aflags=32768: aflags takes a whole number from 0 to 32767\n", ""},
      {"--set limmin=1 a.dxf", 2, "", "talvex: --set limmin=1: limmin takes a point: two or three numbers between commas\n", ""},
      {"--set dimapost= a.dxf", 2, "", "talvex: --set dimapost=: dimapost takes a text that is not empty\n", ""},
      {"--set dimstyle=X a.dxf", 2, "", "talvex: --set dimstyle=X: dimstyle is a read-only variable\n", ""},
      {"--set nosuch=1 --set cmdecho=x a.dxf", 2, "",
       "talvex: --set nosuch=1: there is no variable nosuch\ntalvex: --set cmdecho=x: cmdecho takes a whole number from 0 to 1\n", ""},
      // ... and against each file, as the window checks it on a drawing.
      {"--set aperture=5 a.dxf", 2, "", "talvex: a.dxf: --set aperture=5: aperture is not stored in a drawing\n", ""},
      {"--set limmin=1,2,3 a.dxf", 2, "", "talvex: a.dxf: --set limmin=1,2,3: limmin takes a point of two coordinates in this drawing\n", ""},
      {"--set snapmode=1 paper.dxf", 2, "", "talvex: paper.dxf: --set snapmode=1: snapmode is read-only in this drawing\n", ""},
      // A file that fails is one line; the others are written; exit 1.
      {"--set dimscale=2 missing.dxf a.dxf ro.dxf binary.dxf r10.dxf", 1, "", nullptr, "a.dxf r10.dxf"},
      {"--set dimscale=2 ro.dxf", 1, "", "talvex: ro.dxf: read-only; nothing written\n", ""},
      // --dry-run: the diff of the value lines, nothing written.
      {"--set dimscale=2.5 --dry-run a.dxf", 0, "--- a.dxf\n+++ a.dxf\n@@ -69,7 +69,7 @@\n   9\n $DIMSCALE\n  40\n-1.0\n+2.5\n", "", ""},
      // Without a file: talvex.dat read, $$$.lsp written as END writes it.
      {"--set cmdecho=0", 0, "", "", "$$$.lsp"},
      {"--set cmdecho=0 --dry-run", 0, "(SETQ EL 0)\r\n", "", ""},
      {"--set dimstyle=X", 2, "", "talvex: --set dimstyle=X: dimstyle is a read-only variable\n", ""},
  };
  for (const Case& c : cases) {
    const testbench::TempFolder folder("talvex-batch");
    Populate(folder.path());
    const auto before = Contents(folder.path());
    const Ran ran = Batch(folder.path(), c.arguments);
    EXPECT_EQ(ran.status, c.status) << c.arguments << "\n" << ran.err;
    if (*c.out_begins == '\0') {
      EXPECT_EQ(ran.out, "") << c.arguments;
    } else {
      EXPECT_EQ(ran.out.rfind(c.out_begins, 0), 0u) << c.arguments << ":\n" << ran.out;
    }
    if (c.err != nullptr) {
      EXPECT_EQ(ran.err, c.err) << c.arguments;
    }
    std::string changed;
    for (const auto& [name, bytes] : Contents(folder.path())) {
      const auto old = before.find(name);
      if (old == before.end() || old->second != bytes) changed += (changed.empty() ? "" : " ") + name;
    }
    EXPECT_EQ(changed, c.changed) << c.arguments;
  }
}

// The lines of a mixed run: one line for each file that fails, naming it and why.
TEST(Batch, EachFailedFileIsOneLineAndTheOthersAreWritten) {
  const testbench::TempFolder folder("talvex-batch");
  Populate(folder.path());
  const Ran ran = Batch(folder.path(), "--set dimscale=2 missing.dxf a.dxf ro.dxf binary.dxf r10.dxf");
  EXPECT_EQ(ran.status, 1);
  const std::vector<std::string> expected_begins = {"talvex: missing.dxf: No such file or directory",
                                                    "talvex: ro.dxf: read-only; nothing written", "talvex: binary.dxf: "};
  std::istringstream lines(ran.err);
  std::vector<std::string> got;
  for (std::string line; std::getline(lines, line);) got.push_back(line);
  ASSERT_EQ(got.size(), expected_begins.size()) << ran.err;
  for (std::size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i].rfind(expected_begins[i], 0), 0u) << got[i];
  EXPECT_EQ(Batch(folder.path(), "--get dimscale a.dxf").out, "2.0\n");
  EXPECT_EQ(Batch(folder.path(), "--get dimscale r10.dxf").out, "2.0\n");
}

// Every value is checked against every file before any file is written: a third --set
// that one file cannot take leaves all of them, and their folder, as they were.
TEST(Batch, BadThirdSettingLeavesEveryFileUntouched) {
  const char* third[] = {"--set limmax=1", "--set snapmode=1"};  // bad everywhere; bad in paper.dxf only
  for (const char* bad : third) {
    const testbench::TempFolder folder("talvex-batch");
    Write(folder.path() / "one.dxf", Fixture("lf.dxf"));
    Write(folder.path() / "two.dxf", Fixture("crlf.dxf"));
    Write(folder.path() / "paper.dxf", PaperSpace());
    struct stat before_one {};
    ::stat((folder.path() / "one.dxf").c_str(), &before_one);
    const auto before = Contents(folder.path());
    const Ran ran =
        Batch(folder.path(), std::string("--set dimscale=2.5 --set textsize=3 ") + bad + " one.dxf two.dxf paper.dxf");
    EXPECT_EQ(ran.status, 2) << bad;
    EXPECT_NE(ran.err.find(bad + 6), std::string::npos) << ran.err;
    EXPECT_EQ(Contents(folder.path()), before) << bad;
    struct stat after_one {};
    ::stat((folder.path() / "one.dxf").c_str(), &after_one);
    EXPECT_EQ(after_one.st_ino, before_one.st_ino) << "rewritten: " << bad;
  }
}

// The dry run's diff is the one diff -u gives of the file --set then writes.
TEST(Batch, DryRunShowsTheDiffTheWriteMakes) {
  const testbench::TempFolder folder("talvex-batch");
  Populate(folder.path());
  for (const char* file : {"a.dxf", "crlf.dxf", "r10.dxf"}) {
    const std::string settings = "--set dimscale=2.5 --set limmax=420,297 --set textsize=.5 --set dimapost=mm --set snapmode=1 ";
    const Ran dry = Batch(folder.path(), settings + "--dry-run " + file);
    ASSERT_EQ(dry.status, 0) << dry.err;
    const std::string old = testbench::ReadFileBytes(folder.path() / file);
    ASSERT_EQ(Batch(folder.path(), settings + file).status, 0);
    Write(folder.path() / "old.dxf", old);
    const std::string diff = testbench::shell::run("cd " + testbench::shell::quote(folder.path().string()) +
                                                   " && diff -u old.dxf " + file + " | tail -n +3");
    const std::string header = std::string("--- ") + file + "\n+++ " + file + "\n";
    EXPECT_EQ(dry.out, header + diff) << file;
  }
}

// --set and the screen's END, given the same edits, write the same bytes: $$$.lsp from
// talvex.dat, and the drawing itself.
class SameAsEnd : public ::testing::Test, protected testbench::ScriptedScreen {
 protected:
  void SetUp() override { ResetTalvex(); }
  void TearDown() override { ResetTalvex(); }

  static int16_t RowOf(std::string_view name) {
    for (int16_t k = 1; k <= VariableCount; ++k) {
      if (Catalogue[static_cast<std::size_t>(k - 1)].name == name) return static_cast<int16_t>(k + MenuRowCount);
    }
    return 0;
  }
  void GoToRow(int row) {
    console.key(pc::key::Home);
    for (int r = 1; r < row; ++r) console.key(pc::key::Down);
  }
  // The edits typed into the screen in `folder`, then END and Okay.
  void EndOnScreen(const fs::path& folder, const std::vector<std::pair<std::string, std::string>>& edits) {
    const fs::path previous = fs::current_path();
    fs::current_path(folder);
    for (const auto& [name, value] : edits) {
      GoToRow(RowOf(name));
      // The first character typed replaces the old value.
      console.key(pc::key::Enter).key(pc::key::Enter).type(value).key(pc::key::Enter);
    }
    GoToRow(EndRow);
    console.key(pc::key::Enter).key(pc::key::Enter);
    pc::Machine machine(console);
    std::string message;
    EXPECT_EQ(RunTalvex(message), 0) << message;
    fs::current_path(previous);
  }
  static std::string SetArguments(const std::vector<std::pair<std::string, std::string>>& edits) {
    std::string arguments;
    for (const auto& [name, value] : edits) arguments += "--set " + testbench::shell::quote(name + "=" + value) + " ";
    return arguments;
  }
  // Reals as typed (.5, 3), a point, an angle, a text with blanks the window drops, a
  // switch, and one value typed as it already was.
  const std::vector<std::pair<std::string, std::string>> typed = {
      {"textsize", ".5"}, {"limmax", "420,297"}, {"angbase", "90"}, {"dimapost", " mm"},
      {"snapmode", "1"},  {"dimscale", "3"},     {"dimasz", "0.18"},
  };
};

TEST_F(SameAsEnd, ScriptFromTalvexDat) {
  const testbench::TempFolder screen("talvex-end"), batch("talvex-batch");
  Write(screen.path() / "talvex.dat", SampleValues());
  Write(batch.path() / "talvex.dat", SampleValues());
  EndOnScreen(screen.path(), typed);
  const Ran ran = Batch(batch.path(), SetArguments(typed));
  ASSERT_EQ(ran.status, 0) << ran.err;
  const std::string by_end = testbench::ReadFileBytes(screen.path() / "$$$.lsp");
  ASSERT_NE(by_end.find("(setvar \"dimapost\""), std::string::npos);
  EXPECT_EQ(testbench::ReadFileBytes(batch.path() / "$$$.lsp"), by_end);
  EXPECT_EQ(Contents(batch.path()), Contents(screen.path()));
}

TEST_F(SameAsEnd, Drawing) {
  for (const char* fixture : {"lf.dxf", "r10.dxf", "no_limmax.dxf"}) {
    ResetTalvex();
    const testbench::TempFolder screen("talvex-end"), batch("talvex-batch");
    Write(screen.path() / "plan.dxf", Fixture(fixture));
    Write(batch.path() / "plan.dxf", Fixture(fixture));
    ASSERT_EQ(OpenDrawing((screen.path() / "plan.dxf").string()), "");
    EndOnScreen(screen.path(), typed);
    const Ran ran = Batch(batch.path(), SetArguments(typed) + "plan.dxf");
    ASSERT_EQ(ran.status, 0) << ran.err;
    EXPECT_NE(testbench::ReadFileBytes(batch.path() / "plan.dxf"), Fixture(fixture)) << fixture;
    EXPECT_EQ(testbench::ReadFileBytes(batch.path() / "plan.dxf"), testbench::ReadFileBytes(screen.path() / "plan.dxf"))
        << fixture;
  }
}

// The bash completion: options, every catalogue name and no other after --get and --set,
// files elsewhere. Run in bash as bash runs it on Tab, with COMP_WORDS as bash splits the
// line (at "=" too).
TEST(Batch, BashCompletion) {
  const testbench::TempFolder folder("talvex-completion");
  Write(folder.path() / "plan.dxf", "");
  const auto complete = [&](const std::string& words) {
    return testbench::shell::run(
        "cd " + testbench::shell::quote(folder.path().string()) + " && bash -c " +
        testbench::shell::quote("compopt() { :; }; source " TALVEN_SOURCE_DIR
                                "/share/bash-completion/completions/talvex; COMP_WORDS=(" +
                                words + "); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); _talvex; echo \"${COMPREPLY[*]}\""));
  };
  std::string names;
  for (const CatalogueEntry& entry : Catalogue) names += std::string(names.empty() ? "" : " ") + std::string(entry.name);
  EXPECT_EQ(complete("talvex --get ''"), names + "\n");
  const struct {
    const char* words;
    const char* offered;
  } cases[] = {
      {"talvex --se", "--set\n"},
      {"talvex --set dimsc", "dimscale=\n"},
      {"talvex --get dimscale,limm", "dimscale,limmax dimscale,limmin\n"},
      {"talvex --get = dimsc", "dimscale\n"},
      {"talvex --set dimscale = ''", "\n"},
      {"talvex --set dimscale = 2 pl", "plan.dxf\n"},
      {"talvex --list pl", "plan.dxf\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(complete(c.words), c.offered) << c.words;
}

}  // namespace
