/*
 * Reads the arguments in one pass, then checks that together they ask for exactly one kind of
 * output. An empty string stands for "not given" throughout, and a returned string is the reason
 * for refusal.
 */
#include "arguments.h"

#include "io/set_file_name.h"
#include "base/in_quotes.h"

namespace zev::tools {
namespace {

bool is_option(const std::string& arg) {
  return arg.rfind("--", 0) == 0;
}

}  // namespace

std::variant<RenderRequest, std::string> parse_arguments(const std::vector<std::string>& args) {
  RenderRequest request;
  std::string columns;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (!is_option(arg)) {
      if (!request.design_path.empty()) {
        return "unexpected argument " + in_quotes(arg);
      }
      request.design_path = arg;
      continue;
    }
    std::string* target = arg == "--columns" ? &columns
                          : arg == "--out"   ? &request.out_path
                          : arg == "--set"   ? &request.set_name
                                             : nullptr;
    if (target == nullptr) {
      return "unknown option " + in_quotes(arg);
    }
    // An empty value would later look like a missing option. A value may itself begin with "--":
    // "--out --set" names a file "--set".
    if (i + 1 >= args.size() || args[i + 1].empty()) {
      return arg + " needs a value";
    }
    *target = args[++i];
  }
  if (request.design_path.empty()) {
    return "no design file given";
  }
  const bool one_image = !columns.empty() || !request.out_path.empty();
  // Equal means both forms were given or neither.
  if (one_image == !request.set_name.empty()) {
    return "give either --columns and --out, or --set";
  }
  if (one_image) {
    if (columns != "1" && columns != "2" && columns != "3") {
      return "--columns needs 1, 2 or 3";
    }
    if (request.out_path.empty()) {
      return "--out needs a file name";
    }
    // The digit check above makes this 1 to 3; a set keeps 0, by which main tells the two apart.
    request.columns = columns[0] - '0';
  } else if (!io::is_allowed_set_name(request.set_name)) {
    return "the set name " + in_quotes(request.set_name) + " is refused. " + io::kSetNameRule;
  }
  return request;
}

}  // namespace zev::tools
