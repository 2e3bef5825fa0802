// A DOOR_COM<n> value: which transport reaches the caller (an inherited
// descriptor, standard input and output, or a device) and the line's
// options, taken apart and checked against what the door inherited.
#pragma once

#include <cstdint>
#include <string>

#include "platform/linux/serial_codec.h"

namespace qova::rt {

namespace platform {

// A DOOR_COM<n> value taken apart.
struct SerialMapping {
  enum class Transport { kFd, kStdio, kDevice };
  Transport transport = Transport::kFd;
  int fd = -1;          // kFd
  std::string path;     // kDevice: an absolute path
  SerialOptions options;
};
// "fd:N", "stdio" or "/dev/...", then ",telnet" and ",utf8" or ",auto"
// (not both). False when malformed, with what is wrong in *why when given.
bool ParseSerialMapping(const std::string& text, SerialMapping* out, std::string* why = nullptr);

// Port's DOOR_COM value taken apart; false, with the line for the sysop, when unset or malformed.
bool ReadMapping(uint16_t port, const std::string& mapping, SerialMapping* m, std::string* failure);

// Why the descriptors a mapping inherits cannot be the line, without taking
// them; "" when they can (a device is opened, not inherited: always "").
std::string InheritedRefusal(const SerialMapping& m);

}  // namespace platform

}  // namespace qova::rt
