// atrdecode: prints what the virtual reader decodes from a card's ATR, one
// field a line, so it can be compared with other decoders.
#include <iostream>
#include <string>
#include <vector>

#include "atrdecode_run.h"

int main(int argc, char **argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  return kvo::atr::RunAtrDecode(args, std::cin, std::cout, std::cerr);
}
