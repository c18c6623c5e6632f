// Both programs' command line, run as a shell runs them with no terminal at all (standard
// input from /dev/null, no TERM): --help and --version answer on standard output, anything
// else is a usage error on standard error, and none of them touches the terminal.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "tests/temp_folder.h"
#include "tmux.h"

namespace {

struct Case {
  const char* program;
  const char* arguments;
  int status;
  const char* out_begins;  // what standard output begins with ("" for nothing at all)
  const char* err_begins;
};

TEST(CommandLine, HelpVersionAndUsageErrorsWithoutATerminal) {
  const Case cases[] = {
      {"talvex", "--help", 0, "Usage: talvex [--help | --version]\n", ""},
      {"talvex", "--version", 0, "talvex (TALVEN) 1.2\n", ""},
      {"talvex", "--version --help", 0, "talvex (TALVEN) 1.2\n", ""},
      {"talvex", "-h", 2, "", "talvex: unknown argument '-h'\nUsage: talvex [--help | --version]\n"},
      {"talvex", "--help drawing.dwg", 2, "", "talvex: unknown argument 'drawing.dwg'\nUsage: talvex"},
      {"talvex", "''", 2, "", "talvex: unknown argument ''\n"},
      {"talguide", "--help", 0, "Usage: talguide [--help | --version]\n", ""},
      {"talguide", "--version", 0, "talguide (TALVEN) 1.2\n", ""},
      {"talguide", "--versions", 2, "", "talguide: unknown argument '--versions'\nUsage: talguide"},
      // A drawing is read before the terminal is taken: a refusal needs none.
      {"talvex", "missing.dxf", 1, "", "talvex: missing.dxf: No such file or directory\n"},
      {"talvex", "/dev/null", 1, "", "talvex: /dev/null: not a regular file\n"},
      {"talvex", TALVEN_SOURCE_DIR "/talvex/tests/dxf/lf.dxf", 1, "", "talvex: not a terminal"},
      // No argument: the program wants its terminal, as before.
      {"talvex", "", 1, "", "talvex: not a terminal"},
      {"talguide", "", 1, "", "talguide: not a terminal"},
  };
  const TempFolder folder("talven-cli");
  const std::string dir = folder.path().string();
  const std::string out = dir + "/out";
  const std::string err = dir + "/err";
  for (const Case& c : cases) {
    const std::string binary = std::string(TALVEN_BINARY_DIR "/") + c.program + "/" + c.program;
    int status = -1;
    tmux::run("cd " + tmux::quote(dir) + " && env -u TERM " + tmux::quote(binary) + " " + c.arguments +
                  " </dev/null >" + tmux::quote(out) + " 2>" + tmux::quote(err),
              &status);
    const std::string what = std::string(c.program) + " " + c.arguments;
    EXPECT_EQ(status, c.status) << what;
    const std::string stdout_text = tmux::read_file(out);
    const std::string stderr_text = tmux::read_file(err);
    if (*c.out_begins == '\0') {
      EXPECT_EQ(stdout_text, "") << what;
    } else {
      EXPECT_EQ(stdout_text.rfind(c.out_begins, 0), 0u) << what << ":\n" << stdout_text;
    }
    if (*c.err_begins == '\0') {
      EXPECT_EQ(stderr_text, "") << what;
    } else {
      EXPECT_EQ(stderr_text.rfind(c.err_begins, 0), 0u) << what << ":\n" << stderr_text;
    }
    // The help says what the options are, on whichever stream it went to.
    const std::string arguments = c.arguments;
    if (c.status != 1 && arguments.rfind("--version", 0) != 0) {
      const std::string& help = c.status == 0 ? stdout_text : stderr_text;
      EXPECT_NE(help.find("  --version  show the version and exit\n"), std::string::npos) << what;
    }
  }
  // Nothing is written in the folder it runs in.
  EXPECT_EQ(tmux::run("ls -A " + tmux::quote(dir)), "err\nout\n");
}

// An answer that cannot be written is not a success.
TEST(CommandLine, AFullStandardOutputIsAnError) {
  for (const char* program : {"talvex", "talguide"}) {
    const std::string binary = std::string(TALVEN_BINARY_DIR "/") + program + "/" + program;
    int status = -1;
    const std::string err = tmux::run(tmux::quote(binary) + " --version </dev/null 2>&1 >/dev/full", &status);
    EXPECT_EQ(status, 1) << program;
    EXPECT_EQ(err, std::string(program) + ": standard output: No space left on device\n");
  }
}

}  // namespace
