// The caller's side of a telnet connection, for the end-to-end tests (the
// only test support that needs libtelnet).
#include <arpa/inet.h>
#include <libtelnet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <string_view>

#include "support/e2e_door.h"
#include "support/line_reads.h"

namespace e2e {

namespace {

// Each row holds an option, whether this side will perform it, and whether the far side may.
// libtelnet is given no length, so the row with -1 must stay last.
const telnet_telopt_t kCallerOptions[] = {
    {TELNET_TELOPT_ECHO, TELNET_WONT, TELNET_DO},
    {TELNET_TELOPT_SGA, TELNET_WILL, TELNET_DO},
    {TELNET_TELOPT_BINARY, TELNET_WILL, TELNET_DO},
    {-1, 0, 0}};
// A caller whose terminal tells its type and its window size.
const telnet_telopt_t kTellingCallerOptions[] = {
    {TELNET_TELOPT_ECHO, TELNET_WONT, TELNET_DO},
    {TELNET_TELOPT_SGA, TELNET_WILL, TELNET_DO},
    {TELNET_TELOPT_BINARY, TELNET_WILL, TELNET_DO},
    {TELNET_TELOPT_TTYPE, TELNET_WILL, TELNET_DONT},
    {TELNET_TELOPT_NAWS, TELNET_WILL, TELNET_DONT},
    {-1, 0, 0}};

// The standard request for the cursor position, four bytes long; a terminal answers it with ESC [
// row ; column R.
const std::string kAskCursor = "\x1b[6n";

// libtelnet calls this from inside telnet_recv and telnet_send, with the TelnetCaller given to
// telnet_init as user.
void TelnetEvent(telnet_t*, telnet_event_t* ev, void* user) {
  auto* caller = static_cast<TelnetCaller*>(user);
  switch (ev->type) {
    case TELNET_EV_DATA: caller->OnData(ev->data.buffer, ev->data.size); break;
    case TELNET_EV_SEND: caller->OnSend(ev->data.buffer, ev->data.size); break;
    case TELNET_EV_TTYPE:
      if (ev->ttype.cmd == TELNET_TTYPE_SEND) caller->OnAskedTerminalType();
      break;
    case TELNET_EV_DO:
      if (ev->neg.telopt == TELNET_TELOPT_NAWS) caller->OnAgreedWindowSize();
      break;
    default: break;
  }
}

}  // namespace

// Tries to connect until connectMs has run out, pausing 20 ms between tries. On a timeout it
// returns with fd_ still negative and no telnet session made, and Pump then returns false at once.
TelnetCaller::TelnetCaller(int port, int connectMs, CallerTerminalProfile terminal)
    : terminal_(std::move(terminal)) {
  auto deadline = Clock::now() + std::chrono::milliseconds(connectMs);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  while (fd_ < 0) {
    // A new socket for each try, since the state of one whose connect failed is unspecified.
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
      fd_ = fd;
      break;
    }
    ::close(fd);
    if (MsLeft(deadline) == 0) return;
    ::usleep(20000);
  }
  // A type or a width is enough to offer both options; the one left unset is then not answered.
  const bool tells = !terminal_.type.empty() || terminal_.columns != 0;
  telnet_ = telnet_init(tells ? kTellingCallerOptions : kCallerOptions, TelnetEvent, 0, this);
}

