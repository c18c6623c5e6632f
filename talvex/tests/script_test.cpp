// WRITESCRIPT: the script's bytes, its numbered blocks, the value forms, values that must
// never reach AutoCAD as they stand, and the safe replacement of $$$.lsp.
#include "talvex/script.h"

#include <signal.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <vector>

#include "talvex/catalogue.h"
#include "talvex/handoff.h"
#include "talvex/tests/edited_tables.h"
#include "talvex/tests/work_folder.h"
#include "testbench/expected_script.h"

namespace {

const std::string& Head = testbench::CmdechoScript().head;
const std::string& Tail = testbench::CmdechoScript().tail;

class ScriptTest : public EditedTablesTest {
 protected:
  // The script's lines; every line must end in CR LF, and no other CR or LF may occur.
  static std::vector<std::string> Lines(const std::string& script) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < script.size()) {
      const std::size_t end = script.find("\r\n", start);
      EXPECT_NE(end, std::string::npos) << "unterminated last line";
      if (end == std::string::npos) break;
      const std::string line = script.substr(start, end - start);
      EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << line;
      lines.push_back(line);
      start = end + 2;
    }
    return lines;
  }
  static std::vector<std::string> SetvarLines() {
    std::vector<std::string> setvars;
    for (const std::string& line : Lines(ScriptText())) {
      if (line.rfind("(setvar ", 0) == 0) setvars.push_back(line);
    }
    return setvars;
  }
  static std::vector<std::string> BlockNumberLines() {
    std::vector<std::string> numbers;
    for (const std::string& line : Lines(ScriptText())) {
      if (line.rfind("(if (= el", 0) == 0) numbers.push_back(line);
    }
    return numbers;
  }
};

TEST_F(ScriptTest, NothingChangedGivesHeadAndTailOnly) {
  EXPECT_EQ(ScriptText(), Head + Tail);
  EXPECT_EQ(Lines(ScriptText()).size(), 16u);
}

TEST_F(ScriptTest, OneBlockByteForByte) {
  Change("cmdecho", "0");
  EXPECT_EQ(ScriptText(), Head +
                              "(if (= el  0 )\r\n"
                              "(progn\r\n"
                              "(setvar \"cmdecho\" 0)\r\n"
                              "(setq el (1+ el))\r\n"
                              ")\r\n"
                              ")\r\n" +
                              Tail);
}

TEST_F(ScriptTest, ValueForms) {
  struct Case {
    const char* name;
    const char* value;
    const char* setvar;
  };
  for (const Case& c : {
           Case{"angbase", "90", "(setvar \"angbase\" (* 90.0 0.017453292519943295))"},
           Case{"snapang", "-.5", "(setvar \"snapang\" (* -0.5 0.017453292519943295))"},
           Case{"limmin", "0,0", "(setvar \"limmin\" '(0.0 0.0))"},
           Case{"insbase", "1.5,2.25,0", "(setvar \"insbase\" '(1.5 2.25 0.0))"},
           Case{"snapbase", "1,.5,-.5", "(setvar \"snapbase\" '(1.0 0.5 -0.5))"},
           Case{"dimscale", ".5", "(setvar \"dimscale\" 0.5)"},
           Case{"elevation", "-.5", "(setvar \"elevation\" -0.5)"},
           Case{"elevation", "5.", "(setvar \"elevation\" 5.0)"},
           // A real AutoLISP would otherwise read as an integer it cannot hold.
           Case{"elevation", "-9999999999999999999", "(setvar \"elevation\" -9999999999999999999.0)"},
           Case{"pdsize", "0010.50", "(setvar \"pdsize\" 10.50)"},
           Case{"surfu", "007", "(setvar \"surfu\" 7)"},
           Case{"aflags", "32767", "(setvar \"aflags\" 32767)"},
           Case{"cmdecho", "000", "(setvar \"cmdecho\" 0)"},
       }) {
    SetUp();
    Change(c.name, c.value);
    EXPECT_EQ(SetvarLines(), std::vector<std::string>{c.setvar}) << c.name << " " << c.value;
  }
}

