// The door console device: standard input and output once the door runs.
//
// A write of the door is one write operation. Before the console is
// installed it goes straight to the local screen. Afterwards its bytes are
// appended to the 128-byte output buffer; a full buffer is handed to the
// output handler at once (so a long write is handled in 128-byte pieces),
// and at the end of the write the handler takes what is left. Every handler
// run works on a private copy of the buffer and ends with one KeyAvailable,
// so every write and every line read also polls the keyboards and runs the
// watchdogs. A poll that found no key stands for the polls that would follow
// it with nothing in between (the end of a write whose last piece filled the
// buffer, the first byte of the next piece): one poll per piece.
#include "comm/door_console.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <string>

#include "comm/door_console_state.h"
#include "comm/fossil_port.h"
#include "comm/key_input.h"
#include "comm/local_render.h"
#include "comm/terminal.h"
#include "core/backquote_codes.h"
#include "core/call_facts.h"
#include "core/upward.h"
#include "platform/host.h"
#include "platform/pc_keys.h"
#include "util/text_utils.h"

namespace qova::rt {

namespace {

using comm::console;
using comm::kConsoleBufferSize;
using comm::OutputAborted;
using comm::PollDuringOutput;

// Before installation the local console is standard output: the local
// screen's writer in the local attribute, echoed for a headless host's log.
void WriteLocal(const uint8_t* bytes, std::size_t n) {
  if (n == 0) return;
  auto& host = platform::TheHost();
  host.Console().Screen().Write(bytes, static_cast<int>(n), comm::LocalAttr());
  host.Console().EchoLocal(bytes, n);
}

void HandleBuffer(const uint8_t* bytes, int n, bool quiet);

// The output stream's in-out and flush handler. With `quiet` a poll just
// before found no key, nothing else having happened since, and its answer
// stands for the handler's first poll. Returns the same of its own closing
// poll: true when it found no key and no stop key has been met.
bool FlushOutput(bool quiet) {
  HandleBuffer(console.outBuffer.data(), console.outPos, quiet);
  return !KeyAvailable() && !OutputAborted();
}

// One write operation of n bytes; `quiet` and the answer as FlushOutput's.
// A write ends with a poll: the one after its last piece. When that piece
// filled the buffer and its poll found nothing, the empty rest needs no
// handler run and no second poll of its own.
bool WriteBytes(const uint8_t* bytes, std::size_t n, bool quiet = false) {
  if (!console.installed) {
    WriteLocal(bytes, n);
    return false;
  }
  auto& con = console;
  bool handled = false;
  while (n > 0) {
    std::size_t room = static_cast<std::size_t>(kConsoleBufferSize - con.outPos);
    std::size_t take = std::min(n, room);
    std::memcpy(con.outBuffer.data() + con.outPos, bytes, take);
    con.outPos += static_cast<int>(take);
    bytes += take;
    n -= take;
    if (con.outPos == kConsoleBufferSize) {
      quiet = FlushOutput(quiet);
      handled = true;
    }
  }
  if (handled && quiet && con.outPos == 0) return true;
  return FlushOutput(quiet);
}

// The byte's text after the registered output filter (itself without one).
PString Filtered(uint8_t ch) {
  ++console.controlSteps;
  if (OutputFilter* filter = Upward().outputFilter) return filter->Filter(ch);
  return PString::Char(ch);
}

// Whether the output filter is collecting a backquote code.
bool FilterCodeOpen() {
  const OutputFilter* filter = Upward().outputFilter;
  return filter != nullptr && filter->CodeOpen();
}

// A whole code from bytes[0] on through the registered filter, in one
// step, when the byte-by-byte way would not poll inside it (with stop keys
// set and a poll due, the code's first byte would be followed by one);
// returns the bytes the filter took, 0 when it took none.
std::size_t WholeCode(const uint8_t* bytes, std::size_t n, bool pollDue) {
  OutputFilter* filter = Upward().outputFilter;
  if (filter == nullptr || OutputAborted() || (pollDue && !console.abortKeys.empty())) return 0;
  const std::size_t taken = filter->WholeCode(bytes, n);
  console.controlSteps += taken;
  return taken;
}

// The byte's text after the AVATAR filter.
PString AvatarStep(uint8_t b) {
  ++console.avatarSteps;
  return AvatarFilter(b);
}

// While the centring pass measures, the control-code filter only measures.
class MeasuringScope {
 public:
  MeasuringScope() : filter_(Upward().outputFilter), saved_(filter_ != nullptr && filter_->SetMeasuring(true)) {}
  ~MeasuringScope() {
    if (filter_ != nullptr) filter_->SetMeasuring(saved_);
  }
  MeasuringScope(const MeasuringScope&) = delete;
  MeasuringScope& operator=(const MeasuringScope&) = delete;

