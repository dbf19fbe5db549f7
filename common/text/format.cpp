// The refusal of a malformed format text; the compilation itself is in
// format.h, where the build can run it.
#include "format.h"

#include <stdexcept>  // invalid_argument
#include <string>     // the message

namespace textio {

void Format::refuse(std::string_view text) { throw std::invalid_argument("bad format: " + std::string(text)); }

}  // namespace textio
