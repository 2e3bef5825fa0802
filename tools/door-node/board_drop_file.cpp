// A call's drop file for the boards door-node stands in for besides Remote
// Access, DOOR32.SYS and DOOR.SYS.
#include "door-node/board_drop_file.h"

#include <chrono>

#include "ra-files/board_drop_files.h"

namespace doornode {

std::string BoardDropFileText(const Options& options, const bbstree::TreeOptions& t, int handle) {
  switch (options.drop) {
    case DropFile::kBbsDev: {
      // --utf8 and --cp437 are the file's to say; otherwise the door finds out.
      const bbstree::CodePage codePage = options.codePage == Options::CodePage::kUtf8    ? bbstree::CodePage::kUtf8
                                         : options.codePage == Options::CodePage::kCp437 ? bbstree::CodePage::kCp437
                                                                                         : bbstree::CodePage::kNotSaid;
      const auto now = std::chrono::system_clock::now().time_since_epoch();
      return bbstree::MakeBbsDevDrp(t, handle, codePage, std::chrono::duration_cast<std::chrono::seconds>(now).count());
    }
    case DropFile::kChain: return bbstree::MakeChainTxt(t);
    case DropFile::kDoorFile: return bbstree::MakeDoorFileSr(t);
    case DropFile::kCallInfo: return bbstree::MakeCallInfoBbs(t);
    case DropFile::kTriBbs: return bbstree::MakeTriBbsSys(t);
    case DropFile::kRa:
    case DropFile::kDoor32:
    case DropFile::kDoorSys: break;
  }
  return {};
}

std::vector<std::string> NodeDropFileNames() {
  std::vector<std::string> names{"EXITINFO.BBS", "DORINFO1.DEF"};
  for (DropFile drop : {DropFile::kDoor32, DropFile::kDoorSys, DropFile::kBbsDev, DropFile::kChain,
                        DropFile::kDoorFile, DropFile::kCallInfo, DropFile::kTriBbs})
    names.push_back(DropFileName(drop));
  return names;
}

}  // namespace doornode
