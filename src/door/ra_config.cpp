// CONFIG.RA and MODEM.RA are read once at start-up. Each is looked for in the
// start directory first, then in the Remote Access directory, and opened
// deny-write.
#include "door/ra_config.h"

#include "comm/door_console.h"
#include "core/bbs_file_io.h"
#include "core/door_exit.h"
#include "core/call_facts.h"
#include "util/text_utils.h"

namespace qova::rt {

using platform::Access;
using platform::Share;

namespace {

// Reads a configuration image from the start directory or else the RA
// directory. A shorter file leaves the rest of the image (and its defaults)
// as it was; false when the file is in neither place.
bool ReadImage(const char* startName, const char* raName, uint8_t* image, std::size_t size) {
  bbsfiles::File f;
  if (!bbsfiles::OpenFirst({door.startDirSlash + startName, door.raPath + raName}, Access::kRead,
                           Share::kDenyWrite, &f))
    return false;
  bbsfiles::ReadUpTo(f, image, size);
  f.Close();
  return true;
}

}  // namespace

void ReadRaConfig() {
  door.configLoaded = ReadImage("Config.Ra", "Config.RA", door.config.data(), config::kSize);
  if (!door.configLoaded) WriteLn(PString("\xFE Error opening CONFIG.RA!"));

  // The system path replaces what the RA variable said, even when empty.
  door.raPath = AddBackslash(door.config.Get(config::systemPath));
  if (!door.config.Get(config::multiNode)) door.exitInfoPath = bbsfiles::FullPath(door.raPath + "EXITINFO.BBS");

  if (door.config.Get(config::versionId) < config::kMinVersion) {
    door.bbsKind = kBbsNone;
    return;
  }

  door.modemLoaded = ReadImage("Modem.Ra", "Modem.RA", door.modem.data(), modem::kSize);
  if (!door.modemLoaded) WriteLn(PString("\xFE Error opening MODEM.RA"));
}

}  // namespace qova::rt
