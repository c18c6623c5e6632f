// The batch options: --list and --get print the rows as the screen fills them, --set takes
// each value as the editing window takes it and writes as END writes.
#include "talvex/batch.h"

#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "pc/cp437.h"
#include "talvex/batch_drawing.h"
#include "talvex/catalogue.h"
#include "talvex/editvalue.h"
#include "talvex/fatal.h"
#include "talvex/numbers.h"
#include "talvex/script.h"
#include "talvex/values.h"

namespace {

using Action = BatchRequest::Action;

constexpr const char* Program = "talvex";

class Progress;
// The progress line on standard error, if any, which a message clears first.
Progress* Shown = nullptr;

// One line on standard error.
void Say(const std::string& line);

// "done of all, the current name" on one line of standard error when it is a terminal, so
// that a run over many files shows where it is; nothing where stderr is a file or a pipe.
class Progress {
 public:
  explicit Progress(std::size_t total) : total_(total), shown_(total > 1 && ::isatty(STDERR_FILENO) == 1) {
    if (shown_) Shown = this;
  }
  ~Progress() {
    Clear();
    if (Shown == this) Shown = nullptr;
  }
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  void Show(const char* doing, std::size_t done, const std::string& name) {
    if (!shown_) return;
    std::string line =
        std::string(Program) + ": " + doing + " " + std::to_string(done) + " of " + std::to_string(total_) + ": ";
    // A file's name may hold anything; only printable characters reach the terminal.
    for (char c : name) line += static_cast<unsigned char>(c) < 32 || c == 127 ? '?' : c;
    winsize size{};
    const std::size_t columns = ::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 1 ? size.ws_col : 80;
    // One column short of the edge, so that the line never wraps.
    if (line.size() > columns - 1) line.resize(columns - 1);
    const std::size_t length = line.size();
    if (length < width_) line.append(width_ - length, ' ');
    width_ = length;
    std::fprintf(stderr, "\r%s", line.c_str());
    std::fflush(stderr);
  }
  void Clear() {
    if (!shown_ || width_ == 0) return;
    std::fprintf(stderr, "\r%s\r", std::string(width_, ' ').c_str());
    std::fflush(stderr);
    width_ = 0;
  }

 private:
  std::size_t total_;
  bool shown_;
  std::size_t width_ = 0;
};

void Say(const std::string& line) {
  if (Shown != nullptr) Shown->Clear();
  std::fprintf(stderr, "%s: %s\n", Program, line.c_str());
}

// Standard output, checked once at the end: a full disk or a closed pipe is a failure.
int FlushOutput(int status) {
  if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
    Say(std::string("standard output: ") + std::strerror(errno));
    return status == 0 ? 1 : status;
  }
  return status;
}

void Out(const std::string& text) { std::fwrite(text.data(), 1, text.size(), stdout); }

std::string Lower(std::string name) {
  for (char& c : name) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return name;
}

// The catalogue number of `name` in any case, 0 for none.
int16_t CatalogueNumber(const std::string& name) {
  const std::string lower = Lower(name);
  for (int16_t k = 1; k <= VariableCount; ++k) {
    if (Catalogue[static_cast<std::size_t>(k - 1)].name == lower) return k;
  }
  return 0;
}

int16_t Row(int16_t k) { return static_cast<int16_t>(k + MenuRowCount); }

// What a value of a type code must be, in words.
std::string TypeRule(const std::string& type_code) {
  const long highest = IntegerTypeHighest(type_code);
  if (highest >= 0) return "a whole number from 0 to " + std::to_string(highest);
  if (type_code == "R") return "a number";
  if (type_code == "RP") return "a number of 0 or more";
  if (type_code == "P") return "a point: two or three numbers between commas";
  return "a text that is not empty";
}

