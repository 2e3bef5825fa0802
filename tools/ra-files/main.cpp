// ra-files: makes a BBS tree for the rumour door and prints its files.
//
//   ra-files make <dir> [options]     the RA directory and the node directories
//   ra-files prompts <list.txt> <out.RAL>   a prompt file from a "number colour text" list
//   ra-files dump <file>              the fields of EXITINFO.BBS, CONFIG.RA, MODEM.RA,
//                                     USERON.BBS, LIMITS.RA or LANGUAGE.RA
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "ra-files/bbstree.h"

namespace {

int Usage() {
  std::cerr <<
      "usage: ra-files make <dir> [options]\n"
      "       ra-files prompts <list.txt> <out.RAL>\n"
      "       ra-files dump <file>\n"
      "make options:\n"
      "  --name TEXT       the caller's name (default \"Joe Caller\"; may be empty)\n"
      "  --baud N          connect speed, 0 = a local call (default 0)\n"
      "  --ansi | --avatar | --plain   the caller's terminal (default --ansi)\n"
      "  --minutes N       minutes left for the call (default 60)\n"
      "  --security N      security level (default 100)\n"
      "  --status-page N   sysop status page 1..10 (10 = none; default 1)\n"
      "  --nodes N         node directories node1..nodeN (N > 1 is multi-node)\n"
      "  --multi-node      multi-node even with one node\n"
      "  --node N          the caller's node (default 1)\n"
      "  --com N           COM port on DORINFO1.DEF's fourth line (default 1)\n"
      "  --prompts FILE    prompt list for ENGLISH.RAL (default: a small English list)\n"
      "  --dos-paths       CONFIG.RA paths as C:\\RA\\..., the tree as drive C (DOOR_DRIVE_C)\n"
      "  --lowercase       file names on disk in lower case\n";
  return 2;
}

bool ParseNumber(const std::string& s, long min, long max, long* v) {
  if (s.empty()) return false;
  char* end = nullptr;
  long n = std::strtol(s.c_str(), &end, 10);
  if (*end != '\0' || n < min || n > max) return false;
  *v = n;
  return true;
}

std::string ReadFileText(const std::string& path) {
  std::vector<uint8_t> b = bbstree::ReadBytes(path);
  return std::string(b.begin(), b.end());
}

int Make(const std::vector<std::string>& args) {
  if (args.empty()) return Usage();
  bbstree::TreeOptions o;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&]() -> const std::string* {
      if (i + 1 >= args.size()) return nullptr;
      return &args[++i];
    };
    auto number = [&](long min, long max, long* v) {
      const std::string* s = value();
      if (!s || !ParseNumber(*s, min, max, v)) {
        std::cerr << "ra-files: " << a << " needs a number from " << min << " to " << max << "\n";
        return false;
      }
      return true;
    };
    long n = 0;
    if (a == "--name") {
      const std::string* s = value();
      if (!s) return Usage();
      o.name = *s;
    } else if (a == "--baud") {
      if (!number(0, 65535, &n)) return 2;
      o.baud = static_cast<uint16_t>(n);
    } else if (a == "--ansi") {
      o.graphics = bbstree::Graphics::kAnsi;
    } else if (a == "--avatar") {
      o.graphics = bbstree::Graphics::kAvatar;
    } else if (a == "--plain") {
      o.graphics = bbstree::Graphics::kPlain;
    } else if (a == "--minutes") {
      if (!number(0, 65535, &n)) return 2;
      o.minutes = static_cast<uint16_t>(n);
    } else if (a == "--security") {
      if (!number(0, 65535, &n)) return 2;
      o.security = static_cast<uint16_t>(n);
    } else if (a == "--status-page") {
      if (!number(1, 10, &n)) return 2;
      o.statusPage = static_cast<uint8_t>(n);
    } else if (a == "--nodes") {
      if (!number(1, 250, &n)) return 2;
      o.nodes = static_cast<int>(n);
    } else if (a == "--multi-node") {
      o.multiNode = true;
    } else if (a == "--node") {
      if (!number(1, 250, &n)) return 2;
      o.node = static_cast<int>(n);
    } else if (a == "--com") {
      if (!number(0, 9, &n)) return 2;
      o.comPort = static_cast<uint8_t>(n);
    } else if (a == "--prompts") {
      const std::string* s = value();
      if (!s) return Usage();
      o.promptList = ReadFileText(*s);
    } else if (a == "--dos-paths") {
      o.dosPaths = true;
    } else if (a == "--lowercase") {
      o.lowercase = true;
    } else {
      std::cerr << "ra-files: unknown option " << a << "\n";
      return Usage();
    }
  }
  bbstree::Tree t = bbstree::MakeTree(args[0], o);
  std::cout << "RA directory:  " << t.raDir << "\n";
  for (const std::string& d : t.nodeDirs) std::cout << "node directory: " << d << "\n";
  std::cout << "EXITINFO.BBS:  " << t.exitInfoFile << "\n";
  if (o.dosPaths)
    std::cout << "set DOOR_DRIVE_C=" << t.root << " RA=C:\\RA\n";
  else
    std::cout << "set RA=" << t.raDir << "\n";
  return 0;
}

int Prompts(const std::vector<std::string>& args) {
  if (args.size() != 2) return Usage();
  std::vector<uint8_t> image;
  std::string error;
  if (!bbstree::BuildPromptsFromList(ReadFileText(args[0]), &image, &error)) {
    std::cerr << "ra-files: " << args[0] << ": " << error << "\n";
    return 1;
  }
  bbstree::WriteBytes(args[1], image.data(), image.size());
  return 0;
}

int Dump(const std::vector<std::string>& args) {
  if (args.size() != 1) return Usage();
  std::string out, error;
  if (!bbstree::DumpFile(args[0], &out, &error)) {
    std::cerr << "ra-files: " << error << "\n";
    return 1;
  }
  std::cout << out;
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  std::string command = argv[1];
  std::vector<std::string> args(argv + 2, argv + argc);
  try {
    if (command == "make") return Make(args);
    if (command == "prompts") return Prompts(args);
    if (command == "dump") return Dump(args);
  } catch (const std::exception& e) {
    std::cerr << "ra-files: " << e.what() << "\n";
    return 1;
  }
  return Usage();
}
