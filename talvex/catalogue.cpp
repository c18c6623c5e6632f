// The constant catalogue and subject index, the menu texts, the row and index tables, and
// the editor's character sets per type code.
#include "talvex/catalogue.h"

#include <algorithm>

const std::array<CatalogueEntry, VariableCount> Catalogue = {{
    {"aflags", "IP"},
    {"angbase", "R"},
    {"angdir", "I1"},
    {"aperture", "IP"},
    {"attdia", "I1"},
    {"attmode", "I2"},
    {"attreq", "I1"},
    {"aunits", "I4"},
    {"auprec", "I8"},
    {"axismode", "I1"},
    {"axisunit", "P"},
    {"blipmode", "I1"},
    {"chamfera", "RP"},
    {"chamferb", "RP"},
    {"cmdecho", "I1"},
    {"coords", "I2"},
    {"cvport", "IP"},
    {"dimalt", "I1"},
    {"dimaltd", "I8"},
    {"dimaltf", "RP"},
    {"dimapost", "S"},
    {"dimaso", "I1"},
    {"dimasz", "RP"},
    {"dimblk", "RO"},
    {"dimblk1", "RO"},
    {"dimblk2", "RO"},
    {"dimcen", "R"},
    {"dimclrd", "IP"},
    {"dimclre", "IP"},
    {"dimclrt", "IP"},
    {"dimdle", "RP"},
    {"dimdli", "RP"},
    {"dimexe", "RP"},
    {"dimexo", "RP"},
    {"dimgap", "RP"},
    {"dimlfac", "RP"},
    {"dimlim", "I1"},
    {"dimpost", "RO"},
    {"dimrnd", "RP"},
    {"dimsah", "I1"},
    {"dimscale", "RP"},
    {"dimse1", "I1"},
    {"dimse2", "I1"},
    {"dimsho", "I1"},
    {"dimsoxd", "I1"},
    {"dimstyle", "RO"},
    {"dimtad", "I1"},
    {"dimtfac", "RP"},
    {"dimtih", "I1"},
    {"dimtix", "I1"},
    {"dimtm", "RP"},
    {"dimtofl", "I1"},
    {"dimtoh", "I1"},
    {"dimtol", "I1"},
    {"dimtp", "RP"},
    {"dimtsz", "R"},
    {"dimtvp", "R"},
    {"dimtxt", "RP"},
    {"dimzin", "I3"},
    {"dragmode", "I2"},
    {"dragp1", "IP"},
    {"dragp2", "IP"},
    {"elevation", "R"},
    {"expert", "I4"},
    {"filedia", "I1"},
    {"filletrad", "R"},
    {"fillmode", "I1"},
    {"gridmode", "I1"},
    {"gridunit", "P"},
    {"highlight", "I1"},
    {"insbase", "P"},
    {"lastpoint", "RO"},
    {"limcheck", "I1"},
    {"limmax", "P"},
    {"limmin", "P"},
    {"ltscale", "RP"},
    {"lunits", "I5"},
    {"luprec", "IP"},
    {"maxactvp", "RO"},
    {"maxsort", "IP"},
    {"menuecho", "I5"},
    {"mirrtext", "I1"},
    {"orthomode", "I1"},
    {"osmode", "IP"},
    {"pdmode", "IP"},
    {"pdsize", "R"},
    {"pickbox", "IP"},
    {"qtextmode", "I1"},
    {"regenmode", "I1"},
    {"shadedge", "I3"},
    {"shadedif", "IP"},
    {"sketchinc", "R"},
    {"skpoly", "I1"},
    {"snapang", "R"},
    {"snapbase", "P"},
    {"snapisopair", "I2"},
    {"snapmode", "I1"},
    {"snapstyl", "I1"},
    {"snapunit", "P"},
    {"splframe", "I1"},
    {"splinesegs", "IP"},
    {"splinetype", "IP"},
    {"surftab1", "IP"},
    {"surftab2", "IP"},
    {"surftype", "IP"},
    {"surfu", "IP"},
    {"surfv", "IP"},
    {"texteval", "I1"},
    {"textsize", "RP"},
    {"thickness", "R"},
    {"tilemode", "I1"},
    {"tracewid", "R"},
    {"ucsfollow", "I1"},
    {"ucsicon", "I3"},
}};

