// The telnet command bytes door-node speaks before it hands a caller to the door.
#pragma once

#include <cstdint>
#include <string>

namespace doornode::telnet {

inline constexpr uint8_t kSe = 240, kSb = 250, kWill = 251, kWont = 252, kDo = 253, kDont = 254, kIac = 255;
inline constexpr uint8_t kBinary = 0, kEcho = 1, kSga = 3;

// IAC, command, option.
inline std::string Command(uint8_t command, uint8_t option) {
  return std::string{static_cast<char>(kIac), static_cast<char>(command), static_cast<char>(option)};
}

// What the BBS offers before it asks for the name and hands the line to the
// door: it echoes, runs without go-ahead, and both sides send 8-bit bytes.
inline std::string Offer() {
  return Command(kWill, kEcho) + Command(kWill, kSga) + Command(kDo, kSga) + Command(kWill, kBinary) +
         Command(kDo, kBinary);
}

}  // namespace doornode::telnet
