// Every BBS file the door reads, one per input (see bbs_file_kinds.h for how
// the first byte picks it). The door starts in-process on a tree made by
// bbstree, exactly as RunDoorProgram runs it (its ends, planned or fatal,
// are expected), and then runs each of its readers once: the rumours, the
// prompts, the security limits, the paging status, the control codes that
// read MSGINFO.BBS, USERS.BBS and the group files, the node messages shown
// at a clear screen, and a text file.
//
// The tree is made once per process and put back before every input: files
// the door made are removed and every file of the tree is written again in
// its sane form (the input's in the input's form), so each input starts
// from the same tree as a freshly made one, without making and removing
// directories per input.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "app/rumour_store.h"
#include "bbs_file_kinds.h"
#include "comm/door_console.h"
#include "comm/terminal.h"
#include "core/call_facts.h"
#include "door/door_hooks.h"
#include "door/exit_handler.h"
#include "door/ra_config.h"
#include "door/start_door.h"
#include "fuzz_support.h"
#include "platform/host.h"
#include "ra-files/bbstree.h"
#include "services/display_file.h"
#include "services/language.h"
#include "services/node_files.h"
#include "services/security_limits.h"
#include "sysop/control_codes.h"
#include "services/language_state.h"

using namespace qova::rt;
using namespace rumour;

namespace {

using fuzzfiles::BbsFile;
using fuzzsupport::Fail;

// Prompt numbers asked for: every one a language file can hold, and past it.
constexpr uint16_t kLastPromptAsked = 1000;

// The codes whose text comes from MSGINFO.BBS (^K C, D, E), USERS.BBS (^K H)
// and the file and message group files (^F #, ^F )).
const char kFileCodes[] = "\x0b" "C\x0b" "D\x0b" "E\x0b" "H\x06#\x06)";

// The files that choose the prompt file the door opens or are it: the
// caller's language number (EXITINFO.BBS, or DORINFO1.DEF beside it), where
// LANGUAGE.RA is looked for (CONFIG.RA), the language record, the prompts.
bool PromptsVary(BbsFile kind) {
  switch (kind) {
    case BbsFile::kExitInfo:
    case BbsFile::kDorInfo:
    case BbsFile::kConfig:
    case BbsFile::kLanguage:
    case BbsFile::kPrompts: return true;
    default: return false;
  }
}

// Whether the input may change the prompts read (set per input).
bool allPrompts = true;

void RunReaders() {
  InitRuntime();
  StartDoor();
  RumourTable rumours;
  LoadRumours(rumours);
  if (rumours.lineCount < 1 || rumours.lineCount > kMaxRumourLines) Fail("rumour table line count");
  if (allPrompts) {
    for (uint16_t n = 0; n <= kLastPromptAsked; ++n) GetPrompt(n);
  } else {
    // The tree's own prompt file, the same bytes for every such input: its
    // edges only (no prompt 0, the first, the last it holds and the one
    // after, the last asked), not all of it again.
    const uint16_t count = services::LanguageStateForTest().promptCount;
    for (uint16_t n : {uint16_t{0}, uint16_t{1}, static_cast<uint16_t>(count > 0 ? count - 1 : 0), count,
                       static_cast<uint16_t>(count + 1), kLastPromptAsked})
      GetPrompt(n);
  }
  ApplySecurityLimits(door.exitInfo.Get(exitinfo::security));
  ReadPageStatus();
  for (char c : std::string(kFileCodes)) ControlCodeFilter(static_cast<uint8_t>(c));
  DoorClrScr();  // shows NODE1.RA
  DisplayFile("FUZZ", PString(), true);
}

std::string WithoutSlash(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// Writes a file of the tree (never through a link the door could not have
// made anyway); false when it cannot.
bool WriteTreeFile(const std::string& path, const void* bytes, std::size_t n) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  const auto* p = static_cast<const uint8_t*>(bytes);
  bool ok = true;
  while (n > 0) {
    const ssize_t w = ::write(fd, p, n);
    if (w <= 0) {
      ok = false;
      break;
    }
    p += w;
    n -= static_cast<std::size_t>(w);
  }
  return ::close(fd) == 0 && ok;
}

// The bytes of a file of the tree (empty when it cannot be read).
std::vector<uint8_t> ReadTreeFile(const std::string& path) {
  std::vector<uint8_t> bytes;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return bytes;
  uint8_t buf[4096];
  for (;;) {
    const ssize_t r = ::read(fd, buf, sizeof buf);
    if (r <= 0) break;
    bytes.insert(bytes.end(), buf, buf + r);
  }
  ::close(fd);
  return bytes;
}

// The process's tree, made by bbstree on first use in the process's own
// directory, which is the host's root too: the BBS's directories (ra/,
// ra/txt/, node1/, node2/) and the door's (doors/rumour/) right below it,
// so that every path the door translates has as few components as the
// tree allows. Its directories are the same for every call; the files
// differ (the call's drop files, the display file's name), and so does
// what each input puts in one of them.
class PreparedTree {
 public:
  PreparedTree() : root_(fuzzsupport::ProcessRoot()), doorDir_(root_ + "/doors/rumour/") { Make(); }

  const std::string& Root() const { return root_; }
  const std::string& DoorDir() const { return doorDir_; }
  const bbstree::Tree& Tree() const { return tree_; }

  // Puts the tree back as a fresh one for the call, with the input's bytes
  // as the file of its kind.
  void Reset(BbsFile kind, fuzzfiles::Call call, const uint8_t* bytes, std::size_t n) {
    if (!Clean(call) || !WriteFiles(kind, call, bytes, n)) {
      Make();  // something the door cannot do happened to it: make it afresh
      if (!Clean(call) || !WriteFiles(kind, call, bytes, n)) Fail("cannot put the tree back");
    }
  }

