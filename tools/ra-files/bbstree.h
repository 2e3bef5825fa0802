// bbstree: builds the files of a Remote Access style BBS tree (the RA
// directory with its configuration and node files, one directory per node
// with the caller's drop files) and prints any of these files' fields as
// readable text. Used by the ra-files tool and by the tests' fixtures.
//
// This is sysop tooling: it writes with the system's calls directly, not
// through the door's host.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/records/config_layout.h"
#include "core/records/exit_info_layout.h"
#include "core/records/language_layout.h"
#include "core/records/useron_layout.h"

namespace qova::rt {

namespace bbstree {

using LanguageImage = records::Image<language::kSize>;

enum class Graphics { kPlain, kAnsi, kAvatar };

// The sysop's command keys of CONFIG.RA: Alt-F1 ... Alt-F10.
inline constexpr std::size_t kSysopCommands = 10;
using SysopCommands = std::array<std::string, kSysopCommands>;

struct TreeOptions {
  std::string name = "Joe Caller";     // the caller's name (may be empty)
  std::string handle = "Joe";
  std::string location = "Springfield";
  uint16_t baud = 0;                   // 0 = a local call
  Graphics graphics = Graphics::kAnsi;
  uint16_t minutes = 60;               // timeLimit of the caller's record
  int32_t timesCalled = 42;            // the caller's calls, this one counted
  int16_t elapsed = 0;                 // minutes the caller used today before this call
  std::string lastDate = "03-05-96";   // the caller's last call before this one, MM-DD-YY
  uint16_t security = 100;
  uint8_t statusPage = 1;              // 1..9 a status page, 10 none
  int nodes = 1;                       // node directories node1..nodeN
  bool multiNode = false;              // also set by nodes > 1
  int node = 1;                        // the caller's node (line in USERON.BBS)
  uint8_t comPort = 1;                 // COMn on the 4th line of DORINFO1.DEF
  bool dosPaths = false;               // CONFIG.RA paths as C:\..., the tree as drive C
  bool lowercase = false;              // file names on disk in lower case
  // Prompt list ("number colour text" per line) for the language's .RAL;
  // empty: a small built-in English list.
  std::string promptList;
  // CONFIG.RA's sysop commands, Alt-F1 to Alt-F10 (empty: none): "#NAME"
  // shows the text file NAME, anything else is run as a command template.
  SysopCommands sysopCommands;
};

// A --sysop-command value, "N=TEXT": TEXT becomes the command of Alt-FN (N
// from 1 to 10, TEXT at most 60 characters, as CONFIG.RA holds it); false
// with the reason when the value is not one.
bool SetSysopCommand(const std::string& value, SysopCommands* commands, std::string* problem);

// What MakeTree wrote, as host paths.
struct Tree {
  std::string root;                    // the tree's directory (drive C with dosPaths)
  std::string raDir;                   // <root>/ra, with a trailing "/"
  std::vector<std::string> nodeDirs;   // <root>/node1/ ..., with trailing "/"
  std::string exitInfoFile;            // the caller's EXITINFO.BBS (where the door reads it)
  std::string dorInfoFile;             // the caller's DORINFO1.DEF
  std::string userOnFile, pageStatFile, logFile, promptFile, languageFile;
  std::string configFile, modemFile, limitsFile;
  bool multiNode = false;
};

// The records, as MakeTree writes them (tests change them and write their own).
ExitInfoImage MakeExitInfo(const TreeOptions& o);
// raDir: the RA directory as CONFIG.RA names it (ends in a separator);
// logFile as CONFIG.RA names it.
ConfigImage MakeConfig(const TreeOptions& o, const std::string& raDir, const std::string& logFile);
ModemImage MakeModem();
// One LIMITS.RA record.
LimitsImage MakeLimits(uint16_t security, uint16_t dailyMinutes, uint16_t localLimit, uint16_t otherLimit);
UserOnImage MakeUserOn(const std::string& name, const std::string& handle, const std::string& location,
                       uint8_t line);
// Writes one record of an existing USERON.BBS in place, the record of node
// `line` (1-based), leaving the other nodes' records as they are.
void WriteUserOnRecord(const std::string& path, int line, const UserOnImage& record);
LanguageImage MakeLanguage(const std::string& name, const std::string& promptFile,
                           const std::string& textPath);
// DORINFO1.DEF text (CR LF lines), COMn on its fourth line (COM0 for a local call).
std::string MakeDorInfo(const TreeOptions& o);

// The drop files of boards that write no Remote Access files, for the same
// caller. DOOR32.SYS: comm type 2 (telnet) on descriptor handle, or a local
// call (type 0) when baud is 0. DOOR.SYS: 52 lines, the caller on
// COM<comPort>: (COM0: for a local call); AVATAR callers are ANSI there.
std::string MakeDoor32Sys(const TreeOptions& o, int handle);
std::string MakeDoorSys(const TreeOptions& o);

// Parses a prompt list: one prompt per line, "number colour text"; the text
// is the rest of the line after one space, "\xNN" writes a byte; blank lines
// and lines starting with "#" are skipped. Writes the .RAL image.
bool BuildPromptsFromList(const std::string& list, std::vector<uint8_t>* image, std::string* error);
// The built-in English list used for demo trees.
const std::string& DefaultPromptList();

// Makes the whole tree below dir (created if missing), after the checks of
// tree_guard.h: a tree another user could have made or can change is
// refused with an UnsafeTree before anything is written. Throws
// std::runtime_error when a file cannot be written.
Tree MakeTree(const std::string& dir, const TreeOptions& o);
// The tree MakeTree would make (the paths as it fills them in), after the
// same checks, with nothing made or written. Throws UnsafeTree.
Tree PlanTree(const std::string& dir, const TreeOptions& o);

// File helpers (throw std::runtime_error on failure). Files are created
// 0644 and never written through a symbolic link in their place.
void WriteBytes(const std::string& path, const void* bytes, std::size_t n);
// Writes over the file's old bytes in place and cuts it to n, without
// emptying it first: ext4 starts writing out at close a file that was
// emptied and written again (its guard for files replaced that way), which
// cost about half a millisecond a file on every caller's way in.
void WriteBytesInPlace(const std::string& path, const void* bytes, std::size_t n);
void WriteText(const std::string& path, const std::string& text);
std::vector<uint8_t> ReadBytes(const std::string& path);
template <std::size_t N>
void WriteImage(const std::string& path, const records::Image<N>& image) {
  WriteBytes(path, image.data(), N);
}

// The name a file gets on disk: as given, or lower case.
std::string DiskName(const std::string& name, bool lowercase);

// Prints the fields of one record image by its layout table ("name = value"
// per line). A short image prints the fields it covers and says where it ends.
std::string DumpFields(const uint8_t* bytes, std::size_t n, const records::FieldInfo* table,
                       std::size_t count);
// Prints a file by its name (EXITINFO.BBS, CONFIG.RA, MODEM.RA, USERON.BBS,
// LIMITS.RA, LANGUAGE.RA, any case); false with a reason for another name.
bool DumpFile(const std::string& path, std::string* out, std::string* error);

}  // namespace bbstree

}  // namespace qova::rt
