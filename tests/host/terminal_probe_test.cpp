// Finding out the caller's terminal on an `auto` line, over a socket pair:
// the test's client answers as an xterm, as a BBS terminal, with a cursor
// that moved three columns, with garbage, or not at all, and shows what it
// receives on a libvterm screen (UTF-8 or CP437) whose cursor it reports.
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/host.h"
#include "platform/linux/serial_driver.h"
#include "platform/terminal_facts.h"
#include "support/vterm_screen.h"

using namespace qova::rt;

using platform::CallerEmulation;
using platform::CallerTerminal;
using platform::SerialDriver;
using Found = platform::CallerTerminal::Found;

namespace {

constexpr uint16_t kSignature = platform::kFossilSignature;
const std::string kIac = "\xFF";
constexpr char kWill = '\xFB', kWont = '\xFC', kDo = '\xFD', kSb = '\xFA', kSe = '\xF0';
constexpr char kTtype = 24, kNaws = 31;
const std::string kAskCursor = "\x1b[6n";

// How the test's client answers.
struct Client {
  std::string type;        // the terminal type it names; "" refuses to tell
  uint16_t columns = 0;    // the window size it tells; 0 refuses
  uint16_t rows = 0;
  bool telnetSilent = false;  // ignores telnet questions altogether
  bool utf8Screen = true;     // its screen shows UTF-8 (else CP437)
  enum class Report { kFromScreen, kNone, kColumn, kGarbage } report = Report::kFromScreen;
  int column = 0;             // kColumn: the column it reports (row 1)
  std::string garbage;        // kGarbage: what it sends instead
  int reportDelayMs = 0;      // answers the cursor question this late
};

// The caller's end of a socket pair, played in a thread of its own.
class FakeTerminal {
 public:
  FakeTerminal(int fd, Client c) : fd_(fd), c_(std::move(c)) {
    thread_ = std::thread([this] { Run(); });
  }
  ~FakeTerminal() { Stop(); }
  void Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  void Type(const std::string& bytes) { Send(bytes); }
  // What its screen shows now, and how often it was asked where its cursor is.
  std::string Row(int row) {
    std::lock_guard<std::mutex> lock(m_);
    return screen_.RowText(row);
  }
  uint8_t Char(int col, int row) {
    std::lock_guard<std::mutex> lock(m_);
    return screen_.Char(col, row);
  }
  int CursorQuestions() const { return cursorQuestions_; }
  int TelnetQuestions() const { return telnetQuestions_; }
  int WindowQuestions() const { return windowQuestions_; }
  std::string Data() {
    std::lock_guard<std::mutex> lock(m_);
    return data_;
  }

 private:
  void Send(const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
      ssize_t w = ::send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
      if (w <= 0) return;
      done += static_cast<std::size_t>(w);
    }
  }
  static std::string Side(uint16_t n) { return std::string{static_cast<char>(n >> 8), static_cast<char>(n & 0xFF)}; }

