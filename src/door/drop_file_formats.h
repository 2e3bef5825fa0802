// The text drop files the door reads, as one table: the file's name, how
// many lines the format has, and its reader. Finding the file, the fuzz
// target and the tests go through the table, so a format added here is
// found, checked and fuzzed like the others.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "door/drop_file_call.h"
#include "util/pstring.h"

namespace qova::rt {

struct DropFileFormat {
  DropFileKind kind;
  const char* name;  // upper case, as the door spells it (found on disk whatever its case)
  int lines;         // the lines the format has; a file may have fewer, or more (read past)
  int passwordLine;  // the line holding the caller's password, never read; 0 when none
  // Builds the call from the file's lines (nowUtc: seconds since 1970, for
  // a file that names the time the call ends); false, with the problem,
  // when a line is not what the format says.
  bool (*read)(const std::vector<PString>& lines, int64_t nowUtc, DropFileCall* call, DropFileProblem* problem);
};

// Every format, in the order the door looks for them in a directory.
std::span<const DropFileFormat> DropFileFormats();
// The format of a file of this name (any case, no directory); nullptr when none has it.
const DropFileFormat* DropFileFormatNamed(const PString& fileName);
const DropFileFormat& DropFileFormatOf(DropFileKind kind);

}  // namespace qova::rt
