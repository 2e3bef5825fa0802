#include "core/door_exit.h"

#include <cstring>

#include "core/call_facts.h"

namespace qova::rt {

namespace {

// The first end asked for is the call's end: a door that catches it and
// goes on finds it still there (the kit then ends the program with it).
void NoteEnd(uint16_t code, const RuntimeError* fatal) {
  CallEnd& end = door.callEnd;
  if (end.raised) return;
  end.raised = true;
  end.code = code;
  end.fatal = fatal != nullptr;
  if (fatal != nullptr) end.error = *fatal;
}

[[noreturn]] void Throw(const RuntimeError& fatal) {
  NoteEnd(fatal.number, &fatal);
  throw fatal;
}

// There are no segments on this host: the location is a 16-bit tag of the
// source file as the "segment" and the source line as the "offset", which
// keeps the log line's XXXX:XXXX form and still tells a developer where.
RuntimeError ErrorAt(uint16_t number, ErrorPlace where) {
  uint16_t tag = 0;
  const char* name = where.file;
  if (const char* slash = std::strrchr(name, '/')) name = slash + 1;
  for (const char* p = name; *p; ++p) tag = static_cast<uint16_t>(tag * 31 + static_cast<uint8_t>(*p));
  return RuntimeError{number, tag, static_cast<uint16_t>(where.line), where.file, where.line, {}, {}};
}

// At most this many bytes of an exception's text reach the log line, which
// holds 255 with its date, time and node.
constexpr std::size_t kExceptionTextMax = 120;

// An exception's text as the log may hold it: each control byte (and DEL)
// becomes a space, and a long text is cut with "...".
std::string LogSafe(std::string_view what) {
  std::string safe;
  for (const char c : what.substr(0, kExceptionTextMax)) {
    const auto byte = static_cast<unsigned char>(c);
    safe += byte < 0x20 || byte == 0x7F ? ' ' : c;
  }
  if (what.size() > kExceptionTextMax) safe += "...";
  return safe;
}

}  // namespace

const CallEnd& RaisedEnd() { return door.callEnd; }

void BeginDoorRun() {
  door.callEnd = CallEnd{};
  door.callEnd.running = true;
}

void EndDoorRun() { door.callEnd.running = false; }

void EndDoor(uint16_t code) {
  NoteEnd(code, nullptr);
  throw DoorExit{code};
}

void RunError(uint16_t number, ErrorPlace where) { Throw(ErrorAt(number, where)); }

void UncaughtException(std::string_view what, ErrorPlace where) {
  RuntimeError fatal = ErrorAt(kUncaughtException, where);
  fatal.exception = what.empty() ? std::string("(no text)") : LogSafe(what);
  Throw(fatal);
}

void HostIoError(int error, ErrorPlace where) {
  RuntimeError fatal = ErrorAt(static_cast<uint16_t>(error), where);
  // The detail belongs to this error only when it is of the same failure.
  platform::HostError detail = platform::TheFiles().LastFileError();
  if (detail.dosError == error) fatal.host = std::move(detail);
  Throw(fatal);
}

}  // namespace qova::rt