 private:
  OutputFilter* filter_;
  bool saved_;
};

// The column that centres s on its row.
uint8_t CentringColumn(PString s) {
  // Backquote codes take no room: each backquote goes, with the code letters
  // and arguments after it and a closing ":"; a doubled backquote goes whole.
  for (std::size_t p = s.find(kBackquote); p != PString::npos; p = s.find(kBackquote)) {
    s.erase(p, 1);
    while (p < s.size()) {
      uint8_t c = UpCaseChar(s[p]);
      if (!IsCodeArgumentChar(c) && !IsCodeLetter(c)) break;
      s.erase(p, 1);
    }
    if (p < s.size() && s[p] == ':') s.erase(p, 1);
  }
  // ^F and ^K codes take the room of what they expand to. Each expansion is
  // put in front of the text; the search for the next code starts after the
  // expansions, so an expansion that itself holds the code cannot make the
  // loop go on for ever. The control-code filter measures with no effects:
  // a code that acts (a colour, a file, a command) acts once, when the line
  // is shown, and the filter's collecting state is left as it was.
  MeasuringScope measuring;
  for (uint8_t code : {kCtrlF, kCtrlK}) {
    std::size_t expanded = 0;
    for (std::size_t p = s.find(code, expanded); p != PString::npos; p = s.find(code, expanded)) {
      PString e = Filtered(code);
      e += Filtered(s[p + 1]);
      s.erase(p, 2);
      s.insert(0, e);
      expanded = std::min<std::size_t>(expanded + e.size(), s.size());
    }
  }
  std::size_t cut = s.find(10);
  if (cut != PString::npos) s.resize(cut);
  cut = s.find(13);
  if (cut != PString::npos) s.resize(cut);
  if (s.size() > 80) return 1;
  return static_cast<uint8_t>(41 - s.size() / 2);
}

// One input byte's text: to the caller, then to the local screen.
void SendAndShow(const PString& text) {
  if (text.empty()) return;
  SendString(text);
  AnsiRenderRun(text.data(), text.size());
}

// Where plain text ends in a piece, for each filter: bytes that leave the
// filter as they are and change nothing. Each filter is asked about the
// rest of the piece, and its answer serves until the filter takes a byte
// (or the place passes it), so the plain bytes of a piece are looked at
// about once however the two filters' codes fall among them.
class PlainScan {
 public:
  PlainScan(const uint8_t* bytes, std::size_t n) : bytes_(bytes), n_(n) {}
  // How many bytes from bytes[i] on are plain for both filters.
  std::size_t At(std::size_t i) {
    const std::size_t control = ControlEnd(i);
    return control == i ? 0 : std::min(control, AvatarEnd(i)) - i;
  }

