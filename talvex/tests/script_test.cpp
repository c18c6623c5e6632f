// WRITESCRIPT: the script's bytes, its numbered blocks, the value forms, values that must
// never reach AutoCAD as they stand, and the safe replacement of $$$.lsp.
#include "talvex/script.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <vector>

#include "talvex/catalogue.h"
#include "talvex/tests/edited_tables.h"
#include "talvex/tests/work_folder.h"

namespace {

const std::string Head =
    "(SETQ EL 0)\r\n"
    "(command \"shell\" \"del $$$.lsp\")\r\n"
    "(graphscr)\r\n"
    "(setq oe *error*)\r\n"
    "(DEFUN $$$ ()\r\n"
    "(DEFUN *ERROR* (MSG)\r\n"
    "(SETQ EL (+ EL 1))\r\n"
    "($$$)\r\n"
    ")\r\n"
    "(prompt (strcat \"\\nSetting Variables ... Just a Second\"))\r\n";

const std::string Tail =
    "(prompt (strcat \"\\rSetting Variables ... DONE !!" + std::string(13, ' ') + "\"))\r\n"
    "(setq *error* oe)\r\n"
    "(setq $$$ nil)\r\n"
    "(prin1)\r\n"
    ")\r\n"
    "($$$)\r\n";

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
           Case{"angbase", "90", "(setvar \"angbase\" (* 90 0.017453292519943295))"},
           Case{"snapang", "-.5", "(setvar \"snapang\" (* -0.5 0.017453292519943295))"},
           Case{"limmin", "0,0", "(setvar \"limmin\" '(0 0))"},
           Case{"insbase", "1.5,2.25,0", "(setvar \"insbase\" '(1.5 2.25 0))"},
           Case{"snapbase", "1,.5,-.5", "(setvar \"snapbase\" '(1 0.5 -0.5))"},
           Case{"dimscale", ".5", "(setvar \"dimscale\" 0.5)"},
           Case{"elevation", "-.5", "(setvar \"elevation\" -0.5)"},
           Case{"elevation", "..5", "(setvar \"elevation\" 0.0.5)"},
           Case{"pdsize", "10.5", "(setvar \"pdsize\" 10.5)"},
           Case{"surfu", "007", "(setvar \"surfu\" 007)"},
           Case{"cmdecho", "011", "(setvar \"cmdecho\" 011)"},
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
            (std::vector<std::string>{"(setvar \"blipmode\" 0)", "(setvar \"gridunit\" '(2 2))",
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
                                                      "(setvar \"snapunit\" '(1 2))"}));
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

TEST_F(ScriptFileTest, AFolderNamedLikeTheScriptIsAnError) {
  std::filesystem::create_directory("$$$.lsp");
  EXPECT_EQ(WriteError(), "$$$.lsp: Is a directory");
  EXPECT_EQ(folder_.Entries(), std::set<std::string>{"$$$.lsp"});
}

TEST_F(ScriptFileTest, UnwritableFolder) {
  ::chmod(".", 0555);
  EXPECT_EQ(WorkFolder::Unprivileged(WriteError), "$$$.lsp: Permission denied");
  ::chmod(".", 0755);
  EXPECT_TRUE(folder_.Entries().empty());
}

}  // namespace
