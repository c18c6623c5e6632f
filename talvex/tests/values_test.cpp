// LOADVALUES against the sample talvex.dat, the line rules, the point edit form, and
// files that are missing, short, strange or hostile.
#include "talvex/values.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "talvex/catalogue.h"
#include "talvex/tests/work_folder.h"

namespace {

constexpr int16_t LimminRow = 86;
constexpr int16_t DimapostRow = 32;
constexpr int16_t LastpointRow = 83;

class ValuesTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetTables(); }
  void TearDown() override { ResetTables(); }

  // 114 distinct lines: "value k", with points in the loader's printed form.
  static std::vector<std::string> DistinctLines() {
    std::vector<std::string> lines;
    for (int k = 1; k <= 114; ++k) {
      lines.push_back(Catalogue[k - 1].type_code == "P" ? "(" + std::to_string(k) + ".5 2.0)"
                                                        : "value " + std::to_string(k));
    }
    return lines;
  }
  static std::string Join(const std::vector<std::string>& lines, const std::string& end) {
    std::string text;
    for (const std::string& line : lines) text += line + end;
    return text;
  }
  static std::string LoadError() { return FatalMessage(LOADVALUES); }

  WorkFolder folder_;
};

TEST_F(ValuesTest, SampleOfANewDrawingLoads) {
  WorkFolder::Write("talvex.dat",
                    WorkFolder::Read(std::string(TALVEN_SOURCE_DIR) + "/autocad/talvex.dat"));
  LOADVALUES();
  EXPECT_EQ(RowName[12], "aflags");
  EXPECT_EQ(RowType[12], "IP");
  EXPECT_EQ(RowValue[12], "0");
  EXPECT_EQ(RowName[125], "ucsicon");
  EXPECT_EQ(RowValue[125], "1");
  EXPECT_EQ(RowName[106], "snapbase");
  EXPECT_EQ(RowValue[106], "0.0,0.0");
  EXPECT_EQ(RowValue[82], "0.0,0.0,0.0");  // insbase, three coordinates
  EXPECT_EQ(RowValue[85], "12.0,9.0");     // limmax
  EXPECT_EQ(RowValue[LastpointRow], "(0.0 0.0 0.0)");
  EXPECT_EQ(RowValue[DimapostRow], "\"\"");
  EXPECT_EQ(RowValue[13], "0.0");  // angbase, degrees
  EXPECT_EQ(IndexTarget[41], "mirrtext");
  EXPECT_EQ(RowName[2], "\xB3* INDEX **\xB3");
  for (int16_t row = 12; row <= 125; ++row) EXPECT_FALSE(RowValue[row].empty()) << row;
}

TEST_F(ValuesTest, LineKGoesToRowKPlus11Whole) {
  std::vector<std::string> lines = DistinctLines();
  lines[DimapostRow - 12] = "\"a, \"b\" ,c \"";
  lines[LastpointRow - 12] = "(1.0 2.0 3.0)";
  for (const char* end : {"\r\n", "\n"}) {
    ResetTables();
    WorkFolder::Write("talvex.dat", Join(lines, end));
    LOADVALUES();
    for (int16_t k = 1; k <= 114; ++k) {
      if (RowType[k + 11] != "P") {
        EXPECT_EQ(RowValue[k + 11], lines[k - 1]) << k;
      }
    }
    EXPECT_EQ(RowValue[LimminRow], "75.5,2.0");
    EXPECT_EQ(RowValue[LastpointRow], "(1.0 2.0 3.0)");
  }
}

TEST_F(ValuesTest, LineEndsAndTheLastLine) {
  // Mixed ends, a CR inside a line kept, and a last line with no line end at all.
  std::vector<std::string> lines = DistinctLines();
  lines.front() = "a\rb";
  lines.back() = "last";
  std::string text;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    text += lines[i];
    if (i + 1 < lines.size()) text += i % 2 ? "\n" : "\r\n";
  }
  WorkFolder::Write("talvex.dat", text);
  LOADVALUES();
  EXPECT_EQ(RowValue[12], "a\rb");
  EXPECT_EQ(RowValue[13], "value 2");
  EXPECT_EQ(RowValue[14], "value 3");
  EXPECT_EQ(RowValue[125], "last");

  ResetTables();
  WorkFolder::Write("talvex.dat", Join(DistinctLines(), "\r\n") + "\r\n\r\n");
  LOADVALUES();
  EXPECT_EQ(RowValue[125], "value 114");
}

TEST_F(ValuesTest, LinesAfter114AreNeitherKeptNorRead) {
  // Line 115 is far over the longest value: it must not even be looked at.
  WorkFolder::Write("talvex.dat", Join(DistinctLines(), "\r\n") + "extra\r\n" +
                                      std::string(MaxValueLength * 10, 'x') + "\r\nmore\r\n");
  EXPECT_EQ(LoadError(), "");
  EXPECT_EQ(RowValue[125], "value 114");
}

