#!/usr/bin/python3
# Makes the per-release fixtures in releases/ with ezdxf (Debian's python3-ezdxf): a new
# drawing of each release ezdxf writes, ASCII and binary, without $SKETCHINC, so that a test
# can add a variable the file lacks; R13 and R14, which ezdxf does not write, from its 2000
# drawing with the release's $ACADVER; and a ° in $DIMPOST of a 2000 (ANSI_1252) and a 2018
# (UTF-8) drawing. Run it from this folder: /usr/bin/python3 make_releases.py
import ezdxf

RELEASES = {"R12": "ac1009", "R2000": "ac1015", "R2004": "ac1018", "R2007": "ac1021",
            "R2010": "ac1024", "R2013": "ac1027", "R2018": "ac1032"}


def drawing(release, dimpost=None):
    doc = ezdxf.new(release)
    del doc.header["$SKETCHINC"]
    if dimpost is not None:
        doc.header["$DIMPOST"] = dimpost
    doc.modelspace().add_line((0, 0), (4, 3))
    return doc


for release, name in RELEASES.items():
    doc = drawing(release)
    doc.saveas(f"releases/{name}.dxf")
    doc.saveas(f"releases/{name}_binary.dxf", fmt="bin")

for version in ("AC1012", "AC1014"):
    for suffix in (".dxf", "_binary.dxf"):
        with open("releases/ac1015" + suffix, "rb") as original:
            data = original.read()
        with open("releases/" + version.lower() + suffix, "wb") as made:
            made.write(data.replace(b"AC1015", version.encode(), 1))

for release, name in (("R2000", "ac1015"), ("R2018", "ac1032")):
    drawing(release, "<>\u00b0").saveas(f"releases/{name}_degree.dxf")