 private:
  // The control-code filter first: while it collects a code (its backquote
  // code buffer tells) no byte is plain.
  std::size_t ControlEnd(std::size_t i) {
    OutputFilter* filter = Upward().outputFilter;
    if (filter == nullptr) return n_;
    if (filter->CodeOpen()) return i;
    const uint64_t steps = console.controlSteps;
    if (!control_.Holds(i, steps)) control_.Set(i, i + filter->PlainPrefix(bytes_ + i, n_ - i), steps);
    return control_.end;
  }
  std::size_t AvatarEnd(std::size_t i) {
    const uint64_t steps = console.avatarSteps;
    if (!avatar_.Holds(i, steps)) avatar_.Set(i, i + AvatarPlainPrefix(bytes_ + i, n_ - i), steps);
    return avatar_.end;
  }

  // One filter's answer: bytes [from, end) plain, while its count is steps.
  // It also speaks for the byte at end, inside the piece: the one the
  // filter's plain text stopped at, not plain while the count stands, so
  // reaching it needs no second question.
  struct Answer {
    std::size_t from = 0, end = 0;
    uint64_t steps = 0;
    bool known = false;
    bool Holds(std::size_t i, uint64_t now) const { return known && steps == now && i >= from && i <= end; }
    void Set(std::size_t at, std::size_t to, uint64_t now) {
      from = at;
      end = to;
      steps = now;
      known = true;
    }
  };

  const uint8_t* bytes_;
  std::size_t n_;
  Answer control_, avatar_;
};

// Plain bytes of a piece gathered in order, so that they reach the caller's
// port and the local screen as one run each. Every byte that is not plain
// flushes the run first, so a run is always one stretch of the piece: it is
// kept as where it starts and how long it is.
class PlainRun {
 public:
  // n more bytes, those right after the run (or the first of a new one).
  void Add(const uint8_t* bytes, std::size_t n) {
    if (n_ == 0) bytes_ = bytes;
    n_ += n;
  }
  // Sends and shows the run; false when there was none.
  bool Flush() {
    if (n_ == 0) return false;
    SendBytes(bytes_, n_);
    AnsiRenderRun(bytes_, n_);
    n_ = 0;
    return true;
  }

