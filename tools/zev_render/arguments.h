#pragma once
// The command line of zev-render:
//   zev-render DESIGN.json --columns N --out FILE.png   one image, N from 1 to 3
//   zev-render DESIGN.json --set NAME                   NAME_1.png, NAME_2.png, NAME_3.png

#include <string>
#include <variant>
#include <vector>

namespace zev::tools {

struct RenderRequest {
  std::string design_path;
  int columns = 0;  // 1 to 3 for one image; 0 for a set
  std::string out_path;
  std::string set_name;
};

inline constexpr const char* kUsage =
    "usage: zev-render DESIGN.json --columns N --out FILE.png\n"
    "       zev-render DESIGN.json --set NAME";

// The request, or the reason why the arguments make none.
std::variant<RenderRequest, std::string> parse_arguments(const std::vector<std::string>& args);

}  // namespace zev::tools
