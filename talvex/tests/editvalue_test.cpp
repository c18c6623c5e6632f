// The value editor: what each type code lets through, the reopen-until-valid loop, the
// read-only message and the changed flag.
#include <gtest/gtest.h>

#include <string>

#include "pc/keycodes.h"
#include "pc/machine.h"
#include "services/keys.h"
#include "talvex/catalogue.h"
#include "talvex/editvalue.h"
#include "talvex/program.h"
#include "testbench/screen_rig.h"
#include "testbench/scripted_console.h"
#include "textwindows/wind_rez.h"

namespace {

struct Case {
  const char* type;
  std::string value;
  bool passes;
};

TEST(ValuePasses, ByTypeCode) {
  const Case cases[] = {
      // Whole numbers up to n, leading zeros allowed.
      {"I2", "2", true}, {"I2", "20", false}, {"I2", "02", true}, {"I1", "011", false},
      {"I1", "01", true}, {"I4", "10", false}, {"I4", "4", true}, {"I8", "0008", true},
      {"I1", "00000000000000000000000000000001", true}, {"I3", "3a", false},
      // IP: AutoCAD's integers are 16-bit, so 0 ... 32767 however many leading zeros.
      {"IP", "0", true}, {"IP", "32767", true}, {"IP", "000000000000032767", true},
      {"IP", "32768", false}, {"IP", "70000", false}, {"IP", "99999999999999999999", false},
      {"IP", "123456789012345678901234567890", false}, {"IP", "-1", false}, {"IP", "1.5", false},
      // One decimal number; a minus only for R.
      {"R", "-1.5", true}, {"R", ".5", true}, {"R", "5.", true}, {"R", "-", false},
      {"R", ".", false}, {"R", "1.2.3", false}, {"R", "1-2", false}, {"RP", "-1", false},
      {"RP", "0.0625", true}, {"RP", "25.4", true}, {"R", "-9999999999999999999", true},
      // Within a double's range only; a value read from the file may be that long.
      {"R", "1" + std::string(308, '0'), true}, {"R", "2" + std::string(308, '0'), false},
      {"P", "1,-1" + std::string(400, '0'), false},
      // Points: two or three numbers separated by single commas.
      {"P", "1,2", true}, {"P", "1.5,2.5,0", true}, {"P", "-1,-2.5", true}, {"P", "1", false},
      {"P", "1,2,3,4", false}, {"P", "1.1.1,2", false}, {"P", ",,", false},
      {"P", "1.5.5,2", false}, {"P", "1,,2", false}, {"P", "1,2,", false},
      // Free text: anything not empty.
      {"S", "\"mm\"", true}, {"S", "x(y", true},
      // Nothing is empty, and a character the type does not allow fails.
      {"I1", "", false}, {"S", "", false}, {"P", "", false}, {"R", "1 ", false},
      {"I2", "(1)", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ValuePasses(c.type, c.value), c.passes) << c.type << " " << c.value;
  }
}

class EditValue : public ::testing::Test, protected testbench::ScriptedScreen {
 protected:
  void SetUp() override {
    ResetTalvex();
    FillCatalogueTables();
    kit::InitWindows(1, 0, 8, 1, 1, 0, 1);
  }
  // Edits `row` starting from `value` with the scripted keys; returns true when the editor
  // finished (false: it was still waiting for input).
  bool Edit(int16_t row, const std::string& value) {
    RowValue[row] = value;
    pc::Machine machine(console);
    try {
      editor_result = EDITVALUE(row);
      return true;
    } catch (const testbench::ScriptExhausted&) {
      return false;
    }
  }
  bool editor_result = false;
};

constexpr int16_t Cmdecho = 26;    // "I1"
constexpr int16_t Limmin = 86;     // "P"
constexpr int16_t Dimstyle = 57;   // "RO"
constexpr int16_t Dimapost = 32;   // "S"
using namespace pc::key;

TEST_F(EditValue, ReopensUntilTheValuePasses) {
  int windows = 0;
  console.type("11").key(Enter).then([&] {
    ++windows;
    // Reopened with the refused text as its starting value.
    EXPECT_EQ(text(14, 31, 2), "11");
  });
  console.type("0").key(Enter);
  ASSERT_TRUE(Edit(Cmdecho, "1"));
  EXPECT_EQ(windows, 1);
  EXPECT_EQ(RowValue[Cmdecho], "0");
  EXPECT_EQ(RowChanged[Cmdecho], 1);
}

TEST_F(EditValue, TheSameValueLeavesTheFlagAlone) {
  console.type("1").key(Enter);
  ASSERT_TRUE(Edit(Cmdecho, "1"));
  EXPECT_EQ(RowChanged[Cmdecho], 0);
  console.key(Esc);
  ASSERT_TRUE(Edit(Cmdecho, "1"));
  EXPECT_EQ(RowChanged[Cmdecho], 0);
}

TEST_F(EditValue, EscLeavesTheValueAndFlagAsTheyWere) {
  const struct {
    int16_t row;
    const char* value;
    const char* typed;  // refused with Enter before Esc, or nothing
  } cases[] = {
      {Limmin, "", ""},                            // an empty line from the file
      {Limmin, "0.0,0.0", "1"},                    // one refusal
      {Cmdecho, "1", "11"},                        // a refused range
      {Dimapost, "  \"mm\"  ", ""},                // shown trimmed
      {Dimapost, "\"a suffix of 25 letters\"", ""},  // longer than the field
  };
  for (const auto& c : cases) {
    console = testbench::ScriptedConsole();
    if (*c.typed != '\0') console.type(c.typed).key(Enter);
    console.key(Esc);
    RowChanged[c.row] = 0;
    ASSERT_TRUE(Edit(c.row, c.value)) << c.value;
    EXPECT_EQ(RowValue[c.row], c.value);
    EXPECT_EQ(RowChanged[c.row], 0) << c.value;
  }
  // A flag set by an earlier edit stays set.
  console = testbench::ScriptedConsole();
  console.type("0").key(Esc);
  RowChanged[Cmdecho] = 1;
  ASSERT_TRUE(Edit(Cmdecho, "1"));
  EXPECT_EQ(RowValue[Cmdecho], "1");
  EXPECT_EQ(RowChanged[Cmdecho], 1);
}

// Enter on a field no key changed is Esc; a value longer than the field is kept whole or
// replaced whole, and a key that would edit it in part says so and opens the window again.
TEST_F(EditValue, NoValueChangesUnlessTheUserChangesIt) {
  const std::string long26 = "\"abcdefghijklmnopqrstuvwx\"";
  ASSERT_EQ(long26.size(), 26u);
  for (const std::string& value : {std::string("  \"mm\"  "), long26}) {
    console = testbench::ScriptedConsole();
    console.key(Enter);
    RowChanged[Dimapost] = 0;
    ASSERT_TRUE(Edit(Dimapost, value));
    EXPECT_EQ(RowValue[Dimapost], value);
    EXPECT_EQ(RowChanged[Dimapost], 0) << value;
  }

  console = testbench::ScriptedConsole();
  int windows = 0;
  console.key(Right).key(Del).then([&] {
    EXPECT_NE(text(13, 1, 80).find("The value is longer than the field: type a new one to replace it whole."),
              std::string::npos)
        << text(13, 1, 80);
  });
  console.key('x').then([&] {
    ++windows;
    EXPECT_EQ(text(14, 31, 21), long26.substr(0, 20) + "\x1A") << "the window again, as it was";
  });
  console.type("\"in\"").key(Enter);
  ASSERT_TRUE(Edit(Dimapost, long26));
  EXPECT_EQ(windows, 1);
  EXPECT_EQ(RowValue[Dimapost], "\"in\"");
  EXPECT_EQ(RowChanged[Dimapost], 1);
}

TEST_F(EditValue, ReadOnlyShowsItsMessageAndChangesNothing) {
  console.then([&] {
    EXPECT_EQ(text(13, 24, 33), "dimstyle is a read-only variable.");
  });
  console.key('x');
  ASSERT_TRUE(Edit(Dimstyle, "*UNNAMED"));
  EXPECT_FALSE(editor_result);
  EXPECT_EQ(RowValue[Dimstyle], "*UNNAMED");
  EXPECT_EQ(RowChanged[Dimstyle], 0);
}

}  // namespace
