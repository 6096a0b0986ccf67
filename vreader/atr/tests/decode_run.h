// Runs the atrdecode command in the test process and keeps what it said.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "atrdecode_run.h"

namespace kvo::atr::test {

struct Outcome {
  int code;
  std::string out;
  std::string err;
};

// No card list unless the test names one, whatever the machine has installed.
inline Outcome Decode(const std::vector<std::string> &args,
                      const std::string &stdinText = "") {
  std::istringstream in(stdinText);
  std::ostringstream out, err;
  const int code = RunAtrDecode(args, in, out, err, AtrDecodeEnvironment{""});
  return {code, out.str(), err.str()};
}

}  // namespace kvo::atr::test
