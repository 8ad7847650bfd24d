/*
 * Turns the resampler's fixed-point weights, and the vertices of stars, into short hash lines that
 * can be compared between builds. For an axis, each assumed largest input yields a pass, the pass
 * decides the kind of weights and their fraction bits, and each distinct combination is hashed
 * once.
 */
#include "weight_digests.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <set>
#include <utility>

#include "render/shapes.h"

namespace zev::conformance {
namespace {

using render::lanczos::Axis;

// FNV-1a over the bytes of 64-bit values.
class Digest {
 public:
  // Callers cast integers to 64 bits, since a plain int would be ambiguous between the two
  // overloads.
  void add(std::uint64_t value) {
    for (int shift = 0; shift < 64; shift += 8) {
      hash_ ^= (value >> shift) & 0xFF;
      hash_ *= 0x100000001b3ULL;
    }
  }
  // Hashes the bit pattern, so a difference in the last bit shows, and 0.0 differs from -0.0.
  void add(double value) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    add(bits);
  }
  std::string hex() const {
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash_));
    return text;
  }

 private:
  std::uint64_t hash_ = 0xcbf29ce484222325ULL;
};

// The largest working values that the passes read: 8-bit values times 64, premultiplied
// values and the largest of all. Each may give the axis other fraction bits.
constexpr std::int64_t kMaxInputs[] = {255 * 64, 255 * 255 / 4, 32767};

std::string table_digest(const render::lanczos::PassAxis& pass) {
  using namespace render::lanczos;
  Digest digest;
  if (pass.int16_weights) {
    const AxisTable table = int16_table(pass, 0, pass.axis.out);
    for (const int first : table.first) {
      digest.add(static_cast<std::uint64_t>(first));
    }
    for (const std::int16_t weight : table.weights) {
      // Negative weights are sign-extended: -1 adds eight 0xFF bytes.
      digest.add(static_cast<std::uint64_t>(weight));
    }
  } else {
    // Here each window's start is followed by its own weights, whereas the int16 branch hashes all
    // starts first, so digests of the two kinds cannot be compared.
    for (int i = 0; i < pass.axis.out; ++i) {
      const FixedWindow<std::int64_t> window = whole_int64_window(pass.axis, i, pass.bits);
      digest.add(static_cast<std::uint64_t>(window.first));
      for (const std::int64_t weight : window.weights) {
        digest.add(static_cast<std::uint64_t>(weight));
      }
    }
  }
  return digest.hex();
}

}  // namespace

render::lanczos::FixedWindow<std::int64_t> whole_int64_window(Axis axis, int i, int bits) {
  render::lanczos::Int64Window made(axis, i, bits);
  render::lanczos::FixedWindow<std::int64_t> window{
      made.first(), std::vector<std::int64_t>(static_cast<std::size_t>(made.size()))};
  // Writes straight into the vector, which must already have its full size.
  made.rounded_weights(0, made.size(), window.weights.data());
  const render::lanczos::Int64Window::Rest rest = made.rest();
  // Rounding each weight by itself leaves a difference, which belongs to one position; without it
  // the weights would not be those that a pass sums.
  window.weights[static_cast<std::size_t>(rest.position)] += rest.difference;
  return window;
}

std::vector<std::string> weight_digest_lines(Axis axis) {
  std::vector<std::string> lines;
  std::set<std::pair<bool, int>> done;
  for (const std::int64_t max_input : kMaxInputs) {
    const render::lanczos::PassAxis pass = render::lanczos::pass_axis(axis, max_input);
    // Inputs of 16320, 16256 and 32767 that lead to the same kind and bits give one line, so an
    // axis has one to three.
    if (done.insert({pass.int16_weights, pass.bits}).second) {
      lines.push_back(std::to_string(axis.in) + " " + std::to_string(axis.out) + " " +
                      (pass.int16_weights ? "n" : "w") + std::to_string(pass.bits) + " " +
                      table_digest(pass));
    }
  }
  return lines;
}

std::string star_digest_line(int radius, int points) {
  Digest digest;
  // The order of the vertices counts, not just their positions.
  for (const render::Point& p : render::star_vertices(128, 128, radius, points)) {
    digest.add(p.x);
    digest.add(p.y);
  }
  return "star " + std::to_string(radius) + " " + std::to_string(points) + " " + digest.hex();
}

// Pairs are {in, out}. Every input here exceeds 600, so none repeats the default sweep; {2048,
// 256} is an exact factor of 8, {4999, 7} is not whole.
std::vector<Axis> large_reductions() {
  return {{1000, 1},  {2048, 256},  {4999, 7},     {5000, 260}, {12345, 256}, {32768, 1},
          {40000, 3}, {65535, 255}, {120000, 256}, {60000, 97}, {9001, 13},   {3000, 299}};
}

}  // namespace zev::conformance
