// Writes the seed corpora of the fuzz targets: fuzz_make_seeds <corpus dir>
// makes <dir>/caller_keys, <dir>/console_output, <dir>/bbs_files and
// <dir>/seat_protocol. The BBS files come from bbstree (the same content
// each bbs_files input's tree starts from); the rest are short samples of
// what callers send, what the door writes, and what a seat and a door say.
#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bbs_file_kinds.h"
#include "ra-files/bbstree.h"

using namespace qova::rt;

namespace {

namespace fs = std::filesystem;

struct Seed {
  std::string name;
  std::string bytes;
};

// A literal with its NULs: every byte but the terminating one.
template <std::size_t N>
std::string B(const char (&s)[N]) {
  return std::string(s, N - 1);
}

std::string Compressed(const std::string& text) {
  uLongf size = compressBound(text.size());
  std::string out(size, '\0');
  if (compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(text.data()),
                text.size(), 9) != Z_OK)
    return text;
  out.resize(size);
  return out;
}

// Every way a telnet client can ask for compression, each after a key and
// before a compressed stream (what would inflate to 4,000 'B's), for a
// telnet caller whose codec reads 64, 8 and 1 bytes at a time, and for a
// telnet and utf8 caller.
std::vector<Seed> CompressionSeeds() {
  const std::string iac = "\xFF", sb = iac + "\xFA", se = iac + "\xF0";
  const std::string blob = Compressed(std::string(4000, 'B'));
  const std::pair<const char*, std::string> requests[] = {
      {"sb", sb + "\x56" + se},
      {"iac_option", sb + iac + iac + "\xFA\x56" + se},
      {"iac_option_sb", sb + iac + sb + "\x56" + se},
      {"other_command", sb + "\x56" + iac + "\xF1"},
      {"nested", sb + "\x18" + "ab" + sb + "\x56" + se},
      {"escaped_iac", sb + "\x18" + iac + iac + sb + "\x56" + se},
      {"will_do", iac + "\xFB\x56" + iac + "\xFD\x56" + sb + "\x56" + se},
      {"with_data", sb + "\x56" + "xy" + iac + iac + se},
      {"twice", sb + "\x56" + se + "k" + sb + iac + iac + "\xFA\x56" + se},
  };
  const std::pair<const char*, char> callers[] = {
      {"", '\xFD'}, {"_reads8", '\x1D'}, {"_bytewise", '\x01'}, {"_utf8", '\xFF'}};
  std::vector<Seed> seeds;
  for (const auto& [request, bytes] : requests)
    for (const auto& [caller, pick] : callers)
      seeds.push_back({std::string("compress_") + request + caller, std::string(1, pick) + "k" + bytes + blob});
  return seeds;
}

// First byte for the serial half: bit 0 telnet, bit 1 utf8; bits 2..7 the
// size of the codec's reads less one.
const std::vector<Seed>& CallerSeeds() {
  static const std::vector<Seed> seeds = {
      {"plain_text", B("\x00hello there\r")},
      {"cursor_keys", B("\x00\x1b[A\x1b[B\x1b[C\x1b[D\x1b[H\x1b[K\x1b[Z\x1bx\x1b")},
      {"todays_keys", B("\x00\x1bOA\x1b[1;5C\x1b[5~\x1b[3;2~\x1b[V\x1b[@\x1bOP\x1b[24~\x1b[[E\x1b\x1b[D\x1bO\r")},
      {"paste_and_mouse", B("\x00\x1b[200~pas\x03te\r\n\x1b[A\x1b[201~\x1b[<0;3;4M\x1b[M !!\x1b[?1;2c\x1b[5")},
      {"control_keys", B("\x00\x01\x03\x06\x07\x12\x16\x7f\x00H\x00P\x00")},
      {"telnet", B("\x01\xff\xfb\x01\xff\xfd\x03\xff\xfa\x18\x00xterm\xff\xf0hi\r\n\xff\xff\r\x00x\xff\xf4")},
      {"utf8", "\x02" "caf\xc3\xa9 \xe2\x96\x91\xe2\x94\x80 \xf0\x9f\x98\x80 \xc3 \x80 ok\r"},
      {"telnet_utf8", B("\x03\xff\xfb\x00\xc3\xa9\xff\xff\xe2\x96\x88\r\n\x1b[C")},
  };
  return seeds;
}