TEST_F(ValuesTest, PointsTakeTheEditForm) {
  struct Case {
    const char* line;
    const char* value;
  };
  for (const Case& c : {Case{"(0.0 0.0)", "0.0,0.0"}, Case{"(1.5 2.25 0.0)", "1.5,2.25,0.0"},
                        Case{"(1  2)", "1,,2"}, Case{"()", ""}, Case{"x", ""}, Case{"", ""},
                        Case{"[1 2]", "1,2"}}) {
    std::vector<std::string> lines = DistinctLines();
    lines[LimminRow - 12] = c.line;
    ResetTables();
    WorkFolder::Write("talvex.dat", Join(lines, "\r\n"));
    LOADVALUES();
    EXPECT_EQ(RowValue[LimminRow], c.value) << c.line;
    EXPECT_EQ(RowValue[85], "74.5,2.0") << "a point is built from its own line alone";
  }
}

TEST_F(ValuesTest, BytesOfAnyKindStayInTheValue) {
  std::vector<std::string> lines = DistinctLines();
  lines[0] = std::string("a\0b\x1A\xFF", 5);
  WorkFolder::Write("talvex.dat", Join(lines, "\n"));
  LOADVALUES();
  EXPECT_EQ(RowValue[12], std::string("a\0b\x1A\xFF", 5));
}

TEST_F(ValuesTest, UnusableFilesEndTheProgramWithTheReason) {
  EXPECT_EQ(LoadError(), "talvex.dat: No such file or directory");

  std::vector<std::string> lines = DistinctLines();
  WorkFolder::Write("talvex.dat", Join({lines.begin(), lines.begin() + 80}, "\r\n"));
  EXPECT_EQ(LoadError(), "talvex.dat: only 80 of 114 lines");
  WorkFolder::Write("talvex.dat", "");
  EXPECT_EQ(LoadError(), "talvex.dat: only 0 of 114 lines");
  WorkFolder::Write("talvex.dat", Join({lines.begin(), lines.begin() + 113}, "\n"));
  EXPECT_EQ(LoadError(), "talvex.dat: only 113 of 114 lines");

  lines[4] = std::string(MaxValueLength + 1, 'x');
  WorkFolder::Write("talvex.dat", Join(lines, "\r\n"));
  EXPECT_EQ(LoadError(), "talvex.dat: line 5 is longer than 4096 characters");
  lines[4] = std::string(MaxValueLength, 'x');
  WorkFolder::Write("talvex.dat", Join(lines, "\r\n"));
  EXPECT_EQ(LoadError(), "");
  EXPECT_EQ(RowValue[16].size(), 4096u);

  std::filesystem::remove("talvex.dat");
  std::filesystem::create_directory("talvex.dat");
  EXPECT_EQ(LoadError(), "talvex.dat: Is a directory");
  std::filesystem::remove("talvex.dat");

  // A FIFO with no writer would block an ordinary open for ever.
  ASSERT_EQ(::mkfifo("talvex.dat", 0600), 0);
  EXPECT_EQ(LoadError(), "talvex.dat: not a regular file");
  std::filesystem::remove("talvex.dat");

  std::filesystem::create_symlink("/dev/zero", "talvex.dat");
  EXPECT_EQ(LoadError(), "talvex.dat: not a regular file");
}

TEST_F(ValuesTest, AGigabyteLineIsRefusedAtOnce) {
  // Sparse: a gigabyte of NUL bytes that takes no room, one line with no line end.
  const int fd = ::open("talvex.dat", O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::ftruncate(fd, 1LL << 30), 0);
  ::close(fd);
  EXPECT_EQ(LoadError(), "talvex.dat: line 1 is longer than 4096 characters");
}

TEST_F(ValuesTest, JunkEitherLoadsOrFailsCleanly) {
  std::mt19937 random(11);
  for (int round = 0; round < 20; ++round) {
    std::string junk(static_cast<std::size_t>(random() % 200000), '\0');
    // Some rounds have line ends often enough to reach 114 lines.
    const unsigned newline_every = round % 2 ? 50 : 100000;
    for (char& c : junk) {
      c = random() % newline_every == 0 ? '\n' : static_cast<char>(random() % 256);
    }
    WorkFolder::Write("talvex.dat", junk);
    ResetTables();
    const std::string error = LoadError();
    if (!error.empty()) {
      EXPECT_EQ(error.rfind("talvex.dat: ", 0), 0u) << error;
      EXPECT_EQ(error.find('\n'), std::string::npos);
    }
  }
}

TEST_F(ValuesTest, AFailedLoadChangesNothing) {
  RowValue[12] = "kept";
  WorkFolder::Write("talvex.dat", "1\r\n2\r\n");
  EXPECT_EQ(LoadError(), "talvex.dat: only 2 of 114 lines");
  EXPECT_EQ(RowValue[12], "kept");
  EXPECT_TRUE(RowName[12].empty());
  EXPECT_TRUE(IndexTarget[1].empty());
}

TEST_F(ValuesTest, UnreadableFile) {
  WorkFolder::Write("talvex.dat", Join(DistinctLines(), "\r\n"));
  ::chmod(".", 0755);
  ::chmod("talvex.dat", 0);
  EXPECT_EQ(WorkFolder::Unprivileged(LoadError), "talvex.dat: Permission denied");
}

}  // namespace