TEST_F(ScriptTest, TextValuesAreOneAutoLispStringAndNothingElse) {
  struct Case {
    std::string value;
    std::string argument;
  };
  const std::vector<Case> cases = {
      // Well-formed strings are written as the user left them: no number pass either.
      {R"("mm")", R"("mm")"},
      {R"(".5mm")", R"(".5mm")"},
      {R"("")", R"("")"},
      {R"("a\"b\\c\n\r\t\e\101")", R"("a\"b\\c\n\r\t\e\101")"},
      // Anything else becomes the string that holds it.
      {"mm", R"("mm")"},
      {".5a.b", R"(".5a.b")"},
      {"", R"("")"},
      {R"(abc") (command "erase" "all" "") (")",
       R"("abc\") (command \"erase\" \"all\" \"\") (\"")"},
      {R"("a" "b")", R"("\"a\" \"b\"")"},
      {R"("unclosed)", R"("\"unclosed")"},
      {R"("ends escaped\")", R"("\"ends escaped\\\"")"},
      {R"("\q")", R"("\"\\q\"")"},
      {R"("\12")", R"("\"\\12\"")"},
      {"x;y)(", R"("x;y)(")"},
      {"a\nb\rc", R"("a\nb\rc")"},
      {std::string("\"a\nb\""), R"("\"a\nb\"")"},
      {std::string("n\0l\x7F\x01\xE9", 6), std::string("\"n\\000l\\177\\001\xE9\"")},
  };
  for (const Case& c : cases) {
    SetUp();
    Change("dimapost", c.value);
    EXPECT_EQ(SetvarLines(), std::vector<std::string>{"(setvar \"dimapost\" " + c.argument + ")"})
        << c.value;
  }
}

TEST_F(ScriptTest, NumericValuesOutsideTheirCharactersAreLeftOut) {
  Change("blipmode", "0");
  Change("cmdecho", "0)(command \"erase\" \"all\" \"\")(setvar \"x\" 1");
  Change("coords", "3");  // I2 allows 0 to 2 only
  Change("elevation", "");
  Change("gridunit", "1,2)) (command \"x\"");
  Change("limmin", "1;2");
  Change("aperture", "1 2");
  Change("ltscale", "-1");  // RP has no minus sign
  Change("dimstyle", "STANDARD");  // read-only: never written
  RowType[FindRow("textsize")] = "XY";
  Change("textsize", "1");
  // No form AutoLISP reads as the variable's kind: beyond 16 bits, beyond a double, not
  // one number, not two or three coordinates.
  Change("aflags", "70000");
  Change("dragp1", "99999999999999999999");
  Change("pdsize", "2" + std::string(308, '0'));
  Change("thickness", "..5");
  Change("insbase", "1,2,3,4");
  Change("ucsicon", "2");
  EXPECT_EQ(SetvarLines(), (std::vector<std::string>{"(setvar \"blipmode\" 0)",
                                                      "(setvar \"ucsicon\" 2)"}));
  EXPECT_EQ(BlockNumberLines(), (std::vector<std::string>{"(if (= el  0 )", "(if (= el  1 )"}));
}

TEST_F(ScriptTest, BlocksAreNumberedWithoutGapsInRowOrder) {
  Change("ucsicon", "0");
  Change("gridunit", "2,2");
  Change("blipmode", "0");
  EXPECT_EQ(BlockNumberLines(), (std::vector<std::string>{"(if (= el  0 )", "(if (= el  1 )",
                                                           "(if (= el  2 )"}));
  EXPECT_EQ(SetvarLines(),
            (std::vector<std::string>{"(setvar \"blipmode\" 0)", "(setvar \"gridunit\" '(2.0 2.0))",
                                      "(setvar \"ucsicon\" 0)"}));
}

TEST_F(ScriptTest, EveryWritableVariableChanged) {
  int writable = 0;
  for (int16_t row = 12; row <= 125; ++row) {
    RowChanged[row] = 1;
    if (RowType[row] == "P") RowValue[row] = "1,2";
    if (RowType[row] != "RO") ++writable;
  }
  EXPECT_EQ(writable, 107);
  const std::vector<std::string> numbers = BlockNumberLines();
  ASSERT_EQ(numbers.size(), 107u);
  EXPECT_EQ(numbers[10], "(if (= el  10 )");
  EXPECT_EQ(numbers[106], "(if (= el  106 )");
  EXPECT_EQ(Lines(ScriptText()).size(), 16u + 6u * 107u);
}

TEST_F(ScriptTest, TwoPointsEachCarryTheirOwnCoordinates) {
  Change("gridunit", "0.5,0.5");
  Change("snapunit", "1,2");
  EXPECT_EQ(SetvarLines(), (std::vector<std::string>{"(setvar \"gridunit\" '(0.5 0.5))",
                                                      "(setvar \"snapunit\" '(1.0 2.0))"}));
}

