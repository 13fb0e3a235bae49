#include "models/json.hpp"

namespace tessary::models {

std::string dump(const Json& value) {
  // Text that is not UTF-8 must not make the writer throw; it is shown with U+FFFD instead.
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace tessary::models
