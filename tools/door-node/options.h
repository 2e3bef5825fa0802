// door-node's command line.
#pragma once

#include <map>
#include <string>
#include <vector>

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

// The kinds of connection door-node takes callers on.
enum class Protocol { kTelnet, kSsh, kRlogin, kWeb };

// One listening address: loopback unless another address is named.
struct Endpoint {
  Protocol protocol = Protocol::kTelnet;
  std::string address = "127.0.0.1";  // numeric IPv4 or IPv6
  int port = 2323;                    // 0: one the system picks
};

// "telnet", "ssh", "rlogin" or "web".
std::string ProtocolName(Protocol protocol);

// "[ADDR:]PORT" (IPv6 as "[ADDR]:PORT"); a cli::OptionError naming option
// and text when it is not one.
Endpoint ParseEndpoint(const std::string& option, const std::string& text, Protocol protocol);

// The most nodes a BBS has (its USERON.BBS's line numbers are a byte).
inline constexpr int kMostNodes = 250;

// The longest board tag of an rlogin "[TAG]name".
inline constexpr std::size_t kMaxBoardTag = 8;

// A door offered by name: with two or more, a telnet caller picks one from
// a menu after logging in.
struct NamedDoor {
  std::string name;  // 1 to kMaxDoorName printable characters
  std::string path;
};
inline constexpr std::size_t kMaxDoorName = 30;

struct Options {
  // At most one of each protocol; --telnet 127.0.0.1:2323 when none is given.
  std::vector<Endpoint> listeners;
  std::string tree;                 // default: DefaultTree()
  std::string door;                 // default: DefaultDoor(), else the first named door
  // The doors offered by name (--door NAME=PATH), in the order given.
  std::vector<NamedDoor> doors;
  // A door of its own for the callers of one kind of listener (--door-for).
  std::map<Protocol, std::string> listenerDoors;
  std::string name;                 // empty: each caller is asked for a name
  bbstree::Graphics graphics = bbstree::Graphics::kAnsi;
  // How the door learns the caller's code page: found out per call (the
  // line's `auto` option), or forced.
  enum class CodePage { kFindOut, kUtf8, kCp437 } codePage = CodePage::kFindOut;
  int nodes = 4;
  int minutes = 60;
  DropFile drop = DropFile::kRa;
  // Calls from one address at once, and connects from one address in a
  // minute (0: no limit); callers logging in at once (at their name or
  // password prompt, or in an SSH or rlogin login).
  int perAddress = 0;
  int connectsPerMinute = 0;
  int logins = 20;
  // The minutes a caller has a day, across calls (0: no daily limit).
  int dailyMinutes = 0;
  // Telnet callers log in with a password (a new caller chooses one).
  bool passwords = false;
  // The callers remembered are forgotten at start.
  bool fresh = false;
  // SSH callers need no password or key: each is the name they give.
  bool sshGuest = false;
  // Where the web page's files are (index.html, xterm.js, xterm.css).
  std::string webFiles;  // default: DefaultWebFiles()
  // The boards whose callers may come over rlogin as "[TAG]name".
  std::vector<std::string> boards;
  // The config file read ("" for none): SIGHUP reads it again.
  std::string configFile;
  // CONFIG.RA's sysop commands (Alt-F1 ... Alt-F10), as --sysop-command gave them.
  bbstree::SysopCommands sysopCommands;
};

// The door a caller over protocol gets: its listener's own, else the door.
const std::string& DoorFor(const Options& options, Protocol protocol);

// The drop file's name ("" for kRa: the door finds the Remote Access files itself).
std::string DropFileName(DropFile drop);
// True for the drop files that name the connection's descriptor (DOOR32.SYS,
// BBSDEV.DRP); the others name COM1.
bool NamesDescriptor(DropFile drop);

// The rumour door beside door-node, and the tree in the user's own state
// directory ($XDG_STATE_HOME or ~/.local/state, then qova/door-node).
std::string DefaultDoor();
std::string DefaultTree();
// The web page's files as the build and the package install them: share/door-node/web beside bin/.
std::string DefaultWebFiles();

// What the command line asks for.
struct Parsed {
  enum class Action { kRun, kHelp, kVersion, kCheck } action = Action::kRun;
  Options options;
};

// Parses argv with getopt_long, after the settings of a --config file. A
// bad command line is a cli::OptionError whose text names the option and
// the value (a bad config line: the file and the line).
Parsed ParseOptions(int argc, char** argv);
// The command line alone.
Parsed ParseCommandLine(int argc, char** argv);

// What a long option takes: nothing, a value, or no such option (help,
// version, config and check are none: a config file cannot give them).
enum class OptionKind { kNone, kFlag, kValue };
OptionKind OptionKindOf(const std::string& name);

// The --help text, the defaults shown.
std::string HelpText();

}  // namespace doornode
