// How the door ends. EndDoor throws DoorExit; a fatal I/O error throws
// RuntimeError with the error number and where it happened. Both pass every
// layer to the one handler at the top of main (RunDoorProgram), which runs
// the exit handler once and returns the exit code. Nothing of the runtime
// catches them; a kit door's own code may, so the first end asked for is
// also kept (RaisedEnd), and the end stays what it was.
#pragma once

#include <cstdint>
#include <source_location>
#include <stdexcept>
#include <string>
#include <string_view>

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
  // For an exception the door's own code let through: what it said, made
  // safe for the log (no control bytes, bounded); empty otherwise.
  std::string exception;
};

// The run-time error number of an exception the door's own code let
// through (a std::exception or anything else thrown): a fatal error like
// the others, with its text in the log line.
inline constexpr uint16_t kUncaughtException = 217;

// How the call ended, as it was first asked for (EndDoor or a fatal
// error): a door whose own code catches everything cannot undo it.
struct CallEnd {
  bool running = false;  // between BeginDoorRun and the end's exit handler
  bool raised = false;
  bool fatal = false;  // error holds the fatal error; else code is EndDoor's
  uint16_t code = 0;
  RuntimeError error;
};

// The call's first end, if any has been asked for.
const CallEnd& RaisedEnd();
// A run of the door begins (no end asked for yet), or its end has been
// handled (the exit handler ran).
void BeginDoorRun();
void EndDoorRun();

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

// Ends the door with the fatal error of an exception the door's code let
// through; what is its text (the exception's what()).
[[noreturn]] void UncaughtException(std::string_view what, ErrorPlace where = std::source_location::current());

// Ends the door with the fatal I/O error a host call just returned, keeping
// the host's detail of it.
[[noreturn]] void HostIoError(int error, ErrorPlace where = std::source_location::current());

// Checks a host result: a DOS error other than 0 is a fatal I/O error.
inline void CheckIo(int error, ErrorPlace where = std::source_location::current()) {
  if (error != 0) HostIoError(error, where);
}

}  // namespace qova::rt
