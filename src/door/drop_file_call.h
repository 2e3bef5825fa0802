// A DOOR32.SYS or DOOR.SYS call: what the board's drop file says about the
// caller, as the record EXITINFO.BBS would hold, and how the caller is
// connected. Made by the two readers (door32_sys.h, door_sys.h) from the
// file's lines; nothing of it is ever written back.
#pragma once

#include <cstdint>
#include <vector>

#include "core/records/exit_info_layout.h"
#include "util/pstring.h"

namespace qova::rt {

enum class DropFileKind : uint8_t { kNone, kDoor32Sys, kDoorSys };

enum class CallerLine : uint8_t {
  kLocal,   // the sysop plays the caller at the keyboard
  kSerial,  // DOOR32.SYS comm type 1, or DOOR.SYS COM1: to COM8:
  kTelnet,  // DOOR32.SYS comm type 2: a socket the board has negotiated telnet on
};

struct DropFileCall {
  DropFileKind kind = DropFileKind::kNone;
  ExitInfoImage caller;     // name, security, time, emulation ... as EXITINFO.BBS has them
  CallerLine line = CallerLine::kLocal;
  int32_t handle = 0;       // DOOR32.SYS: the descriptor of the line the board left open
  uint8_t comPort = 0;      // the COM port the line is reached as (0: none, a local call)
  uint8_t node = 1;
  PString bbsName;          // DOOR32.SYS: the board's software and version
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
