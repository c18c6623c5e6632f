// The releases of DXF that TALVEX reads, and the table of where each keeps the catalogue's
// variables.
#include "talvex/dxf_releases.h"

#include <algorithm>

#include "pc/cp437.h"

namespace {

using Place = DxfPlace;
using Kind = DxfKind;

// The last release of the variables that later releases dropped.
constexpr std::string_view R12 = "AC1009";
constexpr std::string_view R14 = "AC1014";

constexpr DxfStorage H(std::string_view name, Kind kind, int16_t code, std::string_view until = {}) {
  return {name, Place::Header, kind, code, {}, Kind::None, until};
}
constexpr DxfStorage V(std::string_view name, Kind kind, int16_t code, std::string_view r10_name, Kind r10_kind) {
  return {name, Place::Viewport, kind, code, r10_name, r10_kind, {}};
}
constexpr DxfStorage C(std::string_view name) { return {name, Place::Configuration, Kind::None, 0, {}, Kind::None, {}}; }
constexpr DxfStorage S(std::string_view name) { return {name, Place::Session, Kind::None, 0, {}, Kind::None, {}}; }

constexpr Kind I = Kind::Integer;
constexpr Kind R = Kind::Real;
constexpr Kind A = Kind::Angle;
constexpr Kind T = Kind::Text;
constexpr Kind P2 = Kind::Point2;
constexpr Kind P3 = Kind::Point3;

}  // namespace

// Where each release keeps the catalogue's variables. Sources: "Drawing Interchange and
// File Formats, Release 12" (Autodesk, 1992), chapter 11: the HEADER variables with their
// group codes, the VPORT table's group codes (the first entry named *ACTIVE is the current
// viewport), and the "Revised VPORT header variables" that R10 kept in HEADER and R11 moved
// to the VPORT table; the AutoCAD Release 14 DXF reference ("HEADER Section Group Codes":
// no $AXISMODE and $AXISUNIT from R13 on, $ATTDIA, $ATTREQ, $BLIPMODE, $COORDS, $DRAGMODE and
// $OSMODE still there); the AutoCAD 2000 and 2018 DXF references ("HEADER Section Group
// Codes", "VPORT (DXF)": those six gone to AutoCAD's registry from 2000 on, $DIMBLK with
// group 1, the VPORT entry's handle 5, owner 330 and subclass markers 100 before its values
// from R13 on). Checked against ezdxf 0.18's per-release header table
// (ezdxf/sections/headervars.py: the codes, and the first and last release of each
// variable: R12 only for $ATTDIA, $ATTREQ, $COORDS, $DRAGMODE and $OSMODE, as it has no R13
// or R14; no $AXISMODE, $AXISUNIT or $BLIPMODE at all) and against the files ezdxf and LibreCAD write. A HEADER
// variable's name is $ and the catalogue name in capitals. The variables that AutoCAD keeps
// in its configuration or only for the session appear in no drawing file.
const std::array<DxfStorage, VariableCount> DxfTable = {{
    S("aflags"),
    H("angbase", A, 50),
    H("angdir", I, 70),
    C("aperture"),
    H("attdia", I, 70, R14),
    H("attmode", I, 70),
    H("attreq", I, 70, R14),
    H("aunits", I, 70),
    H("auprec", I, 70),
    H("axismode", I, 70, R12),
    H("axisunit", P2, 10, R12),
    H("blipmode", I, 70, R14),
    H("chamfera", R, 40),
    H("chamferb", R, 40),
    S("cmdecho"),
    H("coords", I, 70, R14),
    S("cvport"),
    H("dimalt", I, 70),
    H("dimaltd", I, 70),
    H("dimaltf", R, 40),
    H("dimapost", T, 1),
    H("dimaso", I, 70),
    H("dimasz", R, 40),
    H("dimblk", T, 1),
    H("dimblk1", T, 1),
    H("dimblk2", T, 1),
    H("dimcen", R, 40),
    H("dimclrd", I, 70),
    H("dimclre", I, 70),
    H("dimclrt", I, 70),
    H("dimdle", R, 40),
    H("dimdli", R, 40),
    H("dimexe", R, 40),
    H("dimexo", R, 40),
    H("dimgap", R, 40),
    H("dimlfac", R, 40),
    H("dimlim", I, 70),
    H("dimpost", T, 1),
    H("dimrnd", R, 40),
    H("dimsah", I, 70),
    H("dimscale", R, 40),
    H("dimse1", I, 70),
    H("dimse2", I, 70),
    H("dimsho", I, 70),
    H("dimsoxd", I, 70),
    H("dimstyle", T, 2),
    H("dimtad", I, 70),
    H("dimtfac", R, 40),
    H("dimtih", I, 70),
    H("dimtix", I, 70),
    H("dimtm", R, 40),
    H("dimtofl", I, 70),
    H("dimtoh", I, 70),
    H("dimtol", I, 70),
    H("dimtp", R, 40),
    H("dimtsz", R, 40),
    H("dimtvp", R, 40),
    H("dimtxt", R, 40),
    H("dimzin", I, 70),
    H("dragmode", I, 70, R14),
    C("dragp1"),
    C("dragp2"),
    H("elevation", R, 40),
    S("expert"),
    C("filedia"),
    H("filletrad", R, 40),
    H("fillmode", I, 70),
    V("gridmode", I, 76, "$GRIDMODE", I),
    V("gridunit", P2, 15, "$GRIDUNIT", P2),
    S("highlight"),
    H("insbase", P3, 10),
    S("lastpoint"),
    H("limcheck", I, 70),
    H("limmax", P2, 10),
    H("limmin", P2, 10),
    H("ltscale", R, 40),
    H("lunits", I, 70),
    H("luprec", I, 70),
    H("maxactvp", I, 70),
    C("maxsort"),
    S("menuecho"),
    H("mirrtext", I, 70),
    H("orthomode", I, 70),
    H("osmode", I, 70, R14),
    H("pdmode", I, 70),
    H("pdsize", R, 40),
    C("pickbox"),
    H("qtextmode", I, 70),
    H("regenmode", I, 70),
    H("shadedge", I, 70),
    H("shadedif", I, 70),
    H("sketchinc", R, 40),
    H("skpoly", I, 70),
    V("snapang", A, 50, "$SNAPANG", A),
    V("snapbase", P2, 13, "$SNAPBASE", P2),
    V("snapisopair", I, 78, "$SNAPISOPAIR", I),
    V("snapmode", I, 75, "$SNAPMODE", I),
    V("snapstyl", I, 77, "$SNAPSTYLE", I),
    V("snapunit", P2, 14, "$SNAPUNIT", P2),
    H("splframe", I, 70),
    H("splinesegs", I, 70),
    H("splinetype", I, 70),
    H("surftab1", I, 70),
    H("surftab2", I, 70),
    H("surftype", I, 70),
    H("surfu", I, 70),
    H("surfv", I, 70),
    S("texteval"),
    H("textsize", R, 40),
    H("thickness", R, 40),
    H("tilemode", I, 70),
    H("tracewid", R, 40),
    V("ucsfollow", Kind::ViewBit, 71, {}, Kind::None),
    V("ucsicon", I, 74, {}, Kind::None),
}};