TEST_F(ScriptTest, UnchangedRowsNeverAppearAndTablesStayAsTheyWere) {
  Change("dimscale", ".5");
  RowValue[FindRow("elevation")] = ".25";
  RowValue[FindRow("limmin")] = "1,2";
  const auto before = RowValue;
  EXPECT_EQ(SetvarLines(), std::vector<std::string>{"(setvar \"dimscale\" 0.5)"});
  EXPECT_EQ(RowValue, before);
}

class ScriptFileTest : public ScriptTest {
 protected:
  static std::string WriteError() { return FatalMessage(WRITESCRIPT); }
  WorkFolder folder_;
};

TEST_F(ScriptFileTest, WritesTheScriptAndNothingElse) {
  Change("cmdecho", "0");
  WorkFolder::Write("talvex.dat", "untouched");
  const mode_t mask = ::umask(022);
  EXPECT_EQ(WriteError(), "");
  ::umask(mask);
  EXPECT_EQ(WorkFolder::Read("$$$.lsp"), ScriptText());
  EXPECT_EQ(folder_.Entries(), (std::set<std::string>{"$$$.lsp", "talvex.dat"}));
  EXPECT_EQ(WorkFolder::Read("talvex.dat"), "untouched");
  struct stat status {};
  ASSERT_EQ(::stat("$$$.lsp", &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0644u);
}

TEST_F(ScriptFileTest, ReplacesAFileOrALinkWithoutFollowingIt) {
  WorkFolder::Write("$$$.lsp", "old script, much longer than the new one will be ......");
  EXPECT_EQ(WriteError(), "");
  EXPECT_EQ(WorkFolder::Read("$$$.lsp"), Head + Tail);

  WorkFolder::Write("target", "must stay");
  std::filesystem::remove("$$$.lsp");
  std::filesystem::create_symlink("target", "$$$.lsp");
  EXPECT_EQ(WriteError(), "");
  EXPECT_FALSE(std::filesystem::is_symlink("$$$.lsp"));
  EXPECT_EQ(WorkFolder::Read("target"), "must stay");

  std::filesystem::remove("$$$.lsp");
  std::filesystem::create_symlink("missing", "$$$.lsp");
  EXPECT_EQ(WriteError(), "");
  EXPECT_FALSE(std::filesystem::exists("missing"));
  EXPECT_EQ(folder_.Entries(), (std::set<std::string>{"$$$.lsp", "target"}));
}

TEST_F(ScriptFileTest, AFailedWriteLeavesTheOldScriptWholeAndNoTemporaryFile) {
  const std::string old_script(4000, ';');
  WorkFolder::Write("$$$.lsp", old_script);
  Change("cmdecho", "0");

  rlimit saved {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit small = saved;
  small.rlim_cur = 100;  // less than the head of the script
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const std::string error = WriteError();
  ::setrlimit(RLIMIT_FSIZE, &saved);

  EXPECT_EQ(error, "$$$.lsp: File too large");
  EXPECT_EQ(WorkFolder::Read("$$$.lsp"), old_script);
  EXPECT_EQ(folder_.Entries(), std::set<std::string>{"$$$.lsp"});
}

// A SIGKILL cannot be held off. The write runs in a child that this process traces, and is
// killed at each of its system calls in turn, before the call and after it: whatever the
// point, nothing stands beside $$$.lsp afterwards, and $$$.lsp is the old script or the
// new one whole, or gone.
TEST_F(ScriptFileTest, AKillAtAnyPointOfTheWriteLeavesNoFileBesideTheScript) {
  Change("cmdecho", "0");
  const std::string old_script = "(prin1)\r\n";
  const std::string new_script = ScriptText();
  for (int kill_at = 1;; ++kill_at) {
    WorkFolder::Write("$$$.lsp", old_script);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      if (::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) ::_exit(3);
      ::raise(SIGSTOP);
      ::_exit(WriteError().empty() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 3) GTEST_SKIP() << "this system does not let a test trace";
    ASSERT_TRUE(WIFSTOPPED(status));
    ASSERT_EQ(::ptrace(PTRACE_SETOPTIONS, child, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL), 0);
    int stops = 0;
    int signal_to_pass = 0;
    for (;;) {
      ASSERT_EQ(::ptrace(PTRACE_SYSCALL, child, nullptr, signal_to_pass), 0);
      signal_to_pass = 0;
      ASSERT_EQ(::waitpid(child, &status, 0), child);
      if (!WIFSTOPPED(status)) break;
      if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
        signal_to_pass = WSTOPSIG(status);
        continue;
      }
      if (++stops == kill_at) {
        ::kill(child, SIGKILL);
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        break;
      }
    }
    const bool finished = WIFEXITED(status);
    const std::set<std::string> entries = folder_.Entries();
    EXPECT_TRUE(entries.empty() || entries == std::set<std::string>{"$$$.lsp"}) << "killed at stop " << kill_at;
    if (!entries.empty()) {
      const std::string left = WorkFolder::Read("$$$.lsp");
      EXPECT_TRUE(left == old_script || left == new_script) << "killed at stop " << kill_at;
    }
    if (finished) {
      EXPECT_EQ(WEXITSTATUS(status), 0);
      EXPECT_EQ(WorkFolder::Read("$$$.lsp"), new_script);
      break;
    }
    if (HasFailure()) break;
  }
}

TEST_F(ScriptFileTest, AFolderNamedLikeTheScriptIsAnError) {
  std::filesystem::create_directory("$$$.lsp");
  EXPECT_EQ(WriteError(), "$$$.lsp: Is a directory");
  EXPECT_EQ(folder_.Entries(), std::set<std::string>{"$$$.lsp"});
}

// TALVEX started beside TALH's placeholder: END writes only onto that placeholder. Gone
// (AutoCAD loaded it on an early Return), replaced by a new TALH's or by another file, it
// is left as it is and the error says what happened.
TEST_F(ScriptFileTest, EndWritesOnlyOntoThePlaceholderTheRunStartedOn) {
  Change("cmdecho", "0");
  struct Case {
    const char* what;
    const char* then;  // what $$$.lsp becomes after the start: "same", "gone", "placeholder", "other"
    const char* error;
  };
  const Case cases[] = {
      {"still there", "same", ""},
      {"loaded by AutoCAD", "gone",
       "$$$.lsp: AutoCAD has gone on: TALH's $$$.lsp was loaded there before END, so none of these changes reached "
       "it and none were saved; type TALH in AutoCAD to make them again"},
      {"a new TALH's", "placeholder",
       "$$$.lsp: AutoCAD has gone on to a new TALH, so none of these changes reached it and none were saved; make "
       "them again for the new one"},
      {"another TALVEX's script", "other",
       "$$$.lsp: no longer the placeholder TALH left for this TALVEX (another TALVEX may have ended there), so these "
       "changes were not saved over it"},
  };
  for (const Case& c : cases) {
    WorkFolder::Write("$$$.lsp", testbench::TalhPlaceholder());
    NoteHandOff();
    const std::string then = c.then;
    // A new file beside the old, renamed over it: another file, whatever the clock's grain.
    if (then == "placeholder" || then == "other") {
      WorkFolder::Write("next", then == "placeholder" ? testbench::TalhPlaceholder() : "(prin1)\r\n");
      std::filesystem::rename("next", "$$$.lsp");
    }
    if (then == "gone") std::filesystem::remove("$$$.lsp");
    const std::string left = then == "gone" ? "" : WorkFolder::Read("$$$.lsp");
    EXPECT_EQ(WriteError(), c.error) << c.what;
    EXPECT_EQ(HandOff.script_written, then == "same") << c.what;
    EXPECT_EQ(WorkFolder::Read("$$$.lsp"), then == "same" ? ScriptText() : left) << c.what;
    ResetHandOff();
  }
}

// WRITESCRIPT run by a user without root's rights (65534 when the tests run as root). In
// a folder shared with AutoCAD that the user may not write in, $$$.lsp can be made only by
// rewriting one the user may write, and so in a shared folder with the sticky bit, where
// another user's $$$.lsp may not be removed; a replaced $$$.lsp keeps its mode.
struct UnprivilegedCase {
  const char* what;
  mode_t folder;
  bool script;          // a $$$.lsp stands there already
  bool script_theirs;   // ... and belongs to the user (else to root)
  mode_t script_mode;
  rlim_t size_limit;    // RLIM_INFINITY, or a limit the rewrite runs into
  const char* error;
  const char* left;     // what $$$.lsp holds afterwards: "new", "old" or "empty"
  mode_t left_mode;     // and its mode
  bool folder_theirs = true;  // the folder belongs to the user (else to root)
};

// Runs one case in the current folder, with cmdecho changed; false when there is no
// unprivileged user to run as.
bool WriteAsUnprivilegedUser(const WorkFolder& folder, const UnprivilegedCase& c) {
  const bool root = ::geteuid() == 0;
  // Hands a file or the folder to the user who runs the check.
  auto give = [root](const char* path) {
    if (root) {
      EXPECT_EQ(::chown(path, 65534, 65534), 0) << path;
    }
  };
  const std::string old_script = "(prin1)\r\n";
  std::filesystem::remove("$$$.lsp");
  if (c.script) {
    WorkFolder::Write("$$$.lsp", old_script);
    // A change of owner takes set-ID bits away: the mode comes after it.
    if (c.script_theirs) give("$$$.lsp");
    ::chmod("$$$.lsp", c.script_mode);
  }
  if (c.folder_theirs) {
    give(".");
  } else if (root) {
    EXPECT_EQ(::chown(".", 0, 0), 0);
  }
  ::chmod(".", c.folder);
  const rlim_t size_limit = c.size_limit;
  const std::string said = WorkFolder::Unprivileged([size_limit] {
    rlimit limit {};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = size_limit;
    ::setrlimit(RLIMIT_FSIZE, &limit);
    return FatalMessage(WRITESCRIPT);
  });
  ::chmod(".", 0755);
  if (said == "could not drop root") return false;
  EXPECT_EQ(said, c.error) << c.what;
  if (c.left == nullptr) {
    EXPECT_TRUE(folder.Entries().empty()) << c.what;
    return true;
  }
  EXPECT_EQ(folder.Entries(), std::set<std::string>{"$$$.lsp"}) << c.what;
  const std::string left = c.left;
  EXPECT_EQ(WorkFolder::Read("$$$.lsp"),
            left == "new" ? ScriptText() : left == "old" ? old_script : "") << c.what;
  struct stat status {};
  EXPECT_EQ(::stat("$$$.lsp", &status), 0) << c.what;
  EXPECT_EQ(status.st_mode & 07777, c.left_mode) << c.what;
  return true;
}

TEST_F(ScriptFileTest, AsAnUnprivilegedUser) {
  Change("cmdecho", "0");
  const UnprivilegedCase cases[] = {
      {"read-only folder, the user's $$$.lsp", 0555, true, true, 0644, RLIM_INFINITY, "", "new", 0644},
      {"read-only folder, no $$$.lsp", 0555, false, false, 0, RLIM_INFINITY,
       "$$$.lsp: Permission denied", nullptr, 0},
      {"read-only folder, the user's read-only $$$.lsp", 0555, true, true, 0444, RLIM_INFINITY,
       "$$$.lsp: Permission denied", "old", 0444},
      {"read-only folder, the rewrite fails halfway", 0555, true, true, 0644, 100,
       "$$$.lsp: File too large", "empty", 0644},
      {"writable folder over a $$$.lsp of mode 0640", 0755, true, true, 0640, RLIM_INFINITY, "",
       "new", 0640},
      // A set-user-ID bit planted on the old script never reaches the new one.
      {"writable folder over a planted $$$.lsp of mode 04777", 0755, true, true, 04777,
       RLIM_INFINITY, "", "new", 0777},
      {"read-only folder, the user's $$$.lsp of mode 06755", 0555, true, true, 06755,
       RLIM_INFINITY, "", "new", 0755},
  };
  for (const UnprivilegedCase& c : cases) {
    if (!WriteAsUnprivilegedUser(folder_, c)) GTEST_SKIP() << "no unprivileged user to run as";
  }
}

// Another user's $$$.lsp: one this user may read but not write is left as it is; one this
// user may write, in a sticky shared folder where it may not be removed, is rewritten in
// place.
TEST_F(ScriptFileTest, AsAnUnprivilegedUserBesideAnotherUsersScript) {
  if (::geteuid() != 0) {
    GTEST_SKIP() << "a $$$.lsp of another user can be made only as root (the tests run as uid "
                 << ::geteuid() << "); AsAnUnprivilegedUser checks a read-only one of the user's own";
  }
  Change("cmdecho", "0");
  const UnprivilegedCase cases[] = {
      {"read-only folder, another user's $$$.lsp", 0555, true, false, 0644, RLIM_INFINITY,
       "$$$.lsp: Permission denied", "old", 0644},
      {"sticky shared folder, another's $$$.lsp the user may write", 01777, true, false, 0666,
       RLIM_INFINITY, "", "new", 0666, false},
  };
  for (const UnprivilegedCase& c : cases) {
    if (!WriteAsUnprivilegedUser(folder_, c)) GTEST_SKIP() << "no unprivileged user to run as";
  }
}

}  // namespace
