// Turns one layout list into both the typed field constants the code uses
// and the (name, offset, kind, room) table the tools print and the build checks.
#pragma once

#include "core/records/record_image.h"

namespace qova::rt {

namespace records::detail {
template <class F>
constexpr F MakeField(uint16_t offset, uint16_t room) {
  if constexpr (std::is_same_v<F, Text>) return Text{offset, room};
  else if constexpr (std::is_same_v<F, Bytes>) return Bytes{offset, room};
  else { (void)room; return F{offset}; }
}
}  // namespace records::detail

#define DOOR_RECORD_FIELD_CONST(name, type, offset, room) \
  inline constexpr ::qova::rt::records::type name = ::qova::rt::records::detail::MakeField<::qova::rt::records::type>(offset, room);
#define DOOR_RECORD_FIELD_INFO(name, type, offset, room) \
  ::qova::rt::records::FieldInfo{#name, offset, ::qova::rt::records::Kind::k##type, room},

}  // namespace qova::rt
