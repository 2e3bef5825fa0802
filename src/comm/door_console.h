// The door console device and the door's text I/O. Every write of the door
// (a text, a character, a number, a line end) is one write operation: before
// the console is installed it goes to the local screen; afterwards it is
// buffered 128 bytes at a time and each piece goes through the AVATAR
// filter, the control-code filter, the caller's port and the local renderer,
// and every write and line read ends with one KeyAvailable.
//
// Seams it calls (core/upward.h): the OutputFilter, once for every byte
// after the AVATAR filter, and for the ^F and ^K codes of a centred line
// while its measuring is set (the filter must then only measure: no effect
// and its collecting state left alone).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "util/pstring.h"

namespace qova::rt {

namespace comm {
// The size of each of the console's buffers, output and input.
inline constexpr int kConsoleBufferSize = 128;

// Not installed, nothing buffered, no abort keys: the state a door starts in.
void ResetConsole();
// Whether the door console is standard input and output now.
bool ConsoleInstalled();
// Bytes written and not yet handed to the output handler.
int ConsoleBytesPending();
// The abort keys SetAbortKeys set; a first byte 0 says one of them has
// stopped the output.
const PString& AbortKeys();
// While one exists the output has no abort keys (a hot key's handler runs
// so); those set before come back when it goes.
class AbortKeysSuspended {
 public:
  AbortKeysSuspended();
  ~AbortKeysSuspended();
  AbortKeysSuspended(const AbortKeysSuspended&) = delete;
  AbortKeysSuspended& operator=(const AbortKeysSuspended&) = delete;

 private:
  PString saved_;
};
// For tests: the abort keys as SetAbortKeys sets them, without its wait for
// the output to drain.
void SetAbortKeysForTest(const PString& keys);
}  // namespace comm

void InstallDoorConsole();
// Puts the local console back as standard input and output.
void RestoreLocalConsole();

// One write operation each.
void Write(const PString& s);
void Write(std::string_view s);
void WriteChar(uint8_t ch);
void WriteNum(int32_t n);
void WriteLn(const PString& s = PString());
void WriteLn(std::string_view s);
// One write operation of text another person wrote (a caller's line, a
// name): shown as it is, nothing in it acted on. No byte goes through the
// AVATAR or the control-code filter (a backquote is a backquote), and the
// bytes a terminal would act on, the control bytes 0 to 31 and DEL (ESC,
// AVATAR's ^V and ^Y, ^L, ^K, ^F, ^X, CR, LF, BS, BEL ...), are dropped.
void WriteLiteral(std::string_view s);
// Reads one line (without its line end), cut to maxLength characters.
PString ReadLn(uint8_t maxLength = 255);

// The output handler on one buffer of at most 128 bytes (exposed for tests).
void ConsoleWriteBuffer(const uint8_t* bytes, int n);
// One write operation of n bytes, for a caller that writes piece after
// piece (a text file shown). With `quiet` the write before it, with nothing
// in between, ended with a poll that found no key: that answer stands for
// this write's first poll. Returns whether this write's closing poll found
// no key and no stop key has been met, which then stands for the caller's
// own next poll (AbortRequested would answer false) and the next write's.
bool WritePiece(const uint8_t* bytes, std::size_t n, bool quiet);

void SetAbortKeys(const PString& keys);
bool AbortRequested();
uint8_t TakeAbortKey();

}  // namespace qova::rt
