// Door start-up.
#pragma once

#include "util/pstring.h"

namespace qova::rt {

// The longest directory the door works in, its separator included: a DOS
// file name (8.3, 12 characters) behind it still fits in the 255 of a
// path, so no path built from it is ever cut to name another file.
inline constexpr std::size_t kLongestDirectory = PString::kCapacity - 12;

// Ends the door (a message, the reason on standard error, exit 0) when its
// start directory or its own directory is longer (UnusableDirectoryReason).
void InitRuntime();
// The directory of the door's own program file, with its separator: the
// door's directory, known before the door starts too.
PString ProgramDirectory();
// Why the current directory or the door's own cannot be used ("" when both
// can): one longer than kLongestDirectory.
PString UnusableDirectoryReason();
void StartDoor();
void DetectBbs();
// A Remote Access system was found: RA's directory, CONFIG.RA and MODEM.RA;
// bbsKind is kBbsNone afterwards when CONFIG.RA cannot be used.
void ReadRemoteAccessSystem();
bool ProbeBbsFile(const PString& name, const PString& variable);
void OpenCallerPort();
// Headless, one line on standard error for the BBS's log: why the door
// stops at start-up, beside the local text the BBS expects.
// StartDoor's defaults before the BBS's files are read: EXITINFO.BBS's
// place in the start directory, CONFIG.RA's image with its defaults.
void PrepareBbsDefaults();
// Why no BBS was found, for the sysop.
PString NoBbsReason();
void TellBbsWhyStopping(const PString& reason);
// A fresh door: no drop file's call taken.
void ResetDropFileCall();

}  // namespace qova::rt
