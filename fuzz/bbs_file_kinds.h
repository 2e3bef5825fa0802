// The BBS files the bbs_files target feeds the door, and the tree each
// input runs on: a two-node tree made by bbstree, the caller on node 1,
// with every file below in a small sane form. An input's first byte picks
// one file (byte % kBbsFileKinds) and how the call is made (byte /
// kBbsFileKinds: bit 0 an AVATAR caller, else ANSI; bit 1 a local call);
// the rest of the input replaces that file's content.
#pragma once

#include <cstdint>
#include <string>

#include "ra-files/bbstree.h"

using namespace qova::rt;

namespace fuzzfiles {

enum class BbsFile : uint8_t {
  kExitInfo,
  kConfig,
  kModem,
  kLimits,
  kLanguage,
  kPrompts,       // the language's .RAL prompt file
  kUserOn,
  kDorInfo,
  kPageStat,
  kMsgInfo,
  kUsers,
  kFileGroups,
  kMsgGroups,
  kRumours,
  kNodeMessages,  // NODE1.RA, the caller's node
  kDisplay,       // the text file FUZZ shown from the door's directory
};
inline constexpr int kBbsFileKinds = 16;

// A short name for seed files ("exitinfo", "config", ...).
const char* KindName(BbsFile kind);

struct Call {
  bool avatar = false;
  bool local = false;
};
inline BbsFile KindOf(uint8_t pick) { return static_cast<BbsFile>(pick % kBbsFileKinds); }
inline Call CallOf(uint8_t pick) {
  const int v = pick / kBbsFileKinds;
  return Call{(v & 1) != 0, (v & 2) != 0};
}
inline uint8_t Pick(BbsFile kind, Call call) {
  return static_cast<uint8_t>(static_cast<int>(kind) + kBbsFileKinds * ((call.avatar ? 1 : 0) | (call.local ? 2 : 0)));
}

// The tree's options for a call.
bbstree::TreeOptions OptionsFor(Call call);

// The sane content of a file of the tree (paths inside are relative to the
// node directory, so the same bytes serve every tree).
std::string SampleContent(BbsFile kind, Call call);

// Where the file lives in a tree made by MakeTree; doorDir is the door's
// directory (ends in "/").
std::string PathIn(BbsFile kind, const bbstree::Tree& tree, const std::string& doorDir, Call call);

}  // namespace fuzzfiles
