#include "door-node/node_files.h"

namespace doornode {

namespace {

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
  return t;
}

}  // namespace

bbstree::Tree MakeNodeTree(const Options& options) {
  return bbstree::MakeTree(options.tree, CallerOptions(options, 1, ""));
}

void WriteCallerFiles(const Options& options, const bbstree::Tree& tree, int node, const std::string& name) {
  bbstree::TreeOptions t = CallerOptions(options, node, name);
  const std::string& dir = tree.nodeDirs[node - 1];
  bbstree::WriteImage(dir + "EXITINFO.BBS", bbstree::MakeExitInfo(t));
  bbstree::WriteText(dir + "DORINFO1.DEF", bbstree::MakeDorInfo(t));
  bbstree::WriteUserOnRecord(tree.userOnFile, node,
                             bbstree::MakeUserOn(t.name, t.handle, t.location, static_cast<uint8_t>(node)));
}

void ClearCaller(const bbstree::Tree& tree, int node) {
  bbstree::WriteUserOnRecord(tree.userOnFile, node, bbstree::MakeUserOn("", "", "", static_cast<uint8_t>(node)));
}

}  // namespace doornode