  void Run() {
    std::string pending;
    while (!stop_) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 20) <= 0) continue;
      char buf[4096];
      ssize_t r = ::read(fd_, buf, sizeof buf);
      if (r <= 0) return;
      pending.append(buf, static_cast<std::size_t>(r));
      Consume(pending);
    }
  }

  // Takes whole telnet commands and data off the front of pending.
  void Consume(std::string& pending) {
    std::size_t i = 0;
    while (i < pending.size()) {
      const auto b = static_cast<uint8_t>(pending[i]);
      if (b != 0xFF) {
        std::size_t next = pending.find('\xFF', i);
        if (next == std::string::npos) next = pending.size();
        Show(pending.substr(i, next - i));
        i = next;
        continue;
      }
      if (i + 1 >= pending.size()) break;
      const char cmd = pending[i + 1];
      if (cmd == kSb) {
        std::size_t end = pending.find(kIac + kSe, i);
        if (end == std::string::npos) break;
        Subnegotiation(pending.substr(i + 2, end - i - 2));
        i = end + 2;
      } else if (cmd >= kWill && cmd <= '\xFE') {
        if (i + 2 >= pending.size()) break;
        if (cmd == kDo) Asked(pending[i + 2]);
        i += 3;
      } else {
        i += 2;
      }
    }
    pending.erase(0, i);
  }

  void Asked(char option) {
    if (option != kTtype && option != kNaws) return;
    ++telnetQuestions_;
    if (option == kNaws) ++windowQuestions_;
    if (c_.telnetSilent) return;
    if (option == kTtype) Send(kIac + (c_.type.empty() ? kWont : kWill) + kTtype);
    if (option == kNaws) {
      if (c_.columns == 0) {
        Send(kIac + kWont + kNaws);
      } else {
        Send(kIac + kWill + kNaws + kIac + kSb + kNaws + Side(c_.columns) + Side(c_.rows) + kIac + kSe);
      }
    }
  }

  void Subnegotiation(const std::string& body) {
    if (c_.telnetSilent || c_.type.empty()) return;
    if (body == std::string{kTtype, '\x01'}) Send(kIac + kSb + kTtype + '\0' + c_.type + kIac + kSe);
  }

  // Data for the screen; a cursor question is answered as the client does.
  void Show(const std::string& data) {
    std::size_t from = 0;
    for (;;) {
      std::size_t ask = data.find(kAskCursor, from);
      Feed(data.substr(from, ask == std::string::npos ? std::string::npos : ask - from));
      if (ask == std::string::npos) return;
      ++cursorQuestions_;
      Answer();
      from = ask + kAskCursor.size();
    }
  }
  void Feed(const std::string& bytes) {
    std::lock_guard<std::mutex> lock(m_);
    data_ += bytes;
    if (c_.utf8Screen)
      screen_.FeedUtf8(bytes);
    else
      screen_.Feed(bytes);
  }
  void Answer() {
    if (c_.reportDelayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(c_.reportDelayMs));
    std::string report;
    switch (c_.report) {
      case Client::Report::kFromScreen: {
        std::lock_guard<std::mutex> lock(m_);
        report = "\x1b[" + std::to_string(screen_.CursorRow()) + ";" + std::to_string(screen_.CursorCol()) + "R";
        break;
      }
      case Client::Report::kColumn:
        report = "\x1b[1;" + std::to_string(c_.column) + "R";
        break;
      case Client::Report::kGarbage:
        report = c_.garbage;
        break;
      case Client::Report::kNone:
        return;
    }
    Send(report);
  }

  int fd_;
  Client c_;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::mutex m_;
  vtjudge::TerminalScreen screen_;
  std::string data_;
  std::atomic<int> cursorQuestions_{0}, telnetQuestions_{0}, windowQuestions_{0};
};

struct SocketPair {
  int door = -1, peer = -1;
  SocketPair() {
    int sv[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, sv) == 0) {
      door = sv[0];
      peer = sv[1];
    }
  }
  ~SocketPair() {
    if (door >= 0) ::close(door);
    if (peer >= 0) ::close(peer);
  }
};

std::string Mapping(int fd, const std::string& options) { return "fd:" + std::to_string(fd) + options; }

