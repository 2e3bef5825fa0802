// Not built yet: a headless host that does nothing, until the Linux host lands.
#include "platform/linux/linux_host.h"

namespace platform {
namespace {
class StubHost : public Host {
 public:
  LocalScreen& Screen() override { return screen_; }
  void Present(bool) override {}
  void EchoLocal(const uint8_t*, std::size_t) override {}
  bool HasSysopTerminal() const override { return false; }
  bool LocalKeyPressed() override { return false; }
  uint8_t LocalReadKey() override { return 13; }
  void SetBreakCheck(bool) override {}
  uint32_t Ticks() override { return 0; }
  DosDate Date() override { return {}; }
  DosTime Time() override { return {}; }
  void Delay(unsigned) override {}
  void ReleaseTimeSlice() override {}
  bool StopRequested() override { return false; }
  uint16_t FossilInit(uint16_t) override { return 0; }
  void FossilDeinit(uint16_t) override {}
  uint16_t FossilStatus(uint16_t) override { return 0; }
  void FossilSend(uint16_t, uint8_t) override {}
  uint8_t FossilReceive(uint16_t) override { return 0; }
  void FossilPurgeOutput(uint16_t) override {}
  void FossilBreak(uint16_t, bool) override {}
  void FossilDtr(uint16_t, bool) override {}
  int OpenFile(const std::string&, Access, Share, int*) override { return dos_error::kFileNotFound; }
  int CreateFile(const std::string&, int*) override { return dos_error::kAccessDenied; }
  int ReadFile(int, void*, std::size_t, std::size_t* got) override { *got = 0; return 0; }
  int WriteFile(int, const void*, std::size_t) override { return dos_error::kDiskWriteError; }
  int SeekFile(int, int64_t) override { return 0; }
  int SeekFileEnd(int) override { return 0; }
  int FileSize(int, int64_t* size) override { *size = 0; return 0; }
  int SyncFile(int) override { return 0; }
  int LockFileExclusive(int) override { return 0; }
  int CloseFile(int) override { return 0; }
  int AppendToFile(const std::string&, const void*, std::size_t) override { return dos_error::kAccessDenied; }
  int DeleteFile(const std::string&) override { return dos_error::kFileNotFound; }
  int RenameFile(const std::string&, const std::string&) override { return dos_error::kFileNotFound; }
  bool FileExists(const std::string&) override { return false; }
  std::string HostPath(const std::string& p) override { return p; }
  std::string CurrentDir() override { return "/"; }
  int ChangeDir(const std::string&) override { return 0; }
  std::string ProgramPath() override { return "/rumour"; }
  std::optional<std::string> GetEnv(const std::string&) override { return std::nullopt; }
  bool RunChild(const ChildCommand&) override { return false; }
  void SpeakerOff() override {}
  void Beep() override {}
  void SeedRandom(uint32_t) override {}
  uint32_t Random(uint32_t) override { return 0; }

 private:
  LocalScreen screen_;
};
}  // namespace

std::unique_ptr<Host> MakeLinuxHost() { return std::make_unique<StubHost>(); }
}  // namespace platform
