// The drop files of boards that write neither Remote Access files nor
// DOOR32.SYS or DOOR.SYS, made for a caller of the tree options (door-node
// writes them for its callers, the tests read them back). Lines end in
// CR LF; a local call is one with baud 0.
#pragma once

#include <cstdint>
#include <string>

#include "ra-files/bbstree.h"

namespace qova::rt {

namespace bbstree {

// The code page a BBSDEV.DRP names on line 12.
enum class CodePage { kNotSaid, kCp437, kUtf8 };

// BBSDEV.DRP: a socket on descriptor handle (or a local call), an 80 x 25
// window, the call ending o.minutes after nowUtc (seconds since 1970, UTC);
// the texts in UTF-8.
std::string MakeBbsDevDrp(const TreeOptions& o, int handle, CodePage codePage, int64_t nowUtc);
// CHAIN.TXT: the caller on COM<comPort> (0 for a local call), an 80 x 25 window.
std::string MakeChainTxt(const TreeOptions& o);
// DOORFILE.SR: the caller on COM<comPort>, 25 rows.
std::string MakeDoorFileSr(const TreeOptions& o);
// CALLINFO.BBS: the caller on COM<comPort>; its password line holds a
// password the door must never show.
std::string MakeCallInfoBbs(const TreeOptions& o);
// TRIBBS.SYS: the caller on COM<comPort>, with a password as CALLINFO.BBS's.
std::string MakeTriBbsSys(const TreeOptions& o);

// The password the two files above carry.
inline constexpr const char* kDropFilePassword = "Sw0rdfish";

}  // namespace bbstree

}  // namespace qova::rt
