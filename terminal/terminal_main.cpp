// The runner on the real terminal: the console's lifetime around the program's, the
// messages kept for after it, and the re-raised signal.
#include "terminal/terminal_main.h"

#include <csignal>
#include <cstdio>
#include <exception>
#include <memory>
#include <utility>
#include <vector>

#include "terminal/terminal_console.h"

namespace terminal {

namespace {

std::vector<std::string> pending_messages;

}  // namespace

void exit_message(std::string line) { pending_messages.push_back(std::move(line)); }

int run_on_terminal(const char* program_name, const std::function<int(pc::Machine&)>& program) {
  pending_messages.clear();
  std::unique_ptr<TerminalConsole> console;
  try {
    console = std::make_unique<TerminalConsole>();
  } catch (const TerminalUnavailable& e) {
    std::fprintf(stderr, "%s: %s\n", program_name, e.what());
    return 1;
  }

  int status = 1;
  int closing_signal = 0;
  std::string failure;
  try {
    pc::Machine machine(*console);
    status = program(machine);
    // The PC showed its last writes at once; a terminal without an alternate screen
    // keeps what it shows when the program ends.
    machine.present();
  } catch (const pc::ConsoleClosed& closed) {
    closing_signal = closed.signal_number;
  } catch (const std::exception& e) {
    failure = e.what();
  } catch (...) {
    failure = "stopped by an unexpected error";
  }
  console.reset();

  for (const std::string& line : pending_messages) std::fprintf(stderr, "%s\n", line.c_str());
  pending_messages.clear();
  if (!failure.empty()) {
    std::fprintf(stderr, "%s: %s\n", program_name, failure.c_str());
    status = 1;
  }
  if (closing_signal != 0) {
    std::fflush(nullptr);
    std::signal(closing_signal, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, closing_signal);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    std::raise(closing_signal);
    return 128 + closing_signal;
  }
  return status;
}

}  // namespace terminal
