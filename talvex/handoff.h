// The hand-off to TALH, AutoCAD's command for a PC emulator: its placeholder $$$.lsp, by
// which a request is known and by which AutoCAD is known to wait, and what one run of
// TALVEX found of it and did. END writes the script only onto the placeholder the run
// started on; the watch tells the run's ending by what it did.
#pragma once

#include <sys/stat.h>

#include <optional>
#include <string>

// Which file a name stands for and how it was last written: a new file, or one rewritten
// in place, differs.
struct FileVersion {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  timespec modified{};
  timespec changed{};
  bool operator==(const FileVersion& o) const;
};

// The version of `name` itself, not of a link's target, as the file system holds it now
// (a network file system is asked, not its cache); nothing when there is no such name.
std::optional<FileVersion> VersionOf(const std::string& name);

// The version of `name` when it is TALH's placeholder: a regular file whose start holds
// the placeholder's line. Only the start is read, without waiting on anything that is not
// a regular file.
std::optional<FileVersion> PlaceholderVersion(const std::string& name);

// What the current run found and did; one instance, HandOff.
struct HandOffState {
  // The placeholder $$$.lsp (of any case) was there as the run read its values: AutoCAD
  // waits at TALH's prompt for this run.
  std::optional<FileVersion> placeholder;
  bool noted = false;           // NoteHandOff has run in this run
  bool script_written = false;  // END has written $$$.lsp
};
extern HandOffState HandOff;

// At start-up, just before talvex.dat is read: notes the placeholder that is there, if any,
// so that a request written after this moment is a request of its own.
void NoteHandOff();

// Empty when END may write $$$.lsp: no placeholder was there at the start (TAL, or TALVEX
// run by hand without TALH), or it is still there as it was. Otherwise why not, as the
// reason of a FatalError on `script`: AutoCAD has loaded the placeholder and gone on, or
// something else has replaced it.
std::string HandOffLost(const std::string& script);

void ResetHandOff();