// data_ keeps all that arrived. When the terminal reports its cursor, shown_ counts the bytes
// already fed to screen_ or passed over as questions.
void TelnetCaller::OnData(const char* bytes, std::size_t n) {
  data_.append(bytes, n);
  if (!terminal_.reportsCursor) return;
  // Every question whole in data_ is answered with the cursor as the bytes
  // before it left it.
  for (std::size_t ask = data_.find(kAskCursor, shown_); ask != std::string::npos;
       ask = data_.find(kAskCursor, shown_)) {
    // The text before the question must reach the screen first, or the report would give an older
    // cursor.
    const std::string_view before(data_.data() + shown_, ask - shown_);
    if (terminal_.utf8)
      screen_.FeedUtf8(before);
    else
      screen_.Feed(before);
    shown_ = ask + kAskCursor.size();
    // A set reportedColumn overrides the real cursor: 80 gives ESC [1;80R.
    const std::string report =
        terminal_.reportedColumn != 0
            ? "\x1b[1;" + std::to_string(terminal_.reportedColumn) + "R"
            : "\x1b[" + std::to_string(screen_.CursorRow()) + ";" + std::to_string(screen_.CursorCol()) + "R";
    telnet_send(telnet_, report.data(), report.size());
  }
  // What cannot be part of a question any more goes to the screen now.
  const std::size_t keep = std::min(data_.size() - shown_, kAskCursor.size() - 1);
  // A question may be split between two reads, so up to three bytes wait: of 10 unfed bytes 7 go
  // to the screen, of 2 none.
  const std::string_view settled(data_.data() + shown_, data_.size() - shown_ - keep);
  if (terminal_.utf8)
    screen_.FeedUtf8(settled);
  else
    screen_.Feed(settled);
  shown_ += settled.size();
}

int TelnetCaller::CursorQuestions() const {
  int n = 0;
  for (std::size_t at = data_.find(kAskCursor); at != std::string::npos; at = data_.find(kAskCursor, at + 1)) ++n;
  return n;
}

void TelnetCaller::OnAskedTerminalType() {
  if (!terminal_.type.empty()) telnet_ttype_is(telnet_, terminal_.type.c_str());
}

void TelnetCaller::OnAgreedWindowSize() {
  if (terminal_.columns == 0) return;
  // Width then height, each high byte first: 300 columns become 1 and 44.
  const unsigned char size[] = {static_cast<unsigned char>(terminal_.columns >> 8),
                                static_cast<unsigned char>(terminal_.columns & 0xFF),
                                static_cast<unsigned char>(terminal_.rows >> 8),
                                static_cast<unsigned char>(terminal_.rows & 0xFF)};
  telnet_subnegotiation(telnet_, TELNET_TELOPT_NAWS, reinterpret_cast<const char*>(size), sizeof size);
}

TelnetCaller::~TelnetCaller() {
  Close();
  if (telnet_) telnet_free(telnet_);
}

// Setting fd_ to -1 lets the destructor call this again without harm, and makes OnSend drop what
// it is given.
void TelnetCaller::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

void TelnetCaller::OnSend(const char* bytes, std::size_t n) {
  if (fd_ >= 0) WriteAll(fd_, bytes, n);
}

// telnet_send doubles a byte of 255, which would otherwise start a telnet command, and passes the
// result to OnSend.
void TelnetCaller::Types(const std::string& bytes) {
  if (telnet_) telnet_send(telnet_, bytes.data(), bytes.size());
}

// True means the line is still open, not that something arrived; a negative count from ReadArrived
// marks it closed for good.
bool TelnetCaller::Pump(int ms) {
  if (closed_ || fd_ < 0) return false;
  char buf[65536];
  const ssize_t n = ReadArrived(fd_, ms, buf, sizeof buf);
  if (n < 0) {
    closed_ = true;
    return false;
  }
  if (n > 0) telnet_recv(telnet_, buf, static_cast<std::size_t>(n));
  return true;
}

// Looks through data_ before it reads, so text that came earlier counts; from skips what an
// earlier step already saw.
bool TelnetCaller::WaitFor(const std::string& text, int ms, std::size_t from) {
  auto deadline = Clock::now() + std::chrono::milliseconds(ms);
  while (data_.find(text, from) == std::string::npos) {
    if (closed_ || MsLeft(deadline) == 0) return false;
    Pump(MsLeft(deadline));
  }
  return true;
}

// What arrives while waiting is still handled, and does not move the deadline.
bool TelnetCaller::WaitClosed(int ms) {
  auto deadline = Clock::now() + std::chrono::milliseconds(ms);
  while (!closed_ && MsLeft(deadline) > 0) Pump(MsLeft(deadline));
  return closed_;
}

}  // namespace e2e
