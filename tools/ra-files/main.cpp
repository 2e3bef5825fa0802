// ra-files: makes a BBS tree for the rumour door and prints its files.
//
//   ra-files make <dir> [options]     the RA directory and the node directories
//   ra-files prompts <list.txt> <out.RAL>   a prompt file from a "number colour text" list
//   ra-files dump <file>              the fields of EXITINFO.BBS, CONFIG.RA, MODEM.RA,
//                                     USERON.BBS, LIMITS.RA or LANGUAGE.RA
//   ra-files --help                   the usage, on standard output
//
// A bad command line names the option and the value and exits with 2; a
// file that cannot be read or written exits with 1.
#include <getopt.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/long_options.h"
#include "cli/number_option.h"
#include "ra-files/bbstree.h"

using namespace qova::rt;

namespace {

// The ranges and defaults here are only text. ParseMake enforces the ranges and TreeOptions holds
// the defaults, so a change to either must be made here too.
const char kUsage[] =
    "usage: ra-files make <dir> [options]\n"
    "       ra-files prompts <list.txt> <out.RAL>\n"
    "       ra-files dump <file>\n"
    "       ra-files --help\n"
    "make options:\n"
    "  --name TEXT       the caller's name (default \"Joe Caller\"; may be empty)\n"
    "  --baud N          connect speed 0-65535, 0 = a local call (default 0)\n"
    "  --ansi | --avatar | --plain   the caller's terminal (default --ansi)\n"
    "  --minutes N       minutes left for the call, 0-65535 (default 60)\n"
    "  --security N      security level 0-65535 (default 100)\n"
    "  --status-page N   sysop status page 1-10 (10 = none; default 1)\n"
    "  --nodes N         node directories node1..nodeN, 1-250 (N > 1 is multi-node; default 1)\n"
    "  --multi-node      multi-node even with one node\n"
    "  --node N          the caller's node, 1-250 (default 1)\n"
    "  --com N           COM port 0-9 on DORINFO1.DEF's fourth line (default 1)\n"
    "  --prompts FILE    prompt list for ENGLISH.RAL (default: a small English list)\n"
    "  --dos-paths       CONFIG.RA paths as C:\\RA\\..., the tree as drive C (DOOR_DRIVE_C)\n"
    "  --lowercase       file names on disk in lower case\n"
    "  --sysop-command N=TEXT   CONFIG.RA's sysop command N, 1-10, run by Alt-FN:\n"
    "                    #NAME shows the text file NAME, other text is a command\n"
    "                    (at most 60 characters; the option may be repeated)\n";

// Returns the exit code, so that a command can end with "return UsageError(...)".
int UsageError(const std::string& problem) {
  std::cerr << "ra-files: " << problem << "\n"
            << "Try 'ra-files --help'.\n";
  return 2;
}

std::string ReadFileText(const std::string& path) {
  // The bytes are taken as they are, with no change to line ends. A file that cannot be read
  // throws from ReadBytes and reaches the handler in main.
  std::vector<uint8_t> b = bbstree::ReadBytes(path);
  return std::string(b.begin(), b.end());
}

enum OptionId {
  // The ids start above any character value, so none can be mistaken for 'h' or for the '?' and
  // ':' that getopt_long returns on errors.
  kName = 1000, kBaud, kAnsi, kAvatar, kPlain, kMinutes, kSecurity, kStatusPage, kNodes, kMultiNode, kNode, kCom,
  kPrompts, kDosPaths, kLowercase, kSysopCommand, kHelp
};

// With a null flag pointer getopt_long returns the id in the last column. The row of zeros ends
// the table and must stay last. The error texts take an option's name from this table as well.
const option kMakeOptions[] = {
    {"name", required_argument, nullptr, kName},         {"baud", required_argument, nullptr, kBaud},
    {"ansi", no_argument, nullptr, kAnsi},               {"avatar", no_argument, nullptr, kAvatar},
    {"plain", no_argument, nullptr, kPlain},             {"minutes", required_argument, nullptr, kMinutes},
    {"security", required_argument, nullptr, kSecurity}, {"status-page", required_argument, nullptr, kStatusPage},
    {"nodes", required_argument, nullptr, kNodes},       {"multi-node", no_argument, nullptr, kMultiNode},
    {"node", required_argument, nullptr, kNode},         {"com", required_argument, nullptr, kCom},
    {"prompts", required_argument, nullptr, kPrompts},   {"dos-paths", no_argument, nullptr, kDosPaths},
    {"lowercase", no_argument, nullptr, kLowercase},     {"sysop-command", required_argument, nullptr, kSysopCommand},
    {"help", no_argument, nullptr, kHelp},
    {nullptr, 0, nullptr, 0},
};


// Parses make's options (argv[0] is "make"); the directory is the one
// argument that is not an option. A bad command line is a cli::OptionError.
// false when --help was asked for.
bool ParseMake(int argc, char** argv, bbstree::TreeOptions* o, std::string* dir) {
  // Zero makes glibc's getopt start afresh, its inner state included.
  optind = 0;
  // getopt prints nothing itself; errors are reported through OptionError, so they all get the
  // same form and exit code.
  opterr = 0;
  for (;;) {
    // The leading ':' makes a missing argument come back as ':' instead of '?', so the two
    // mistakes can be told apart.
    int c = ::getopt_long(argc, argv, ":h", kMakeOptions, nullptr);
    if (c == -1) break;
    // Reads the option being handled through c and optarg, so it is only valid for options that
    // take an argument.
    auto number = [&](const char* what, long min, long max) {
      return cli::NumberOption(cli::LongOptionName(kMakeOptions, c), optarg, what, min, max);
    };
    switch (c) {
      case kName: o->name = optarg; break;
      // NumberOption is given the limits of the field, so the cast cannot cut the value; the same
      // holds for the narrowing casts below.
      case kBaud: o->baud = static_cast<uint16_t>(number("a speed in bps", 0, 65535)); break;
      case kAnsi: o->graphics = bbstree::Graphics::kAnsi; break;
      case kAvatar: o->graphics = bbstree::Graphics::kAvatar; break;
      case kPlain: o->graphics = bbstree::Graphics::kPlain; break;
      case kMinutes: o->minutes = static_cast<uint16_t>(number("a number of minutes", 0, 65535)); break;
      case kSecurity: o->security = static_cast<uint16_t>(number("a security level", 0, 65535)); break;
      case kStatusPage: o->statusPage = static_cast<uint8_t>(number("a status page", 1, 10)); break;
      case kNodes: o->nodes = static_cast<int>(number("a number of nodes", 1, 250)); break;
      case kMultiNode: o->multiNode = true; break;
      case kNode: o->node = static_cast<int>(number("a node number", 1, 250)); break;
      case kCom: o->comPort = static_cast<uint8_t>(number("a COM port number", 0, 9)); break;
      // The list is read during parsing, so an unreadable file ends the run before any part of the
      // tree is made. An empty file leaves promptList empty, which selects the built-in list.
      case kPrompts: o->promptList = ReadFileText(optarg); break;
      case kDosPaths: o->dosPaths = true; break;
      case kLowercase: o->lowercase = true; break;
      case kSysopCommand: {
        std::string problem;
        // Each use of the option works on the same array, so repeated options add up: "3=#NEWS"
        // and then "4=#RULES" set Alt-F3 and Alt-F4.
        if (!bbstree::SetSysopCommand(optarg, &o->sysopCommands, &problem))
          throw cli::OptionError(cli::LongOptionName(kMakeOptions, c) + ": " + problem);
        break;
      }
      case 'h':
      // Parsing stops here with dir unset. A mistake before --help is still reported, one after it
      // is never reached.
      case kHelp: return false;
      // Takes the '?' and ':' results. The loop relies on this call to throw, since nothing after
      // it ends the parse.
      default: cli::ThrowGetoptError(kMakeOptions, c, argv);
    }
  }
  // GNU getopt has moved the arguments that are not options to the end, so the directory may stand
  // before, between or after the options.
  if (optind >= argc) throw cli::OptionError("make needs a directory");
  // For "make a b" optind is 1 and argc 3, so the message names "b", the first argument too many.
  if (optind + 1 < argc) throw cli::OptionError(std::string("unexpected argument ") + argv[optind + 1]);
  *dir = argv[optind];
  return true;
}

int Make(int argc, char** argv) {
  bbstree::TreeOptions o;
  std::string dir;
  if (!ParseMake(argc, argv, &o, &dir)) {
    std::cout << kUsage;
    return 0;
  }
  // MakeTree throws on failure, so the paths below are printed only for a tree that was fully
  // written.
  bbstree::Tree t = bbstree::MakeTree(dir, o);
  std::cout << "RA directory:  " << t.raDir << "\n";
  for (const std::string& d : t.nodeDirs) std::cout << "node directory: " << d << "\n";
  std::cout << "EXITINFO.BBS:  " << t.exitInfoFile << "\n";
  // With DOS paths the door must also be told which host directory is drive C; otherwise RA is the
  // host path itself.
  if (o.dosPaths)
    std::cout << "set DOOR_DRIVE_C=" << t.root << " RA=C:\\RA\n";
  else
    std::cout << "set RA=" << t.raDir << "\n";
  return 0;
}

int Prompts(const std::vector<std::string>& args) {
  if (args.size() != 2) return UsageError("prompts needs a list file and a prompt file");
  std::vector<uint8_t> image;
  std::string error;
  // The whole list is parsed before the output is opened, so a mistake in it leaves an existing
  // prompt file as it was.
  if (!bbstree::BuildPromptsFromList(ReadFileText(args[0]), &image, &error)) {
    std::cerr << "ra-files: " << args[0] << ": " << error << "\n";
    return 1;
  }
  bbstree::WriteBytes(args[1], image.data(), image.size());
  return 0;
}

int Dump(const std::vector<std::string>& args) {
  if (args.size() != 1) return UsageError("dump needs one file");
  std::string out, error;
  // The text is collected first, so a failed dump prints no fields on standard output.
  if (!bbstree::DumpFile(args[0], &out, &error)) {
    std::cerr << "ra-files: " << error << "\n";
    return 1;
  }
  std::cout << out;
  return 0;
}

bool AsksForHelp(const std::string& arg) { return arg == "--help" || arg == "-h" || arg == "help"; }

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return UsageError("a command is needed: make, prompts or dump");
  std::string command = argv[1];
  // argc is at least 2 here, so the range is valid, and empty when only a command was given.
  std::vector<std::string> args(argv + 2, argv + argc);
  // make is left out because ParseMake finds --help anywhere among its options. For prompts and
  // dump only the first argument counts, so a file named "help" has to be given as "./help".
  if (AsksForHelp(command) || ((command == "prompts" || command == "dump") && !args.empty() && AsksForHelp(args[0]))) {
    std::cout << kUsage;
    return 0;
  }
  try {
    // Shifted by one so that "make" takes the place of the program name, which getopt skips.
    if (command == "make") return Make(argc - 1, argv + 1);
    if (command == "prompts") return Prompts(args);
    if (command == "dump") return Dump(args);
  } catch (const cli::OptionError& e) {
    // Option errors are caught ahead of the general handler, so they exit with 2 and point to
    // --help, while failures with files exit with 1.
    return UsageError(e.what());
  } catch (const std::exception& e) {
    std::cerr << "ra-files: " << e.what() << "\n";
    return 1;
  }
  // Reached only when no command matched, as each branch above returns.
  return UsageError("unknown command " + command);
}
