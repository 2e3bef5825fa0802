// EXITINFO.BBS: the caller's exit-information record, 2,363 bytes, little-endian.
#pragma once

#include <type_traits>

#include "core/records/field_macros.h"

namespace qova::rt {

namespace exitinfo {

// The size of ExitInfoImage. The image's accessors also test offsets against it: a number read
// past it gives 0 and a write past it does nothing.
inline constexpr std::size_t kSize = 2363;

// name, type, offset, room (characters of a text, count of bytes)
#define EXITINFO_FIELDS(X)               \
  X(baud, U16, 0, 0)                     \
  X(totalCalls, I32, 2, 0)               \
  X(lastCaller, Text, 6, 35)             \
  X(userName, Text, 241, 35)             \
  X(location, Text, 277, 25)             \
  X(address1, Text, 354, 50)             \
  X(address2, Text, 405, 50)             \
  X(address3, Text, 456, 50)             \
  X(handle, Text, 507, 35)               \
  X(comment, Text, 543, 80)              \
  X(dataPhone, Text, 628, 15)            \
  X(voicePhone, Text, 644, 15)           \
  X(lastTime, Text, 660, 5)              \
  X(lastDate, Text, 666, 8)              \
  X(attribute, U8, 675, 0)               \
  X(attribute2, U8, 676, 0)              \
  X(flags, Bytes, 677, 4)                \
  X(credit, I32, 681, 0)                 \
  X(msgsPosted, U16, 689, 0)             \
  X(security, U16, 691, 0)               \
  X(lastRead, I32, 693, 0)               \
  X(timesCalled, I32, 697, 0)            \
  X(uploads, I32, 701, 0)                \
  X(downloads, I32, 705, 0)              \
  X(uploadsK, I32, 709, 0)               \
  X(downloadsK, I32, 713, 0)             \
  X(elapsed, I16, 721, 0)                \
  X(screenLength, U16, 723, 0)           \
  X(group, U16, 726, 0)                  \
  X(firstDate, Text, 1128, 8)            \
  X(birthDate, Text, 1137, 8)            \
  X(shownDate, Text, 1146, 8)            \
  X(language, U8, 1156, 0)               \
  X(dateFormat, U8, 1157, 0)             \
  X(forwardTo, Text, 1158, 35)           \
  X(msgArea, U16, 1194, 0)               \
  X(fileArea, U16, 1196, 0)              \
  X(defaultProtocol, Char, 1198, 0)      \
  X(fileGroup, U16, 1199, 0)             \
  X(sex, U8, 1202, 0)                    \
  X(msgGroup, U16, 1207, 0)              \
  X(eventStatus, U8, 1257, 0)            \
  X(eventStartTime, Text, 1258, 5)       \
  X(eventErrorLevel, U8, 1264, 0)        \
  X(timeLimit, U16, 1293, 0)             \
  X(userRecord, I16, 1299, 0)            \
  X(shownCount, U16, 1303, 0)            \
  X(downloadLimit, U16, 1305, 0)         \
  X(timeOfCreation, Text, 1307, 5)       \
  X(wantsChat, Bool, 1317, 0)            \
  X(errorFreeConnect, Bool, 1971, 0)     \
  X(sysopNext, Bool, 1972, 0)            \
  X(emsiCall, Bool, 1973, 0)             \
  X(emsiRequests, Text, 2097, 40)        \
  X(emsiSoftware, Text, 2138, 40)        \
  X(statusLine, U8, 2263, 0)             \
  X(ripMode, Bool, 2276, 0)

// Each row becomes a constant that carries its offset in its type, so a Set with
// exitinfo::security stores two bytes, low byte first, and one with exitinfo::userName stores a
// length byte and at most 35 characters. Changing a row's type changes how every use of that name
// reads and writes the record.
EXITINFO_FIELDS(DOOR_RECORD_FIELD_CONST)

inline constexpr std::array kFields = {EXITINFO_FIELDS(DOOR_RECORD_FIELD_INFO)};
// Gaps between rows pass this check; overlaps do not. lastCaller ends at 6 + 36 = 42 and userName
// starts at 241, and the bytes between have no name here. Setting a field leaves them alone, so
// they survive a read and a write of the whole image. A new row must go in at its place by offset,
// or the build stops.
static_assert(records::LayoutFits<kFields.size(), kSize>(kFields));

// Bits of attribute and attribute2 the runtime itself reads.
inline constexpr uint8_t kAttrAnsi = 0x08;
// Tested against attribute2, while the ANSI bit above belongs to attribute. Setting either field
// replaces its whole byte, so to change one bit, read the byte first and put the other seven back.
inline constexpr uint8_t kAttr2Avatar = 0x02;

}  // namespace exitinfo

using ExitInfoImage = records::Image<exitinfo::kSize>;

}  // namespace qova::rt
