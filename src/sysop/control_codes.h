// The door's output language: backquote codes and Remote Access control characters.
//
// The console reaches it as its OutputFilter (core/upward.h). It calls the
// registered CommandRunner (core/upward.h) for the ^X code's command (with
// the local screen saved and cleared around it); that must hand the call
// back with the caller's line and record as they were before.
#pragma once

#include <cstdint>

#include "core/upward.h"
#include "util/pstring.h"

namespace qova::rt {

// Given one character, acts on completed codes and returns the text to show in its place.
// While measuring is set it acts on nothing (see MeasureControlCode).
PString ControlCodeFilter(uint8_t ch);
// How many of the n bytes, from the first on, ControlCodeFilter would
// return as they are, changing nothing.
std::size_t ControlCodePlainPrefix(const uint8_t* bytes, std::size_t n);
// A backquote code at the start of the n bytes, whole and short enough for
// the code buffer, with no code open: carried out at once as the bytes one
// at a time would carry it out, and its length returned; 0 for anything
// else (nothing done).
std::size_t ControlCodeWhole(const uint8_t* bytes, std::size_t n);

// The text the ^F or ^K code (code 6 or 11) with the given selector stands
// for, without any of its effects and without touching the filter's state:
// codes that act (^K X, [, ], ! and the backslash) stand for nothing. The
// console's centring pass measures ^F and ^K codes with it, so a centred
// line can neither hang the caller up twice nor leave a collector armed.
// Any other code gives the two characters themselves.
PString MeasureControlCode(uint8_t code, uint8_t selector);

// A fresh door: no code open, no collector armed, the door's own text.
void ResetControlCodes();

// The filter as the console sees it. A test may derive its own.
class DoorControlCodes : public OutputFilter {
 public:
  PString Filter(uint8_t ch) override;
  std::size_t PlainPrefix(const uint8_t* bytes, std::size_t n) override;
  std::size_t WholeCode(const uint8_t* bytes, std::size_t n) override;
  bool CodeOpen() const override;
  bool SetMeasuring(bool on) override;
  bool Measuring() const override;
  void BeginCallerText() override;
  void EndCallerText() override;
};

}  // namespace qova::rt
