#include "platform/seat_protocol.h"

#include <algorithm>
#include <cstring>

namespace qova::rt {

namespace platform::seat {

void Append(std::vector<uint8_t>& out, uint8_t type, const uint8_t* payload, std::size_t n) {
  out.push_back(type);
  // Low byte first: a screen's 4003 bytes (0x0FA3) are announced as A3 0F.
  out.push_back(static_cast<uint8_t>(n & 0xFF));
  out.push_back(static_cast<uint8_t>(n >> 8));
  out.insert(out.end(), payload, payload + n);
}

namespace {

// Cells as the messages carry them: character, then attribute.
std::size_t PutCells(const Cell* cells, std::size_t count, uint8_t* out) {
  for (std::size_t k = 0; k < count; ++k) {
    out[2 * k] = cells[k].ch;
    out[2 * k + 1] = cells[k].attr;
  }
  return 2 * count;
}

std::size_t PutCursor(const LocalScreen& screen, uint8_t* out) {
  out[0] = static_cast<uint8_t>(screen.CursorCol());
  out[1] = static_cast<uint8_t>(screen.CursorRow());
  out[2] = (screen.CursorShape() & kCursorHidden) ? 0 : 1;
  return 3;
}

void TakeCursor(const uint8_t* in, LocalScreen& screen) {
  screen.SetCursorAbsolute(std::clamp<int>(in[0], 1, kScreenCols), std::clamp<int>(in[1], 1, kScreenRows));
  screen.SetCursorShape(in[2] ? kCursorNormal : kCursorHidden);
}

}  // namespace

void AppendScreen(std::vector<uint8_t>& out, const LocalScreen& screen) {
  uint8_t payload[kScreenPayload];
  const LocalScreen::CellArray cells = screen.Cells();
  std::size_t i = PutCells(cells.data(), cells.size(), payload);
  PutCursor(screen, payload + i);
  Append(out, kScreen, payload, sizeof payload);
}

void AppendRows(std::vector<uint8_t>& out, const LocalScreen::CellArray& shown, const LocalScreen::CellArray& cells,
                const LocalScreen& screen) {
  auto differs = [&](int row) {
    const std::size_t at = static_cast<std::size_t>(row) * kScreenCols;
    return std::memcmp(shown.data() + at, cells.data() + at, kScreenCols * sizeof(Cell)) != 0;
  };
  int first = 0, last = kScreenRows - 1;  // 0-based
  while (first < kScreenRows && !differs(first)) ++first;
  while (last > first && !differs(last)) --last;
  const int count = first < kScreenRows ? last - first + 1 : 0;
  uint8_t payload[kMaxRowsPayload];
  payload[0] = static_cast<uint8_t>(count > 0 ? first + 1 : 1);
  payload[1] = static_cast<uint8_t>(count);
  std::size_t i = 2 + PutCells(cells.data() + static_cast<std::size_t>(first) * kScreenCols,
                               static_cast<std::size_t>(count) * kScreenCols, payload + 2);
  i += PutCursor(screen, payload + i);
  Append(out, kRows, payload, i);
}

void AppendFacts(std::vector<uint8_t>& out, const Facts& facts) {
  // Tabs separate the fields: none may hold one.
  auto clean = [](std::string s) {
    std::replace(s.begin(), s.end(), '\t', ' ');
    return s;
  };
  std::string text = std::to_string(facts.node) + "\t" + clean(facts.caller) + "\t" +
                     std::to_string(facts.minutesLeft) + "\t" + clean(facts.activity);
  // A longer payload would break the receiving Reader for good, so the text loses its tail
  // instead.
  if (text.size() > kMaxFacts) text.resize(kMaxFacts);
  Append(out, kFacts, reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

void AppendEnded(std::vector<uint8_t>& out, int exitCode) {
  // Unsigned, so negative codes split cleanly: -1 becomes four FF bytes, which ReadEnded turns
  // back into -1.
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
  TakeCursor(payload.data() + i, screen);
  return true;
}

bool ReadRows(const std::vector<uint8_t>& payload, LocalScreen& screen) {
  if (payload.size() < 5) return false;
  const std::size_t first = payload[0], count = payload[1];
  if (first < 1 || first - 1 + count > kScreenRows || payload.size() != 2 + count * kRowBytes + 3) return false;
  LocalScreen::CellArray cells = screen.Cells();
  const uint8_t* in = payload.data() + 2;
  for (std::size_t k = 0; k < count * kScreenCols; ++k) {
    Cell& cell = cells[(first - 1) * kScreenCols + k];
    cell.ch = in[2 * k];
    cell.attr = in[2 * k + 1];
  }
  screen.SetCells(cells);
  TakeCursor(in + count * kRowBytes, screen);
  return true;
}

namespace {

// A number the door sends (a node, minutes left): an optional minus and at
// most six digits, so it always fits.
bool SmallNumber(const std::string& text, int* value) {
  std::size_t at = !text.empty() && text[0] == '-' ? 1 : 0;
  if (text.size() == at || text.size() - at > 6) return false;
  int v = 0;
  for (std::size_t i = at; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    v = v * 10 + (text[i] - '0');
  }
  *value = at ? -v : v;
  return true;
}

}  // namespace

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
  if (!SmallNumber(fields[0], &facts->node) || !SmallNumber(fields[2], &facts->minutesLeft)) return false;
  facts->caller = fields[1];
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
    case kRows: return kMaxRowsPayload;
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
    // Judged from the header alone, so an oversized payload is refused before its bytes are
    // awaited. Messages completed earlier in this call stay in out.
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
  // Handled bytes go in one erase after the loop; what stays is the start of an unfinished
  // message, which later calls complete.
  pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(at));
  return true;
}

}  // namespace platform::seat

}  // namespace qova::rt
