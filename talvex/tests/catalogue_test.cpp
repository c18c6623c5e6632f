// The catalogue, the subject index, the row tables they fill and the character sets per
// type code.
#include "talvex/catalogue.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace {

class CatalogueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetTables();
    FillCatalogueTables();
  }
  void TearDown() override { ResetTables(); }
};

TEST_F(CatalogueTest, RowsHoldTheCatalogueInOrder) {
  struct Case {
    int16_t row;
    const char* name;
    const char* type;
  };
  for (const Case& c : {Case{12, "aflags", "IP"}, Case{13, "angbase", "R"},
                        Case{32, "dimapost", "S"}, Case{83, "lastpoint", "RO"},
                        Case{93, "mirrtext", "I1"}, Case{106, "snapbase", "P"},
                        Case{105, "snapang", "R"}, Case{125, "ucsicon", "I3"}}) {
    EXPECT_EQ(RowName[c.row], c.name) << c.row;
    EXPECT_EQ(RowType[c.row], c.type) << c.row;
  }
  EXPECT_EQ(LastRow, 125);
  EXPECT_EQ(FirstVariableRow, 12);
}

TEST_F(CatalogueTest, TypeCodesCountAsDesigned) {
  std::map<std::string, int> count;
  std::set<std::string> names;
  for (int16_t row = 12; row <= 125; ++row) {
    ++count[RowType[row]];
    EXPECT_FALSE(RowName[row].empty()) << row;
    EXPECT_TRUE(IsWritableType(RowType[row]) || RowType[row] == "RO") << row;
    for (char c : RowName[row]) EXPECT_TRUE((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'));
    names.insert(RowName[row]);
  }
  EXPECT_EQ(names.size(), 114u);
  const std::map<std::string, int> designed = {
      {"I1", 36}, {"I2", 4},  {"I3", 3},  {"I4", 2}, {"I5", 2}, {"I8", 2}, {"IP", 21},
      {"R", 11},  {"RP", 18}, {"P", 7},   {"S", 1},  {"RO", 7}};
  EXPECT_EQ(count, designed);
}

TEST_F(CatalogueTest, MenuRowsHoldTheBoxAndNoValues) {
  EXPECT_EQ(RowName[1], "\xDA\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xBF");
  EXPECT_EQ(RowName[2], "\xB3* INDEX **\xB3");
  EXPECT_EQ(RowName[3], "\xC3\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xB4");
  EXPECT_EQ(RowName[4], "\xB3** HELP **\xB3");
  EXPECT_EQ(RowName[6], "\xB3** QUIT **\xB3");
  EXPECT_EQ(RowName[8], "\xB3** END ***\xB3");
  EXPECT_EQ(RowName[10], "\xB3** INFO **\xB3");
  EXPECT_EQ(RowName[11], "\xC0\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xD9");
  for (int16_t row = 1; row <= 11; ++row) {
    EXPECT_EQ(RowName[row].size(), 12u) << row;
    EXPECT_TRUE(RowType[row].empty()) << row;
    EXPECT_TRUE(RowValue[row].empty()) << row;
  }
  EXPECT_TRUE(RowName[0].empty());
  for (int16_t row = 0; row <= 125; ++row) EXPECT_EQ(RowChanged[row], 0);
}

TEST_F(CatalogueTest, EverySubjectLeadsToOneVariableRow) {
  EXPECT_EQ(FindRow(IndexTarget[41]), 93);
  EXPECT_EQ(FindRow(IndexTarget[50]), 93);
  EXPECT_EQ(IndexSubject[16], "dimensions - current dimmension text style");
  EXPECT_EQ(IndexTarget[53], "ucsicon");
  EXPECT_TRUE(IndexSubject[0].empty());
  EXPECT_TRUE(IndexTarget[0].empty());

  std::map<std::string, int> subjects_of;
  for (int16_t k = 1; k <= 53; ++k) {
    EXPECT_FALSE(IndexSubject[k].empty()) << k;
    EXPECT_GE(FindRow(IndexTarget[k]), 12) << IndexTarget[k];
    ++subjects_of[IndexTarget[k]];
  }
  std::set<std::string> twice;
  for (const auto& [name, n] : subjects_of) {
    if (n == 2) twice.insert(name);
    EXPECT_LE(n, 2) << name;
  }
  EXPECT_EQ(twice, (std::set<std::string>{"aflags", "angbase", "mirrtext"}));
  EXPECT_EQ(FindRow("nosuchvariable"), 0);
  EXPECT_EQ(FindRow("AFLAGS"), 0);
}

TEST(TypeCodes, AllowedCharactersPerCode) {
  const std::map<std::string, std::string> allowed = {
      {"I1", "01"},          {"I2", "012"},          {"I3", "0123"},
      {"I4", "01234"},       {"I5", "012345"},       {"I6", "0123456"},
      {"I7", "01234567"},    {"I8", "012345678"},    {"IP", "0123456789"},
      {"RP", ".1234567890"}, {"R", "-.1234567890"}, {"P", "-.,1234567890"},
      {"S", ""}};
  for (const auto& [code, characters] : allowed) {
    EXPECT_EQ(AllowedCharacters(code), characters) << code;
    EXPECT_TRUE(IsWritableType(code)) << code;
  }
  for (const char* code : {"RO", "i1", "I9", "", "s"}) {
    EXPECT_EQ(AllowedCharacters(code), "") << code;
    EXPECT_FALSE(IsWritableType(code)) << code;
  }
}

TEST(TypeCodes, OnlyTheTwoAnglesAreAngles) {
  int angles = 0;
  for (const CatalogueEntry& entry : Catalogue) angles += IsAngleVariable(entry.name);
  EXPECT_EQ(angles, 2);
  EXPECT_TRUE(IsAngleVariable("angbase"));
  EXPECT_TRUE(IsAngleVariable("snapang"));
}

}  // namespace
