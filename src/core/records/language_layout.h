// LANGUAGE.RA: Remote Access's language records, 466 bytes each, numbered
// from 1. The door uses three texts of the record; the rest is carried along.
#pragma once

#include <type_traits>

#include "core/records/field_macros.h"

namespace qova::rt {

namespace language {

inline constexpr std::size_t kSize = 466;

// name, type, offset, room (characters of a text)
#define LANGUAGE_FIELDS(X)               \
  X(languageName, Text, 0, 20)           \
  X(promptFile, Text, 22, 60)            \
  X(textPath, Text, 144, 60)

LANGUAGE_FIELDS(DOOR_RECORD_FIELD_CONST)

inline constexpr std::array kFields = {LANGUAGE_FIELDS(DOOR_RECORD_FIELD_INFO)};
static_assert(records::LayoutFits<kFields.size(), kSize>(kFields));

}  // namespace language

}  // namespace qova::rt
