// Reading the lines of a text drop file as hostile input: every line cut to
// 255 bytes, control characters dropped from texts, every number checked to
// be a whole decimal number inside its range before it lands in a record.
// A missing line reads as empty and a missing number as 0, as boards that
// write fewer lines expect.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "door/drop_file_call.h"
#include "util/pstring.h"

namespace qova::rt {

// The most of a drop file the door reads; both formats are a few kilobytes
// at most, and a file that never ends (a device) cannot hold the door.
inline constexpr std::size_t kMaxDropFileBytes = 32 * 1024;

// Splits the file into lines at LF (the CRs before it dropped), or at CR in a
// file without a single LF; ^Z ends the text, and a UTF-8 byte-order mark
// before the first line is dropped.
std::vector<PString> SplitDropFileLines(const uint8_t* bytes, std::size_t n);

class DropFileFields {
 public:
  explicit DropFileFields(const std::vector<PString>& lines) : lines_(lines) {}

  // The line as written, trimmed (1-based; "" past the end).
  PString Raw(int line) const;
  // The line as a text for the caller's record: trimmed, control characters out.
  PString Text(int line) const;
  // The line as a whole decimal number (an optional "-", then digits) from
  // min to max; an empty or missing line is 0. False, with the problem
  // filled in, when it is not.
  bool Number(int line, const char* field, int64_t min, int64_t max, const char* expected, int64_t* value,
              DropFileProblem* problem) const;
  // A date "MM-DD-YY", "MM/DD/YY" or with a four-digit year, as MM-DD-YY;
  // anything else (or nothing) gives "". Dates are only shown, so an odd
  // one does not stop the call.
  PString Date(int line) const;

 private:
  const std::vector<PString>& lines_;
};

// The caller's name, or the handle when the board wrote no name. The door
// talks only to a named remote caller, so a remote call without either is
// a bad file.
PString CallerName(const DropFileFields& fields, int nameLine, int handleLine);

// Fills problem for a line that is not what was expected; always false.
bool DropFileLineProblem(const DropFileFields& fields, int line, const char* field, const char* expected,
                         DropFileProblem* problem);

}  // namespace qova::rt
