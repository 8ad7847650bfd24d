#pragma once
// An intensity from 0 to 100 as a Q15 multiplier, for the weathering passes that work
// several pixels per instruction.

namespace zev::render {

// M = ceil(I x 2^15 / 100), 2^15 at I = 100. For an 8-bit p, p x M / 2^15 exceeds
// p x I / 100 by less than 256 / 2^15 < 0.01, too little to reach the next hundredth,
// so the passes recover the whole numbers of the rules from one product.
constexpr int q15_share(int intensity) {
  return (intensity * 32768 + 99) / 100;
}

}  // namespace zev::render
