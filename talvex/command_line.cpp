// TALVEX's options and usage, handed to the terminal's parser of the command line. With
// main.cpp and the watch mode this is the program's start: the one place of TALVEX that
// knows the terminal.
#include "talvex/command_line.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "terminal/command_line.h"

namespace {

constexpr const char* Name = "talvex";
using Action = BatchRequest::Action;

constexpr const char* Summary =
    "Shows, explains and changes the system variables of AutoCAD Release 11. AutoCAD\n"
    "starts it as an external command in its current directory: it reads talvex.dat\n"
    "there and, on END, writes the update script $$$.lsp.\n"
    "\n"
    "talvex DRAWING.dxf opens the variables a DXF drawing stores instead: releases\n"
    "R10 to 2018 (AC1006 to AC1032), ASCII or binary; END writes the changed values\n"
    "back into that file, every other byte kept.\n"
    "\n"
    "--list, --get and --set do the same from a script, on any number of drawings\n"
    "or on talvex.dat, without the screen. Exit status: 0; 1 when a file could not\n"
    "be read or written; 2 for a bad option, name or value, and then nothing is\n"
    "written.\n";

constexpr const char* Forms =
    "DRAWING.dxf\n"
    "--list [--json] [FILE]\n"
    "--get NAME[,NAME...] [--json] [FILE]\n"
    "--set NAME=VALUE [--set NAME=VALUE...] [--dry-run] [FILE...]\n";

constexpr const char* OptionsHelp =
    "  --watch [FOLDER]\n"
    "             wait in FOLDER (the current folder by default) for TALH in AutoCAD\n"
    "             and run there for each of its requests; Ctrl-C stops\n"
    "  --list     every variable of FILE (talvex.dat by default), one a line: name,\n"
    "             value, where it is kept and read-only, separated by tabs\n"
    "  --get NAME[,NAME...]\n"
    "             the values of the named variables alone, one a line\n"
    "  --json     --list or --get as one JSON array of objects\n"
    "  --set NAME=VALUE\n"
    "             set a variable in every FILE, each written as END writes it;\n"
    "             without FILE, read talvex.dat and write $$$.lsp as END does.\n"
    "             Every value is checked first; a bad one writes nothing\n"
    "  --dry-run  with --set: show the value lines that would change, write nothing\n";

// One of the batch options at argv[i] (and the argument after it that belongs to it).
terminal::Taken TakeBatchOption(int argc, const char* const* argv, int& i, BatchRequest& batch) {
  const std::string_view argument = argv[i];
  const std::string_view option = argument.substr(0, argument.find('='));
  const bool has_value = option.size() != argument.size();
  Action action = Action::None;
  if (option == "--json" && !has_value) {
    batch.json = true;
    return terminal::Taken::Yes;
  }
  if (option == "--dry-run" && !has_value) {
    batch.dry_run = true;
    return terminal::Taken::Yes;
  }
  if (option == "--list" && !has_value) action = Action::List;
  if (option == "--get") action = Action::Get;
  if (option == "--set") action = Action::Set;
  if (action == Action::None) return terminal::Taken::No;
  if (batch.action != Action::None && (batch.action != action || action == Action::List)) {
    terminal::usage_error(Name, "one of --list, --get and --set at a time, not", argv[i]);
    return terminal::Taken::UsageError;
  }
  batch.action = action;
  if (action == Action::List) return terminal::Taken::Yes;
  std::string value;
  if (!terminal::option_argument(argc, argv, i, value)) {
    terminal::usage_error(Name, "an argument is needed after", argv[i]);
    return terminal::Taken::UsageError;
  }
  if (action == Action::Set) {
    batch.settings.push_back(value);
    return terminal::Taken::Yes;
  }
  for (std::size_t start = 0;;) {
    const std::size_t comma = value.find(',', start);
    batch.names.push_back(value.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return terminal::Taken::Yes;
}

// What the options and operands taken say together: 0, or 2 after a usage error. Which of
// the operands' two readings holds (one drawing, or the batch options' files) is known
// only once every option has been seen.
int CheckTogether(TalvexCommand& command, std::vector<std::string>& operands) {
  BatchRequest& batch = command.batch;
  if (batch.action != Action::None) {
    batch.files = std::move(operands);
  } else if (!operands.empty()) {
    if (operands.front().empty() || command.watch) return terminal::usage_error(Name, "extra operand", operands.front());
    if (operands.size() > 1) return terminal::usage_error(Name, "extra operand", operands[1]);
    command.drawing = operands.front();
  }
  if (batch.action == Action::None) {
    if (batch.json) return terminal::usage_error(Name, "--list or --get is needed by", "--json");
    if (batch.dry_run) return terminal::usage_error(Name, "--set is needed by", "--dry-run");
    return 0;
  }
  const char* action = batch.action == Action::List ? "--list" : batch.action == Action::Get ? "--get" : "--set";
  if (command.watch) return terminal::usage_error(Name, "--watch does not go with", action);
  if (batch.json && batch.action == Action::Set) return terminal::usage_error(Name, "--set does not go with", "--json");
  if (batch.dry_run && batch.action != Action::Set) return terminal::usage_error(Name, "--set is needed by", "--dry-run");
  for (const std::string& file : batch.files) {
    if (file.empty()) return terminal::usage_error(Name, "extra operand", "");
  }
  if (batch.action != Action::Set && batch.files.size() > 1) return terminal::usage_error(Name, "extra operand", batch.files[1]);
  return 0;
}

}  // namespace

int AnswerCommandLine(int argc, const char* const* argv, TalvexCommand& command) {
  std::vector<std::string> operands;
  terminal::ProgramCommandLine line;
  line.name = Name;
  line.summary = Summary;
  line.usage_choices = "--watch [FOLDER] | ";
  line.usage_forms = Forms;
  line.options_help = OptionsHelp;
  line.option = [&](int count, const char* const* arguments, int& i) {
    // --watch after an operand is not taken: the operand was no folder of the watch.
    if (std::string_view(arguments[i]) == "--watch" && operands.empty()) {
      command.watch = true;
      if (i + 1 < count && arguments[i + 1][0] != '-') command.watch_folder = arguments[++i];
      return terminal::Taken::Yes;
    }
    return TakeBatchOption(count, arguments, i, command.batch);
  };
  // Every operand is kept until the end: the batch options that take any number of them
  // may still follow.
  line.operand = [&](std::string_view operand) {
    operands.emplace_back(operand);
    return true;
  };
  line.finish = [&] { return CheckTogether(command, operands); };
  return terminal::answer_command_line(argc, argv, line);
}
