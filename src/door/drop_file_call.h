// A call from a board's text drop file (DOOR32.SYS, DOOR.SYS, BBSDEV.DRP,
// CHAIN.TXT, DOORFILE.SR, CALLINFO.BBS, TRIBBS.SYS): what the file says
// about the caller, as the record EXITINFO.BBS would hold, and how the
// caller is connected. Made by the readers (one per format, see
// drop_file_formats.h) from the file's lines; nothing of it is ever
// written back.
#pragma once

#include <cstdint>
#include <vector>

#include "core/records/exit_info_layout.h"
#include "util/pstring.h"

namespace qova::rt {

enum class DropFileKind : uint8_t {
  kNone, kDoor32Sys, kDoorSys, kBbsDevDrp, kChainTxt, kDoorFileSr, kCallInfoBbs, kTriBbsSys,
};

enum class CallerLine : uint8_t {
  kLocal,   // the sysop plays the caller at the keyboard
  kSerial,  // DOOR32.SYS comm type 1, or DOOR.SYS COM1: to COM8:
  kTelnet,  // DOOR32.SYS comm type 2, BBSDEV.DRP "socket": a socket the board has negotiated telnet on
  kStdio,   // BBSDEV.DRP "stdio": standard input and output are the caller's line
};

// The code page the file says the caller's terminal shows.
enum class LineCoding : uint8_t { kNotSaid, kCp437, kUtf8 };

struct DropFileCall {
  DropFileKind kind = DropFileKind::kNone;
  ExitInfoImage caller;     // name, security, time, emulation ... as EXITINFO.BBS has them
  CallerLine line = CallerLine::kLocal;
  int32_t handle = 0;       // DOOR32.SYS, BBSDEV.DRP: the descriptor of the line the board left open
  uint8_t comPort = 0;      // the COM port the line is reached as (0: none, a local call)
  uint8_t node = 1;
  PString bbsName;          // the board's software and version (or its name), "" when not said
  LineCoding coding = LineCoding::kNotSaid;
  uint16_t columns = 0, rows = 0;  // the caller's window as the file says it; 0 when not said
};

// Why a drop file cannot be used: where, and what should have been there.
struct DropFileProblem {
  int line = 0;        // 1-based; 0 when it is about the file as a whole
  PString field;       // what the line holds, e.g. "time left"
  PString expected;    // e.g. "minutes from 0 to 65535"
  PString found;       // the line's text, cut short
  PString note;        // what the door found out about it, e.g. "not open"
};

// The file's name as the door spells it in messages.
PString DropFileName(DropFileKind kind);

// One line of text naming the file, the line, what was expected and what was found.
PString DescribeDropFileProblem(const PString& path, const DropFileProblem& problem);

}  // namespace qova::rt
