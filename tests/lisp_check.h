// Runs AutoLISP files under the stand-in for AutoCAD in tests/lisp/autolisp.lisp (SBCL)
// and hands back what they asked of AutoCAD, so that any test can check an update script
// or the loader by what it does, not by its text.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "testbench/process.h"
#include "testbench/temp_folder.h"

struct LispRun {
  int exit_code = -1;
  // Every line the stand-in printed: "setvar NAME VALUE", "refused NAME VALUE",
  // "command ARG...", "graphscr", "prompt TEXT", "print TEXT", "error MESSAGE".
  std::vector<std::string> events;
  // The setvar calls AutoCAD took, in order: the variable and the value as prin1 prints
  // it, e.g. {"limmin", "(0 0)"}, {"dimapost", "\"mm\""}.
  std::vector<std::pair<std::string, std::string>> setvars;
  std::string errors;  // what SBCL wrote to standard error

  // The events of one kind, each without its kind word.
  std::vector<std::string> Events(const std::string& kind) const {
    std::vector<std::string> found;
    for (const std::string& event : events) {
      if (event == kind) found.emplace_back();
      if (event.rfind(kind + " ", 0) == 0) found.push_back(event.substr(kind.size() + 1));
    }
    return found;
  }
};

inline std::string AutoLispShim() {
  return std::string(TALVEN_SOURCE_DIR) + "/tests/lisp/autolisp.lisp";
}

// A run of the stand-in in folder (AutoCAD's current directory) with the given options
// (--refuse NAME, --drawing FILE, --external NAME=COMMAND, --load FILE; see the shim),
// still going: its standard input is a pipe that carries the user's answers to getstring.
// A run that does not end within two minutes is stopped.
class LispSession {
 public:
  LispSession(const std::filesystem::path& folder, const std::vector<std::string>& options)
      : out_(folder.string() + ".stdout"), err_(folder.string() + ".stderr") {
    std::vector<std::string> arguments = {"timeout", "120", "sbcl", "--script", AutoLispShim()};
    arguments.insert(arguments.end(), options.begin(), options.end());
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    int answers[2];
    if (::pipe(answers) != 0) throw std::runtime_error("pipe failed");
    child_ = ::fork();
    if (child_ < 0) throw std::runtime_error("fork failed");
    if (child_ == 0) {
      const int out_fd = ::open(out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      const int err_fd = ::open(err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (out_fd < 0 || err_fd < 0 || ::chdir(folder.c_str()) != 0) ::_exit(126);
      ::close(answers[1]);
      ::dup2(answers[0], 0);
      ::dup2(out_fd, 1);
      ::dup2(err_fd, 2);
      ::execvp(argv[0], argv.data());
      ::_exit(127);
    }
    ::close(answers[0]);
    answers_ = answers[1];
  }
  ~LispSession() {
    if (child_ > 0) Finish();
  }
  LispSession(const LispSession&) = delete;
  LispSession& operator=(const LispSession&) = delete;

  // Whether a line equal to `line` has been printed within `seconds`.
  bool WaitFor(const std::string& line, double seconds = 20.0) const {
    return testbench::process::eventually(
        [&] {
          std::istringstream lines(testbench::ReadFileBytes(out_));
          for (std::string printed; std::getline(lines, printed);) {
            if (printed == line) return true;
          }
          return false;
        },
        seconds);
  }
  // Whether the stand-in waits for an answer: blocked reading its standard input.
  bool WaitsForAnswer() const {
    return testbench::process::blocked_reading(testbench::process::descendant_named(child_, "sbcl"));
  }
  // Whether the stand-in is still running.
  bool Running() {
    if (!ended_ && ::waitpid(child_, &status_, WNOHANG) == child_) ended_ = true;
    return !ended_;
  }
  // One line typed at the getstring prompt; false when the stand-in has ended.
  bool Answer(const std::string& line) {
    const std::string text = line + "\n";
    struct sigaction ignore {}, old {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGPIPE, &ignore, &old);
    const bool taken = ::write(answers_, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::sigaction(SIGPIPE, &old, nullptr);
    return taken;
  }

  // Ends the input (a cancel at any later getstring), waits for the end and hands back
  // what the run did.
  LispRun Finish() {
    ::close(answers_);
    if (!ended_) ::waitpid(child_, &status_, 0);
    ended_ = true;
    child_ = -1;
    LispRun run;
    run.exit_code = WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
    std::istringstream lines(testbench::ReadFileBytes(out_));
    for (std::string line; std::getline(lines, line);) {
      if (line.rfind("setvar ", 0) == 0) {
        const std::size_t blank = line.find(' ', 7);
        if (blank != std::string::npos) {
          run.setvars.emplace_back(line.substr(7, blank - 7), line.substr(blank + 1));
        }
      }
      run.events.push_back(std::move(line));
    }
    run.errors = testbench::ReadFileBytes(err_);
    std::filesystem::remove(out_);
    std::filesystem::remove(err_);
    return run;
  }

 private:
  std::filesystem::path out_;
  std::filesystem::path err_;
  pid_t child_ = -1;
  int answers_ = -1;
  int status_ = 0;
  bool ended_ = false;
};

// Runs the stand-in to its end with no answers to give (see LispSession).
inline LispRun RunAutoLisp(const std::filesystem::path& folder,
                           const std::vector<std::string>& options) {
  return LispSession(folder, options).Finish();
}

// The values of a new drawing of AutoCAD Release 11.
inline std::string NewR11Drawing() { return std::string(TALVEN_SOURCE_DIR) + "/tests/lisp/r11-drawing.lsp"; }

// AutoCAD in a PC emulator, in a drawing (by default a new one) whose current directory
// holds TAL.LSP: ACAD.LSP loads TAL.LSP with tal-host set, which only defines TALH, and
// the user types TALH. The stand-in then waits at TALH's prompt (TalhPrompt).
inline LispSession StartTalh(const std::filesystem::path& folder, const std::string& drawing = NewR11Drawing()) {
  std::ofstream(folder / "host.lsp") << "(setq tal-host T)\n(load \"TAL.LSP\")\n(c:talh)\n";
  return LispSession(folder, {"--drawing", drawing, "--load", "host.lsp"});
}

inline std::string TalhPrompt() {
  return "getstring \"\\nRun talvex in AutoCAD's current directory, then press Return\"";
}

// Loads the update script script_path as AutoCAD does, from a scratch folder in which it
// is $$$.lsp, with setvar refusing the variables named in refused. The folder is removed
// afterwards.
inline LispRun RunUpdateScript(const std::filesystem::path& script_path,
                               const std::vector<std::string>& refused = {}) {
  const testbench::TempFolder scratch("talvex-lisp");
  const std::filesystem::path& folder = scratch.path();
  std::filesystem::copy_file(script_path, folder / "$$$.lsp");
  std::vector<std::string> options;
  for (const std::string& variable : refused) {
    options.push_back("--refuse");
    options.push_back(variable);
  }
  options.push_back("--load");
  options.push_back("$$$.lsp");
  return RunAutoLisp(folder, options);
}

// The (variable, value) setvar calls that the update script at script_path makes.
inline std::vector<std::pair<std::string, std::string>> SetvarCalls(
    const std::filesystem::path& script_path, const std::vector<std::string>& refused = {}) {
  return RunUpdateScript(script_path, refused).setvars;
}
