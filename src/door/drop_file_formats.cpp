// The table of drop-file formats.
#include "door/drop_file_formats.h"

#include "door/bbsdev_drp.h"
#include "door/callinfo_bbs.h"
#include "door/chain_txt.h"
#include "door/door32_sys.h"
#include "door/door_sys.h"
#include "door/doorfile_sr.h"
#include "door/tribbs_sys.h"
#include "util/text_utils.h"

namespace qova::rt {

namespace {

// A reader that needs no clock, in the table's shape.
template <bool (*Read)(const std::vector<PString>&, DropFileCall*, DropFileProblem*)>
bool Untimed(const std::vector<PString>& lines, int64_t, DropFileCall* call, DropFileProblem* problem) {
  return Read(lines, call, problem);
}

// DOOR32.SYS and DOOR.SYS first: a directory that has one of them as well
// as a newer file gets the call it always got.
constexpr DropFileFormat kFormats[] = {
    {DropFileKind::kDoor32Sys, "DOOR32.SYS", 11, 0, Untimed<ReadDoor32Sys>},
    {DropFileKind::kDoorSys, "DOOR.SYS", 52, 0, Untimed<ReadDoorSys>},
    {DropFileKind::kBbsDevDrp, "BBSDEV.DRP", 19, 0, ReadBbsDevDrp},
    {DropFileKind::kChainTxt, "CHAIN.TXT", 31, 0, Untimed<ReadChainTxt>},
    {DropFileKind::kDoorFileSr, "DOORFILE.SR", 8, 0, Untimed<ReadDoorFileSr>},
    {DropFileKind::kCallInfoBbs, "CALLINFO.BBS", 36, 7, Untimed<ReadCallInfoBbs>},
    {DropFileKind::kTriBbsSys, "TRIBBS.SYS", 18, 3, Untimed<ReadTriBbsSys>},
};

}  // namespace

std::span<const DropFileFormat> DropFileFormats() { return kFormats; }

const DropFileFormat* DropFileFormatNamed(const PString& fileName) {
  const PString name = UpperCase(fileName);
  for (const DropFileFormat& format : kFormats)
    if (name == PString(format.name)) return &format;
  return nullptr;
}

const DropFileFormat& DropFileFormatOf(DropFileKind kind) {
  for (const DropFileFormat& format : kFormats)
    if (format.kind == kind) return format;
  return kFormats[0];
}

PString DropFileName(DropFileKind kind) {
  return kind == DropFileKind::kNone ? PString("drop file") : PString(DropFileFormatOf(kind).name);
}

}  // namespace qova::rt
