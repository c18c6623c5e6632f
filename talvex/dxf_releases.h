// The releases of DXF that TALVEX reads, and which of them store which variable: DxfTable
// (dxf.h) with each variable's group codes and the last release that keeps it.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "talvex/dxf.h"

struct DxfRelease {
  std::string_view version;  // $ACADVER
  std::string_view name;     // AutoCAD's name of the release: R14, 2018
};

// Oldest first: AC1006 (R10) to AC1032 (2018).
extern const std::array<DxfRelease, 10> DxfReleases;

// The release of a $ACADVER, or nullptr when TALVEX does not read it.
const DxfRelease* FindDxfRelease(std::string_view version);

// Whether the drawings of release `version` store `entry` at all (a viewport variable:
// in the VPORT table, or in R10 in HEADER when it has an R10 name).
bool DxfReleaseStores(const DxfStorage& entry, std::string_view version);

// The HEADER name of each catalogue entry: $ and the name in capitals. Made once, since
// every variable of a file's header is looked for among them.
const std::array<std::string, VariableCount>& DxfHeaderNames();

// The value groups of a kind, its first code given: a point's y and z groups follow at +10.
std::vector<int> DxfGroupCodes(DxfKind kind, int code);

// The first value group of a viewport variable that R10 keeps in its HEADER.
int DxfR10FirstCode(DxfKind kind);
