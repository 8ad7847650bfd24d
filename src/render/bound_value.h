#pragma once
// A bound value: a cell that holds one integer, true/false or text design setting.
// Exactly one control is bound to it; the control writes the new value with set()
// and only then calls its action. Everything else in the program only reads it.

#include <utility>

namespace zev::render {

template <typename T>
class BoundValue {
 public:
  explicit BoundValue(T initial) : value_(std::move(initial)) {}

  const T& get() const { return value_; }

  // For the bound control (and for loaders that stand in for it, such as a design file).
  void set(T value) { value_ = std::move(value); }

  bool operator==(const BoundValue&) const = default;

 private:
  T value_;
};

}  // namespace zev::render