// The editing window takes a value without its leading and trailing blanks.
std::string Trimmed(const std::string& text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

struct Setting {
  std::string given;  // NAME=VALUE as given, for messages
  int16_t k = 0;      // catalogue number
  std::string value;
};

// Each --set as a catalogue variable and a value its type code takes; false, after one
// line for each that is not, when any is not.
bool ReadSettings(const std::vector<std::string>& given, std::vector<Setting>& settings) {
  bool good = true;
  for (const std::string& text : given) {
    const std::size_t equals = text.find('=');
    const std::string name = text.substr(0, equals);
    const std::string where = "--set " + text + ": ";
    const std::optional<std::string> value =
        pc::utf8_text_to_cp437(equals == std::string::npos ? "" : Trimmed(text.substr(equals + 1)));
    Setting setting{text, CatalogueNumber(name), value.value_or("")};
    if (equals == std::string::npos) {
      Say(where + "NAME=VALUE is needed");
    } else if (setting.k == 0) {
      Say(where + "there is no variable " + name);
    } else if (!value) {
      Say(where + "the value holds a character that code page 437, TALVEX's, does not");
    } else {
      const CatalogueEntry& entry = Catalogue[static_cast<std::size_t>(setting.k - 1)];
      const std::string type_code(entry.type_code);
      if (!IsWritableType(type_code)) {
        Say(where + std::string(entry.name) + " is a read-only variable");
      } else if (!ValuePasses(type_code, setting.value)) {
        Say(where + std::string(entry.name) + " takes " + TypeRule(type_code));
      } else {
        settings.push_back(std::move(setting));
        continue;
      }
    }
    good = false;
  }
  return good;
}

// Each setting taken into the filled rows as the editing window takes it; false, after one
// line for each that the rows refuse (naming `drawing`, where they are its), when any is.
bool TakeSettings(const std::vector<Setting>& settings, const BatchDrawing* drawing) {
  bool good = true;
  for (const Setting& s : settings) {
    const int16_t row = Row(s.k);
    const std::string where = (drawing != nullptr ? drawing->Path() + ": " : std::string()) + "--set " + s.given + ": ";
    if (!IsWritableType(RowType[row])) {
      const std::string kept = drawing != nullptr ? drawing->Kept(s.k) : "";
      Say(where + RowName[row] + (kept == "not stored"         ? " is not stored in a drawing"
                                  : kept == "not in this file" ? " is not in this file and cannot be added to it"
                                                               : " is read-only in this drawing"));
      good = false;
    } else if (!RowTakes(row, s.value)) {
      const std::string rule = drawing != nullptr ? drawing->StoredRule(s.k) : "";
      Say(where + RowName[row] + " takes " + (rule.empty() ? TypeRule(RowType[row]) : rule));
      good = false;
    } else {
      TakeRowValue(row, s.value);
    }
  }
  return good;
}

// A JSON string of a CP437 text.
std::string Json(const std::string& text) {
  std::string json = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') {
      json += '\\';
      json += c;
    } else if (static_cast<unsigned char>(c) < 32 || c == 127) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(static_cast<unsigned char>(c)));
      json += escape;
    } else {
      json += pc::cp437_text_to_utf8(std::string(1, c));
    }
  }
  return json + "\"";
}

// --list and --get: the rows of the file, or of talvex.dat, as the screen shows them.
int ListOrGet(const BatchRequest& options) {
  std::vector<int16_t> numbers;
  if (options.action == Action::Get) {
    bool good = true;
    for (const std::string& name : options.names) {
      const int16_t k = CatalogueNumber(name);
      if (k == 0) {
        Say("--get " + name + ": there is no variable " + name);
        good = false;
      }
      numbers.push_back(k);
    }
    if (!good) return 2;
  } else {
    for (int16_t k = 1; k <= VariableCount; ++k) numbers.push_back(k);
  }

  std::optional<BatchDrawing> drawing;
  try {
    if (options.files.empty()) {
      ResetTables();
      LOADVALUES();
    } else {
      drawing.emplace(options.files.front());
      drawing->FillRows();
    }
  } catch (const FatalError& error) {
    Say(error.what());
    return 1;
  }

  std::string text = options.json ? "[\n" : "";
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    const int16_t k = numbers[i];
    const int16_t row = Row(k);
    const std::string kept = drawing ? drawing->Kept(k) : KeptInDrawings(k);
    const bool held = kept == "header" || kept == "viewport" || !drawing;
    const bool read_only = RowType[row] == "RO";
    if (options.json) {
      text += "{\"name\":" + Json(RowName[row]) + ",\"value\":" + (held ? Json(RowValue[row]) : "null") +
              ",\"kept\":" + Json(kept) + ",\"read_only\":" + (read_only ? "true" : "false") + "}" +
              (i + 1 < numbers.size() ? ",\n" : "\n");
    } else if (options.action == Action::Get) {
      text += pc::cp437_text_to_utf8(RowValue[row]) + "\n";
    } else {
      text += RowName[row] + "\t" + pc::cp437_text_to_utf8(RowValue[row]) + "\t" + kept + (read_only ? "\tread-only" : "") + "\n";
    }
  }
  if (options.json) text += "]\n";
  Out(text);
  return 0;
}

