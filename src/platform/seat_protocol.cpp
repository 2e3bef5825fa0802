#include "platform/seat_protocol.h"

#include <algorithm>
#include <cstring>

namespace qova::rt {

namespace platform::seat {

void Append(std::vector<uint8_t>& out, uint8_t type, const uint8_t* payload, std::size_t n) {
  out.push_back(type);
  out.push_back(static_cast<uint8_t>(n & 0xFF));
  out.push_back(static_cast<uint8_t>(n >> 8));
  out.insert(out.end(), payload, payload + n);
}

void AppendScreen(std::vector<uint8_t>& out, const LocalScreen& screen) {
  uint8_t payload[kScreenPayload];
  std::size_t i = 0;
  for (const Cell& cell : screen.Cells()) {
    payload[i++] = cell.ch;
    payload[i++] = cell.attr;
  }
  payload[i++] = static_cast<uint8_t>(screen.CursorCol());
  payload[i++] = static_cast<uint8_t>(screen.CursorRow());
  payload[i++] = (screen.CursorShape() & kCursorHidden) ? 0 : 1;
  Append(out, kScreen, payload, sizeof payload);
}

void AppendFacts(std::vector<uint8_t>& out, const Facts& facts) {
  // Tabs separate the fields: none may hold one.
  auto clean = [](std::string s) {
    std::replace(s.begin(), s.end(), '\t', ' ');
    return s;
  };
  std::string text = std::to_string(facts.node) + "\t" + clean(facts.caller) + "\t" +
                     std::to_string(facts.minutesLeft) + "\t" + clean(facts.activity);
  if (text.size() > kMaxFacts) text.resize(kMaxFacts);
  Append(out, kFacts, reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

void AppendEnded(std::vector<uint8_t>& out, int exitCode) {
  auto v = static_cast<uint32_t>(exitCode);
  const uint8_t payload[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
                              static_cast<uint8_t>(v >> 24)};
  Append(out, kEnded, payload, sizeof payload);
}

bool ReadScreen(const std::vector<uint8_t>& payload, LocalScreen& screen) {
  if (payload.size() != kScreenPayload) return false;
  std::size_t i = 0;
  LocalScreen::CellArray cells;
  for (Cell& cell : cells) {
    cell.ch = payload[i++];
    cell.attr = payload[i++];
  }
  screen.SetCells(cells);
  const int col = std::clamp<int>(payload[i], 1, kScreenCols);
  const int row = std::clamp<int>(payload[i + 1], 1, kScreenRows);
  screen.SetCursorAbsolute(col, row);
  screen.SetCursorShape(payload[i + 2] ? kCursorNormal : kCursorHidden);
  return true;
}

bool ReadFacts(const std::vector<uint8_t>& payload, Facts* facts) {
  std::string text(payload.begin(), payload.end());
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (;;) {
    std::size_t tab = text.find('\t', start);
    fields.push_back(text.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
    if (tab == std::string::npos) break;
    start = tab + 1;
  }
  if (fields.size() != 4) return false;
  facts->node = std::atoi(fields[0].c_str());
  facts->caller = fields[1];
  facts->minutesLeft = std::atoi(fields[2].c_str());
  facts->activity = fields[3];
  return true;
}

bool ReadEnded(const std::vector<uint8_t>& payload, int* exitCode) {
  if (payload.size() != 4) return false;
  uint32_t v = payload[0] | (payload[1] << 8) | (payload[2] << 16) | (static_cast<uint32_t>(payload[3]) << 24);
  *exitCode = static_cast<int>(v);
  return true;
}

// The largest payload of each type the side sends; 0 for a type it never sends.
std::size_t Reader::Limit(uint8_t type) const {
  if (from_ == From::kSeat) {
    switch (type) {
      case kAttach: case kWatch: case kAsk: return 0;
      case kKeys: return kMaxKeys;
      default: return SIZE_MAX;
    }
  }
  switch (type) {
    case kFacts: return kMaxFacts;
    case kRole: return 1;
    case kScreen: return kScreenPayload;
    case kEnded: return 4;
    default: return SIZE_MAX;
  }
}

bool Reader::Feed(const uint8_t* bytes, std::size_t n, std::vector<Message>& out) {
  if (broken_) return false;
  pending_.insert(pending_.end(), bytes, bytes + n);
  std::size_t at = 0;
  while (pending_.size() - at >= kHeaderSize) {
    const uint8_t type = pending_[at];
    const std::size_t length = pending_[at + 1] | (pending_[at + 2] << 8);
    const std::size_t limit = Limit(type);
    if (limit == SIZE_MAX || length > limit) {
      broken_ = true;
      pending_.clear();
      return false;
    }
    if (pending_.size() - at - kHeaderSize < length) break;
    Message m;
    m.type = type;
    m.payload.assign(pending_.begin() + static_cast<std::ptrdiff_t>(at + kHeaderSize),
                     pending_.begin() + static_cast<std::ptrdiff_t>(at + kHeaderSize + length));
    out.push_back(std::move(m));
    at += kHeaderSize + length;
  }
  pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(at));
  return true;
}

}  // namespace platform::seat

}  // namespace qova::rt
