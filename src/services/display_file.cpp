// Showing the BBS's text files: the file that suits the caller's terminal
// is found among several of the same base name, its bytes go through the
// console device (which acts on its codes), a "more" prompt pauses every
// screenful, and stop keys end the listing.
//
// Choices of our own:
// - A caller screen length below 2 shows the file without pauses: with 0
//   the page count would never be reached, with 1 every pause would come
//   before any text.
// - Displays nest through the file code at most kMaxDisplayDepth deep; a
//   deeper one is treated as a file not found (result 1, nothing shown),
//   so a file that names itself cannot exhaust the stack.
// - The non-stop answer also clears displayPaged, so a file shown by a file
//   code later in the same display does not pause either.
// - The "more" prompt's answer keys are the first three characters of the
//   prompt; a prompt shorter than that has fewer keys (Enter always
//   continues).
#include "services/display_file.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <initializer_list>
#include <memory>

#include "comm/door_console.h"
#include "comm/fossil_port.h"
#include "comm/key_input.h"
#include "comm/screen_services.h"
#include "comm/terminal.h"
#include "core/bbs_file_io.h"
#include "core/door_exit.h"
#include "core/call_facts.h"
#include "platform/host.h"
#include "platform/pc_keys.h"
#include "services/language.h"
#include "util/text_utils.h"

namespace qova::rt {

namespace {

// The displays under way.
struct DisplayState {
  bool displayInProgress = false;  // a file is being shown (a file code inside it nests)
  bool displayPaged = false;       // the display in progress pauses with "more"
  uint8_t depth = 0;               // displays running, the outermost included
};

DisplayState& State() {
  static DisplayState state;
  return state;
}

constexpr uint16_t kPromptMore = 68;
constexpr std::size_t kBlock = 128;

// The display file, open read-only deny-write (closed on every way out, the
// way up from a fatal error or the door's end included), and how much of it
// is left to show. The file is read kReadAhead bytes at a time and the
// display takes its pieces from that block, so a piece costs no host call;
// the pieces are those a read per piece would give.
class DisplayedFile {
 public:
  // One attempt: whatever was open is given up first, and only this attempt counts.
  bool Try(const PString& path) {
    pos_ = end_ = 0;
    error_ = platform::dos_error::kOk;
    if (file_.Open(path, platform::Access::kRead, platform::Share::kDenyWrite) != platform::dos_error::kOk) {
      return false;
    }
    int64_t size = 0;
    CheckIo(platform::TheFiles().FileSize(file_.Handle(), &size));
    left_ = size;
    return true;
  }
  bool AtEnd() const { return left_ <= 0; }
  // Reads up to n bytes (fewer only at the file's end); a read error is
  // fatal at the piece that reaches the bytes the error kept from being read.
  std::size_t Read(uint8_t* buf, std::size_t n) {
    std::size_t got = 0;
    while (got < n) {
      if (pos_ == end_ && !Refill()) break;
      const std::size_t take = std::min(n - got, end_ - pos_);
      std::memcpy(buf + got, block_.get() + pos_, take);
      pos_ += take;
      got += take;
    }
    left_ = got == 0 ? 0 : left_ - static_cast<int64_t>(got);
    return got;
  }
  void Close() { file_.Close(); }

 private:
  static constexpr std::size_t kReadAhead = 32 * 1024;

  // The next block; false at the file's end. The bytes read before an
  // error are still handed out, the error raised when they are used up.
  bool Refill() {
    CheckIo(error_);
    if (!block_) block_ = std::make_unique<uint8_t[]>(kReadAhead);
    std::size_t got = 0;
    error_ = platform::TheFiles().ReadFile(file_.Handle(), block_.get(), kReadAhead, &got);
    pos_ = 0;
    end_ = got;
    if (got == 0) CheckIo(error_);
    return got > 0;
  }

