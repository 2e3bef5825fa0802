/*
 * Parses what an rlogin caller sends, byte by byte, with state kept between calls so that a
 * message may arrive in pieces. RloginHandshake collects the opening strings and reports how many
 * bytes it used; what follows goes to RloginInput, which holds back possible window messages and
 * returns the rest as typing. SplitTaggedName takes a board tag off a user name.
 */
#include "door-node/rlogin.h"

#include <cctype>

namespace doornode {

namespace {

constexpr std::size_t kWindowMessage = 12;  // 255 255 's' 's' and four 16-bit numbers

bool Printable(const std::string& s) {
  for (unsigned char c : s)
    if (c < 32 || c > 126) return false;
  return true;
}

// The casts keep bytes above 127 from turning negative: 1 and 44 give 300.
int Number16(const std::string& s, std::size_t at) {
  return (static_cast<uint8_t>(s[at]) << 8) | static_cast<uint8_t>(s[at + 1]);
}

}  // namespace

// Not to be fed again after kDone: field_ is then 3, past the last string.
RloginHandshake::Result RloginHandshake::Feed(std::string_view bytes, std::size_t* used) {
  *used = 0;
  for (char c : bytes) {
    ++*used;
    if (field_ < 0) {
      if (c != '\0') return Result::kBad;
      field_ = 0;
      continue;
    }
    if (c != '\0') {
      if (fields_[field_].size() >= kMaxField) return Result::kBad;
      fields_[field_] += c;
      continue;
    }
    if (++field_ < 3) continue;
    for (const std::string& f : fields_)
      if (!Printable(f)) return Result::kBad;
    start_.clientUser = fields_[0];
    start_.serverUser = fields_[1];
    // "xterm/38400" gives terminal xterm and speed 38400; without a slash the whole text is the
    // terminal and the speed stays 0.
    const std::size_t slash = fields_[2].find('/');
    start_.terminal = fields_[2].substr(0, slash);
    if (slash != std::string::npos) {
      int speed = 0;
      for (char d : fields_[2].substr(slash + 1)) {
        // Checked before multiplying, so speed stays at or below 100000009 and cannot overflow an
        // int.
        if (d < '0' || d > '9' || speed > 10000000) break;
        speed = speed * 10 + (d - '0');
      }
      start_.speed = speed;
    }
    return Result::kDone;
  }
  return Result::kMore;
}

bool SplitTaggedName(std::string_view user, std::size_t maxTag, std::string* tag, std::string* name) {
  tag->clear();
  if (user.empty() || user[0] != '[') {
    *name = std::string(user);
    return true;
  }
  const std::size_t close = user.find(']');
  // Refuses a missing "]", the empty tag of "[]name", a tag over maxTag and "[TAG]" with no name
  // after it.
  if (close == std::string_view::npos || close == 1 || close - 1 > maxTag || close + 1 >= user.size()) return false;
  for (unsigned char c : user.substr(1, close - 1))
    if (std::isalnum(c) == 0) return false;
  *tag = std::string(user.substr(1, close - 1));
  *name = std::string(user.substr(close + 1));
  return true;
}

std::string RloginInput::Feed(std::string_view bytes) {
  static constexpr char kMagic[] = "\xff\xffss";
  std::string out;
  out.reserve(bytes.size());
  for (char c : bytes) {
    held_ += c;
    // Still a window message's start: wait for the rest.
    const std::size_t n = held_.size();
    // Only the first four bytes are fixed; the eight after them are sizes and may hold any value.
    if (n <= 4 ? held_.compare(0, n, kMagic, n) == 0 : true) {
      if (n == kWindowMessage) {
        rows_ = Number16(held_, 4);
        cols_ = Number16(held_, 6);
        fresh_ = true;
        held_.clear();
      }
      continue;
    }
    // Not one: its first byte is the caller's, the rest looked at again.
    out += held_[0];
    // At most three bytes are left, and held_ is emptied first because the nested call fills it
    // again. With 255 255 255, one 255 goes out and two stay held, so a message starting at the
    // second is still found.
    std::string rest = held_.substr(1);
    held_.clear();
    out += Feed(rest);
  }
  return out;
}

// Only the newest size is kept; cols and rows stay untouched when there is none.
bool RloginInput::TakeWindow(int* cols, int* rows) {
  if (!fresh_) return false;
  fresh_ = false;
  *cols = cols_;
  *rows = rows_;
  return true;
}

}  // namespace doornode
