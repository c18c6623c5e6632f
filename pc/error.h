// The base of every error TALVEN's own code throws. Each carries the one message a user or
// a test is shown, so whatever lets one pass still reports it by that message.
#pragma once

#include <stdexcept>

namespace pc {

struct Error : std::runtime_error {
  using std::runtime_error::runtime_error;
};

}  // namespace pc
