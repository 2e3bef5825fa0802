// Record images: the BBS's fixed-layout records as byte arrays of their exact
// size, read and written whole. Each format's header lists its fields as a
// table of (offset, type), so the code reads like the layout it comes from;
// bytes the door does not use are carried through unchanged.
//
// Numbers are little-endian at any alignment. A text field is a length byte
// followed by room for `room` characters; a length byte larger than the room
// reads as the room, so no field is ever read or written past its bytes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "util/pstring.h"

namespace qova::rt {

namespace records {

enum class Kind : uint8_t { kU8, kBool, kChar, kU16, kI16, kI32, kText, kBytes };

// One field of a layout: where it is, what it is, and its name for the tools.
struct FieldInfo {
  std::string_view name;
  uint16_t offset;
  Kind kind;
  uint16_t room;  // text: characters of room; bytes: count; numbers: 0
  constexpr std::size_t Width() const {
    switch (kind) {
      case Kind::kU8: case Kind::kBool: case Kind::kChar: return 1;
      case Kind::kU16: case Kind::kI16: return 2;
      case Kind::kI32: return 4;
      case Kind::kText: return room + 1u;
      case Kind::kBytes: return room;
    }
    return 0;
  }
};

struct U8 { uint16_t offset; };
struct Bool { uint16_t offset; };
struct Char { uint16_t offset; };
struct U16 { uint16_t offset; };
struct I16 { uint16_t offset; };
struct I32 { uint16_t offset; };
struct Text { uint16_t offset; uint16_t room; };
struct Bytes { uint16_t offset; uint16_t count; };

// Checks a layout table: fields in rising order, none overlapping the next,
// the last inside the record.
template <std::size_t N, std::size_t Size>
constexpr bool LayoutFits(const std::array<FieldInfo, N>& table) {
  for (std::size_t i = 0; i < N; ++i) {
    if (table[i].offset + table[i].Width() > Size) return false;
    if (i + 1 < N && table[i].offset + table[i].Width() > table[i + 1].offset) return false;
  }
  return true;
}

template <std::size_t Size>
class Image {
 public:
  static constexpr std::size_t kSize = Size;

  std::array<uint8_t, Size>& Raw() { return bytes_; }
  const std::array<uint8_t, Size>& Raw() const { return bytes_; }
  uint8_t* data() { return bytes_.data(); }
  const uint8_t* data() const { return bytes_.data(); }
  void Clear() { bytes_.fill(0); }

  uint8_t Get(U8 f) const { return Byte(f.offset); }
  bool Get(Bool f) const { return Byte(f.offset) != 0; }
  uint8_t Get(Char f) const { return Byte(f.offset); }
  uint16_t Get(U16 f) const { return static_cast<uint16_t>(Byte(f.offset) | (Byte(f.offset + 1) << 8)); }
  int16_t Get(I16 f) const { return static_cast<int16_t>(Get(U16{f.offset})); }
  int32_t Get(I32 f) const {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | Byte(f.offset + i);
    return static_cast<int32_t>(v);
  }
  // Byte i of a bytes field; 0 past the field's count.
  uint8_t Get(Bytes f, std::size_t i) const { return i < f.count ? Byte(f.offset + i) : 0; }
  PString Get(Text f) const {
    if (f.offset + 1u + f.room > Size) return {};
    std::size_t n = Byte(f.offset);
    if (n > f.room) n = f.room;
    return PString::FromBytes(bytes_.data() + f.offset + 1, n);
  }

  void Set(U8 f, uint8_t v) { SetByte(f.offset, v); }
  void Set(Bool f, bool v) { SetByte(f.offset, v ? 1 : 0); }
  void Set(Char f, uint8_t v) { SetByte(f.offset, v); }
  void Set(U16 f, uint16_t v) { SetByte(f.offset, v & 0xFF); SetByte(f.offset + 1, v >> 8); }
  void Set(I16 f, int16_t v) { Set(U16{f.offset}, static_cast<uint16_t>(v)); }
  void Set(I32 f, int32_t v) {
    auto u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i) SetByte(f.offset + i, static_cast<uint8_t>(u >> (8 * i)));
  }
  // Sets byte i of a bytes field; nothing past the field's count.
  void Set(Bytes f, std::size_t i, uint8_t v) {
    if (i < f.count) SetByte(f.offset + i, v);
  }
  // Stores a text cut to the field's room; the room past the text keeps its bytes.
  void Set(Text f, const PString& s) {
    if (f.offset + 1u + f.room > Size) return;
    std::size_t n = s.size() < f.room ? s.size() : f.room;
    SetByte(f.offset, static_cast<uint8_t>(n));
    for (std::size_t i = 0; i < n; ++i) bytes_[f.offset + 1 + i] = s.data()[i];
  }

  friend bool operator==(const Image&, const Image&) = default;

 private:
  uint8_t Byte(std::size_t off) const { return off < Size ? bytes_[off] : 0; }
  void SetByte(std::size_t off, uint8_t v) {
    if (off < Size) bytes_[off] = v;
  }
  std::array<uint8_t, Size> bytes_{};
};

}  // namespace records

}  // namespace qova::rt
