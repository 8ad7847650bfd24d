#pragma once
// A 256-entry table that maps 8-bit channel values.

#include <array>
#include <cstdint>

namespace zev::render {

using ChannelTable = std::array<std::uint8_t, 256>;

}  // namespace zev::render
