#include "door-node/options.h"

#include <arpa/inet.h>
#include <getopt.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>

#include "cli/long_options.h"
#include "cli/number_option.h"
#include "door-node/caller_name.h"
#include "door-node/config_file.h"

namespace doornode {

namespace {

// Asks Linux for the running program's own path, so the defaults do not depend on the directory it
// is started from. If the link cannot be read, the current directory stands in.
std::string SelfDir() {
  std::error_code ec;
  auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string(".") : self.parent_path().string();
}

enum OptionId {
  kPort = 1000, kTree, kDoor, kName, kNodes, kMinutes, kAnsi, kAvatar, kPlain, kUtf8, kCp437, kDrop, kSysopCommand, kHelp,
  kVersion, kTelnet, kSsh, kRlogin, kSshGuest, kBoard, kDailyMinutes, kPasswords, kFresh, kPerAddress, kConnectsPerMinute, kLogins, kWeb, kWebFiles, kConfig, kCheck, kDoorFor
};

const option kLongOptions[] = {
    {"port", required_argument, nullptr, kPort},       {"tree", required_argument, nullptr, kTree},
    {"door", required_argument, nullptr, kDoor},       {"name", required_argument, nullptr, kName},
    {"nodes", required_argument, nullptr, kNodes},     {"minutes", required_argument, nullptr, kMinutes},
    {"ansi", no_argument, nullptr, kAnsi},             {"avatar", no_argument, nullptr, kAvatar},
    {"plain", no_argument, nullptr, kPlain},           {"utf8", no_argument, nullptr, kUtf8},
    {"cp437", no_argument, nullptr, kCp437},           {"drop", required_argument, nullptr, kDrop},
    {"sysop-command", required_argument, nullptr, kSysopCommand},
    {"telnet", required_argument, nullptr, kTelnet},   {"ssh", required_argument, nullptr, kSsh},
    {"rlogin", required_argument, nullptr, kRlogin},   {"ssh-guest", no_argument, nullptr, kSshGuest},
    {"board", required_argument, nullptr, kBoard},     {"daily-minutes", required_argument, nullptr, kDailyMinutes},
    {"passwords", no_argument, nullptr, kPasswords},   {"fresh", no_argument, nullptr, kFresh},
    {"per-address", required_argument, nullptr, kPerAddress},
    {"connects-per-minute", required_argument, nullptr, kConnectsPerMinute},
    {"logins", required_argument, nullptr, kLogins},
    {"web", required_argument, nullptr, kWeb},         {"web-files", required_argument, nullptr, kWebFiles},
    {"config", required_argument, nullptr, kConfig},   {"check", no_argument, nullptr, kCheck},
    {"door-for", required_argument, nullptr, kDoorFor},
    {"help", no_argument, nullptr, kHelp},           {"version", no_argument, nullptr, kVersion},
    {nullptr, 0, nullptr, 0},
};

// Puts e in place of the listener of its protocol given before.
void SetListener(std::vector<Endpoint>& listeners, const Endpoint& e) {
  std::erase_if(listeners, [&](const Endpoint& l) { return l.protocol == e.protocol; });
  listeners.push_back(e);
}

// "NAME=PATH" when the text before the first '=' names a door (no '/'
// in it); a plain path otherwise, as --door has always taken.
bool TakeNamedDoor(const std::string& option, const std::string& value, std::vector<NamedDoor>& doors) {
  const std::size_t eq = value.find('=');
  if (eq == std::string::npos || value.substr(0, eq).find('/') != std::string::npos) return false;
  NamedDoor d{value.substr(0, eq), value.substr(eq + 1)};
  const bool printable =
      std::all_of(d.name.begin(), d.name.end(), [](unsigned char c) { return c >= 0x20 && c < 0x7f; });
  if (d.name.empty() || d.name.size() > kMaxDoorName || !printable || d.path.empty())
    throw cli::OptionError(option + ": \"" + value + "\" is not NAME=PATH (NAME 1 to " +
                           std::to_string(kMaxDoorName) + " printable characters)");
  std::erase_if(doors, [&](const NamedDoor& o) { return o.name == d.name; });
  doors.push_back(d);
  return true;
}

// A board's tag: 1 to 8 letters or digits, as door networks give them.
bool IsBoardTag(const std::string& tag) {
  if (tag.empty() || tag.size() > kMaxBoardTag) return false;
  return std::all_of(tag.begin(), tag.end(), [](unsigned char c) { return std::isalnum(c) != 0; });
}

}  // namespace

std::string ProtocolName(Protocol protocol) {
  switch (protocol) {
    case Protocol::kSsh: return "ssh";
    case Protocol::kRlogin: return "rlogin";
    case Protocol::kWeb: return "web";
    case Protocol::kTelnet: break;
  }
  return "telnet";
}

Endpoint ParseEndpoint(const std::string& option, const std::string& text, Protocol protocol) {
  Endpoint e;
  e.protocol = protocol;
  std::string port = text;
  const auto bad = [&](const std::string& why) {
    return cli::OptionError(option + ": \"" + text + "\" " + why);
  };
  if (!text.empty() && text[0] == '[') {
    const std::size_t close = text.find("]:");
    if (close == std::string::npos) throw bad("is not [ADDRESS]:PORT");
    e.address = text.substr(1, close - 1);
    port = text.substr(close + 2);
    in6_addr a6{};
    if (::inet_pton(AF_INET6, e.address.c_str(), &a6) != 1) throw bad("names no IPv6 address");
  } else if (const std::size_t colon = text.rfind(':'); colon != std::string::npos) {
    e.address = text.substr(0, colon);
    port = text.substr(colon + 1);
    in_addr a4{};
    if (::inet_pton(AF_INET, e.address.c_str(), &a4) != 1) throw bad("names no IPv4 address (IPv6 goes in [ ])");
  }
  e.port = static_cast<int>(cli::NumberOption(option, port.c_str(), "a port number", 0, 65535));
  return e;
}

const std::string& DoorFor(const Options& o, Protocol protocol) {
  const auto it = o.listenerDoors.find(protocol);
  return it == o.listenerDoors.end() ? o.door : it->second;
}

std::string DropFileName(DropFile drop) {
  switch (drop) {
    case DropFile::kDoor32: return "DOOR32.SYS";
    case DropFile::kDoorSys: return "DOOR.SYS";
    case DropFile::kBbsDev: return "BBSDEV.DRP";
    case DropFile::kChain: return "CHAIN.TXT";
    case DropFile::kDoorFile: return "DOORFILE.SR";
    case DropFile::kCallInfo: return "CALLINFO.BBS";
    case DropFile::kTriBbs: return "TRIBBS.SYS";
    case DropFile::kRa: break;
  }
  return "";
}

bool NamesDescriptor(DropFile drop) { return drop == DropFile::kDoor32 || drop == DropFile::kBbsDev; }

std::string DefaultDoor() { return SelfDir() + "/rumour"; }
std::string DefaultWebFiles() {
  return std::filesystem::path(SelfDir() + "/../share/door-node/web").lexically_normal().string();
}
std::string DefaultTree() {
  // The user's own state directory (XDG: $XDG_STATE_HOME when it is an
  // absolute path, else ~/.local/state), never a directory others share.
  const char* state = std::getenv("XDG_STATE_HOME");
  std::string base;
  if (state != nullptr && state[0] == '/') {
    base = state;
  } else {
    const char* home = std::getenv("HOME");
    const passwd* pw = home != nullptr && home[0] == '/' ? nullptr : ::getpwuid(::getuid());
    base = std::string(pw != nullptr ? pw->pw_dir : home != nullptr ? home : "") + "/.local/state";
  }
  return std::filesystem::path(base + "/qova/door-node").lexically_normal().string();
}

OptionKind OptionKindOf(const std::string& name) {
  for (const option* o = kLongOptions; o->name != nullptr; ++o) {
    if (name != o->name) continue;
    if (o->val == kHelp || o->val == kVersion || o->val == kConfig || o->val == kCheck) return OptionKind::kNone;
    return o->has_arg == no_argument ? OptionKind::kFlag : OptionKind::kValue;
  }
  return OptionKind::kNone;
}

Parsed ParseOptions(int argc, char** argv) {
  // A config file's settings come first, then the command line's own.
  std::string config;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--") break;
    if (a == "--config" && i + 1 < argc) config = argv[i + 1];
    else if (a.rfind("--config=", 0) == 0) config = a.substr(9);
  }
  if (!config.empty()) {
    std::vector<std::string> all{argv[0]};
    const std::vector<std::string> settings = ConfigArguments(config);
    all.insert(all.end(), settings.begin(), settings.end());
    for (int i = 1; i < argc; ++i) all.emplace_back(argv[i]);
    std::vector<char*> raw;
    for (std::string& a : all) raw.push_back(a.data());
    raw.push_back(nullptr);
    Parsed p = ParseCommandLine(static_cast<int>(all.size()), raw.data());
    p.options.configFile = config;
    return p;
  }
  return ParseCommandLine(argc, argv);
}

