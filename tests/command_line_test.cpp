// Both programs' command line, run as a shell runs them with no terminal at all (standard
// input from /dev/null, no TERM): --help and --version answer on standard output, anything
// else is a two-line usage error on standard error, and none of them touches the terminal.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "testbench/temp_folder.h"
#include "testbench/shell.h"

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
      {"talvex", "--help", 0, "Usage: talvex [--watch [FOLDER] | --help | --version]\n", ""},
      {"talvex", "--version", 0, "talvex (TALVEN) 1.2\n", ""},
      {"talvex", "--version --help", 0, "talvex (TALVEN) 1.2\n", ""},
      {"talvex", "-h", 2, "", "talvex: unknown option '-h'\nTry 'talvex --help'.\n"},
      {"talvex", "--watch drawings other", 2, "", "talvex: extra operand 'other'\nTry 'talvex --help'.\n"},
      {"talvex", "--version --watch", 0, "talvex (TALVEN) 1.2\n", ""},
      {"talguide", "--watch", 2, "", "talguide: unknown option '--watch'\nTry 'talguide --help'.\n"},
      {"talvex", "--help drawing.dxf", 0, "Usage: talvex [--watch [FOLDER] | --help | --version]\n   or: talvex DRAWING.dxf\n", ""},
      {"talvex", "a.dxf b.dxf", 2, "", "talvex: extra operand 'b.dxf'\nTry 'talvex --help'.\n"},
      {"talvex", "--watch drawings a.dxf", 2, "", "talvex: extra operand 'a.dxf'\n"},
      {"talvex", "a.dxf --watch", 2, "", "talvex: unknown option '--watch'\n"},
      {"talvex", "''", 2, "", "talvex: extra operand ''\n"},
      // `--` ends the options: what follows it is an operand, even when it looks like one.
      {"talvex", "-- --help", 1, "", "talvex: --help: No such file or directory\n"},
      {"talvex", "-- a.dxf --help", 2, "", "talvex: extra operand '--help'\nTry 'talvex --help'.\n"},
      {"talvex", "--version --", 0, "talvex (TALVEN) 1.2\n", ""},
      {"talguide", "--help", 0, "Usage: talguide [--help | --version]\n", ""},
      {"talguide", "--version", 0, "talguide (TALVEN) 1.2\n", ""},
      {"talguide", "--versions", 2, "", "talguide: unknown option '--versions'\nTry 'talguide --help'.\n"},
      // A drawing is read before the terminal is taken: a refusal needs none.
      {"talvex", "missing.dxf", 1, "", "talvex: missing.dxf: No such file or directory\n"},
      {"talvex", "/dev/null", 1, "", "talvex: /dev/null: not a regular file\n"},
      {"talvex", TALVEN_SOURCE_DIR "/talvex/tests/dxf/lf.dxf", 1, "", "talvex: not a terminal"},
      // No argument: the program wants its terminal, as before.
      {"talvex", "", 1, "", "talvex: not a terminal"},
      {"talvex", "--watch", 1, "", "talvex: not a terminal"},
      {"talguide", "", 1, "", "talguide: not a terminal"},
      {"talvex", "--", 1, "", "talvex: not a terminal"},
  };
  const testbench::TempFolder folder("talven-cli");
  const std::string dir = folder.path().string();
  const std::string out = dir + "/out";
  const std::string err = dir + "/err";
  for (const Case& c : cases) {
    const std::string binary = std::string(TALVEN_BINARY_DIR "/") + c.program + "/" + c.program;
    int status = -1;
    testbench::shell::run("cd " + testbench::shell::quote(dir) + " && env -u TERM " + testbench::shell::quote(binary) +
                              " " + c.arguments + " </dev/null >" + testbench::shell::quote(out) + " 2>" +
                              testbench::shell::quote(err),
                          &status);
    const std::string what = std::string(c.program) + " " + c.arguments;
    EXPECT_EQ(status, c.status) << what;
    const std::string stdout_text = testbench::ReadFileBytes(out);
    const std::string stderr_text = testbench::ReadFileBytes(err);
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
    // The help says what the options are; a usage error says only what was wrong.
    if (c.status == 0 && std::string(c.arguments).rfind("--help", 0) == 0) {
      EXPECT_NE(stdout_text.find("  --version  show the version and exit\n"), std::string::npos) << what;
    }
    if (c.status == 2) {
      EXPECT_EQ(stderr_text.find("Usage:"), std::string::npos) << what;
    }
  }
  // Nothing is written in the folder it runs in.
  EXPECT_EQ(testbench::shell::run("ls -A " + testbench::shell::quote(dir)), "err\nout\n");
}

// An answer that cannot be written is not a success.
TEST(CommandLine, AFullStandardOutputIsAnError) {
  for (const char* program : {"talvex", "talguide"}) {
    const std::string binary = std::string(TALVEN_BINARY_DIR "/") + program + "/" + program;
    int status = -1;
    const std::string err =
        testbench::shell::run(testbench::shell::quote(binary) + " --version </dev/null 2>&1 >/dev/full", &status);
    EXPECT_EQ(status, 1) << program;
    EXPECT_EQ(err, std::string(program) + ": standard output: No space left on device\n");
  }
}

}  // namespace
