// door-node's command line.
#pragma once

#include <string>

#include "ra-files/bbstree.h"

using namespace qova::rt;

namespace doornode {

// The drop files a call gets, as the BBS the node stands in for writes them.
enum class DropFile {
  kRa,       // EXITINFO.BBS and DORINFO1.DEF, the line as DOOR_COM1 (Remote Access)
  kDoor32,   // DOOR32.SYS naming the connection's descriptor, its path the door's argument
  kDoorSys,  // DOOR.SYS naming COM1 (DOOR_COM1 the connection), its path the door's argument
  kBbsDev,   // BBSDEV.DRP naming the connection's descriptor, its path in BBSDEV_DRP
  kChain,    // CHAIN.TXT, DOORFILE.SR, CALLINFO.BBS, TRIBBS.SYS: COM1 as for DOOR.SYS
  kDoorFile,
  kCallInfo,
  kTriBbs,
};

struct Options {
  int port = 2323;
  std::string tree;                 // default: DefaultTree()
  std::string door;                 // default: DefaultDoor()
  std::string name;                 // empty: each caller is asked for a name
  bbstree::Graphics graphics = bbstree::Graphics::kAnsi;
  // How the door learns the caller's code page: found out per call (the
  // line's `auto` option), or forced.
  enum class CodePage { kFindOut, kUtf8, kCp437 } codePage = CodePage::kFindOut;
  int nodes = 4;
  int minutes = 60;
  DropFile drop = DropFile::kRa;
  // CONFIG.RA's sysop commands (Alt-F1 ... Alt-F10), as --sysop-command gave them.
  bbstree::SysopCommands sysopCommands;
};

// The drop file's name ("" for kRa: the door finds the Remote Access files itself).
std::string DropFileName(DropFile drop);
// True for the drop files that name the connection's descriptor (DOOR32.SYS,
// BBSDEV.DRP); the others name COM1.
bool NamesDescriptor(DropFile drop);

// The rumour door beside door-node, and the tree in the user's own state
// directory ($XDG_STATE_HOME or ~/.local/state, then qova/door-node).
std::string DefaultDoor();
std::string DefaultTree();

// What the command line asks for.
struct Parsed {
  enum class Action { kRun, kHelp, kVersion } action = Action::kRun;
  Options options;
};

// Parses argv with getopt_long. A bad command line is a cli::OptionError
// whose text names the option and the value.
Parsed ParseOptions(int argc, char** argv);

// The --help text, the defaults shown.
std::string HelpText();

}  // namespace doornode