Parsed ParseCommandLine(int argc, char** argv) {
  Parsed p;
  Options& o = p.options;
  optind = 0;  // glibc: getopt_long starts afresh
  opterr = 0;  // the messages below name the option and the value
  for (;;) {
    int c = ::getopt_long(argc, argv, "+:h", kLongOptions, nullptr);
    if (c == -1) break;
    // Messages name the option in full (getopt_long also takes --po for --port).
    const std::string name = cli::LongOptionName(kLongOptions, c);
    switch (c) {
      case kPort: {
        Endpoint e;
        e.port = static_cast<int>(cli::NumberOption(name, optarg, "a port number", 1, 65535));
        SetListener(o.listeners, e);
        break;
      }
      case kTelnet: SetListener(o.listeners, ParseEndpoint(name, optarg, Protocol::kTelnet)); break;
      case kSsh: SetListener(o.listeners, ParseEndpoint(name, optarg, Protocol::kSsh)); break;
      case kRlogin: SetListener(o.listeners, ParseEndpoint(name, optarg, Protocol::kRlogin)); break;
      case kWeb: SetListener(o.listeners, ParseEndpoint(name, optarg, Protocol::kWeb)); break;
      case kWebFiles: o.webFiles = optarg; break;
      case kConfig: break;  // read before
      case kDoorFor: {
        const std::string value = optarg;
        const std::size_t eq = value.find('=');
        const std::string kind = value.substr(0, eq);
        Protocol protocol = Protocol::kTelnet;
        if (kind == "ssh") protocol = Protocol::kSsh;
        else if (kind == "rlogin") protocol = Protocol::kRlogin;
        else if (kind == "web") protocol = Protocol::kWeb;
        if ((protocol == Protocol::kTelnet && kind != "telnet") || eq == std::string::npos || eq + 1 == value.size())
          throw cli::OptionError(name + ": \"" + value + "\" is not telnet, ssh, rlogin or web =PATH");
        o.listenerDoors[protocol] = value.substr(eq + 1);
        break;
      }
      case kCheck: p.action = Parsed::Action::kCheck; break;
      case kSshGuest: o.sshGuest = true; break;
      case kPasswords: o.passwords = true; break;
      case kPerAddress:
        o.perAddress = static_cast<int>(cli::NumberOption(name, optarg, "a number of calls", 0, kMostNodes));
        break;
      case kConnectsPerMinute:
        o.connectsPerMinute = static_cast<int>(cli::NumberOption(name, optarg, "a number of connects", 0, 100000));
        break;
      case kLogins:
        o.logins = static_cast<int>(cli::NumberOption(name, optarg, "a number of logins", 1, kMostNodes));
        break;
      case kFresh: o.fresh = true; break;
      case kDailyMinutes:
        o.dailyMinutes = static_cast<int>(cli::NumberOption(name, optarg, "a number of minutes", 0, 1440));
        break;
      case kBoard:
        if (!IsBoardTag(optarg)) throw cli::OptionError(name + ": \"" + optarg + "\" is not 1 to 8 letters or digits");
        o.boards.emplace_back(optarg);
        break;
      case kNodes: o.nodes = static_cast<int>(cli::NumberOption(name, optarg, "a number of nodes", 1, kMostNodes)); break;
      case kMinutes:
        o.minutes = static_cast<int>(cli::NumberOption(name, optarg, "a number of minutes", 1, 65535));
        break;
      case kTree: o.tree = optarg; break;
      case kDoor:
        if (!TakeNamedDoor(name, optarg, o.doors)) o.door = optarg;
        break;
      case kName: {
        std::string problem;
        o.name = CleanCallerName(optarg, &problem);
        if (!problem.empty()) throw cli::OptionError(name + ": \"" + optarg + "\" " + problem);
        break;
      }
      case kAnsi: o.graphics = bbstree::Graphics::kAnsi; break;
      case kAvatar: o.graphics = bbstree::Graphics::kAvatar; break;
      case kPlain: o.graphics = bbstree::Graphics::kPlain; break;
      case kUtf8: o.codePage = Options::CodePage::kUtf8; break;
      case kCp437: o.codePage = Options::CodePage::kCp437; break;
      case kDrop: {
        const std::string kind = optarg;
        if (kind == "ra") o.drop = DropFile::kRa;
        else if (kind == "door32") o.drop = DropFile::kDoor32;
        else if (kind == "doorsys") o.drop = DropFile::kDoorSys;
        else if (kind == "bbsdev") o.drop = DropFile::kBbsDev;
        else if (kind == "chain") o.drop = DropFile::kChain;
        else if (kind == "doorfile") o.drop = DropFile::kDoorFile;
        else if (kind == "callinfo") o.drop = DropFile::kCallInfo;
        else if (kind == "tribbs") o.drop = DropFile::kTriBbs;
        else throw cli::OptionError(name + ": \"" + kind + "\" is not ra, door32, doorsys, bbsdev, chain, doorfile, callinfo or tribbs");
        break;
      }
      case kSysopCommand: {
        std::string problem;
        if (!bbstree::SetSysopCommand(optarg, &o.sysopCommands, &problem)) throw cli::OptionError(name + ": " + problem);
        break;
      }
      case 'h':
      case kHelp: p.action = Parsed::Action::kHelp; return p;
      case kVersion: p.action = Parsed::Action::kVersion; return p;
      default: cli::ThrowGetoptError(kLongOptions, c, argv);
    }
  }
  if (optind < argc) throw cli::OptionError(std::string("unexpected argument ") + argv[optind]);
  if (o.listeners.empty()) o.listeners.push_back(Endpoint{});
  if (o.door.empty()) o.door = o.doors.empty() ? DefaultDoor() : o.doors.front().path;
  if (o.webFiles.empty()) o.webFiles = DefaultWebFiles();
  if (o.tree.empty()) o.tree = DefaultTree();
  return p;
}

