// render-digests: renders the conformance designs and prints one line per render,
// "name/columns digest", for comparing builds for different targets.

#include <cstdio>
#include <exception>

#include "conformance_designs.h"

int main() {
  try {
    for (const std::string& line : zev::conformance::digest_lines()) {
      std::puts(line.c_str());
    }
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "render-digests: %s\n", e.what());
    return 1;
  }
}
