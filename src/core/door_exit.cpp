#include "core/door_exit.h"

#include <cstring>

namespace qova::rt {

void EndDoor(uint16_t code) { throw DoorExit{code}; }

// There are no segments on this host: the location is a 16-bit tag of the
// source file as the "segment" and the source line as the "offset", which
// keeps the log line's XXXX:XXXX form and still tells a developer where.
namespace {

RuntimeError ErrorAt(uint16_t number, ErrorPlace where) {
  uint16_t tag = 0;
  const char* name = where.file;
  if (const char* slash = std::strrchr(name, '/')) name = slash + 1;
  for (const char* p = name; *p; ++p) tag = static_cast<uint16_t>(tag * 31 + static_cast<uint8_t>(*p));
  return RuntimeError{number, tag, static_cast<uint16_t>(where.line), where.file, where.line, {}};
}

}  // namespace

void RunError(uint16_t number, ErrorPlace where) { throw ErrorAt(number, where); }

void HostIoError(int error, ErrorPlace where) {
  RuntimeError fatal = ErrorAt(static_cast<uint16_t>(error), where);
  // The detail belongs to this error only when it is of the same failure.
  platform::HostError detail = platform::TheHost().LastFileError();
  if (detail.dosError == error) fatal.host = std::move(detail);
  throw fatal;
}

}  // namespace qova::rt
