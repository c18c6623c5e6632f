// The drawing files of the batch options (--list, --get, --set on FILE): the one place that
// reaches the drawing reader and writer, so that a batch run reads, checks and writes a
// drawing as the screen and its END do.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

struct DxfDrawing;

class BatchDrawing {
 public:
  // Reads the drawing at `path`. Refused with FatalError "path: reason", as the screen
  // refuses it.
  explicit BatchDrawing(const std::string& path);
  ~BatchDrawing();
  BatchDrawing(BatchDrawing&&) noexcept;
  BatchDrawing& operator=(BatchDrawing&&) noexcept;

  const std::string& Path() const;

  // The row tables filled from this drawing as the screen fills them for it, every flag
  // 0: stored values in the editor's forms, "RO" where the screen makes a row read-only.
  // A value the file lacks or no drawing holds is empty here. Until another drawing's
  // rows are filled, RowTakes also asks whether this file can store a value.
  void FillRows() const;

  // Where this file keeps catalogue entry k (1-114): "header", "viewport", "not stored"
  // or "not in this file".
  const char* Kept(int16_t k) const;

  // What a value of catalogue entry k must be to be stored in this file, beyond its type
  // code's rule: "" when the file adds nothing.
  std::string StoredRule(int16_t k) const;

  // Why the user may not write the file, or "" when it may be written.
  std::string WriteRefusal() const;

  // The text of the file that holds the variables, as read, and as it reads with the
  // changed rows' values (from FillRows on); the rest of the file follows both unchanged.
  const std::string& HeldText() const;
  std::string EditedText() const;
  // The first `lines` lines of the file after HeldText (fewer at its end), for context.
  std::string LinesAfter(std::size_t lines) const;

  // Writes `edited` (EditedText) into the file as END writes it: beside it, renamed into
  // place. FatalError "path: reason" when the file changed since it was read or the write
  // fails; the file is then as it was.
  void Write(const std::string& edited) const;

 private:
  std::unique_ptr<DxfDrawing> drawing_;
};

// Where AutoCAD keeps catalogue entry k (1-114) in a drawing of R11 or R12: "header",
// "viewport" or "not stored"; for the values of talvex.dat.
const char* KeptInDrawings(int16_t k);
