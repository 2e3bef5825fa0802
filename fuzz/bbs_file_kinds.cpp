/*
 * Supplies the sane bytes and the path of each BBS file that a fuzz input can replace. A call's
 * settings become tree options in OptionsFor, SampleContent turns those into a file's bytes
 * through the bbstree makers or literals of its own, and PathIn gives the place of the same file
 * in a tree already made. The harness writes those bytes at that path for every kind but the
 * input's, so both must be asked with the same kind and call.
 */
#include "bbs_file_kinds.h"

#include <string_view>
#include <vector>

#include "core/records/config_layout.h"
#include "core/records/exit_info_layout.h"

using namespace qova::rt;

namespace fuzzfiles {
namespace {

template <std::size_t N>
std::string Bytes(const records::Image<N>& image) {
  // The length is passed because records hold zero bytes: from the pointer alone the string would
  // end at the first one.
  return std::string(reinterpret_cast<const char*>(image.data()), N);
}

// A group file record: 2 bytes of group number, then the name (length byte
// and text) in 153 bytes.
std::string GroupRecord(uint16_t number, std::string_view name) {
  // The 153 bytes include the number and the length byte, so 150 are left for the text; a longer
  // name would make the record grow and shift the next one.
  std::string rec(153, '\0');
  // Low byte first: group 2 is stored as 02 00.
  rec[0] = static_cast<char>(number & 0xFF);
  rec[1] = static_cast<char>(number >> 8);
  rec[2] = static_cast<char>(name.size());
  rec.replace(3, name.size(), name);
  return rec;
}

}  // namespace

const char* KindName(BbsFile kind) {
  // Indexed by the enumerator's value, so the order must stay that of BbsFile.
  static const char* const names[kBbsFileKinds] = {
      "exitinfo", "config", "modem",    "limits",   "language", "prompts",  "useron",  "dorinfo",
      "pagestat", "msginfo", "users", "fgroups", "mgroups", "rumours", "nodemsg", "display"};
  return names[static_cast<int>(kind) % kBbsFileKinds];
}

bbstree::TreeOptions OptionsFor(Call call) {
  bbstree::TreeOptions o;
  o.nodes = 2;
  o.node = 1;
  o.baud = call.local ? 0 : 38400;
  o.graphics = call.avatar ? bbstree::Graphics::kAvatar : bbstree::Graphics::kAnsi;
  o.statusPage = 1;
  return o;
}

std::string SampleContent(BbsFile kind, Call call) {
  const bbstree::TreeOptions o = OptionsFor(call);
  switch (kind) {
    case BbsFile::kExitInfo: {
      ExitInfoImage e = bbstree::MakeExitInfo(o);
      // Both groups have a record in the samples below: file group 2 is "Utilities", message group
      // 1 is "Local mail".
      e.Set(exitinfo::fileGroup, 2);
      e.Set(exitinfo::msgGroup, 1);
      return Bytes(e);
    }
    case BbsFile::kConfig: {
      ConfigImage c = bbstree::MakeConfig(o, "../ra/", "../ra/RA.LOG");
      c.Set(config::msgBasePath, PString("../ra/"));
      c.Set(config::textFilesPath, PString("../ra/txt/"));
      return Bytes(c);
    }
    case BbsFile::kModem: return Bytes(bbstree::MakeModem());
    case BbsFile::kLimits: {
      std::string s;
      for (const LimitsImage& l : {bbstree::MakeLimits(10, 30, 0, 100), bbstree::MakeLimits(100, 120, 5000, 1000)})
        s += Bytes(l);
      return s;
    }
    case BbsFile::kLanguage: return Bytes(bbstree::MakeLanguage("English", "../ra/ENGLISH.RAL", "../ra/txt/"));
    case BbsFile::kPrompts: {
      std::vector<uint8_t> ral;
      std::string error;
      bbstree::BuildPromptsFromList(bbstree::DefaultPromptList(), &ral, &error);
      return std::string(ral.begin(), ral.end());
    }
    case BbsFile::kUserOn: {
      std::string s = Bytes(bbstree::MakeUserOn(o.name, o.handle, o.location, 1));
      s += Bytes(bbstree::MakeUserOn("", "", "", 2));
      return s;
    }
    case BbsFile::kDorInfo: return bbstree::MakeDorInfo(o);
    case BbsFile::kPageStat: return "1\r\n";
    // Without the explicit 6 the string would stop at the first zero byte, one byte long.
    case BbsFile::kMsgInfo: return std::string("\x01\x00\x2a\x00\x2a\x00", 6);  // lowest 1, highest 42, 42 in all
    case BbsFile::kUsers: return std::string(2 * 1016, '\0');
    case BbsFile::kFileGroups: return GroupRecord(1, "General files") + GroupRecord(2, "Utilities");
    case BbsFile::kMsgGroups: return GroupRecord(1, "Local mail");
    case BbsFile::kRumours:
      return "                    The sysop is a robot\r\n"
             "                   Node 2 never sleeps\r\n";
    // A clear screen inside a message once showed the message again, without end.
    case BbsFile::kNodeMessages: return "Message from node 2:\r\n`S:Hello\x01 there\r\n";
    case BbsFile::kDisplay:
      // The literals are split because a hex escape takes every hex digit after it: unsplit, \x06
      // and A would become the single byte 6A.
      return "\x1b[2J`F14:Welcome \x06" "A, \x0b" "C messages, \x0b" "H users\r\n"
             "\x0b[1E\x06#\x06)\r\n";
  }
  return {};
}

std::string PathIn(BbsFile kind, const bbstree::Tree& t, const std::string& doorDir, Call call) {
  switch (kind) {
    case BbsFile::kExitInfo: return t.exitInfoFile;
    case BbsFile::kConfig: return t.configFile;
    case BbsFile::kModem: return t.modemFile;
    case BbsFile::kLimits: return t.limitsFile;
    case BbsFile::kLanguage: return t.languageFile;
    case BbsFile::kPrompts: return t.promptFile;
    case BbsFile::kUserOn: return t.userOnFile;
    case BbsFile::kDorInfo: return t.dorInfoFile;
    case BbsFile::kPageStat: return t.pageStatFile;
    case BbsFile::kMsgInfo: return t.raDir + "MSGINFO.BBS";
    case BbsFile::kUsers: return t.raDir + "USERS.BBS";
    case BbsFile::kFileGroups: return t.raDir + "FGROUPS.RA";
    case BbsFile::kMsgGroups: return t.raDir + "MGROUPS.RA";
    case BbsFile::kRumours: return doorDir + "RUMOUR.DAT";
    case BbsFile::kNodeMessages: return t.raDir + "NODE1.RA";
    // The name depends on the call, so the harness keeps one file list per call and removes the
    // other call's file.
    case BbsFile::kDisplay: return doorDir + (call.avatar ? "FUZZ.AVT" : "FUZZ.ANS");
  }
  return {};
}

}  // namespace fuzzfiles
