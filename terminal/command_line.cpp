// --help, --version and the usage error, in the form of the GNU coding standards, and the
// walk over the arguments that hands each program its own.
#include "terminal/command_line.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#ifndef TALVEN_VERSION
#error "TALVEN_VERSION (the project's version) must be defined by the build"
#endif

namespace terminal {

namespace {

void usage(std::FILE* to, const ProgramCommandLine& program) {
  std::string forms;
  for (std::string_view rest = program.usage_forms; !rest.empty();) {
    const std::size_t end = rest.find('\n');
    const std::string_view form = rest.substr(0, end);
    forms.append("   or: ").append(program.name).append(" ").append(form).append("\n");
    rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
  }
  std::fprintf(to,
               "Usage: %s [%s--help | --version]\n"
               "%s"
               "%s"
               "\n"
               "  --help     show this help and exit\n"
               "  --version  show the version and exit\n"
               "%s",
               program.name, program.usage_choices, forms.c_str(), program.summary, program.options_help);
}

}  // namespace

// A usage error names the one argument and where the help is, as GNU programs do; the
// whole usage would bury that line.
int usage_error(const char* program_name, const char* what, std::string_view argument) {
  std::fprintf(stderr, "%s: %s '%.*s'\nTry '%s --help'.\n", program_name, what, static_cast<int>(argument.size()),
               argument.data(), program_name);
  return 2;
}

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

int answer_command_line(int argc, const char* const* argv, const ProgramCommandLine& program) {
  bool help = false;
  bool version = false;
  bool options_ended = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (options_ended || argument.size() < 2 || argument[0] != '-') {
      if (!program.operand || !program.operand(argument)) return usage_error(program.name, "extra operand", argument);
    } else if (argument == "--") {
      options_ended = true;
    } else if (argument == "--help") {
      help = help || !version;
    } else if (argument == "--version") {
      version = version || !help;
    } else {
      const Taken taken = program.option ? program.option(argc, argv, i) : Taken::No;
      if (taken == Taken::UsageError) return 2;
      if (taken == Taken::No) return usage_error(program.name, "unknown option", argv[i]);
    }
  }
  if (program.finish) {
    if (const int status = program.finish(); status != 0) return status;
  }
  if (!help && !version) return -1;
  if (help) {
    usage(stdout, program);
  } else {
    std::printf("%s (TALVEN) %s\n", program.name, TALVEN_VERSION);
  }
  // A full disk or a closed pipe: the answer did not arrive, and the status says so.
  if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
    std::fprintf(stderr, "%s: standard output: %s\n", program.name, std::strerror(errno));
    return 1;
  }
  return 0;
}

}  // namespace terminal