const std::array<DxfRelease, 10> DxfReleases = {{
    {"AC1006", "R10"},
    {"AC1009", "R11/R12"},
    {"AC1012", "R13"},
    {"AC1014", "R14"},
    {"AC1015", "2000"},
    {"AC1018", "2004"},
    {"AC1021", "2007"},
    {"AC1024", "2010"},
    {"AC1027", "2013"},
    {"AC1032", "2018"},
}};

const DxfRelease* FindDxfRelease(std::string_view version) {
  const auto found = std::find_if(DxfReleases.begin(), DxfReleases.end(),
                                  [&](const DxfRelease& release) { return release.version == version; });
  return found == DxfReleases.end() ? nullptr : &*found;
}

bool DxfReleaseStores(const DxfStorage& entry, std::string_view version) {
  if (entry.place == DxfPlace::Configuration || entry.place == DxfPlace::Session) return false;
  // The versions compare as their digits do: AC1006 < AC1009 < ... < AC1032.
  return entry.until.empty() || version <= entry.until;
}

const std::array<std::string, VariableCount>& DxfHeaderNames() {
  static const std::array<std::string, VariableCount> names = [] {
    std::array<std::string, VariableCount> made;
    for (std::size_t k = 0; k < DxfTable.size(); ++k) made[k].append("$").append(pc::upper_case(std::string(DxfTable[k].name)));
    return made;
  }();
  return names;
}

std::vector<int> DxfGroupCodes(DxfKind kind, int code) {
  switch (kind) {
    case DxfKind::Point2: return {code, code + 10};
    case DxfKind::Point3: return {code, code + 10, code + 20};
    case DxfKind::None: return {};
    default: return {code};
  }
}

int DxfR10FirstCode(DxfKind kind) { return kind == DxfKind::Angle ? 50 : kind == DxfKind::Point2 ? 10 : 70; }
