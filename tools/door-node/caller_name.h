// The names door-node gives its callers. The door finds its node by the
// last USERON.BBS record that carries the caller's name, so no two calls
// that are on at the same time may share one.
#pragma once

#include <set>
#include <string>
#include <string_view>

namespace doornode {

// Room for a name in the BBS's records (USERON.BBS, EXITINFO.BBS).
inline constexpr std::size_t kMaxNameLength = 35;
// What a caller who gives no name is called, with the call's number.
inline constexpr std::string_view kDefaultNameBase = "Demo Caller";

// The name without spaces at its ends. problem is set ("has ... ") when
// the text is empty, too long, or holds a character other than printable
// ASCII.
std::string CleanCallerName(std::string_view text, std::string* problem);

// wanted when no call that is on has it, else wanted numbered " 2", " 3" ...
// (cut so the whole fits kMaxNameLength).
std::string UnusedName(const std::string& wanted, const std::set<std::string>& inUse);

// "Demo Caller N" for the first N from callNumber on that no call has.
std::string DefaultName(int callNumber, const std::set<std::string>& inUse);

}  // namespace doornode
