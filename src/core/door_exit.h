// How the door ends. EndDoor throws DoorExit; a fatal I/O error throws
// RuntimeError with the error number and where it happened. Both pass every
// layer to the one handler at the top of main (RunDoorProgram), which runs
// the exit handler once and returns the exit code. Nothing else catches them.
#pragma once

#include <cstdint>
#include <source_location>
#include <stdexcept>

#include "platform/host.h"

namespace qova::rt {

struct DoorExit {
  uint16_t code = 0;
};

struct RuntimeError {
  uint16_t number = 0;
  // Where it happened: stands for the segment:offset of the failing code.
  uint16_t segment = 0;
  uint16_t offset = 0;
  const char* file = "";
  uint32_t line = 0;
  // What the host knew of a failed host call behind the error (the system's
  // error number, the call, the path); dosError 0 for an error of the door's own.
  platform::HostError host;
};

// Where in the source a fatal error happened: the runtime's own call (a
// std::source_location), or a door's call the kit passes on by file and line.
struct ErrorPlace {
  ErrorPlace(const char* fileName, uint32_t lineNumber) : file(fileName), line(lineNumber) {}
  ErrorPlace(std::source_location where) : file(where.file_name()), line(where.line()) {}
  const char* file;
  uint32_t line;
};

// Ends the door with the exit code (the exit handler runs).
[[noreturn]] void EndDoor(uint16_t code);

// Ends the door with a fatal run-time error (the exit handler logs it).
[[noreturn]] void RunError(uint16_t number, ErrorPlace where = std::source_location::current());

// Ends the door with the fatal I/O error a host call just returned, keeping
// the host's detail of it.
[[noreturn]] void HostIoError(int error, ErrorPlace where = std::source_location::current());

// Checks a host result: a DOS error other than 0 is a fatal I/O error.
inline void CheckIo(int error, ErrorPlace where = std::source_location::current()) {
  if (error != 0) HostIoError(error, where);
}

}  // namespace qova::rt
