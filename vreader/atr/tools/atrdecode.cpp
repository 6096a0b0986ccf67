// atrdecode: prints what the virtual reader decodes from cards' ATRs, one
// field a line (or JSON), so it can be compared with other decoders.
#include <iostream>
#include <string>
#include <vector>

#include "atrdecode_run.h"

int main(int argc, char **argv) {
  // Batches print a lot; the streams need not keep step with C's.
  std::ios::sync_with_stdio(false);
  const std::vector<std::string> args(argv + 1, argv + argc);
  return kvo::atr::RunAtrDecode(args, std::cin, std::cout, std::cerr,
                                {kvo::atr::kSystemCardList});
}
