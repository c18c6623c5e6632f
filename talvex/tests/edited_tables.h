// A fixture for the tests of what the program does with edited values: the row tables
// filled from the catalogue, every value "1" and nothing changed, and Change doing what
// an accepted edit does.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "talvex/catalogue.h"

class EditedTablesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetTables();
    FillCatalogueTables();
    for (int16_t row = FirstVariableRow; row <= LastRow; ++row) RowValue[row] = "1";
  }
  void TearDown() override { ResetTables(); }

  static void Change(const std::string& name, const std::string& value) {
    const int16_t row = FindRow(name);
    ASSERT_GE(row, FirstVariableRow) << name;
    RowValue[row] = value;
    RowChanged[row] = 1;
  }
};