// The lines of `text`, each without its "\n" (a CR of a CR LF stays, as diff keeps it).
std::vector<std::string_view> Lines(const std::string& text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    if (end == std::string::npos) {
      lines.push_back(std::string_view(text).substr(start));
      break;
    }
    lines.push_back(std::string_view(text).substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// The shortest edit from `a` to `b` (Myers' O(ND) algorithm): for each line of the result,
// '=' (in both), '-' (only in a) or '+' (only in b), in order. Lines an edit of a few
// values leaves alike are many and the differences few, so D stays small.
std::string EditScript(const std::vector<std::string_view>& a, const std::vector<std::string_view>& b) {
  const long n = static_cast<long>(a.size());
  const long m = static_cast<long>(b.size());
  const long offset = n + m + 1;
  std::vector<long> v(static_cast<std::size_t>(2 * offset + 1), 0);
  std::vector<std::vector<long>> trace;
  long found = -1;
  for (long d = 0; d <= n + m && found < 0; ++d) {
    trace.push_back(v);
    for (long k = -d; k <= d; k += 2) {
      const auto at = [&](long diagonal) -> long& { return v[static_cast<std::size_t>(diagonal + offset)]; };
      long x = (k == -d || (k != d && at(k - 1) < at(k + 1))) ? at(k + 1) : at(k - 1) + 1;
      long y = x - k;
      while (x < n && y < m && a[static_cast<std::size_t>(x)] == b[static_cast<std::size_t>(y)]) ++x, ++y;
      at(k) = x;
      if (x >= n && y >= m) {
        found = d;
        break;
      }
    }
  }
  std::string script;
  long x = n, y = m;
  for (long d = found; d > 0; --d) {
    const std::vector<long>& before = trace[static_cast<std::size_t>(d)];
    const auto at = [&](long diagonal) { return before[static_cast<std::size_t>(diagonal + offset)]; };
    const long k = x - y;
    const bool down = k == -d || (k != d && at(k - 1) < at(k + 1));
    const long previous_k = down ? k + 1 : k - 1;
    const long previous_x = at(previous_k);
    const long previous_y = previous_x - previous_k;
    while (x > previous_x + (down ? 0 : 1) && y > previous_y + (down ? 1 : 0)) {
      script += '=';
      --x, --y;
    }
    script += down ? '+' : '-';
    x = previous_x;
    y = previous_y;
  }
  while (x > 0 && y > 0) {
    script += '=';
    --x, --y;
  }
  std::reverse(script.begin(), script.end());
  return script;
}

// A hunk header's range: the first line (the one before, when it holds none) and the count.
std::string Range(std::size_t first, std::size_t count) {
  if (count == 1) return std::to_string(first + 1);
  return std::to_string(count == 0 ? first : first + 1) + "," + std::to_string(count);
}

// The unified diff of the two texts, with three lines of context, as diff -u gives it.
std::string UnifiedDiff(const std::string& name, const std::string& old_text, const std::string& new_text) {
  constexpr std::size_t Context = 3;
  const std::vector<std::string_view> a = Lines(old_text);
  const std::vector<std::string_view> b = Lines(new_text);
  // The lines both begin and end with stay out of the search.
  std::size_t head = 0;
  while (head < a.size() && head < b.size() && a[head] == b[head]) ++head;
  std::size_t tail = 0;
  while (tail < a.size() - head && tail < b.size() - head && a[a.size() - 1 - tail] == b[b.size() - 1 - tail]) ++tail;
  const std::string middle = EditScript({a.begin() + static_cast<long>(head), a.end() - static_cast<long>(tail)},
                                        {b.begin() + static_cast<long>(head), b.end() - static_cast<long>(tail)});
  const std::string script = std::string(head, '=') + middle + std::string(tail, '=');

  std::string diff = "--- " + name + "\n+++ " + name + "\n";
  std::size_t i = 0;  // in script
  std::size_t ai = 0, bi = 0;
  while (i < script.size()) {
    if (script[i] == '=') {
      ++i, ++ai, ++bi;
      continue;
    }
    // A hunk: from Context lines before this change to Context lines after the last change
    // that lies within twice Context lines of the one before it.
    const std::size_t back = std::min({Context, ai, bi});
    std::size_t end = i;
    for (std::size_t alike = 0; end < script.size(); ++end) {
      alike = script[end] == '=' ? alike + 1 : 0;
      if (alike > 2 * Context) break;
    }
    // Past the last change, at most Context alike lines.
    std::size_t last = end;
    while (last > i && script[last - 1] == '=') --last;
    end = std::min(script.size(), last + Context);
    std::size_t old_count = back, new_count = back;
    for (std::size_t j = i; j < end; ++j) {
      if (script[j] != '+') ++old_count;
      if (script[j] != '-') ++new_count;
    }
    diff += "@@ -" + Range(ai - back, old_count) + " +" + Range(bi - back, new_count) + " @@\n";
    for (std::size_t j = 0; j < back; ++j) diff.append(" ").append(a[ai - back + j]).append("\n");
    for (; i < end; ++i) {
      if (script[i] == '=') {
        diff.append(" ").append(a[ai++]).append("\n");
        ++bi;
      } else if (script[i] == '-') {
        diff.append("-").append(a[ai++]).append("\n");
      } else {
        diff.append("+").append(b[bi++]).append("\n");
      }
    }
  }
  return diff;
}

// --set without a file: talvex.dat read, the values taken, $$$.lsp written as END writes
// it (with --dry-run: the script shown instead).
int SetOnValueFile(const std::vector<Setting>& settings, bool dry_run) {
  try {
    ResetTables();
    LOADVALUES();
    if (!TakeSettings(settings, nullptr)) return 2;
    if (dry_run) {
      Out(ScriptText());
    } else {
      WRITESCRIPT();
    }
  } catch (const FatalError& error) {
    Say(error.what());
    return 1;
  }
  return 0;
}

// --set on drawings: every file read and every value checked against it before any is
// written; then each file that changes written, or with --dry-run its diff shown.
int SetOnDrawings(const std::vector<std::string>& files, const std::vector<Setting>& settings, bool dry_run) {
  struct Pending {
    BatchDrawing drawing;
    std::string edited;
  };
  std::vector<Pending> pending;
  bool refused = false;
  bool failed = false;
  Progress progress(files.size());
  // A file named twice (or by two names) is written once: its second write would find it
  // changed since it was read.
  std::set<std::pair<dev_t, ino_t>> seen;
  for (std::size_t i = 0; i < files.size(); ++i) {
    progress.Show("reading", i, files[i]);
    struct stat st {};
    if (::stat(files[i].c_str(), &st) == 0 && !seen.insert({st.st_dev, st.st_ino}).second) continue;
    try {
      BatchDrawing drawing(files[i]);
      drawing.FillRows();
      if (!TakeSettings(settings, &drawing)) {
        refused = true;
        continue;
      }
      std::string edited = drawing.EditedText();
      // Every value as it was: nothing to write.
      if (edited == drawing.HeldText()) continue;
      const std::string refusal = drawing.WriteRefusal();
      if (!refusal.empty()) {
        Say(drawing.Path() + ": " + refusal);
        failed = true;
        continue;
      }
      pending.push_back({std::move(drawing), std::move(edited)});
    } catch (const FatalError& error) {
      Say(error.what());
      failed = true;
    }
  }
  if (refused) return 2;
  for (std::size_t i = 0; i < pending.size(); ++i) {
    const Pending& file = pending[i];
    if (dry_run && file.drawing.IsBinary()) {
      // Its bytes would reach the terminal as they are, control characters and all.
      Out(file.drawing.Path() + ": a binary drawing, whose changes are not shown as a diff\n");
      continue;
    }
    if (dry_run) {
      // The lines after the part read, as context of a change near its end.
      const std::string after = file.drawing.LinesAfter(3);
      Out(UnifiedDiff(file.drawing.Path(), file.drawing.HeldText() + after, file.edited + after));
      continue;
    }
    progress.Show("writing", i, file.drawing.Path());
    try {
      file.drawing.Write(file.edited);
    } catch (const FatalError& error) {
      Say(error.what());
      failed = true;
    }
  }
  return failed ? 1 : 0;
}

}  // namespace

int RunBatch(const BatchRequest& options) {
  int status = 0;
  if (options.action == Action::Set) {
    std::vector<Setting> settings;
    if (!ReadSettings(options.settings, settings)) {
      status = 2;
    } else if (options.files.empty()) {
      status = SetOnValueFile(settings, options.dry_run);
    } else {
      status = SetOnDrawings(options.files, settings, options.dry_run);
    }
  } else {
    status = ListOrGet(options);
  }
  return FlushOutput(status);
}
