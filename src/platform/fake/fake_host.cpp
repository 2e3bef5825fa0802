#include "platform/fake/fake_host.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <map>
#include <optional>
#include <thread>

#include "platform/posix/posix_file_system.h"
#include "platform/utf8_line.h"

namespace qova::rt {

namespace platform {
namespace {

constexpr uint64_t kMsPerDay = 86400000ull;
// Stands for a moment that is not scheduled. As the largest value it loses every std::min, so the
// first real time given replaces it.
constexpr uint64_t kNever = ~0ull;

// Virtual ticks: the PC's 1193180 / 65536 per second, counted on ms.
uint64_t TicksOfMs(uint64_t ms) { return ms * 1193180ull / 65536000ull; }
// The first ms at which TicksOfMs reaches tick.
uint64_t MsOfTick(uint64_t tick) { return (tick * 65536000ull + 1193180ull - 1) / 1193180ull; }

bool IsLeap(unsigned y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }
// m must be 1..12, since it indexes the table directly.
unsigned DaysIn(unsigned y, unsigned m) {
  static const unsigned kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

// Creates each parent in turn: for /tmp/a it makes /tmp, then /tmp/a. The result of mkdir is
// ignored, because directories that exist already are the usual case. The empty piece before a
// leading slash is skipped.
void MakeDirs(const std::string& path) {
  std::string cur;
  for (std::size_t i = 0; i <= path.size(); ++i) {
    if (i == path.size() || path[i] == '/') {
      if (!cur.empty()) ::mkdir(cur.c_str(), 0777);
    }
    if (i < path.size()) cur += path[i];
  }
}

template <typename T>
struct Timed {
  // Measured in elapsed virtual ms since construction, not in time of day, so SetClock does not
  // shift a script.
  uint64_t at;
  T value;
};

// Inserts after every entry due at or before at: scripts keep their order.
template <typename T>
void InsertTimed(std::deque<Timed<T>>& q, uint64_t at, T value) {
  // The deque stays sorted by time, which the front checks and binary searches elsewhere rely on.
  // Equal times keep insertion order, so an extended key's 0 and its scan code, added together,
  // stay next to each other.
  auto pos = std::upper_bound(q.begin(), q.end(), at, [](uint64_t a, const Timed<T>& t) { return a < t.at; });
  q.insert(pos, Timed<T>{at, value});
}

// The door's files below the test root: the Linux host's own, with every
// read counted and the writes failing from a set one on.
class FakeFiles : public PosixFileSystem {
 public:
  using PosixFileSystem::PosixFileSystem;

  int ReadFile(int handle, void* buf, std::size_t n, std::size_t* got) override {
    ++read_calls;
    return PosixFileSystem::ReadFile(handle, buf, n, got);
  }
  int WriteFile(int handle, const void* buf, std::size_t n) override {
    if (fail_writes_in > 0) {
      if (fail_writes_in == 1) {  // stays failing until cleared
        Detail().ForgetLastError();
        return fail_error;
      }
      --fail_writes_in;
    }
    return PosixFileSystem::WriteFile(handle, buf, n);
  }

  int read_calls = 0;
  int fail_writes_in = 0;  // 0: off; 1: the next write fails
  int fail_error = dos_error::kDiskWriteError;
};

}  // namespace

struct FakeHost::Impl {
  explicit Impl(FakeHost* h, const std::string& root)
      : files([h](const std::string& name) { return h->GetEnv(name); }, root) {
    files.Posix().SetStopCheck([h] { return h->StopRequested(); });
    // The look window ends as the virtual clock moves (AdvanceMs), never
    // by the test's own pace.
    files.Posix().SetLookWindowTimed(false);
  }