 private:
  const uint8_t* bytes_ = nullptr;
  std::size_t n_ = 0;
};

// The bytes of a piece from i on while the control-code filter collects a
// backquote code: each goes to the filter as the handler's loop would hand
// it on (nothing is plain while a code is open, no run is gathered, and
// as long as the filter only collects, no poll falls due), until the code
// is done, a poll is due or a byte the AVATAR filter acts on comes; the
// loop goes on from the place returned. pollDue as the loop keeps it.
int CollectCode(const uint8_t* bytes, int i, int n, bool& pollDue) {
  if (Upward().outputFilter == nullptr) return i;  // no filter collects anything
  while (i < n && FilterCodeOpen() && !OutputAborted() &&
         !(pollDue && !console.abortKeys.empty()) && AvatarPassesThrough(bytes[i])) {
    const PString text = Filtered(bytes[i++]);
    if (!text.empty() || !FilterCodeOpen()) {
      pollDue = true;
      SendAndShow(text);
      break;
    }
  }
  return i;
}

// Whether a backquote now only opens a code in the registered filter,
// changing nothing else and showing nothing: a whole code can be asked for.
bool OpensCodeQuietly() {
  const OutputFilter* filter = Upward().outputFilter;
  return filter != nullptr && !filter->CodeOpen() && !filter->Measuring();
}

}  // namespace

comm::ConsoleState comm::console;

void comm::ResetConsole() { console = ConsoleState{}; }
bool comm::ConsoleInstalled() { return console.installed; }
int comm::ConsoleBytesPending() { return console.outPos; }

void InstallDoorConsole() {
  auto& con = console;
  con.outPos = 0;
  con.inPos = con.inEnd = 0;
  con.installed = true;
}

void RestoreLocalConsole() {
  console.installed = false;
  console.outPos = 0;
  console.inPos = console.inEnd = 0;
}

void Write(const PString& s) { WriteBytes(s.data(), s.size()); }

void Write(std::string_view s) { WriteBytes(reinterpret_cast<const uint8_t*>(s.data()), s.size()); }

void WriteChar(uint8_t ch) { WriteBytes(&ch, 1); }

void WriteLiteral(std::string_view s) {
  std::string shown;
  shown.reserve(s.size());
  for (const char c : s) {
    const auto b = static_cast<uint8_t>(c);
    if (b >= 0x20 && b != 0x7F) shown += c;
  }
  const auto* bytes = reinterpret_cast<const uint8_t*>(shown.data());
  if (!console.installed) {
    WriteLocal(bytes, shown.size());
    return;
  }
  // Straight to the caller's port and the local renderer, past both
  // filters: the text holds nothing either would take. The write is one
  // operation and ends with the poll every write ends with.
  {
    SendBatch batch;
    SendBytes(bytes, shown.size());
    AnsiRenderRun(bytes, shown.size());
  }
  KeyAvailable();
}

void WriteNum(int32_t n) {
  // As the text I/O layer writes a number: decimal, with its sign.
  char digits[12];
  auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
  WriteBytes(reinterpret_cast<const uint8_t*>(digits), static_cast<std::size_t>(end - digits));
}

void WriteLn(const PString& s) {
  // One write operation: the text and its line end.
  std::array<uint8_t, PString::kCapacity + 2> bytes{};
  std::memcpy(bytes.data(), s.data(), s.size());
  bytes[s.size()] = 13;
  bytes[s.size() + 1] = 10;
  WriteBytes(bytes.data(), s.size() + 2);
}

void WriteLn(std::string_view s) {
  if (s.size() <= PString::kCapacity) {
    WriteLn(PString(s));
    return;
  }
  std::string line(s);
  line += "\r\n";
  Write(std::string_view(line));
}

void ConsoleWriteBuffer(const uint8_t* bytes, int n) { HandleBuffer(bytes, n, false); }

bool WritePiece(const uint8_t* bytes, std::size_t n, bool quiet) { return WriteBytes(bytes, n, quiet); }

namespace {

// Centring: a piece beginning with the centring code (its letter in either
// case) is placed in the middle of the current row.
void CentreIfAsked(const uint8_t* bytes, int n) {
  if (n >= 3 && bytes[0] == kBackquote && UpCaseChar(bytes[1]) == 'C' && bytes[2] == ':') {
    PString s = PString::FromBytes(bytes, static_cast<std::size_t>(n));
    s.at(1) = 'C';
    DoorGotoXY(CentringColumn(s), WhereY());
  }
}

// One piece on its way through the filters to both screens.
//
// With abort keys set, the keyboards are polled before every byte. A poll
// that found no key leaves nothing to find until something else happens:
// the bytes after it, while they are plain text, are served by that answer,
// and the poll asks again after a key, after a byte that went through the
// filters, and after the run gathered so far has gone out. The poll that
// ended the piece before, when quiet, is such a poll.
class PieceOutput {
 public:
  PieceOutput(const uint8_t* bytes, int n, bool quiet)
      : bytes_(bytes), n_(n), scan_(bytes, static_cast<std::size_t>(n)), pollDue_(!quiet) {}

  void Run() {
    while (i_ < n_) {
      polling_ = !console.abortKeys.empty();
      if (!polledAhead_ && !PollBeforeByte()) break;  // nothing more of the piece is shown
      polledAhead_ = false;
      if (TakePlain()) continue;
      const uint8_t b = bytes_[i_++];
      const bool sent = run_.Flush();
      if (AvatarPassesThrough(b)) {
        TakeFilteredByte(b, sent);
      } else {
        TakeAvatarByte(b);
      }
    }
    run_.Flush();
  }

 private:
  // Polls before the next byte when a poll is due; false once a stop key
  // has ended the piece.
  bool PollBeforeByte() {
    if (OutputAborted()) return false;
    if (polling_ && pollDue_) {
      run_.Flush();
      pollDue_ = PollDuringOutput();
    }
    return true;
  }

