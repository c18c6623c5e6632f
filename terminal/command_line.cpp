// --help, --version and the usage error, in the form of the GNU coding standards, and the
// taking apart of TALVEX's batch options.
#include "terminal/command_line.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#ifndef TALVEN_VERSION
#error "TALVEN_VERSION (the project's version) must be defined by the build"
#endif

namespace pc {

namespace {

void usage(std::FILE* to, const char* program_name, const char* summary, bool watch, bool operand, bool batch) {
  const std::string name = program_name;
  std::fprintf(to,
               "Usage: %s [%s--help | --version]\n"
               "%s"
               "%s"
               "%s"
               "\n"
               "  --help     show this help and exit\n"
               "  --version  show the version and exit\n"
               "%s"
               "%s",
               program_name, watch ? "--watch [FOLDER] | " : "",
               operand ? ("   or: " + name + " DRAWING.dxf\n").c_str() : "",
               batch ? ("   or: " + name + " --list [--json] [FILE]\n"
                        "   or: " + name + " --get NAME[,NAME...] [--json] [FILE]\n"
                        "   or: " + name + " --set NAME=VALUE [--set NAME=VALUE...] [--dry-run] [FILE...]\n").c_str()
                     : "",
               summary,
               watch ? "  --watch [FOLDER]\n"
                       "             wait in FOLDER (the current folder by default) for TALH in AutoCAD\n"
                       "             and run there for each of its requests; Ctrl-C stops\n"
                     : "",
               batch ? "  --list     every variable of FILE (talvex.dat by default), one a line: name,\n"
                       "             value, where it is kept and read-only, separated by tabs\n"
                       "  --get NAME[,NAME...]\n"
                       "             the values of the named variables alone, one a line\n"
                       "  --json     --list or --get as one JSON array of objects\n"
                       "  --set NAME=VALUE\n"
                       "             set a variable in every FILE, each written as END writes it;\n"
                       "             without FILE, read talvex.dat and write $$$.lsp as END does.\n"
                       "             Every value is checked first; a bad one writes nothing\n"
                       "  --dry-run  with --set: show the value lines that would change, write nothing\n"
                     : "");
}

// A usage error names the one argument and where the help is, as GNU programs do; the
// whole usage would bury that line.
int usage_error(const char* program_name, const char* what, const char* argument) {
  std::fprintf(stderr, "%s: %s '%s'\nTry '%s --help'.\n", program_name, what, argument, program_name);
  return 2;
}

// The argument of the option at argv[i] (given as "--option=..." or "--option ..."): after
// its "=" or, without one, the next argument, and then i moves on to it. False when there
// is none.
bool option_argument(int argc, const char* const* argv, int& i, std::string& value) {
  const std::string_view argument = argv[i];
  const std::size_t equals = argument.find('=');
  if (equals != std::string_view::npos) {
    value = argument.substr(equals + 1);
    return true;
  }
  if (i + 1 >= argc) return false;
  value = argv[++i];
  return true;
}

enum class Taken { No, Yes, UsageError };

// One of TALVEX's batch options at argv[i] (and the argument after it that belongs to it).
Taken take_batch_option(int argc, const char* const* argv, int& i, BatchOptions& batch, const char* program_name) {
  using Action = BatchOptions::Action;
  const std::string_view argument = argv[i];
  const std::string_view option = argument.substr(0, argument.find('='));
  const bool has_value = option.size() != argument.size();
  Action action = Action::None;
  if (option == "--json" && !has_value) {
    batch.json = true;
    return Taken::Yes;
  }
  if (option == "--dry-run" && !has_value) {
    batch.dry_run = true;
    return Taken::Yes;
  }
  if (option == "--list" && !has_value) action = Action::List;
  if (option == "--get") action = Action::Get;
  if (option == "--set") action = Action::Set;
  if (action == Action::None) return Taken::No;
  if (batch.action != Action::None && (batch.action != action || action == Action::List)) {
    usage_error(program_name, "one of --list, --get and --set at a time, not", argv[i]);
    return Taken::UsageError;
  }
  batch.action = action;
  if (action == Action::List) return Taken::Yes;
  std::string value;
  if (!option_argument(argc, argv, i, value)) {
    usage_error(program_name, "an argument is needed after", argv[i]);
    return Taken::UsageError;
  }
  if (action == Action::Set) {
    batch.settings.push_back(value);
    return Taken::Yes;
  }
  for (std::size_t start = 0;;) {
    const std::size_t comma = value.find(',', start);
    batch.names.push_back(value.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return Taken::Yes;
}

// What the batch options taken say together: 0, or 2 after a usage error.
int check_batch_options(const BatchOptions& batch, const WatchOption* watch, const char* program_name) {
  using Action = BatchOptions::Action;
  if (batch.action == Action::None) {
    if (batch.json) return usage_error(program_name, "--list or --get is needed by", "--json");
    if (batch.dry_run) return usage_error(program_name, "--set is needed by", "--dry-run");
    return 0;
  }
  const char* action = batch.action == Action::List ? "--list" : batch.action == Action::Get ? "--get" : "--set";
  if (watch != nullptr && watch->given) return usage_error(program_name, "--watch does not go with", action);
  if (batch.json && batch.action == Action::Set) return usage_error(program_name, "--set does not go with", "--json");
  if (batch.dry_run && batch.action != Action::Set) return usage_error(program_name, "--set is needed by", "--dry-run");
  for (const std::string& file : batch.files) {
    if (file.empty()) return usage_error(program_name, "extra operand", "");
  }
  if (batch.action != Action::Set && batch.files.size() > 1) {
    return usage_error(program_name, "extra operand", batch.files[1].c_str());
  }
  return 0;
}

}  // namespace

int answer_command_line(int argc, const char* const* argv, const char* program_name, const char* summary,
                        WatchOption* watch, std::string* operand, BatchOptions* batch) {
  bool help = false;
  bool version = false;
  bool options_ended = false;
  std::vector<std::string> operands;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (options_ended || argument.size() < 2 || argument[0] != '-') {
      // One operand where the program takes one, and not beside --watch; any number for
      // the batch options. Which of the two is known once every option has been seen.
      const bool no_room = !operands.empty() || argument.empty() || (watch != nullptr && watch->given);
      if (operand == nullptr || (batch == nullptr && no_room)) {
        return usage_error(program_name, "extra operand", argv[i]);
      }
      operands.emplace_back(argument);
      continue;
    }
    if (argument == "--") {
      options_ended = true;
    } else if (argument == "--help") {
      help = help || !version;
    } else if (argument == "--version") {
      version = version || !help;
    } else if (argument == "--watch" && watch != nullptr && operands.empty()) {
      watch->given = true;
      if (i + 1 < argc && argv[i + 1][0] != '-') watch->folder = argv[++i];
    } else {
      const Taken taken = batch != nullptr ? take_batch_option(argc, argv, i, *batch, program_name) : Taken::No;
      if (taken == Taken::UsageError) return 2;
      if (taken == Taken::No) return usage_error(program_name, "unknown option", argv[i]);
    }
  }
  if (batch != nullptr && batch->action != BatchOptions::Action::None) {
    batch->files = std::move(operands);
  } else if (!operands.empty()) {
    if (operands.front().empty() || (watch != nullptr && watch->given)) {
      return usage_error(program_name, "extra operand", operands.front().c_str());
    }
    if (operands.size() > 1) return usage_error(program_name, "extra operand", operands[1].c_str());
    *operand = operands.front();
  }
  if (batch != nullptr && check_batch_options(*batch, watch, program_name) != 0) return 2;
  if (!help && !version) return -1;
  if (help) {
    usage(stdout, program_name, summary, watch != nullptr, operand != nullptr, batch != nullptr);
  } else {
    std::printf("%s (TALVEN) %s\n", program_name, TALVEN_VERSION);
  }
  // A full disk or a closed pipe: the answer did not arrive, and the status says so.
  if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
    std::fprintf(stderr, "%s: standard output: %s\n", program_name, std::strerror(errno));
    return 1;
  }
  return 0;
}

}  // namespace pc