  bbsfiles::File file_;
  int64_t left_ = 0;
  std::unique_ptr<uint8_t[]> block_;
  std::size_t pos_ = 0, end_ = 0;  // the bytes of block_ not yet handed out
  int error_ = platform::dos_error::kOk;
};

// One directory's candidates after the .QOV attempt: .AVT or .ANS for an
// AVATAR or ANSI caller when the last attempt failed, then .ASC when the
// last failed (or, where plainAlways, for every caller with neither).
bool TryKinds(DisplayedFile& file, const PString& base, bool rip, bool plainAlways) {
  bool last = file.Try(base + ".QOV");
  if (rip) last = file.Try(base + ".RIP");
  if (door.avatar && !last) last = file.Try(base + ".AVT");
  if (door.ansi && !last) last = file.Try(base + ".ANS");
  bool plainCaller = !door.ansi && !door.avatar;
  if ((plainAlways && plainCaller) || !last) last = file.Try(base + ".ASC");
  return last;
}

// The search: a name with a directory or an extension only as passed;
// otherwise the language's text directory, the door's directory, the
// current directory and the BBS's text directory, then the bare name.
bool FindFile(DisplayedFile& file, const PString& name) {
  if (name.contains('\\') || name.contains('/') || name.contains('.')) return file.Try(name);
  const bool rip = door.exitInfo.Get(exitinfo::ripMode);
  if (TryKinds(file, AddBackslash(LanguageTextPath()) + name, rip, true)) return true;
  for (const PString& dir : {door.doorDir, PString(), AddBackslash(door.config.Get(config::textFilesPath))}) {
    if (TryKinds(file, dir + name, false, false)) return true;
  }
  return file.Try(name);
}

// Everything a display ends with when it is the outermost one.
void EndOfDisplay(bool nested) {
  --State().depth;
  if (nested) return;
  SetAbortKeys(PString());
  FlushKeys();
  State().displayInProgress = false;
}

enum class Answer { kContinue, kStop, kNonStop };

// The "more" prompt: shown in colour 7, answered with one of its three
// keys (Enter continues), then erased and the colour put back.
Answer MorePrompt(const PString& prompt) {
  const uint8_t savedAttr = comm::LocalAttr();
  Write(PString("`A7:") + prompt.substr(4));
  const PString keys = UpperCase(prompt.substr(0, 3));
  Answer answer;
  for (;;) {
    uint8_t k = UpCaseChar(ReadKey());
    if (k == 0) {
      ReadKey();  // the second half of an extended key
      continue;
    }
    if (k == kReturn || k == keys[0]) {
      answer = Answer::kContinue;
    } else if (keys.size() > 1 && k == keys[1]) {
      answer = Answer::kStop;
    } else if (keys.size() > 2 && k == keys[2]) {
      answer = Answer::kNonStop;
    } else {
      continue;
    }
    break;
  }
  Write(PString("`A") + IntToStr(savedAttr) + ":");
  if (prompt.size() > 4) {
    PString erase;
    for (std::size_t i = 4; i < prompt.size(); ++i) erase += PString("\b \b");
    Write(erase);
  }
  return answer;
}

// Counts the lines and columns of buf[from..n) until the page is full;
// returns where the scan stopped.
std::size_t ScanPage(const uint8_t* buf, std::size_t from, std::size_t n, uint8_t& line, uint8_t& col,
                     unsigned screenLength) {
  std::size_t i = from;
  for (; i < n && line < screenLength; ++i) {
    if (col == 80) {
      // The caller's terminal has wrapped: the byte itself is not counted.
      ++line;
      col = 0;
      continue;
    }
    switch (buf[i]) {
      case kBell: break;
      case kBackspace: if (col > 1) --col; break;
      case kLineFeed: ++line; break;
      case kFormFeed: line = 0; col = 0; break;
      case kReturn: col = 1; break;
      default: ++col; break;
    }
  }
  return i;
}

}  // namespace

bool DisplayInProgress() { return State().displayInProgress; }

bool DisplayPaged() { return State().displayPaged; }

uint8_t DisplayDepth() { return State().depth; }

void ResetDisplay() { State() = DisplayState{}; }

uint8_t DisplayFile(const PString& name, const PString& abortKeys, bool paged) {
  auto& ds = State();
  const bool nested = ds.displayInProgress;
  if (ds.depth >= kMaxDisplayDepth) return 1;
  ++ds.depth;
  ds.displayInProgress = true;
  ds.displayPaged = paged;

  DisplayedFile file;
  if (!FindFile(file, name)) {
    --ds.depth;
    if (!nested) ds.displayInProgress = false;
    return 1;
  }
  const PString prompt = GetPrompt(kPromptMore).substr(0, 80);
  if (!nested) SetAbortKeys(abortKeys);

  const unsigned screenLength = door.exitInfo.Get(exitinfo::screenLength);
  if (screenLength < 2) paged = false;
  std::array<uint8_t, kBlock> buf{};
  std::size_t start = 0, end = 0;  // the bytes of buf not yet written
  uint8_t line = 1, col = 1;
  // The last piece's closing poll found no key and met no stop key: with
  // nothing but the file's read since, it answers the stop-key check before
  // the next piece and that piece's first poll.
  bool quiet = false;
  for (;;) {
    if (file.AtEnd() && start == end) break;
    if (!abortKeys.empty() && !quiet && AbortRequested()) break;
    if (start == end) {
      start = 0;
      end = file.Read(buf.data(), buf.size());
    }
    if (!paged) {
      quiet = WritePiece(buf.data() + start, end - start, quiet);
      start = end;
      continue;
    }
    std::size_t stop = ScanPage(buf.data(), start, end, line, col, screenLength);
    if (stop > start) quiet = WritePiece(buf.data() + start, stop - start, quiet);
    start = stop;
    if (line != screenLength) continue;
    quiet = false;
    Answer a = MorePrompt(prompt);
    if (a == Answer::kContinue) line = 1;
    if (a == Answer::kNonStop) {
      // Files shown from inside this one by the file code do not pause either.
      paged = false;
      ds.displayPaged = false;
    }
    if (a == Answer::kStop) {
      file.Close();
      EndOfDisplay(nested);
      return 2;
    }
  }
  file.Close();

  uint8_t result = 0;
  if (!abortKeys.empty() && !nested && AbortRequested()) result = TakeAbortKey();
  if (!nested) {
    // Let the caller's terminal catch up before the result is known; a stop
    // key ends the wait.
    for (;;) {
      uint16_t status = PortStatus();
      if (!(status & platform::kStatusCarrier) || (status & platform::kStatusTxEmpty)) break;
      if (!abortKeys.empty() && AbortRequested()) break;
      ReleaseTimeSlice();
    }
    if (AbortRequested()) result = TakeAbortKey();
  }
  EndOfDisplay(nested);
  return result;
}

}  // namespace qova::rt
