#include "door-node/node_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>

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

// A drop file written over the node's last one in place and cut to its new
// length. Not truncated to nothing first: ext4 starts writing out at close a
// file that was emptied and written again (its guard for files replaced that
// way), which cost about half a millisecond a file on every caller's way in.
void WriteDropFile(const std::string& path, const void* bytes, std::size_t n) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) throw std::runtime_error("cannot create " + path + ": " + std::strerror(errno));
  const char* p = static_cast<const char*>(bytes);
  std::size_t done = 0;
  while (done < n) {
    ssize_t w = ::pwrite(fd, p + done, n - done, static_cast<off_t>(done));
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) break;
    done += static_cast<std::size_t>(w);
  }
  const bool ok = done == n && ::ftruncate(fd, static_cast<off_t>(n)) == 0;
  const int error = errno;
  ::close(fd);
  if (!ok) throw std::runtime_error("cannot write " + path + ": " + std::strerror(error));
}

void WriteDropFile(const std::string& path, const std::string& text) { WriteDropFile(path, text.data(), text.size()); }

}  // namespace

bbstree::Tree MakeNodeTree(const Options& options) {
  return bbstree::MakeTree(options.tree, CallerOptions(options, 1, ""));
}

void WriteCallerFiles(const Options& options, const bbstree::Tree& tree, int node, const std::string& name) {
  bbstree::TreeOptions t = CallerOptions(options, node, name);
  const std::string& dir = tree.nodeDirs[node - 1];
  switch (options.drop) {
    case DropFile::kRa: {
      const auto exitInfo = bbstree::MakeExitInfo(t);
      WriteDropFile(dir + "EXITINFO.BBS", exitInfo.data(), exitInfo.kSize);
      WriteDropFile(dir + "DORINFO1.DEF", bbstree::MakeDorInfo(t));
      break;
    }
    case DropFile::kDoor32:
      WriteDropFile(dir + DropFileName(options.drop), bbstree::MakeDoor32Sys(t, kDoorLineDescriptor));
      break;
    case DropFile::kDoorSys:
      WriteDropFile(dir + DropFileName(options.drop), bbstree::MakeDoorSys(t));
      break;
  }
  bbstree::WriteUserOnRecord(tree.userOnFile, node,
                             bbstree::MakeUserOn(t.name, t.handle, t.location, static_cast<uint8_t>(node)));
}

std::string ActivityLog(const Options& options, const bbstree::Tree& tree) {
  if (options.drop == DropFile::kRa) return tree.logFile;
  return (std::filesystem::path(options.door).parent_path() / "QOVA.LOG").string();
}

void ClearCaller(const bbstree::Tree& tree, int node) {
  bbstree::WriteUserOnRecord(tree.userOnFile, node, bbstree::MakeUserOn("", "", "", static_cast<uint8_t>(node)));
}

}  // namespace doornode
