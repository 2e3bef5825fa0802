// PString: the door's one text type. Bytes of code page 437, at most 255 of
// them, with the length kept beside them as in the BBS's own files. Every
// operation that would grow a text past 255 bytes cuts it there.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace qova::rt {

class PString {
 public:
  static constexpr std::size_t kCapacity = 255;

  // Written out, not defaulted: with a defaulted one PString() and {} would
  // zero all 255 bytes of room, and the output path makes many empty texts.
  constexpr PString() {}  // NOLINT(modernize-use-equals-default)
  // From CP437 bytes given as a char text; cut at 255 bytes.
  constexpr PString(std::string_view s) { Assign(s); }  // NOLINT: texts convert freely
  constexpr PString(const char* s) : PString(std::string_view(s)) {}  // NOLINT
  constexpr PString(std::size_t count, uint8_t ch) {
    len_ = static_cast<uint8_t>(std::min(count, kCapacity));
    for (std::size_t i = 0; i < len_; ++i) data_[i] = ch;
  }
  static constexpr PString FromBytes(const uint8_t* bytes, std::size_t n) {
    PString p;
    p.len_ = static_cast<uint8_t>(std::min(n, kCapacity));
    for (std::size_t i = 0; i < p.len_; ++i) p.data_[i] = bytes[i];
    return p;
  }
  static constexpr PString Char(uint8_t ch) { return PString(1, ch); }

  constexpr std::size_t size() const { return len_; }
  constexpr std::size_t length() const { return len_; }
  constexpr bool empty() const { return len_ == 0; }
  constexpr const uint8_t* data() const { return data_.data(); }
  constexpr uint8_t* data() { return data_.data(); }

  // Zero-based byte access; reading past the end gives 0, as the length
  // byte's room in a Pascal string would not, but no caller relies on more.
  constexpr uint8_t operator[](std::size_t i) const { return i < len_ ? data_[i] : 0; }
  constexpr uint8_t& at(std::size_t i) { return data_[i]; }
  constexpr uint8_t front() const { return len_ ? data_[0] : 0; }
  constexpr uint8_t back() const { return len_ ? data_[len_ - 1] : 0; }

  constexpr void clear() { len_ = 0; }
  // Sets the length; bytes uncovered by growing keep whatever they held.
  constexpr void resize(std::size_t n, uint8_t fill = ' ') {
    n = std::min(n, kCapacity);
    for (std::size_t i = len_; i < n; ++i) data_[i] = fill;
    len_ = static_cast<uint8_t>(n);
  }
  constexpr PString& push_back(uint8_t ch) {
    if (len_ < kCapacity) data_[len_++] = ch;
    return *this;
  }
  constexpr PString& append(const PString& o) {
    for (std::size_t i = 0; i < o.len_ && len_ < kCapacity; ++i) data_[len_++] = o.data_[i];
    return *this;
  }
  constexpr PString& operator+=(const PString& o) { return append(o); }
  constexpr PString& operator+=(uint8_t ch) { return push_back(ch); }
  constexpr PString& operator+=(char ch) { return push_back(static_cast<uint8_t>(ch)); }
  friend constexpr PString operator+(PString a, const PString& b) { return a.append(b); }
  friend constexpr PString operator+(PString a, uint8_t ch) { return a.push_back(ch); }
  friend constexpr PString operator+(PString a, char ch) { return a.push_back(static_cast<uint8_t>(ch)); }
  friend constexpr PString operator+(const char* a, const PString& b) { return PString(a).append(b); }

  // Zero-based substring, cut to what exists.
  constexpr PString substr(std::size_t pos, std::size_t n = kCapacity) const {
    if (pos >= len_) return {};
    return FromBytes(data_.data() + pos, std::min<std::size_t>(n, len_ - pos));
  }
  // Removes n bytes from zero-based pos.
  constexpr PString& erase(std::size_t pos, std::size_t n = kCapacity) {
    if (pos >= len_) return *this;
    n = std::min<std::size_t>(n, len_ - pos);
    for (std::size_t i = pos; i + n < len_; ++i) data_[i] = data_[i + n];
    len_ = static_cast<uint8_t>(len_ - n);
    return *this;
  }
  // Inserts o at zero-based pos; what would pass 255 bytes is cut off the end.
  constexpr PString& insert(std::size_t pos, const PString& o) {
    pos = std::min<std::size_t>(pos, len_);
    PString out = substr(0, pos);
    out.append(o).append(substr(pos));
    return *this = out;
  }
  // Zero-based position of the first ch, or npos.
  static constexpr std::size_t npos = static_cast<std::size_t>(-1);
  constexpr std::size_t find(uint8_t ch, std::size_t from = 0) const {
    for (std::size_t i = from; i < len_; ++i)
      if (data_[i] == ch) return i;
    return npos;
  }
  constexpr bool contains(uint8_t ch) const { return find(ch) != npos; }

  std::string str() const { return std::string(reinterpret_cast<const char*>(data_.data()), len_); }
  std::string_view view() const {
    return std::string_view(reinterpret_cast<const char*>(data_.data()), len_);
  }

  friend constexpr bool operator==(const PString& a, const PString& b) {
    if (a.len_ != b.len_) return false;
    for (std::size_t i = 0; i < a.len_; ++i)
      if (a.data_[i] != b.data_[i]) return false;
    return true;
  }

 private:
  constexpr void Assign(std::string_view s) {
    len_ = static_cast<uint8_t>(std::min(s.size(), kCapacity));
    for (std::size_t i = 0; i < len_; ++i) data_[i] = static_cast<uint8_t>(s[i]);
  }

  uint8_t len_ = 0;
  // Only the first len_ bytes are ever read, so the room past them is left
  // as it is: filling 255 bytes for every one-character text costs the
  // output path more than the text itself.
  std::array<uint8_t, kCapacity> data_;
};

}  // namespace qova::rt