  uint64_t clock_ms = 12ull * 3600 * 1000;  // ms since local midnight
  DosDate date{1996, 3, 6, 3};
  std::deque<Timed<uint8_t>> keys;
  std::deque<Timed<uint8_t>> caller;
  std::optional<uint16_t> port;  // the connected caller's port
  uint64_t drop_at = kNever;
  bool dtr_dropped = false;
  uint64_t stop_at = kNever;
  std::size_t tx_capacity = 0;  // 0: unlimited, drains at once
  std::size_t tx_drain = 0;
  uint64_t tx_last_tick = 0;  // virtual tick (of elapsed time) the queue last drained at
  std::map<int, DescriptorKind> descriptors;
  std::map<uint16_t, PortMapping> mapped;
  std::map<std::string, std::string> env;
  FakeFiles files;
  // The line's utf8 option, as the caller's terminal question found it:
  // what the door sends is recorded as the UTF-8 the caller receives, and
  // the caller's UTF-8 reaches the door as CP437 (decoded holds door bytes
  // a sequence completed and the door has not read yet).
  bool utf8 = false;
  Utf8LineReader utf8Reader;
  std::deque<uint8_t> decoded;
};

FakeHost::FakeHost(std::string root) : root_(std::move(root)) {
  while (root_.size() > 1 && root_.back() == '/') root_.pop_back();
  // The root is made before HostFiles is built on it.
  MakeDirs(root_);
  impl_ = new Impl(this, root_);
  program_path_ = root_ + "/rumour";
}

FakeHost::~FakeHost() { delete impl_; }

// ---- Clock ------------------------------------------------------------------

void FakeHost::SetClock(uint8_t hour, uint8_t minute, uint8_t second, uint8_t hundredths) {
  // Times past the end of a day wrap, so hour 24 becomes 0. The date stays as it was.
  impl_->clock_ms = ((hour * 60ull + minute) * 60ull + second) * 1000ull + hundredths * 10ull;
  impl_->clock_ms %= kMsPerDay;
}

// The weekday is taken as given, not worked out from the date; AdvanceMs then counts on from it,
// modulo 7.
void FakeHost::SetDate(uint16_t year, uint8_t month, uint8_t day, uint8_t weekday) {
  impl_->date = DosDate{year, month, day, weekday};
}

void FakeHost::OtherProcessActs() { impl_->files.Posix().EndLookWindow(); }

void FakeHost::AdvanceMs(uint64_t ms) {
  OtherProcessActs();  // time passes: other processes act meanwhile
  const std::size_t marked = sent_marks_.empty() ? 0 : sent_marks_.back().bytes;
  if (ms > 0 && sent_.size() != marked) sent_marks_.push_back({elapsed_ms_, sent_.size()});
  elapsed_ms_ += ms;
  impl_->clock_ms += ms;
  while (impl_->clock_ms >= kMsPerDay) {
    impl_->clock_ms -= kMsPerDay;
    DosDate& d = impl_->date;
    d.weekday = static_cast<uint8_t>((d.weekday + 1) % 7);
    if (++d.day > DaysIn(d.year, d.month)) {
      d.day = 1;
      if (++d.month > 12) {
        d.month = 1;
        ++d.year;
      }
    }
  }
  // The modelled transmit queue drains by whole virtual ticks.
  uint64_t tick = TicksOfMs(elapsed_ms_);
  if (impl_->tx_capacity != 0 && tick > impl_->tx_last_tick) {
    uint64_t can = (tick - impl_->tx_last_tick) * impl_->tx_drain;
    tx_queued_ = can >= tx_queued_ ? 0 : tx_queued_ - static_cast<std::size_t>(can);
  }
  impl_->tx_last_tick = tick;
}

// Every wait of the door moves the clock through here: past the limit the
// test fails instead of hanging.
// A door whose code caught the timeout and waits again ends its program
// there (when the test took the program's end: EndProgram), so even a door
// that catches everything cannot hang the test.
static void WaitVirtual(FakeHost& h, uint64_t ms, uint64_t limit) {
  h.AdvanceMs(ms);
  if (h.ElapsedMs() <= limit) return;
  if (h.TimedOut() && h.onEndProgram) h.EndProgram(-1);
  h.NoteTimedOut();
  throw FakeHostTimeout{h.Ticks()};
}

// Counts from midnight of the virtual day, so it falls back to 0 there. At the starting time of
// 12:00 it is 786520.
uint32_t FakeHost::Ticks() { return static_cast<uint32_t>(TicksOfMs(impl_->clock_ms)); }

DosDate FakeHost::Date() { return impl_->date; }

int64_t FakeHost::UtcSeconds() {
  const DosDate& d = impl_->date;
  const std::chrono::sys_days day{std::chrono::year(d.year) / std::chrono::month(d.month) / std::chrono::day(d.day)};
  return static_cast<int64_t>(day.time_since_epoch().count()) * 86400 + static_cast<int64_t>(impl_->clock_ms / 1000);
}

DosTime FakeHost::Time() {
  uint64_t ms = impl_->clock_ms;
  DosTime t;
  t.hour = static_cast<uint8_t>(ms / 3600000);
  t.minute = static_cast<uint8_t>(ms / 60000 % 60);
  t.second = static_cast<uint8_t>(ms / 1000 % 60);
  t.hundredths = static_cast<uint8_t>(ms % 1000 / 10);
  return t;
}

void FakeHost::Delay(unsigned ms) { WaitVirtual(*this, ms, limit_ms_); }

// The clock moves as the door's one-tick waits always moved it, 55 ms at a
// time (cut short by a scripted key, byte, hang-up or stop), only without
// waking the door between: it wakes after the step that makes the count of
// ticks passed reach `ticks`. So a longer wait ends at a moment a door
// waking every tick would have woken too, and tick rules see the same counts.
void FakeHost::ReleaseTimeSlice(uint32_t ticks) {
  uint64_t next = kNever;
  bool waiting = false;  // something has arrived already: one step, as ever
  auto consider = [&](uint64_t at) {
    if (at <= elapsed_ms_) waiting = true;
    if (at > elapsed_ms_ && at < next) next = at;
  };
  // The queues are in time order: the first entry still to come is the
  // nearest (a search, not a walk: a fuzzed call queues minutes of keys).
  auto firstToCome = [&](const std::deque<Timed<uint8_t>>& q) {
    // The front is the earliest entry, so it alone tells whether something is already due. The
    // search below then finds the nearest one still ahead.
    if (!q.empty()) consider(q.front().at);
    auto it = std::upper_bound(q.begin(), q.end(), elapsed_ms_,
                               [](uint64_t now, const Timed<uint8_t>& t) { return now < t.at; });
    if (it != q.end()) consider(it->at);
  };
  firstToCome(impl_->keys);
  firstToCome(impl_->caller);
  if (impl_->drop_at != kNever) consider(impl_->drop_at);
  if (impl_->stop_at != kNever) consider(impl_->stop_at);
  uint32_t passed = 0;
  uint32_t last = Ticks();
  // The body runs at least once, so even ticks = 0 moves the clock. A tick lasts about 54.93 ms,
  // so a 55 ms step adds one tick, and now and then two.
  do {
    uint64_t step = 55;
    // With a key due at 1030 and 1000 ms elapsed, the step shrinks to 30 and the call returns
    // right after it, however many ticks were asked for.
    const bool arrives = next != kNever && next - elapsed_ms_ <= step;
    if (arrives) step = next - elapsed_ms_;
    WaitVirtual(*this, step, limit_ms_);
    if (arrives || waiting) return;
    const uint32_t now = Ticks();
    // Across midnight the count restarts, so the ticks left in the old day are added to those of
    // the new one.
    passed += now >= last ? now - last : now + (kTicksPerDay - last);
    last = now;
  } while (passed < ticks);
}

bool FakeHost::StopRequested() { return impl_->stop_at <= elapsed_ms_; }

// The earliest request wins: a later call can bring the stop forward but not put it off.
void FakeHost::RequestStopAt(uint64_t atMs) { impl_->stop_at = std::min(impl_->stop_at, atMs); }

// ---- Local keyboard -----------------------------------------------------------

void FakeHost::LocalKeysAt(uint64_t atMs, const std::vector<uint8_t>& codes) {
  for (uint8_t c : codes) InsertTimed(impl_->keys, atMs, c);
}

void FakeHost::TypeLocal(const std::string& text) {
  LocalKeysAt(elapsed_ms_, std::vector<uint8_t>(text.begin(), text.end()));
}

// LocalReadKey polls through here too, so its waiting also adds to the count.
bool FakeHost::LocalKeyPressed() {
  ++key_checks_;
  return !impl_->keys.empty() && impl_->keys.front().at <= elapsed_ms_;
}

// A key already due is returned even when a stop has been requested; the stop matters only when
// there is nothing to read.
uint8_t FakeHost::LocalReadKey() {
  while (!LocalKeyPressed()) {
    if (StopRequested()) return 27;  // as the Linux host: a key that leads nowhere
    uint64_t step = 55;
    // The front key is still ahead here, as LocalKeyPressed has just said no, so the subtraction
    // cannot wrap.
    if (!impl_->keys.empty()) step = std::min<uint64_t>(step, impl_->keys.front().at - elapsed_ms_);
    WaitVirtual(*this, step, limit_ms_);
  }
  uint8_t c = impl_->keys.front().value;
  impl_->keys.pop_front();
  return c;
}

// ---- The caller's line ----------------------------------------------------------

void FakeHost::ConnectCaller(uint16_t port) {
  impl_->port = port;
  impl_->drop_at = kNever;
  impl_->dtr_dropped = false;
}

void FakeHost::CallerBytesAt(uint64_t atMs, const std::string& bytes) {
  for (char c : bytes) InsertTimed(impl_->caller, atMs, static_cast<uint8_t>(c));
}

void FakeHost::DropCarrierAt(uint64_t atMs) { impl_->drop_at = std::min(impl_->drop_at, atMs); }

bool FakeHost::Carrier() const {
  // The carrier is already gone at the very millisecond of drop_at.
  return impl_->port.has_value() && !impl_->dtr_dropped && elapsed_ms_ < impl_->drop_at;
}

void FakeHost::SetTransmitBuffer(std::size_t capacity, std::size_t drainPerTick) {
  impl_->tx_capacity = capacity;
  impl_->tx_drain = drainPerTick;
  impl_->tx_last_tick = TicksOfMs(elapsed_ms_);
  // AdvanceMs drains nothing while the capacity is 0, so leftover bytes would keep the line from
  // reporting an empty transmitter.
  if (capacity == 0) tx_queued_ = 0;
}

// Failed attempts count as well. A missing caller is an empty optional, which equals no port.
uint16_t FakeHost::FossilInit(uint16_t port) {
  ++fossil_calls_;
  ++init_count_;
  return impl_->port == port ? kFossilSignature : 0;
}

void FakeHost::SetDescriptor(int fd, DescriptorKind kind) { impl_->descriptors[fd] = kind; }

FakeHost::PortMapping FakeHost::MappedPort(uint16_t port) const {
  auto it = impl_->mapped.find(port);
  return it == impl_->mapped.end() ? PortMapping{} : it->second;
}

DescriptorKind FakeHost::InheritedDescriptor(int fd) {
  auto it = impl_->descriptors.find(fd);
  return it == impl_->descriptors.end() ? DescriptorKind::kNotOpen : it->second;
}

void FakeHost::MapPortToDescriptor(uint16_t port, int fd, const std::string& options, const TerminalSaid& said) {
  impl_->mapped[port] = {fd, options, said};
}

void FakeHost::MapPortToStandardStreams(uint16_t port, const std::string& options, const TerminalSaid& said) {
  impl_->mapped[port] = {kStandardStreams, options, said};
}

std::string FakeHost::DescribePort(uint16_t port, bool* usable) {
  *usable = impl_->port == port;
  // Ports count from 0, so port 0 is shown as COM1.
  return "COM" + std::to_string(port + 1) + (*usable ? ": the test's caller" : ": no caller connected");
}

void FakeHost::WriteStream(Stream stream, const std::string& text) {
  (stream == Stream::kOutput ? stdout_ : stderr_) += text;
}

void FakeHost::FossilDeinit(uint16_t) {
  ++fossil_calls_;
  ++deinit_count_;
}

uint16_t FakeHost::FossilStatus(uint16_t port) {
  ++fossil_calls_;
  if (impl_->port != port) return 0;
  uint16_t s = 0;
  if (Carrier()) s |= kStatusCarrier;
  if (!impl_->decoded.empty() || (!impl_->caller.empty() && impl_->caller.front().at <= elapsed_ms_)) {
    s |= kStatusDataReady;
  }
  if (tx_queued_ == 0) s |= kStatusTxEmpty;
  return s;
}

uint16_t FakeHost::FossilLineStatus(uint16_t port) {
  return static_cast<uint16_t>(FossilStatus(port) & ~kStatusTxEmpty);
}

bool FakeHost::QueueByte(uint16_t port, uint8_t byte) {
  if (impl_->port != port || !Carrier()) return false;
  if (impl_->tx_capacity != 0) {
    // A full transmit buffer: wait tick by tick until there is room.
    while (tx_queued_ >= impl_->tx_capacity) {
      uint64_t nextTick = TicksOfMs(elapsed_ms_) + 1;
      WaitVirtual(*this, MsOfTick(nextTick) - elapsed_ms_, limit_ms_);
      if (!Carrier()) return false;
    }
    ++tx_queued_;
  }
  AppendSent(&byte, 1);
  return true;
}

std::size_t FakeHost::SentBy(uint64_t ms) const {
  // Bytes sent after the last mark were sent at the clock's present time.
  if (ms >= elapsed_ms_) return sent_.size();
  std::size_t bytes = 0;
  for (const SentMark& mark : sent_marks_) {
    if (mark.ms > ms) break;
    bytes = mark.bytes;
  }
  return bytes;
}

void FakeHost::AppendSent(const uint8_t* bytes, std::size_t n) {
  if (!impl_->utf8) {
    sent_.append(reinterpret_cast<const char*>(bytes), n);
    return;
  }
  for (std::size_t i = 0; i < n; ++i) {
    uint8_t line[4];
    sent_.append(reinterpret_cast<const char*>(line), EncodeUtf8Line(bytes[i], line));
  }
}

void FakeHost::FossilSend(uint16_t port, uint8_t byte) {
  ++fossil_calls_;
  ++send_calls_;
  QueueByte(port, byte);
}

std::size_t FakeHost::FossilSendBlock(uint16_t port, const uint8_t* bytes, std::size_t n) {
  ++fossil_calls_;
  ++send_calls_;
  if (impl_->tx_capacity == 0 && impl_->port == port && Carrier()) {
    AppendSent(bytes, n);  // no buffer modelled: nothing waits
    return n;
  }
  std::size_t taken = 0;
  while (taken < n && QueueByte(port, bytes[taken])) ++taken;
  return taken;
}

uint8_t FakeHost::FossilReceive(uint16_t port) {
  ++fossil_calls_;
  if (impl_->port != port) return 0;
  for (;;) {
    if (!impl_->decoded.empty()) {
      const uint8_t b = impl_->decoded.front();
      impl_->decoded.pop_front();
      return b;
    }
    if (!impl_->caller.empty() && impl_->caller.front().at <= elapsed_ms_) {
      uint8_t b = impl_->caller.front().value;
      impl_->caller.pop_front();
      if (!impl_->utf8) return b;
      impl_->utf8Reader.Feed(b, [this](uint8_t c) { impl_->decoded.push_back(c); });
      continue;
    }
    if (!Carrier()) return 0;
    uint64_t step = 55;
    if (!impl_->caller.empty()) step = std::min<uint64_t>(step, impl_->caller.front().at - elapsed_ms_);
    if (impl_->drop_at != kNever) step = std::min<uint64_t>(step, impl_->drop_at - elapsed_ms_);
    WaitVirtual(*this, std::max<uint64_t>(step, 1), limit_ms_);
  }
}

// Empties only the modelled queue. Purged bytes stay in the sent record, since QueueByte put them
// there already.
void FakeHost::FossilPurgeOutput(uint16_t) {
  ++fossil_calls_;
  ++purges_;
  tx_queued_ = 0;
}

void FakeHost::FossilBreak(uint16_t, bool on) {
  ++fossil_calls_;
  if (on) ++breaks_;
}

// Lowering DTR hangs up at once, and raising it again does not bring the caller back.
void FakeHost::FossilDtr(uint16_t, bool raise) {
  ++fossil_calls_;
  if (!raise) {
    ++dtr_lowered_;
    impl_->dtr_dropped = true;
  }
}

CallerTerminal FakeHost::FossilFindTerminal(uint16_t port, CallerEmulation emulation) {
  ++fossil_calls_;
  ++terminal_questions_;
  asked_emulation_ = emulation;
  sent_before_terminal_question_ = sent_.size();
  if (impl_->port != port) return CallerTerminal{};
  // The real host switches the line's utf8 option on as the answer says.
  impl_->utf8 = caller_terminal_.utf8;
  return caller_terminal_;
}

// ---- Local screen ---------------------------------------------------------------

void FakeHost::EchoLocal(const uint8_t* bytes, std::size_t n) {
  echoed_.append(reinterpret_cast<const char*>(bytes), n);
}

std::string FakeHost::RowText(int row) const {
  std::string s;
  // Columns start at 1, and the characters are the raw screen bytes, not UTF-8.
  for (int col = 1; col <= kScreenCols; ++col) s += static_cast<char>(screen_.At(col, row).ch);
  return s;
}

// ---- Files ----------------------------------------------------------------------

void FakeHost::FailWritesAfter(int n, int error) {
  impl_->files.fail_writes_in = n < 0 ? 0 : n;
  impl_->files.fail_error = error;
}

FileSystem& FakeHost::Files() { return impl_->files; }
int FakeHost::FileReadCalls() const { return impl_->files.read_calls; }

// ---- Process --------------------------------------------------------------------

void FakeHost::SetEnv(const std::string& name, const std::string& value) { impl_->env[name] = value; }
void FakeHost::UnsetEnv(const std::string& name) { impl_->env.erase(name); }

// Looks only in the test's own map, so the real environment of the test run cannot leak into the
// door.
std::optional<std::string> FakeHost::GetEnv(const std::string& name) {
  auto it = impl_->env.find(name);
  if (it == impl_->env.end()) return std::nullopt;
  return it->second;
}

bool FakeHost::RunChild(const ChildCommand& command) {
  impl_->files.Posix().EndLookWindow();  // the child may change any file
  // Recorded before the callback runs, so the callback already finds this command last in
  // Children(). Without a callback the child counts as having succeeded.
  children_.push_back(command);
  return onChild ? onChild(command) : true;
}

// The state steps on even when below is 0. Scaling by the high half keeps the result in
// 0..below-1: from seed 1 the state becomes 134775814, and Random(100) gives 3. The same seed
// repeats the same sequence.
uint32_t FakeHost::Random(uint32_t below) {
  rng_ = rng_ * 134775813u + 1u;
  return below == 0 ? 0 : static_cast<uint32_t>((static_cast<uint64_t>(rng_) * below) >> 32);
}

void FakeHost::EndProgram(int exitCode) {
  if (!onEndProgram) HostProcess::EndProgram(exitCode);
  onEndProgram(exitCode);
  // The program has ended: this thread is its door, and it never runs
  // again. It sleeps, touching nothing, until the test program ends.
  for (;;) std::this_thread::sleep_for(std::chrono::hours(24));
}

}  // namespace platform

}  // namespace qova::rt
