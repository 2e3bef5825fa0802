// The .RAL prompt file: the BBS's compiled prompts for one language, in the
// one place that knows its layout. GetPrompt (language.cpp) reads it through
// an open file; the sysop tools and the tests build and take apart whole
// images with the functions here.
//
// Layout (every word little-endian, unsigned 16-bit, so a file is at most 64 KB):
//   position 0        N, the number of prompts (the highest prompt number)
//   position 2k       the stored position S(k) of prompt k, k = 1..N
//   position P(k)     the colour attribute of prompt k (0 = none)
//   P(k) + 1 ...      the text of prompt k, up to P(k + 1); the last prompt's
//                     text runs to the end of the file
// The real byte position is P = S - (S >> 8): the stored word minus its own
// high byte. Positions below 256 are stored as they are, 256..511 are stored
// one higher, and so on; the highest position a word can address is 65280.
// A text's length is taken modulo 256. Bytes 0 and 255 at the end of a text
// are fill; a byte 255 anywhere in it marks a prompt that starts with a list
// of answer keys.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qova::rt {

namespace promptfile {

// The highest real position a stored word can address (S = 65535).
inline constexpr uint16_t kMaxPosition = 65535 - (65535 >> 8);

// The real byte position a stored word addresses.
constexpr uint16_t PositionFromStored(uint16_t stored) {
  return static_cast<uint16_t>(stored - (stored >> 8));
}

// The smallest stored word that addresses position, or nothing above kMaxPosition.
constexpr std::optional<uint16_t> StoredFromPosition(uint32_t position) {
  if (position > kMaxPosition) return std::nullopt;
  // S = P + (S >> 8): try each high byte h and keep the first that agrees.
  for (uint32_t high = 0; high < 256; ++high) {
    uint32_t stored = position + high;
    if (stored <= 0xFFFF && (stored >> 8) == high) return static_cast<uint16_t>(stored);
  }
  return std::nullopt;
}

// Where one prompt lies: its colour byte's position and its text length.
struct PromptSpan {
  uint16_t position = 0;  // of the colour byte; the text follows it
  uint8_t length = 0;     // text bytes, modulo 256 as the door reads them
};

// The span of a prompt stored at `stored` whose end (exclusive) is `end`: the
// next prompt's real position, or the file size for the last prompt.
constexpr PromptSpan SpanOf(uint16_t stored, uint32_t end) {
  uint16_t position = PositionFromStored(stored);
  return {position, static_cast<uint8_t>(end - position - 1u)};
}

// One prompt as the sysop writes it: number (1..65535), colour (0 = none)
// and its raw CP437 bytes, fill and answer-key marker included.
struct PromptEntry {
  uint16_t number = 0;
  uint8_t colour = 0;
  std::string text;
};

// Builds a .RAL image holding the entries. N is the highest number given;
// numbers not given are empty prompts (colour 0, no text). Fails with a
// reason (and leaves *image alone) on a number 0 or given twice, a text
// longer than 255 bytes, or prompts that do not fit below kMaxPosition.
bool BuildPromptFile(const std::vector<PromptEntry>& entries, std::vector<uint8_t>* image,
                     std::string* error);

// Takes a whole image apart by the door's reading rules: every prompt 1..N
// with its colour and raw text. A count or position that points past the
// image gives an empty prompt instead of a read past it; false (with a
// reason) when the image is too short to hold its own count.
bool ParsePromptFile(const std::vector<uint8_t>& image, std::vector<PromptEntry>* entries,
                     std::string* error);

}  // namespace promptfile

}  // namespace qova::rt