  // Plain text, the common case, gathered into the run; after a key the
  // next byte polls again.
  bool TakePlain() {
    std::size_t plain = scan_.At(static_cast<std::size_t>(i_));
    if (plain == 0) return false;
    if (polling_ && pollDue_) plain = 1;
    run_.Add(bytes_ + i_, plain);
    i_ += static_cast<int>(plain);
    return true;
  }

  // A whole code from the byte just taken on, in one step (see WholeCode):
  // past it, with a poll due after it.
  bool TakeWholeCode(bool pollDueNow) {
    const std::size_t taken = WholeCode(bytes_ + i_ - 1, static_cast<std::size_t>(n_ - i_ + 1), pollDueNow);
    if (taken == 0) return false;
    i_ += static_cast<int>(taken) - 1;
    pollDue_ = true;
    return true;
  }

  // A byte the AVATAR filter passes on, through the control-code filter.
  void TakeFilteredByte(uint8_t b, bool sent) {
    if (b == kBackquote && i_ < n_ && (pollDue_ || sent) && polling_ && OpensCodeQuietly()) {
      TakeBackquoteAfterPoll(b);
      return;
    }
    // A whole code in one step, where taking it a byte at a time would poll
    // nowhere inside it: a code carried out is followed by a poll.
    if (TakeWholeCode(pollDue_ || sent)) return;
    // A byte through the filters may act in any way (wait, run a program):
    // what the piece gathered goes first.
    FlushSends();
    const PString text = Filtered(b);
    // A byte the control-code filter only took into the backquote code it
    // collects did nothing, and nothing went out before it: the last poll's
    // answer still holds.
    if (sent || !text.empty() || !FilterCodeOpen()) pollDue_ = true;
    SendAndShow(text);
    i_ = CollectCode(bytes_, i_, n_, pollDue_);
  }

  // Taken a byte at a time, the backquote would open the code and the poll
  // come right after it, before the byte after it. The poll comes first;
  // when it finds no key, the code is still carried out in one step, else
  // the backquote opens it and the loop goes on past that poll.
  void TakeBackquoteAfterPoll(uint8_t b) {
    pollDue_ = PollDuringOutput();
    if (!pollDue_ && !OutputAborted() && TakeWholeCode(false)) return;
    SendAndShow(Filtered(b));
    polledAhead_ = true;
  }

  // A byte of an AVATAR command: what the AVATAR filter passes on goes
  // through the control-code filter.
  void TakeAvatarByte(uint8_t b) {
    pollDue_ = true;
    FlushSends();
    PString passed = AvatarStep(b);
    PString shown;
    for (std::size_t j = 0; j < passed.size(); ++j) shown += Filtered(passed[j]);
    SendAndShow(shown);
  }

  const uint8_t* bytes_;
  int n_;
  int i_ = 0;
  PlainRun run_;
  PlainScan scan_;
  bool pollDue_;
  bool polling_ = false;
  // The poll that the top of the loop would make was made already (see
  // TakeBackquoteAfterPoll).
  bool polledAhead_ = false;
};

void HandleBuffer(const uint8_t* bytes, int n, bool quiet) {
  // Work on a copy of our own and empty the stream's buffer first: text
  // written while this runs (a hot key started by the poll, an AVATAR
  // repeat pattern) starts a fresh buffer and leaves this one alone.
  n = std::clamp(n, 0, kConsoleBufferSize);
  std::array<uint8_t, kConsoleBufferSize> copy;  // only its first n bytes are read
  std::memcpy(copy.data(), bytes, static_cast<std::size_t>(n));
  console.outPos = 0;
  // The piece's sends (its runs, the colour changes and moves its codes
  // make) reach the driver together; the poll's port calls take them first.
  SendBatch batch;
  CentreIfAsked(copy.data(), n);
  PieceOutput(copy.data(), n, quiet).Run();
  console.outPos = 0;
}

}  // namespace

}  // namespace qova::rt
