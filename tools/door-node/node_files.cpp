/*
 * Fills one bbstree::TreeOptions from the options and the caller's standing and hands it to the
 * bbstree makers, so a call's drop files and its USERON.BBS record agree. CheckNodeTree has to
 * come before MakeNodeTree, as it only plans and checks paths; WriteCallerFiles and ClearCaller
 * then bracket each call. WrittenBackMinutes reads what the door left, so it must run before the
 * node's next WriteCallerFiles. Nodes count from 1, while nodeDirs is indexed from 0.
 */
#include "door-node/node_files.h"

#include <algorithm>
#include <filesystem>
#include <vector>

#include "door-node/authorized_keys.h"
#include "door-node/board_drop_file.h"
#include "door-node/door_program.h"
#include "door-node/ssh_host.h"
#include "door-node/user_file.h"
#include "door-node/tree_lock.h"
#include "ra-files/tree_guard.h"

namespace doornode {

namespace {

// An empty name stands for a node without a caller and leaves handle and location empty too. The
// handle is the name's first word: "Ann Lee" gives "Ann", and a name without a space is taken
// whole, since find then returns npos.
bbstree::TreeOptions CallerOptions(const Options& o, int node, const std::string& name) {
  bbstree::TreeOptions t;
  t.name = name;
  t.handle = name.substr(0, name.find(' '));
  t.location = name.empty() ? "" : "Telnet";
  t.baud = 38400;
  t.graphics = o.graphics;
  t.minutes = static_cast<uint16_t>(o.minutes);
  t.nodes = o.nodes;
  t.multiNode = true;
  t.node = node;
  t.comPort = 1;
  t.sysopCommands = o.sysopCommands;
  return t;
}

// A drop file is written over the node's last one in place (see
// WriteBytesInPlace), never through a link in its place.
void WriteDropFile(const std::string& path, const std::string& text) {
  bbstree::WriteBytesInPlace(path, text.data(), text.size());
}

}  // namespace

bbstree::Tree CheckNodeTree(const Options& options) {
  bbstree::Tree tree = bbstree::PlanTree(options.tree, CallerOptions(options, 1, ""));
  // A file that WriteCallerFiles newly writes must be named here or by NodeDropFileNames(), or it
  // goes unchecked.
  std::vector<std::string> files{TreeLockFile(tree.root), HostKeyFile(tree.root), UserFile::PathIn(tree.root),
                                 UserFile::PathIn(tree.root) + ".new"};
  for (const std::string& dir : tree.nodeDirs)
    for (const std::string& name : NodeDropFileNames()) files.push_back(dir + name);
  bbstree::CheckTreePaths(tree.root, {SeatDir(tree), AuthorizedKeysDir(tree.root)}, files);
  return tree;
}

bbstree::Tree MakeNodeTree(const Options& options) {
  return bbstree::MakeTree(options.tree, CallerOptions(options, 1, ""));
}

void WriteCallerFiles(const Options& options, const bbstree::Tree& tree, int node, const std::string& name,
                      const CallerStanding& standing) {
  bbstree::TreeOptions t = CallerOptions(options, node, name);
  // Replaces the full allowance that CallerOptions set with what the caller has left today.
  t.minutes = static_cast<uint16_t>(standing.minutesLeft);
  t.timesCalled = standing.timesOn;
  t.elapsed = static_cast<int16_t>(standing.minutesToday);
  t.lastDate = standing.lastDate;
  // node must be from 1 to the number of nodeDirs; the index is not checked.
  const std::string& dir = tree.nodeDirs[node - 1];
  switch (options.drop) {
    case DropFile::kRa: {
      const auto exitInfo = bbstree::MakeExitInfo(t);
      bbstree::WriteBytesInPlace(dir + "EXITINFO.BBS", exitInfo.data(), exitInfo.kSize);
      WriteDropFile(dir + "DORINFO1.DEF", bbstree::MakeDorInfo(t));
      break;
    }
    case DropFile::kDoor32:
      WriteDropFile(dir + DropFileName(options.drop), bbstree::MakeDoor32Sys(t, kDoorLineDescriptor));
      break;
    case DropFile::kDoorSys:
      WriteDropFile(dir + DropFileName(options.drop), bbstree::MakeDoorSys(t));
      break;
    default:
      WriteDropFile(dir + DropFileName(options.drop), BoardDropFileText(options, t, kDoorLineDescriptor));
      break;
  }
  bbstree::WriteUserOnRecord(tree.userOnFile, node,
                             bbstree::MakeUserOn(t.name, t.handle, t.location, static_cast<uint8_t>(node)));
}

int WrittenBackMinutes(const Options& options, const bbstree::Tree& tree, int node) {
  if (options.drop != DropFile::kRa) return -1;
  std::vector<uint8_t> bytes;
  try {
    bytes = bbstree::ReadBytes(tree.nodeDirs[node - 1] + "EXITINFO.BBS");
  } catch (const std::exception&) {
    return -1;
  }
  // The copy below takes exactly kSize bytes, so a shorter file would be read past its end; bytes
  // beyond kSize are ignored.
  if (bytes.size() < exitinfo::kSize) return -1;
  ExitInfoImage image;
  std::copy(bytes.begin(), bytes.begin() + exitinfo::kSize, image.data());
  const int used = image.Get(exitinfo::elapsed);
  // A negative count is reported as -1, the value that means no record.
  return used < 0 ? -1 : used;
}

std::string ActivityLog(const Options& options, const bbstree::Tree& tree) {
  if (options.drop == DropFile::kRa) return tree.logFile;
  // A door at /bbs/door/run gives /bbs/door/QOVA.LOG.
  return (std::filesystem::path(options.door).parent_path() / "QOVA.LOG").string();
}

void ClearCaller(const bbstree::Tree& tree, int node) {
  bbstree::WriteUserOnRecord(tree.userOnFile, node, bbstree::MakeUserOn("", "", "", static_cast<uint8_t>(node)));
}

}  // namespace doornode