 private:
  static int CallIndex(fuzzfiles::Call call) { return (call.avatar ? 1 : 0) | (call.local ? 2 : 0); }

  void Make() {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(root_, ec)) std::filesystem::remove_all(entry, ec);
    // Every call's tree has these directories and files at the same places
    // (bbstree's options change contents only); the sane contents are set by
    // Reset.
    tree_ = bbstree::MakeTree(root_, fuzzfiles::OptionsFor(fuzzfiles::Call{}));
    std::filesystem::create_directories(doorDir_);
    dirs_ = {WithoutSlash(tree_.root), WithoutSlash(tree_.raDir), tree_.raDir + "txt", root_ + "/doors",
             WithoutSlash(doorDir_)};
    for (const std::string& node : tree_.nodeDirs) dirs_.push_back(WithoutSlash(node));
    dirSet_ = std::set<std::string>(dirs_.begin(), dirs_.end());
    for (int c = 0; c < 4; ++c) {
      const fuzzfiles::Call call{(c & 1) != 0, (c & 2) != 0};
      files_[c].clear();
      for (int k = 0; k < fuzzfiles::kBbsFileKinds; ++k) {
        const auto each = static_cast<BbsFile>(k);
        files_[c].push_back({fuzzfiles::PathIn(each, tree_, doorDir_, call), fuzzfiles::SampleContent(each, call)});
      }
      fileSet_[c].clear();
      for (const auto& f : files_[c]) fileSet_[c].insert(f.path);
    }
  }

  // Removes whatever is not a file of the call's tree; false when a
  // directory of the tree is missing or is not one.
  bool Clean(fuzzfiles::Call call) {
    const std::set<std::string>& files = fileSet_[CallIndex(call)];
    for (const std::string& dir : dirs_) {
      DIR* d = ::opendir(dir.c_str());
      if (!d) return false;
      bool ok = true;
      while (const dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        const std::string path = dir + "/" + name;
        struct stat st;
        if (::lstat(path.c_str(), &st) != 0) {
          ok = false;
          continue;
        }
        if (dirSet_.count(path) != 0) {
          if (!S_ISDIR(st.st_mode)) ok = false;
          continue;
        }
        if (files.count(path) != 0 && S_ISREG(st.st_mode)) continue;  // written again below
        if (::unlink(path.c_str()) != 0) ok = false;
      }
      ::closedir(d);
      if (!ok) return false;
    }
    return true;
  }

  bool WriteFiles(BbsFile kind, fuzzfiles::Call call, const uint8_t* bytes, std::size_t n) {
    const std::vector<File>& files = files_[CallIndex(call)];
    for (int k = 0; k < fuzzfiles::kBbsFileKinds; ++k) {
      const File& f = files[static_cast<std::size_t>(k)];
      const bool ok = static_cast<BbsFile>(k) == kind ? WriteTreeFile(f.path, bytes, n)
                                                      : WriteTreeFile(f.path, f.content.data(), f.content.size());
      if (!ok) return false;
    }
    return true;
  }

  struct File {
    std::string path;
    std::string content;
  };

  std::string root_;
  std::string doorDir_;
  bbstree::Tree tree_;
  std::vector<std::string> dirs_;
  std::set<std::string> dirSet_;
  std::array<std::vector<File>, 4> files_;  // by CallIndex
  std::array<std::set<std::string>, 4> fileSet_;
};

// One coverage feature of libFuzzer's own per first byte: each file and
// call is a way in of its own. The seeds are the sane files themselves and
// behave alike, so without it libFuzzer kept a handful of small ones and
// never mutated the large files (CONFIG.RA, the prompts) from a whole one.
__attribute__((section("__libfuzzer_extra_counters"), used)) uint8_t pickCounters[256];

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const BbsFile kind = fuzzfiles::KindOf(data[0]);
  const fuzzfiles::Call call = fuzzfiles::CallOf(data[0]);
  pickCounters[data[0]] = 1;
  static PreparedTree* prepared = new PreparedTree;  // never destroyed: removed with the process's root
  prepared->Reset(kind, call, data + 1, size - 1);
  const bbstree::Tree& tree = prepared->Tree();
  const std::string& doorDir = prepared->DoorDir();
  allPrompts = PromptsVary(kind);

  fuzzsupport::ConfinedHost host(prepared->Root());
  platform::InstallHost(&host);
  ResetDoor();

  host.SetProgramPath(doorDir + "rumour");
  host.SetEnv("RA", tree.raDir);
  if (host.Files().ChangeDir(tree.nodeDirs[0]) != 0) Fail("cannot enter the node directory");
  fuzzsupport::ScheduleCall(host);

  try {
    RunDoorProgram(RunReaders);
  } catch (const platform::FakeHostTimeout&) {
    Fail("the door waited past the carrier drop");
  }
  // Whatever the files held, a caller's record the door wrote back is there
  // whole as the door last had it.
  if (door.exitInfoWritten) {
    const std::vector<uint8_t> back = ReadTreeFile(host.Files().HostPath(door.exitInfoPath.str()));
    if (back.size() < exitinfo::kSize || !std::equal(door.exitInfo.data(), door.exitInfo.data() + exitinfo::kSize,
                                                     back.begin())) {
      Fail("EXITINFO.BBS not written back whole");
    }
  }
  RestoreLocalConsole();
  CloseLanguage();
  platform::InstallHost(nullptr);
  return 0;
}

// Every input allocates thousands of small blocks (the door's paths), and
// recording an allocation stack for each was a tenth of the run. A fault is
// found all the same; replay the input with
// ASAN_OPTIONS=malloc_context_size=30 to see where its block came from.
extern "C" const char* __asan_default_options() { return "malloc_context_size=0"; }
