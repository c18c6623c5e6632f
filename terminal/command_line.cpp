// --help, --version and the usage error, in the form of the GNU coding standards.
#include "terminal/command_line.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#ifndef TALVEN_VERSION
#error "TALVEN_VERSION (the project's version) must be defined by the build"
#endif

namespace pc {

namespace {

void usage(std::FILE* to, const char* program_name, const char* summary, bool watch, bool operand) {
  std::fprintf(to,
               "Usage: %s [%s--help | --version]\n"
               "%s"
               "%s"
               "\n"
               "  --help     show this help and exit\n"
               "  --version  show the version and exit\n"
               "%s",
               program_name, watch ? "--watch [FOLDER] | " : "",
               operand ? ("   or: " + std::string(program_name) + " DRAWING.dxf\n").c_str() : "", summary,
               watch ? "  --watch [FOLDER]\n"
                       "             wait in FOLDER (the current folder by default) for TALH in AutoCAD\n"
                       "             and run there for each of its requests; Ctrl-C stops\n"
                     : "");
}

// A usage error names the one argument and where the help is, as GNU programs do; the
// whole usage would bury that line.
int usage_error(const char* program_name, const char* what, const char* argument) {
  std::fprintf(stderr, "%s: %s '%s'\nTry '%s --help'.\n", program_name, what, argument, program_name);
  return 2;
}

}  // namespace

int answer_command_line(int argc, const char* const* argv, const char* program_name, const char* summary,
                        WatchOption* watch, std::string* operand) {
  bool help = false;
  bool version = false;
  bool options_ended = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (options_ended || argument.size() < 2 || argument[0] != '-') {
      // One operand where the program takes one, and not beside --watch.
      if (operand == nullptr || !operand->empty() || argument.empty() || (watch != nullptr && watch->given)) {
        return usage_error(program_name, "extra operand", argv[i]);
      }
      *operand = argument;
      continue;
    }
    if (argument == "--") {
      options_ended = true;
    } else if (argument == "--help") {
      help = help || !version;
    } else if (argument == "--version") {
      version = version || !help;
    } else if (argument == "--watch" && watch != nullptr && (operand == nullptr || operand->empty())) {
      watch->given = true;
      if (i + 1 < argc && argv[i + 1][0] != '-') watch->folder = argv[++i];
    } else {
      return usage_error(program_name, "unknown option", argv[i]);
    }
  }
  if (!help && !version) return -1;
  if (help) {
    usage(stdout, program_name, summary, watch != nullptr, operand != nullptr);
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