// First byte: bit 0 AVATAR, bit 1 status line, bits 2..7 the write size.
const std::vector<Seed>& ConsoleSeeds() {
  static const std::vector<Seed> seeds = {
      {"ansi_text", "\xfc" "Hello, caller.\r\nSecond line\r\n"},
      {"centred", "\xfc`C:Centred in the window\r\n"},
      {"backquote_codes", "\xfc`F14:`B1:colour`X10:`Y5:at`R3:xyz`D:`E:`L:`A1F:`G5,5:`Z:done"},
      {"control_codes", "\xfe\x06" "A \x06" "B \x0b" "C \x0b" "O \x0b[1E\x0b]001\x0b" "Qpage\x07\r\n"},
      {"wait_codes", "\xfc" "press\x01 enter\x17 then\x18" "echo hi|after\r\n"},
      {"avatar", B("\xfd\x16\x01\x1f\x16\x08\x05\x0a\x19x\x05\x16\x07\x0c\x16\x02\x16\x03\x16\x04\x16\x05\x16\x06"
                   "text\x16\x19\x03" "ab\x04")},
      {"ansi_sequences", "\xfc\x1b[2J\x1b[10;10Hmid\x1b[1;33;44mcolour\x1b[K\x1b[s\x1b[u\x1b[5A\x1b[3C\x1b[0m"},
      {"long_lines", "\x04" + std::string(200, 'x') + "\r\n" + std::string(90, 'y') + "\x08\x08\r\n\n\n\n"},
  };
  return seeds;
}

// A seat protocol message: type, 16-bit length, payload.
std::string SeatMessage(char type, const std::string& payload) {
  return std::string(1, type) + static_cast<char>(payload.size() & 0xFF) + static_cast<char>(payload.size() >> 8) +
         payload;
}

// First byte: bit 0 the end (0 the door reads a seat, 1 a seat reads the
// door), bits 1..7 the size of the pieces less one.
const std::vector<Seed>& SeatSeeds() {
  const std::string hello = SeatMessage('A', "");
  std::string screen(4000, '\x07');
  for (std::size_t i = 0; i < screen.size(); i += 2) screen[i] = static_cast<char>('A' + i % 26);
  screen += B("\x05\x03\x01");
  static const std::vector<Seed> seeds = {
      {"seat_attach_keys", "\x7e" + hello + SeatMessage('K', "Hi") + SeatMessage('K', B("\x00H\x00P")) +
                               SeatMessage('K', std::string(64, 'x'))},
      {"seat_watch", "\x00" + SeatMessage('W', "")},
      {"seat_list", "\x02" + SeatMessage('L', "")},
      {"seat_half_key", "\x06" + hello + SeatMessage('K', B("a\x00"))},
      {"door_attached", "\xff" + SeatMessage('R', B("\x01")) + SeatMessage('F', "1\tAnn Caller\t60\tRumour") +
                            SeatMessage('S', screen) + SeatMessage('E', B("\x00\x00\x00\x00"))},
      {"door_facts_bytewise", "\x01" + SeatMessage('F', "2\tEvil\x1b[2J\x9b\xc2\x9b\t-5\tDoing\x07")},
      {"door_watching", "\x0f" + SeatMessage('R', B("\x00")) + SeatMessage('S', screen)},
  };
  return seeds;
}

bool WriteSeed(const fs::path& dir, const std::string& name, const std::string& bytes) {
  fs::create_directories(dir);
  try {
    bbstree::WriteText((dir / name).string(), bytes);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: fuzz_make_seeds <corpus dir>\n");
    return 2;
  }
  const fs::path out = argv[1];
  bool ok = true;
  for (const Seed& s : CallerSeeds()) ok &= WriteSeed(out / "caller_keys", s.name, s.bytes);
  for (const Seed& s : CompressionSeeds()) ok &= WriteSeed(out / "caller_keys", s.name, s.bytes);
  for (const Seed& s : ConsoleSeeds()) ok &= WriteSeed(out / "console_output", s.name, s.bytes);
  for (const Seed& s : SeatSeeds()) ok &= WriteSeed(out / "seat_protocol", s.name, s.bytes);
  // One seed per file for an ANSI caller, and the drop files also for an
  // AVATAR caller and a local call.
  using fuzzfiles::BbsFile;
  using fuzzfiles::Call;
  for (int k = 0; k < fuzzfiles::kBbsFileKinds; ++k) {
    const auto kind = static_cast<BbsFile>(k);
    std::vector<std::pair<std::string, Call>> calls = {{"", Call{}}};
    if (kind == BbsFile::kExitInfo || kind == BbsFile::kDorInfo || kind == BbsFile::kDisplay) {
      calls.push_back({"_avatar", Call{true, false}});
      calls.push_back({"_local", Call{false, true}});
    }
    for (const auto& [suffix, call] : calls) {
      const std::string bytes =
          std::string(1, static_cast<char>(fuzzfiles::Pick(kind, call))) + fuzzfiles::SampleContent(kind, call);
      ok &= WriteSeed(out / "bbs_files", std::string(fuzzfiles::KindName(kind)) + suffix, bytes);
    }
  }
  return ok ? 0 : 1;
}
