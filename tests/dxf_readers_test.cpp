// Drawings that TALVEX wrote, read back by independent DXF readers: Debian's dxflib (C++)
// sees exactly the new values and every other header value as before, and ezdxf's audit,
// where /usr/bin/python3 has ezdxf, finds nothing wrong; on one drawing of every release
// and form, ezdxf reads exactly the new values, its audit finds nothing it did not find
// before, and LibreCAD's dxf2pdf, where it is installed, renders the file.
#include <dl_creationadapter.h>
#include <dl_dxf.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <thread>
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
  const bool ezdxf = testbench::shell::run("/usr/bin/python3 -c 'import ezdxf' 2>/dev/null && echo yes") == "yes\n";
  const testbench::TempFolder folder("talvex-dxf-readers");
  for (const char* fixture : {"lf.dxf", "crlf.dxf", "comments.dxf", "no_limmax.dxf"}) {
    SCOPED_TRACE(fixture);
    const std::string path = (folder.path() / fixture).string();
    const std::string original =
        testbench::ReadFileBytes(std::string(TALVEN_SOURCE_DIR "/talvex/tests/dxf/") + fixture);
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
      const std::string report =
          testbench::shell::run("/usr/bin/python3 -m ezdxf audit " + testbench::shell::quote(path) + " 2>&1", &status);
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

// The values ezdxf reads of a drawing: the changed HEADER variables and the current
// viewport's snap, one line.
constexpr const char* EzdxfValues =
    "import sys, ezdxf\n"
    "d = ezdxf.readfile(sys.argv[1])\n"
    "h = d.header\n"
    "vp = d.viewports.get_config('*Active')[0]\n"
    "print(h['$DIMSCALE'], tuple(h['$LIMMAX']), h['$DIMTAD'], repr(h['$DIMPOST']), h['$SKETCHINC'], vp.dxf.snap_on)\n";

bool HaveEzdxf() {
  return testbench::shell::run("/usr/bin/python3 -c 'import ezdxf' 2>/dev/null && echo yes") == "yes\n";
}

// What ezdxf's audit finds, without the line that names the file.
std::string Audit(const std::string& path) {
  std::string report =
      testbench::shell::run("/usr/bin/python3 -m ezdxf audit " + testbench::shell::quote(path) + " 2>&1");
  report.erase(0, report.find('\n') + 1);
  return report;
}

// Which of the drawings `names` in `folder` LibreCAD's dxf2pdf makes a PDF of, each
// within 10 s; the drawings are rendered side by side, so that one that hangs costs its
// 10 s once.
std::set<std::string> Rendered(const testbench::TempFolder& folder, const std::vector<std::string>& names) {
  std::string command = "cd " + testbench::shell::quote(folder.path().string()) + " && for name in";
  for (const std::string& name : names) {
    // It writes NAME.pdf beside the drawing, whatever -o says.
    std::remove((folder.path() / (name.substr(0, name.size() - 4) + ".pdf")).c_str());
    command += " " + testbench::shell::quote(name);
  }
  command += "; do QT_QPA_PLATFORM=offscreen timeout 10 librecad dxf2pdf \"$name\" >/dev/null 2>&1 & done; wait";
  testbench::shell::run(command);
  std::set<std::string> rendered;
  for (const std::string& name : names) {
    std::ifstream in(folder.path() / (name.substr(0, name.size() - 4) + ".pdf"), std::ios::binary);
    char magic[5] = {};
    if (in.read(magic, sizeof magic) && std::string(magic, sizeof magic) == "%PDF-") rendered.insert(name);
  }
  return rendered;
}

TEST(DxfReaders, EveryReleaseAndFormReadsBackInEzdxfAndRendersInLibreCad) {
  if (!HaveEzdxf()) GTEST_SKIP() << "no ezdxf for /usr/bin/python3 (Debian's python3-ezdxf)";
  const bool librecad = testbench::shell::run("command -v librecad >/dev/null && echo yes") == "yes\n";
  FillCatalogueTables();
  const testbench::TempFolder folder("talvex-dxf-releases");
  std::vector<std::string> names;
  for (const char* release : {"ac1009", "ac1012", "ac1014", "ac1015", "ac1018", "ac1021", "ac1024", "ac1027", "ac1032"}) {
    for (const char* form : {"", "_binary"}) names.push_back(std::string(release) + form + ".dxf");
  }
  for (const std::string& name : names) {
    std::ofstream(folder.path() / name, std::ios::binary)
        << testbench::ReadFileBytes(std::string(TALVEN_SOURCE_DIR "/talvex/tests/dxf/releases/") + name);
  }
  // The drawings as made are rendered from copies of their own while TALVEX changes these.
  const testbench::TempFolder made("talvex-dxf-releases-as-made");
  for (const std::string& name : names) std::filesystem::copy_file(folder.path() / name, made.path() / name);
  // LibreCAD 2.2 hangs on ezdxf's R12 binary drawing as made, before TALVEX touches it, so
  // there it has nothing to compare.
  std::vector<std::string> renderable;
  for (const std::string& name : names) {
    if (name != "ac1009_binary.dxf") renderable.push_back(name);
  }
  std::set<std::string> rendered_before;
  std::thread rendering([&] {
    if (librecad) rendered_before = Rendered(made, renderable);
  });
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const std::string path = (folder.path() / name).string();
    const std::string audit_before = Audit(path);
    SaveDxf(ReadDxf(path), {{Index("dimscale"), "2.5"},
                            {Index("limmax"), "594,420"},
                            {Index("dimtad"), "0"},
                            {Index("dimpost"), "mm"},
                            {Index("snapmode"), "1"},
                            {Index("sketchinc"), ".25"}});
    const std::string script = (folder.path() / "values.py").string();
    { std::ofstream(script) << EzdxfValues; }
    EXPECT_EQ(testbench::shell::run("/usr/bin/python3 " + testbench::shell::quote(script) + " " +
                                    testbench::shell::quote(path) + " 2>&1"),
              "2.5 (594.0, 420.0) 0 'mm' 0.25 1\n");
    EXPECT_EQ(Audit(path), audit_before);
  }
  ResetTables();
  rendering.join();
  if (!librecad) GTEST_SKIP() << "no librecad: the drawings were not rendered";
  EXPECT_EQ(rendered_before, std::set<std::string>(renderable.begin(), renderable.end()))
      << "LibreCAD's dxf2pdf did not render a drawing as made";
  EXPECT_EQ(Rendered(folder, renderable), rendered_before) << "LibreCAD's dxf2pdf rendered a drawing before, not after";
}

}  // namespace
