// The kit's texts at its edge: the public API speaks std::string, the
// runtime PString (at most 255 bytes).
#pragma once

#include <string>
#include <string_view>

#include "util/pstring.h"

namespace qova::rt {

namespace kit {

// The first 255 bytes of text.
inline PString ToText(std::string_view text) { return PString(text); }
inline std::string FromText(const PString& text) { return text.str(); }

}  // namespace kit

}  // namespace qova::rt
