// Renaming the subnegotiations in the caller's telnet stream.
#include "platform/linux/serial_compression_guard.h"

namespace qova::rt {

namespace platform {

uint8_t CompressionGuard::Renamed(uint8_t option) {
  if (option == kWindowSize) return option;
  if (option == kTerminalType) return kTerminalTypeRenamed;
  return kHarmless;
}

std::string CompressionGuard::Pass(const uint8_t* in, std::size_t n) {
  constexpr uint8_t kIac = 255, kSb = 250, kWill = 251, kDont = 254;
  std::string copy;
  for (std::size_t i = 0; i < n; ++i) {
    const uint8_t b = in[i];
    switch (scan_) {
      case Scan::kData:
        if (b == kIac) scan_ = Scan::kIac;
        break;
      case Scan::kIac:  // IAC IAC is a data byte; WILL..DONT and SB take an option byte
        scan_ = b == kSb ? Scan::kSubnegotiationOption : (b >= kWill && b <= kDont) ? Scan::kOption : Scan::kData;
        break;
      case Scan::kOption:
        scan_ = Scan::kData;
        break;
      case Scan::kSubnegotiationOption:
        // This byte is the option, whatever it is (an IAC here starts no command).
        if (Renamed(b) != b) {
          if (copy.empty()) copy.assign(reinterpret_cast<const char*>(in), n);
          copy[i] = static_cast<char>(Renamed(b));
        }
        scan_ = Scan::kData;
        break;
    }
  }
  return copy;
}

}  // namespace platform

}  // namespace qova::rt