std::string HelpText() {
  Options d;
  std::string text =
      "usage: door-node [options]\n"
      "A small BBS for the rumour door over telnet, SSH and rlogin. Each caller who\n"
      "connects gets a free node, is asked for a name (telnet) or logs in (SSH,\n"
      "rlogin), and meets the door on the connection; a caller beyond the nodes is\n"
      "told that all nodes are busy.\n"
      "\n"
      "  --telnet [ADDR:]PORT\n"
      "                   take telnet callers on PORT (0: one the system picks) of\n"
      "                   127.0.0.1, or of the address named (IPv6 as [ADDR]:PORT)\n"
      "  --port N         the same as --telnet 127.0.0.1:N, 1-65535 (default " + std::to_string(Endpoint{}.port) + ")\n"
      "                   when no listener is given\n"
      "  --ssh [ADDR:]PORT\n"
      "                   take SSH callers (the host key made in the tree at first\n"
      "                   start)\n"
      "  --ssh-guest      SSH callers need no password or key: each is the name given\n"
      "  --rlogin [ADDR:]PORT\n"
      "                   take rlogin callers: the server user names the caller\n"
      "  --web [ADDR:]PORT\n"
      "                   serve the web page (a terminal in the browser) and its\n"
      "                   calls: http://ADDR:PORT/, the caller the name the page asks\n"
      "  --web-files DIR  the page's files (default " + DefaultWebFiles() + ")\n"
      "  --board TAG      callers from board TAG may come over rlogin as [TAG]name\n"
      "                   (1 to 8 letters or digits; may be repeated)\n"
      "  --nodes N        how many nodes, 1-" + std::to_string(kMostNodes) + " (default " + std::to_string(d.nodes) + ")\n"
      "  --per-address N  calls from one address at once, 0 for no limit (default 0)\n"
      "  --connects-per-minute N\n"
      "                   connects from one address in a minute, 0 for no limit\n"
      "                   (default 0)\n"
      "  --logins N       callers logging in at once, 1-" + std::to_string(kMostNodes) + " (default " + std::to_string(d.logins) + ")\n"
      "  --tree DIR       the BBS tree, its files written at start, its callers kept\n"
      "                   (default " + DefaultTree() + ")\n"
      "  --door PATH      the door program (default " + DefaultDoor() + ")\n"
      "  --door NAME=PATH a door offered by name (may be repeated): with two or\n"
      "                   more, a telnet caller picks one from a numbered menu\n"
      "                   after logging in; the first is the door of the others\n"
      "  --door-for KIND=PATH\n"
      "                   the door for the callers of one listener, KIND telnet,\n"
      "                   ssh, rlogin or web (may be repeated); the others get --door\n"
      "  --name TEXT      the caller's name, without asking (another node's caller of\n"
      "                   that name makes it \"TEXT 2\"); default: ask each caller,\n"
      "                   offering \"" + std::string(kDefaultNameBase) + " N\" for the Nth call\n"
      "  --minutes N      minutes for each call, 1-65535 (default " + std::to_string(d.minutes) + ")\n"
      "  --daily-minutes N\n"
      "                   minutes a caller has a day, across calls, 0-1440 (default 0:\n"
      "                   no daily limit)\n"
      "  --passwords      telnet callers log in with a password (a new caller\n"
      "                   chooses one, typed twice); without it a telnet caller\n"
      "                   is the name given, and a name that has a password is\n"
      "                   refused\n"
      "  --fresh          forget the callers the tree remembers\n"
      "  --ansi | --avatar | --plain\n"
      "                   the caller's terminal (default --ansi)\n"
      "  --utf8 | --cp437 the caller's terminal shows UTF-8, or CP437 (default: the\n"
      "                   door finds out for each call)\n"
      "  --drop ra | door32 | doorsys | bbsdev | chain | doorfile | callinfo | tribbs\n"
      "                   the drop files each call gets (default ra): ra writes\n"
      "                   EXITINFO.BBS and DORINFO1.DEF and maps the connection as\n"
      "                   DOOR_COM1; door32 writes DOOR32.SYS naming the connection's\n"
      "                   descriptor and starts the door with its path (DOOR_COM1\n"
      "                   then gives options only: DOOR_COM1=telnet,auto, or\n"
      "                   telnet,utf8 or telnet for --utf8 or --cp437); doorsys\n"
      "                   writes DOOR.SYS (COM1) and starts the door with its path;\n"
      "                   bbsdev writes BBSDEV.DRP naming the connection's descriptor\n"
      "                   (and the code page for --utf8 or --cp437) and names it in\n"
      "                   BBSDEV_DRP; chain, doorfile, callinfo and tribbs write\n"
      "                   CHAIN.TXT, DOORFILE.SR, CALLINFO.BBS or TRIBBS.SYS (COM1)\n"
      "                   and start the door with its path\n"
      "  --sysop-command N=TEXT\n"
      "                   CONFIG.RA's sysop command N, 1-10, run by Alt-FN at the\n"
      "                   door's seat: #NAME shows the text file NAME, other text is\n"
      "                   a command (at most 60 characters; may be repeated)\n"
      "  --config FILE    the settings of an INI file's [door-node] section, the long\n"
      "                   options as keys (\"nodes = 16\", \"passwords = yes\");\n"
      "                   options given here win; SIGHUP reads it again\n"
      "  --check          say what door-node would do, and do nothing\n"
      "  -h, --help       this text\n"
      "  --version        door-node's version (the kit's)\n";
  return text;
}

}  // namespace doornode