// Reads what the door's line has, for up to ms; "" when nothing came.
std::string DoorReads(SerialDriver& d, int ms) {
  std::string got;
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (std::chrono::steady_clock::now() < until) {
    if (d.Status(0) & platform::kStatusDataReady)
      got += static_cast<char>(d.Receive(0));
    else
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return got;
}

// Sends door bytes and gives the client time to show them.
void DoorSends(SerialDriver& d, const std::string& bytes) {
  for (unsigned char c : bytes) d.Send(0, c);
  d.Pump();
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

struct ProbeCase {
  const char* what;
  std::string options;  // after fd:N
  CallerEmulation emulation;
  Client client;
  Found found;
  bool utf8;
  std::string type;
  uint16_t columns, rows;
  bool drawn;  // the cursor probe was drawn and asked
};

Client Xterm() {
  Client c;
  c.type = "xterm-256color";
  c.columns = 100;
  c.rows = 30;
  return c;
}
Client BbsTerminal(const std::string& type) {
  Client c;
  c.type = type;
  c.columns = 80;
  c.rows = 25;
  c.utf8Screen = false;
  return c;
}
Client Silent() {
  Client c;
  c.utf8Screen = false;
  c.telnetSilent = true;
  c.report = Client::Report::kNone;
  return c;
}
Client Reporting(Client::Report report, int column = 0, std::string garbage = "") {
  Client c;
  c.utf8Screen = false;
  c.report = report;
  c.column = column;
  c.garbage = std::move(garbage);
  return c;
}

TEST(TerminalProbe, FindsTheCallersTerminal) {
  using R = Client::Report;
  const auto kAnsi = CallerEmulation::kAnsi, kPlain = CallerEmulation::kPlain, kAvatar = CallerEmulation::kAvatar;
  Client xtermNoReport = Xterm();
  xtermNoReport.report = R::kNone;
  const ProbeCase cases[] = {
      {"xterm, its cursor moved one column", ",telnet,auto", kAnsi, Xterm(), Found::kCursorReport, true,
       "XTERM-256COLOR", 100, 30, true},
      {"SyncTERM says ANSI", ",telnet,auto", kAnsi, BbsTerminal("ANSI"), Found::kTerminalType, false, "ANSI", 80,
       25, false},
      {"a BBS terminal by name", ",telnet,auto", kAnsi, BbsTerminal("syncterm"), Found::kTerminalType, false,
       "SYNCTERM", 80, 25, false},
      {"no type, the cursor moved three columns", ",telnet,auto", kAnsi, Reporting(R::kColumn, 4),
       Found::kCursorReport, false, "", 0, 0, true},
      {"no type, a CP437 screen", ",telnet,auto", kAnsi, Reporting(R::kFromScreen),
       Found::kCursorReport, false, "", 0, 0, true},
      {"no answer at all", ",telnet,auto", kAnsi, Silent(), Found::kNoAnswer, false, "", 0, 0, true},
      {"garbage for a report", ",telnet,auto", kAnsi,
       Reporting(R::kGarbage, 0, "\x1b[1;xR\x1b[12345;2R\x1b[0;2Rjunk"), Found::kNoAnswer, false, "", 0, 0, true},
      {"the cursor did not move", ",telnet,auto", kAnsi, Reporting(R::kColumn, 1), Found::kNoAnswer, false, "", 0,
       0, true},
      {"xterm without a report: its type decides", ",telnet,auto", kAnsi, xtermNoReport, Found::kTerminalType,
       true, "XTERM-256COLOR", 100, 30, true},
      {"a plain xterm caller: no probe", ",telnet,auto", kPlain, Xterm(), Found::kTerminalType, true,
       "XTERM-256COLOR", 100, 30, false},
      {"a plain caller of another type", ",telnet,auto", kPlain, BbsTerminal("dumb"), Found::kTerminalType, false,
       "DUMB", 80, 25, false},
      {"a plain caller who tells nothing", ",telnet,auto", kPlain, Silent(), Found::kNoAnswer, false, "", 0, 0,
       false},
      {"an AVATAR caller is CP437", ",telnet,auto", kAvatar, Xterm(), Found::kAvatar, false, "XTERM-256COLOR", 100,
       30, false},
      {"no telnet: the cursor decides", ",auto", kAnsi, Xterm(), Found::kCursorReport, true, "", 0, 0, true},
  };
  for (const ProbeCase& c : cases) {
    SCOPED_TRACE(c.what);
    SocketPair sp;
    FakeTerminal client(sp.peer, c.client);
    SerialDriver d({Mapping(sp.door, c.options)});
    ASSERT_EQ(d.Init(0), kSignature);
    const auto start = std::chrono::steady_clock::now();
    const CallerTerminal t = d.FindTerminal(0, c.emulation);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(t.found, c.found);
    EXPECT_EQ(t.utf8, c.utf8);
    EXPECT_EQ(t.type, c.type);
    EXPECT_EQ(t.columns, c.columns);
    EXPECT_EQ(t.rows, c.rows);
    EXPECT_EQ(client.CursorQuestions() > 0, c.drawn);
    EXPECT_EQ(client.TelnetQuestions() > 0, c.options.find("telnet") != std::string::npos);

    // The door's box corner as the caller's terminal shows it, on a screen
    // the probe left blank; none of the answers reached the door as keys.
    DoorSends(d, "\xC9");
    if (c.utf8 == c.client.utf8Screen) {
      EXPECT_EQ(client.Char(1, 1), 0xC9) << client.Row(1);
    }
    EXPECT_EQ(client.Row(1).substr(1), std::string(79, ' '));
    EXPECT_EQ(client.Data().find(c.utf8 ? "\xE2\x95\x94" : "\xC9"), client.Data().size() - (c.utf8 ? 3 : 1));
    client.Type("k");
    EXPECT_EQ(DoorReads(d, 300), "k");
  }
}

// What the board's file said is not asked again: a code page said is the
// line's with no cursor question, a window said gets no DO NAWS; the rest
// is found out as on any `auto` line.
TEST(TerminalProbe, AsksOnlyWhatTheBoardDidNotSay) {
  using CodePage = platform::TerminalSaid::CodePage;
  const auto kAnsi = CallerEmulation::kAnsi, kPlain = CallerEmulation::kPlain;
  const struct {
    ProbeCase probe;  // drawn: the cursor question was asked
    platform::TerminalSaid said;
    bool windowAsked;
  } table[] = {
      {{"UTF-8 and the window said: only the type asked", ",telnet,auto", kAnsi, BbsTerminal("ANSI"),
        Found::kBoardSaid, true, "ANSI", 0, 0, false}, {CodePage::kUtf8, true}, false},
      {{"UTF-8 said, no window: the window asked", ",telnet,auto", kAnsi, Xterm(), Found::kBoardSaid, true,
        "XTERM-256COLOR", 100, 30, false}, {CodePage::kUtf8, false}, true},
      {{"CP437 said to an xterm: CP437 kept", ",telnet,auto", kAnsi, Xterm(), Found::kBoardSaid, false,
        "XTERM-256COLOR", 0, 0, false}, {CodePage::kCp437, true}, false},
      {{"UTF-8 said on a raw line: nothing asked", ",auto", kAnsi, Reporting(Client::Report::kColumn, 4),
        Found::kBoardSaid, true, "", 0, 0, false}, {CodePage::kUtf8, false}, false},
      {{"CP437 said to a plain caller", ",telnet,auto", kPlain, Xterm(), Found::kBoardSaid, false,
        "XTERM-256COLOR", 100, 30, false}, {CodePage::kCp437, false}, true},
      {{"only the window said: the cursor decides", ",telnet,auto", kAnsi, Xterm(), Found::kCursorReport, true,
        "XTERM-256COLOR", 0, 0, true}, {CodePage::kNotSaid, true}, false},
  };
  for (const auto& row : table) {
    const ProbeCase& c = row.probe;
    SCOPED_TRACE(c.what);
    SocketPair sp;
    FakeTerminal client(sp.peer, c.client);
    SerialDriver d(std::vector<std::string>{});
    d.SetMapping(0, Mapping(sp.door, c.options), row.said);
    ASSERT_EQ(d.Init(0), kSignature);
    const CallerTerminal t = d.FindTerminal(0, c.emulation);
    EXPECT_EQ(t.found, c.found);
    EXPECT_EQ(t.utf8, c.utf8);
    EXPECT_EQ(t.type, c.type);
    EXPECT_EQ(t.columns, c.columns);
    EXPECT_EQ(t.rows, c.rows);
    EXPECT_EQ(client.TelnetQuestions() > 0, c.options.find("telnet") != std::string::npos);
    // The door's box corner in the code page found; nothing drawn before it.
    DoorSends(d, "\xC9");
    EXPECT_EQ(client.CursorQuestions() > 0, c.drawn);
    EXPECT_EQ(client.WindowQuestions() > 0, row.windowAsked);
    if (!c.drawn) {
      EXPECT_EQ(client.Data(), c.utf8 ? "\xE2\x95\x94" : "\xC9");
    }
    client.Type("k");
    EXPECT_EQ(DoorReads(d, 300), "k");
  }
}

TEST(TerminalProbe, AReportThatComesTooLateIsNoKey) {
  Client late = Xterm();
  late.type.clear();
  late.reportDelayMs = 1500;
  SocketPair sp;
  FakeTerminal client(sp.peer, late);
  SerialDriver d({Mapping(sp.door, ",telnet,auto")});
  ASSERT_EQ(d.Init(0), kSignature);
  const CallerTerminal t = d.FindTerminal(0, CallerEmulation::kAnsi);
  EXPECT_EQ(t.found, Found::kNoAnswer);
  EXPECT_FALSE(t.utf8);
  // The report arrives while the door runs; the caller types on.
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  client.Type("ok\x1b[A");
  EXPECT_EQ(DoorReads(d, 500), "ok\x1b[A");
  // A second report is no answer to the door's question: it stays.
  client.Type("\x1b[1;2R");
  EXPECT_EQ(DoorReads(d, 300), "\x1b[1;2R");
}

// Keys the caller typed before the door asked where the cursor is are keys
// (the door's first screen may come after them); the report is not.
TEST(TerminalProbe, KeysTypedBeforeTheQuestionStayKeys) {
  for (CallerEmulation emulation : {CallerEmulation::kAnsi, CallerEmulation::kPlain, CallerEmulation::kAvatar}) {
    SCOPED_TRACE(static_cast<int>(emulation));
    SocketPair sp;
    FakeTerminal client(sp.peer, Xterm());
    SerialDriver d({Mapping(sp.door, ",telnet,auto")});
    ASSERT_EQ(d.Init(0), kSignature);
    client.Type(std::string("\0Hello\r\n", 8));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const CallerTerminal t = d.FindTerminal(0, emulation);
    EXPECT_EQ(t.type, "XTERM-256COLOR");
    client.Type("k");
    EXPECT_EQ(DoorReads(d, 300), std::string("\0Hello\rk", 8));
  }
}

TEST(TerminalProbe, ALineWithoutAutoIsAskedNothing) {
  for (const char* options : {",telnet", ",telnet,utf8", ""}) {
    SCOPED_TRACE(options);
    SocketPair sp;
    FakeTerminal client(sp.peer, Xterm());
    SerialDriver d({Mapping(sp.door, options)});
    ASSERT_EQ(d.Init(0), kSignature);
    const CallerTerminal t = d.FindTerminal(0, CallerEmulation::kAnsi);
    EXPECT_EQ(t.found, Found::kNotAsked);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(client.Data(), "");
    EXPECT_EQ(client.TelnetQuestions(), 0);
  }
  SerialDriver none(std::vector<std::string>{});
  EXPECT_EQ(none.FindTerminal(0, CallerEmulation::kAnsi).found, Found::kNotAsked);
}

TEST(TerminalProbe, ACallerWhoHangsUpEndsItAtOnce) {
  SocketPair sp;
  SerialDriver d({Mapping(sp.door, ",telnet,auto")});
  ASSERT_EQ(d.Init(0), kSignature);
  ::close(sp.peer);
  sp.peer = -1;
  const auto start = std::chrono::steady_clock::now();
  const CallerTerminal t = d.FindTerminal(0, CallerEmulation::kAnsi);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(900));
  EXPECT_EQ(t.found, Found::kNoAnswer);
  EXPECT_FALSE(d.Status(0) & platform::kStatusCarrier);
}

}  // namespace
