// render-digests: prints one line per render of the conformance designs,
// "name/columns digest", for comparing builds for different targets. With "weights",
// prints the digests of the weight tables of every axis of 1-LARGEST_IN to
// 1-LARGEST_OUT pixels (600 and 300 unless given), of a sample of large reductions and
// of star vertices instead.
//
//   render-digests [weights [LARGEST_IN LARGEST_OUT]]

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "conformance_designs.h"
#include "weight_digests.h"

namespace {

void print(const std::string& line) {
  std::puts(line.c_str());
}

void print_weights(int largest_in, int largest_out) {
  for (int in = 1; in <= largest_in; ++in) {
    for (int out = 1; out <= largest_out; ++out) {
      for (const std::string& line : zev::conformance::weight_digest_lines({in, out})) {
        print(line);
      }
    }
  }
  for (const auto axis : zev::conformance::large_reductions()) {
    for (const std::string& line : zev::conformance::weight_digest_lines(axis)) {
      print(line);
    }
  }
  for (int radius = 0; radius <= 300; ++radius) {
    for (int points = 1; points <= 12; ++points) {
      print(zev::conformance::star_digest_line(radius, points));
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  try {
    if (argc > 1 && std::string(argv[1]) == "weights") {
      print_weights(argc > 2 ? std::atoi(argv[2]) : 600, argc > 3 ? std::atoi(argv[3]) : 300);
      return 0;
    }
    for (const std::string& line : zev::conformance::digest_lines()) {
      print(line);
    }
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "render-digests: %s\n", e.what());
    return 1;
  }
}
