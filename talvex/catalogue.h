// The catalogue of the AutoCAD system variables TALVEX handles, the subject index of the
// INDEX dialog, and the row and index tables the whole program works on. The catalogue
// order is also the line order of talvex.dat and the order of the update script, so it
// lives here once. The tables are filled at start-up and owned by the main program.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

constexpr int16_t VariableCount = 114;
constexpr int16_t SubjectCount = 53;
constexpr int16_t MenuRowCount = 11;
constexpr int16_t FirstVariableRow = MenuRowCount + 1;     // 12: catalogue entry 1
constexpr int16_t LastRow = VariableCount + MenuRowCount;  // 125: catalogue entry 114

// Rows of the options menu items (the other menu rows are its frame).
constexpr int16_t IndexRow = 2;
constexpr int16_t HelpRow = 4;
constexpr int16_t QuitRow = 6;
constexpr int16_t EndRow = 8;
constexpr int16_t InfoRow = 10;

struct CatalogueEntry {
  std::string_view name;       // lower case, as setvar and the help pages know it
  std::string_view type_code;  // "I1".."I8", "IP", "R", "RP", "P", "S" or "RO"
};

// Catalogue number k is element k - 1; its row is k + 11.
extern const std::array<CatalogueEntry, VariableCount> Catalogue;

struct SubjectEntry {
  std::string_view subject;
  std::string_view target;  // a catalogue name
};

// In the order the INDEX dialog shows it; entry k is element k - 1.
extern const std::array<SubjectEntry, SubjectCount> SubjectIndex;

// List texts of rows 1 to 11 (element r - 1), 12 characters of code page 437 each.
extern const std::array<std::string_view, MenuRowCount> MenuText;

// The row tables, rows 0 to 125 (row 0 never used), and the index tables, entries 0 to 53
// (entry 0 never used).
extern std::array<std::string, LastRow + 1> RowName;
extern std::array<std::string, LastRow + 1> RowValue;
extern std::array<std::string, LastRow + 1> RowType;
extern std::array<int16_t, LastRow + 1> RowChanged;
extern std::array<std::string, SubjectCount + 1> IndexSubject;
extern std::array<std::string, SubjectCount + 1> IndexTarget;

// Every table empty and every flag 0, as start-up creates them (and for tests).
void ResetTables();

// RowName and RowType of rows 1 to 125 and both index tables from the constants above.
// LOADVALUES does this after reading talvex.dat; tests that need no file call it alone.
void FillCatalogueTables();

// The row whose RowName is exactly name among rows 1 to 125, or 0 when there is none.
int16_t FindRow(std::string_view name);

// The characters the value editor lets the user type for a type code. An empty set
// means every character ("S"); "RO" and unknown codes also give the empty set, so a
// caller that must not accept any character tests for them first (IsWritableType).
const std::string& AllowedCharacters(const std::string& type_code);

// True for the codes whose values the update script may set: every code but "RO"
// (and but anything that is not a type code at all).
bool IsWritableType(const std::string& type_code);

// angbase and snapang: held in degrees here, set in radians by the update script.
bool IsAngleVariable(std::string_view name);