const std::array<SubjectEntry, SubjectCount> SubjectIndex = {{
    {"angles - direction they are to be measured in", "angdir"},
    {"angles - precision for display and input", "auprec"},
    {"angles - setting direction for angle zero", "angbase"},
    {"angles - units for display and input", "aunits"},
    {"attdef command - setting default parameters for", "aflags"},
    {"attributes - how they are displayed", "attmode"},
    {"chamfer - the first chamfer distance", "chamfera"},
    {"chamfer - the second chamfer distance", "chamferb"},
    {"commands - displaying of in an AutoLISP program", "cmdecho"},
    {"coordinates - how they are displayed on the status line", "coords"},
    {"coordinates - precision for displaying", "luprec"},
    {"coordinates - units for input and displaying", "lunits"},
    {"dimensions - color of dimension lines", "dimclrd"},
    {"dimensions - color of extension lines", "dimclre"},
    {"dimensions - color of dimension text", "dimclrt"},
    {"dimensions - current dimmension text style", "dimstyle"},
    {"dimensions - height of dimension text", "dimtxt"},
    {"dimensions - how far extension line extends", "dimexe"},
    {"dimensions - how zero feet & inches is displayed", "dimzin"},
    {"dimensions - no. of decimal places for alternate units", "dimaltd"},
    {"dimensions - orientation of hor. text inside dim. lines", "dimtih"},
    {"dimensions - orientation of hor. text outside dim. lines", "dimtoh"},
    {"dimensions - overall scale applied to", "dimscale"},
    {"dimensions - rounding off of dimension text", "dimrnd"},
    {"dimensions - size of arrowheads", "dimasz"},
    {"dimensions - size of tick marks", "dimtsz"},
    {"dimensions - style & size of center lines", "dimcen"},
    {"dimensions - suppressing of first extension line", "dimse1"},
    {"dimensions - suppressing of second extension line", "dimse2"},
    {"dimensions - text that follows", "dimpost"},
    {"dimensions - toggle associative dimensioning", "dimaso"},
    {"dimensions - toggling use of alternate dimensions", "dimalt"},
    {"dimensions - whether they are placed above or below", "dimtvp"},
    {"dynamic dragging - controlling display of", "dragmode"},
    {"file input - using dialog boxes for", "filedia"},
    {"fillet - current radius", "filletrad"},
    {"fills - toggle on/off", "fillmode"},
    {"lines - distance between dashes", "ltscale"},
    {"maximum elements to be sorted in a list", "maxsort"},
    {"maximum number of active viewports", "maxactvp"},
    {"mirrored text - displaying of", "mirrtext"},
    {"pickbox - adjusting size", "pickbox"},
    {"points - how they are displayed", "pdmode"},
    {"points - size", "pdsize"},
    {"quick text - toggle display of", "qtextmode"},
    {"setting default parameters for the attdef command", "aflags"},
    {"setting direction for angle zero", "angbase"},
    {"snap - current angle of rotation", "snapang"},
    {"spline curves - how many segments in", "splinesegs"},
    {"text - how it appears when mirrored", "mirrtext"},
    {"text - the current text height", "textsize"},
    {"traces - current width of", "tracewid"},
    {"UCS - how and if the icon appears", "ucsicon"},
}};

// Code page 437: corners 218 191 192 217, tees 195 180, vertical 179, horizontal 196.
const std::array<std::string_view, MenuRowCount> MenuText = {
    "\xDA\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xBF",
    "\xB3* INDEX **\xB3",
    "\xC3\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xB4",
    "\xB3** HELP **\xB3",
    "\xC3\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xB4",
    "\xB3** QUIT **\xB3",
    "\xC3\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xB4",
    "\xB3** END ***\xB3",
    "\xC3\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xB4",
    "\xB3** INFO **\xB3",
    "\xC0\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xD9",
};

std::array<std::string, LastRow + 1> RowName;
std::array<std::string, LastRow + 1> RowValue;
std::array<std::string, LastRow + 1> RowType;
std::array<int16_t, LastRow + 1> RowChanged{};
std::array<std::string, SubjectCount + 1> IndexSubject;
std::array<std::string, SubjectCount + 1> IndexTarget;

void ResetTables() {
  RowName.fill({});
  RowValue.fill({});
  RowType.fill({});
  RowChanged.fill(0);
  IndexSubject.fill({});
  IndexTarget.fill({});
}

void FillCatalogueTables() {
  for (int16_t row = 1; row <= MenuRowCount; ++row) RowName[row] = MenuText[row - 1];
  for (int16_t k = 1; k <= VariableCount; ++k) {
    RowName[k + MenuRowCount] = Catalogue[k - 1].name;
    RowType[k + MenuRowCount] = Catalogue[k - 1].type_code;
  }
  for (int16_t k = 1; k <= SubjectCount; ++k) {
    IndexSubject[k] = SubjectIndex[k - 1].subject;
    IndexTarget[k] = SubjectIndex[k - 1].target;
  }
}

int16_t FindRow(std::string_view name) {
  for (int16_t row = 1; row <= LastRow; ++row) {
    if (RowName[row] == name) return row;
  }
  return 0;
}

namespace {

struct TypeCharacters {
  std::string code;
  std::string allowed;
};

const std::array<TypeCharacters, 14>& TypeTable() {
  static const std::array<TypeCharacters, 14> table = {{
      {"I1", "01"},
      {"I2", "012"},
      {"I3", "0123"},
      {"I4", "01234"},
      {"I5", "012345"},
      {"I6", "0123456"},
      {"I7", "01234567"},
      {"I8", "012345678"},
      {"IP", "0123456789"},
      {"RP", ".1234567890"},
      {"R", "-.1234567890"},
      {"P", "-.,1234567890"},
      {"S", ""},
      {"RO", ""},
  }};
  return table;
}

const TypeCharacters* FindType(const std::string& type_code) {
  const auto& table = TypeTable();
  const auto it = std::find_if(table.begin(), table.end(),
                               [&](const TypeCharacters& t) { return t.code == type_code; });
  return it == table.end() ? nullptr : &*it;
}

}  // namespace

const std::string& AllowedCharacters(const std::string& type_code) {
  static const std::string none;
  const TypeCharacters* type = FindType(type_code);
  return type == nullptr ? none : type->allowed;
}

bool IsWritableType(const std::string& type_code) {
  return type_code != "RO" && FindType(type_code) != nullptr;
}

bool IsAngleVariable(std::string_view name) { return name == "angbase" || name == "snapang"; }
