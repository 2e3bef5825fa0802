// Building and taking apart .RAL prompt images (layout in the header).
#include "services/prompt_file_format.h"

#include <algorithm>

namespace qova::rt {

namespace promptfile {
namespace {

void PutWord(std::vector<uint8_t>& image, std::size_t at, uint16_t value) {
  image[at] = static_cast<uint8_t>(value & 0xFF);
  image[at + 1] = static_cast<uint8_t>(value >> 8);
}

// The word at `at`, or nothing when it does not lie wholly inside the image.
std::optional<uint16_t> WordAt(const std::vector<uint8_t>& image, std::size_t at) {
  if (at + 2 > image.size()) return std::nullopt;
  return static_cast<uint16_t>(image[at] | (image[at + 1] << 8));
}

}  // namespace

bool BuildPromptFile(const std::vector<PromptEntry>& entries, std::vector<uint8_t>* image,
                     std::string* error) {
  uint16_t count = 0;
  for (const PromptEntry& e : entries) {
    if (e.number == 0) {
      *error = "prompt numbers start at 1";
      return false;
    }
    if (e.text.size() > 255) {
      *error = "prompt " + std::to_string(e.number) + " is longer than 255 bytes";
      return false;
    }
    count = std::max(count, e.number);
  }
  std::vector<const PromptEntry*> byNumber(count + 1u, nullptr);
  for (const PromptEntry& e : entries) {
    if (byNumber[e.number] != nullptr) {
      *error = "prompt " + std::to_string(e.number) + " is given twice";
      return false;
    }
    byNumber[e.number] = &e;
  }

  std::vector<uint8_t> out(2 + 2 * std::size_t{count}, 0);
  PutWord(out, 0, count);
  for (uint32_t k = 1; k <= count; ++k) {
    // Every prompt takes at least its colour byte: two prompts at one
    // position would read as a 255-byte text.
    std::optional<uint16_t> stored = StoredFromPosition(static_cast<uint32_t>(out.size()));
    if (!stored) {
      *error = "prompts from " + std::to_string(k) + " on lie past the highest position a file can address";
      return false;
    }
    PutWord(out, 2 * k, *stored);
    const PromptEntry* e = byNumber[k];
    out.push_back(e ? e->colour : 0);
    if (e) out.insert(out.end(), e->text.begin(), e->text.end());
  }
  *image = std::move(out);
  return true;
}

bool ParsePromptFile(const std::vector<uint8_t>& image, std::vector<PromptEntry>* entries,
                     std::string* error) {
  std::optional<uint16_t> count = WordAt(image, 0);
  if (!count) {
    *error = "too short for a prompt count";
    return false;
  }
  std::vector<PromptEntry> out;
  out.reserve(*count);
  for (uint32_t k = 1; k <= *count; ++k) {
    PromptEntry e;
    e.number = static_cast<uint16_t>(k);
    std::optional<uint16_t> stored = WordAt(image, 2 * k);
    std::optional<uint32_t> end;
    if (k == *count) {
      end = static_cast<uint32_t>(image.size());
    } else if (std::optional<uint16_t> next = WordAt(image, 2 * k + 2)) {
      end = PositionFromStored(*next);
    }
    if (stored && end) {
      PromptSpan span = SpanOf(*stored, *end);
      // Colour byte and text must lie wholly inside the image, as a read
      // through the door would have to; otherwise the prompt is empty.
      if (std::size_t{span.position} + 1 + span.length <= image.size()) {
        e.colour = image[span.position];
        e.text.assign(image.begin() + span.position + 1,
                      image.begin() + span.position + 1 + span.length);
      }
    }
    out.push_back(std::move(e));
  }
  *entries = std::move(out);
  return true;
}

}  // namespace promptfile

}  // namespace qova::rt
