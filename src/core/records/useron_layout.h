// USERON.BBS: Remote Access's who-is-online file, records of 214 bytes.
#pragma once

#include <type_traits>

#include "core/records/field_macros.h"

namespace qova::rt {

namespace useron {

// The size of one record, not of the whole file; UserOnImage holds a single record.
inline constexpr std::size_t kSize = 214;

#define USERON_FIELDS(X)                 \
  X(name, Text, 0, 35)                   \
  X(handle, Text, 36, 35)                \
  X(line, U8, 72, 0)                     \
  X(location, Text, 75, 25)              \
  X(status, U8, 101, 0)                  \
  X(statusText, Text, 103, 10)

USERON_FIELDS(DOOR_RECORD_FIELD_CONST)

inline constexpr std::array kFields = {USERON_FIELDS(DOOR_RECORD_FIELD_INFO)};
// The last field ends at 103 + 11 = 114, so the final 100 bytes are unnamed but still part of each
// image.
static_assert(records::LayoutFits<kFields.size(), kSize>(kFields));

}  // namespace useron

using UserOnImage = records::Image<useron::kSize>;

}  // namespace qova::rt
