#include "door-node/options.h"

#include <getopt.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "cli/long_options.h"
#include "cli/number_option.h"
#include "door-node/caller_name.h"

namespace doornode {

namespace {

std::string SelfDir() {
  std::error_code ec;
  auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string(".") : self.parent_path().string();
}

enum OptionId {
  kPort = 1000, kTree, kDoor, kName, kNodes, kMinutes, kAnsi, kAvatar, kPlain, kUtf8, kCp437, kDrop, kSysopCommand, kHelp,
  kVersion
};

const option kLongOptions[] = {
    {"port", required_argument, nullptr, kPort},       {"tree", required_argument, nullptr, kTree},
    {"door", required_argument, nullptr, kDoor},       {"name", required_argument, nullptr, kName},
    {"nodes", required_argument, nullptr, kNodes},     {"minutes", required_argument, nullptr, kMinutes},
    {"ansi", no_argument, nullptr, kAnsi},             {"avatar", no_argument, nullptr, kAvatar},
    {"plain", no_argument, nullptr, kPlain},           {"utf8", no_argument, nullptr, kUtf8},
    {"cp437", no_argument, nullptr, kCp437},           {"drop", required_argument, nullptr, kDrop},
    {"sysop-command", required_argument, nullptr, kSysopCommand},
    {"help", no_argument, nullptr, kHelp},           {"version", no_argument, nullptr, kVersion},
    {nullptr, 0, nullptr, 0},
};

}  // namespace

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

Parsed ParseOptions(int argc, char** argv) {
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
      case kPort: o.port = static_cast<int>(cli::NumberOption(name, optarg, "a port number", 1, 65535)); break;
      case kNodes: o.nodes = static_cast<int>(cli::NumberOption(name, optarg, "a number of nodes", 1, 9)); break;
      case kMinutes:
        o.minutes = static_cast<int>(cli::NumberOption(name, optarg, "a number of minutes", 1, 65535));
        break;
      case kTree: o.tree = optarg; break;
      case kDoor: o.door = optarg; break;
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
  if (o.door.empty()) o.door = DefaultDoor();
  if (o.tree.empty()) o.tree = DefaultTree();
  return p;
}

std::string HelpText() {
  Options d;
  std::string text =
      "usage: door-node [options]\n"
      "A small BBS for trying the rumour door over telnet. Each caller who connects to\n"
      "127.0.0.1 gets a free node, is asked for a name, and meets the door on the\n"
      "connection; a caller beyond the nodes is told that all nodes are busy.\n"
      "\n"
      "  --port N         the TCP port on 127.0.0.1, 1-65535 (default " + std::to_string(d.port) + ")\n"
      "  --nodes N        how many nodes, 1-9 (default " + std::to_string(d.nodes) + ")\n"
      "  --tree DIR       the BBS tree, made afresh at start (default " + DefaultTree() + ")\n"
      "  --door PATH      the door program (default " + DefaultDoor() + ")\n"
      "  --name TEXT      the caller's name, without asking (another node's caller of\n"
      "                   that name makes it \"TEXT 2\"); default: ask each caller,\n"
      "                   offering \"" + std::string(kDefaultNameBase) + " N\" for the Nth call\n"
      "  --minutes N      minutes for each call, 1-65535 (default " + std::to_string(d.minutes) + ")\n"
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
      "  -h, --help       this text\n"
      "  --version        door-node's version (the kit's)\n";
  return text;
}

}  // namespace doornode
