// Drawings that TALVEX wrote, read back by independent DXF readers: Debian's dxflib (C++)
// sees exactly the new values and every other header value as before, and ezdxf's audit,
// where /usr/bin/python3 has ezdxf, finds nothing wrong.
#include <dl_creationadapter.h>
#include <dl_dxf.h>
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "talvex/catalogue.h"
#include "talvex/dxf.h"
#include "testbench/temp_folder.h"
#include "testbench/shell.h"

namespace {

// Every header variable dxflib reports, as text, and the entities it met.
class HeaderValues : public DL_CreationAdapter {
 public:
  std::map<std::string, std::string> values;
  int lines = 0;

  void setVariableVector(const std::string& key, double v1, double v2, double v3, int code) override {
    values[key] = std::to_string(v1) + "," + std::to_string(v2) + (code == 30 ? "," + std::to_string(v3) : "");
  }
  void setVariableString(const std::string& key, const std::string& value, int) override { values[key] = value; }
  void setVariableInt(const std::string& key, int value, int) override { values[key] = std::to_string(value); }
  void setVariableDouble(const std::string& key, double value, int) override { values[key] = std::to_string(value); }
  void addLine(const DL_LineData&) override { ++lines; }
};

HeaderValues ReadWithDxflib(const std::string& path) {
  HeaderValues header;
  DL_Dxf dxf;
  EXPECT_TRUE(dxf.in(path, &header)) << path;
  return header;
}

std::size_t Index(std::string_view name) {
  return static_cast<std::size_t>(FindRow(name) - FirstVariableRow);
}

TEST(DxfReaders, DxflibSeesTheNewValuesAndEzdxfAuditPasses) {
  FillCatalogueTables();
  const bool ezdxf = shell::run("/usr/bin/python3 -c 'import ezdxf' 2>/dev/null && echo yes") == "yes\n";
  const TempFolder folder("talvex-dxf-readers");
  for (const char* fixture : {"lf.dxf", "crlf.dxf", "comments.dxf", "no_limmax.dxf"}) {
    SCOPED_TRACE(fixture);
    const std::string path = (folder.path() / fixture).string();
    const std::string original = ReadFileBytes(std::string(TALVEN_SOURCE_DIR "/talvex/tests/dxf/") + fixture);
    { std::ofstream(path, std::ios::binary) << original; }
    const HeaderValues before = ReadWithDxflib(path);

    const DxfDrawing drawing = ReadDxf(path);
    WriteDxf(drawing, EditedPrefix(drawing, {{Index("limmax"), "420,297"},
                                             {Index("dimscale"), "2.5"},
                                             {Index("ltscale"), "10"},
                                             {Index("blipmode"), "0"},
                                             {Index("dimapost"), "mm"}}));
    const HeaderValues after = ReadWithDxflib(path);
    std::map<std::string, std::string> expected = before.values;
    expected["$LIMMAX"] = "420.000000,297.000000";
    expected["$DIMSCALE"] = "2.500000";
    expected["$LTSCALE"] = "10.000000";
    expected["$BLIPMODE"] = "0";
    expected["$DIMAPOST"] = "mm";
    EXPECT_EQ(after.values, expected);
    EXPECT_EQ(after.lines, 1);

    if (ezdxf) {
      int status = -1;
      const std::string report = shell::run("/usr/bin/python3 -m ezdxf audit " + shell::quote(path) + " 2>&1", &status);
      EXPECT_EQ(status, 0) << report;
      EXPECT_NE(report.find("No errors found."), std::string::npos) << report;
    }
  }
  ResetTables();
  // dxflib's half passed; the audit's did not run.
  if (!ezdxf && !HasFailure()) {
    GTEST_SKIP() << "ezdxf's audit not run: /usr/bin/python3 has no ezdxf (python3-ezdxf)";
  }
}

}  // namespace
