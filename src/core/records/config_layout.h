// CONFIG.RA (6,331 bytes) and MODEM.RA (1,159 bytes): Remote Access's main
// and modem configuration, read whole and never written.
#pragma once

#include <type_traits>

#include "core/records/field_macros.h"

namespace qova::rt {

namespace config {

// ConfigImage takes its array size from this, and the check below measures the fields against it,
// so the two agree on where the record ends.
inline constexpr std::size_t kSize = 6331;
// In the order versionId is read, low byte first, a file that starts with the bytes 00 02 has
// exactly this version.
inline constexpr uint16_t kMinVersion = 0x0200;

// Path texts whose width the door does not need are read by their length
// byte, up to the next field the door knows (or 255 characters).
#define CONFIG_FIELDS(X)                 \
  X(versionId, U16, 0, 0)                \
  X(pagingStartSun, Text, 595, 5)        \
  X(pagingStartMon, Text, 601, 5)        \
  X(pagingStartTue, Text, 607, 5)        \
  X(pagingStartWed, Text, 613, 5)        \
  X(pagingStartThu, Text, 619, 5)        \
  X(pagingStartFri, Text, 625, 5)        \
  X(pagingStartSat, Text, 631, 5)        \
  X(pagingEndSun, Text, 637, 5)          \
  X(pagingEndMon, Text, 643, 5)          \
  X(pagingEndTue, Text, 649, 5)          \
  X(pagingEndWed, Text, 655, 5)          \
  X(pagingEndThu, Text, 661, 5)          \
  X(pagingEndFri, Text, 667, 5)          \
  X(pagingEndSat, Text, 673, 5)          \
  X(textFilesPath, Text, 812, 182)       \
  X(msgBasePath, Text, 995, 60)          \
  X(systemPath, Text, 1056, 255)         \
  X(logFileName, Text, 1410, 60)         \
  X(directVideo, Bool, 1475, 0)          \
  X(snowCheck, Bool, 1476, 0)            \
  X(commandCodesAllowed, Bool, 1496, 0)  \
  X(statusForeground, U8, 1524, 0)       \
  X(statusBackground, U8, 1525, 0)       \
  X(chatForeground, U8, 1528, 0)         \
  X(chatBackground, U8, 1529, 0)         \
  X(multiNode, Bool, 1538, 0)            \
  X(shortLogLines, Bool, 1547, 0)        \
  X(sysopMacro1, Text, 1552, 60)         \
  X(sysopMacro2, Text, 1613, 60)         \
  X(sysopMacro3, Text, 1674, 60)         \
  X(sysopMacro4, Text, 1735, 60)         \
  X(sysopMacro5, Text, 1796, 60)         \
  X(sysopMacro6, Text, 1857, 60)         \
  X(sysopMacro7, Text, 1918, 60)         \
  X(sysopMacro8, Text, 1979, 60)         \
  X(sysopMacro9, Text, 2040, 60)         \
  X(sysopMacro10, Text, 2101, 60)        \
  X(shellViaHook, Bool, 3026, 0)         \
  X(nodeFilesPath, Text, 3027, 255)

// Makes one typed constant per row. The type column decides which Get or Set overload of the image
// a field selects: multiNode is a Bool and reads as true for any nonzero byte, while systemPath is
// a Text and comes back as a PString.
CONFIG_FIELDS(DOOR_RECORD_FIELD_CONST)

inline constexpr std::array kFields = {CONFIG_FIELDS(DOOR_RECORD_FIELD_INFO)};
// Stops the build when a row is out of order, overlaps the next or runs past the record.
// textFilesPath takes 182 characters and a length byte, 812 + 183 = 995, just where msgBasePath
// begins, so one more character of room would fail here.
static_assert(records::LayoutFits<kFields.size(), kSize>(kFields));

// Sysop command k (1..10), String[60] at 1552 + 61 * (k - 1).
constexpr records::Text SysopMacro(int k) {
  // The step of 61 is the length byte and 60 characters. k = 10 gives 1552 + 549 = 2101, the
  // offset of sysopMacro10. k is not checked, so the caller must keep it in range; k = 11 would
  // name bytes that belong to no macro.
  return records::Text{static_cast<uint16_t>(1552 + 61 * (k - 1)), 60};
}

// Paging hours for weekday w (0 = Sunday .. 6 = Saturday): "HH:MM" texts,
// String[5] each, the start times at 595 and the end times at 637.
constexpr records::Text PagingStart(int w) {
  // w = 6 gives 631, as pagingStartSat. w = 7 would already land on Sunday's end time at 637, so
  // the caller keeps w within 0..6.
  return records::Text{static_cast<uint16_t>(595 + 6 * w), 5};
}
// w = 6 gives 673, as pagingEndSat.
constexpr records::Text PagingEnd(int w) {
  return records::Text{static_cast<uint16_t>(637 + 6 * w), 5};
}

}  // namespace config

namespace modem {

// Belongs to this namespace alone: config and limits have a kSize and a kFields of their own.
inline constexpr std::size_t kSize = 1159;

// The suffix needs 256 bytes with its length byte and ends at 1099, inside the record.
#define MODEM_FIELDS(X)                  \
  X(breakOnPurge, Bool, 10, 0)           \
  X(errorFreeSuffix, Text, 843, 255)

MODEM_FIELDS(DOOR_RECORD_FIELD_CONST)

inline constexpr std::array kFields = {MODEM_FIELDS(DOOR_RECORD_FIELD_INFO)};
static_assert(records::LayoutFits<kFields.size(), kSize>(kFields));

}  // namespace modem

namespace limits {

// The named fields end at byte 28. The other 52 bytes still belong to the image, so they are kept
// when a record is copied whole.
inline constexpr std::size_t kSize = 80;

// Fourteen 16-bit numbers without gaps, so each offset is two more than the one before.
#define LIMITS_FIELDS(X)                 \
  X(security, U16, 0, 0)                 \
  X(dailyMinutes, U16, 2, 0)             \
  X(limit300, U16, 4, 0)                 \
  X(limit1200, U16, 6, 0)                \
  X(limit2400, U16, 8, 0)                \
  X(limit4800, U16, 10, 0)               \
  X(limit7200, U16, 12, 0)               \
  X(limit9600, U16, 14, 0)               \
  X(limit12000, U16, 16, 0)              \
  X(limit14400, U16, 18, 0)              \
  X(limit16800, U16, 20, 0)              \
  X(limit19200, U16, 22, 0)              \
  X(limitOther, U16, 24, 0)              \
  X(limitLocal, U16, 26, 0)

LIMITS_FIELDS(DOOR_RECORD_FIELD_CONST)

inline constexpr std::array kFields = {LIMITS_FIELDS(DOOR_RECORD_FIELD_INFO)};
static_assert(records::LayoutFits<kFields.size(), kSize>(kFields));

}  // namespace limits

using ConfigImage = records::Image<config::kSize>;
using ModemImage = records::Image<modem::kSize>;
using LimitsImage = records::Image<limits::kSize>;

}  // namespace qova::rt
