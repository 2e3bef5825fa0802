#include "comm/caller_keys.h"

#include "platform/pc_keys.h"

namespace qova::rt {

namespace {

// The caller's control keys that stand for the PC's editing keys.
struct ControlKeyRow {
  uint8_t received;
  uint8_t scan;
};
constexpr ControlKeyRow kControlKeys[] = {
    {kCtrlA, kCtrlLeft}, {3, kPgDn},    // ^C
    {kCtrlF, kCtrlRight}, {kCtrlG, kDel}, {18, kPgUp},  // ^R
    {kCtrlV, kIns},      {127, kDel},   // DEL
};

void AppendExtended(PString& keys, uint8_t scan) {
  keys.push_back(0);
  keys.push_back(scan);
}

}  // namespace

uint8_t CallerKeyDecoder::TakeHeldByte() {
  const uint8_t b = held_.value_or(0);
  held_.reset();
  return b;
}

CallerKeyDecoder::Wait CallerKeyDecoder::Take(uint8_t b, PString& keys) {
  switch (state_) {
    case State::kIdle:
      return TakeIdle(b, keys);
    case State::kAfterNul:
      state_ = State::kIdle;
      AppendExtended(keys, b);
      return Wait::kNone;
    case State::kAfterEsc:
      sequence_.Start();
      if (sequence_.Take(b) == platform::EscapeSequence::Step::kMore) {
        state_ = State::kInSequence;
        return SequenceWait();
      }
      state_ = State::kIdle;
      if (b == kEsc) {
        // ESC pressed twice, or an ESC before a sequence (Alt held on some
        // terminals): the first is ESC, the second starts afresh.
        if (!pasting_) keys.push_back(kEsc);
        Hold(b);
      } else if (pasting_) {
        Hold(b);
      } else {
        keys.push_back(kEsc);
        keys.push_back(b);
      }
      return Wait::kNone;
    case State::kInSequence:
      return TakeInSequence(b, keys);
  }
  return Wait::kNone;
}

CallerKeyDecoder::Wait CallerKeyDecoder::TakeIdle(uint8_t b, PString& keys) {
  if (b == kEsc) {
    state_ = State::kAfterEsc;
    return Wait::kShort;
  }
  if (pasting_) {
    TakePasted(b, keys);
    return Wait::kNone;
  }
  if (b == 0) {
    state_ = State::kAfterNul;
    return Wait::kAtOnce;
  }
  for (const ControlKeyRow& row : kControlKeys) {
    if (row.received == b) {
      AppendExtended(keys, row.scan);
      return Wait::kNone;
    }
  }
  keys.push_back(b);
  return Wait::kNone;
}

void CallerKeyDecoder::TakePasted(uint8_t b, PString& keys) {
  const bool lineFeedOfCr = b == kLineFeed && pastedCr_;
  pastedCr_ = b == kReturn;
  if (b == kReturn || b == '\t' || (b == kLineFeed && !lineFeedOfCr)) {
    keys.push_back(' ');
  } else if (b >= ' ' && b != 127) {
    keys.push_back(b);
  }
}

CallerKeyDecoder::Wait CallerKeyDecoder::TakeInSequence(uint8_t b, PString& keys) {
  using Step = platform::EscapeSequence::Step;
  using Kind = platform::EscapeSequence::Kind;
  switch (sequence_.Take(b)) {
    case Step::kMore:
      return SequenceWait();
    case Step::kComplete: {
      state_ = State::kIdle;
      const auto meaning = sequence_.Decode();
      if (meaning.kind == Kind::kPasteStart) pasting_ = true;
      if (meaning.kind == Kind::kPasteEnd) pasting_ = false;
      if (meaning.kind == Kind::kKey && !pasting_) AppendExtended(keys, meaning.scan);
      return Wait::kNone;
    }
    case Step::kNotPart:
      break;
  }
  state_ = State::kIdle;
  const std::string_view so = sequence_.Bytes();
  if (pasting_) {
    Hold(b);
  } else if (so == "[") {
    // ESC [ and a byte no sequence has: the three bytes as they came.
    keys.push_back(kEsc);
    keys.push_back('[');
    keys.push_back(b);
  } else {
    // ESC O and a byte that ends no SS3 sequence is ESC and "O"; a longer
    // sequence that breaks off is dropped. The byte is decoded on its own.
    if (so == "O") {
      keys.push_back(kEsc);
      keys.push_back('O');
    }
    Hold(b);
  }
  return Wait::kNone;
}

void CallerKeyDecoder::NothingCame(PString& keys) {
  const State was = state_;
  state_ = State::kIdle;
  if (pasting_) return;
  if (was == State::kAfterEsc) keys.push_back(kEsc);
  if (was == State::kInSequence && sequence_.Bytes() == "O") {
    keys.push_back(kEsc);
    keys.push_back('O');
  }
  // A lone 0 is dropped, and so is a sequence that broke off unfinished.
}

}  // namespace qova::rt
