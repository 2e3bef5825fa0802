// The bridge of a web connection: the browser's request head read (within
// the login time). The page and its two files (xterm.js and its style) are
// served from the web files' directory and the connection closed; the
// WebSocket at /call is a call, its caller the name the page gives (a
// guest's, as over --ssh-guest: a name that has a password is refused),
// its window size the page's, and then frames carried both ways: binary
// frames of the caller's typing and pastes, text frames "size COLS ROWS"
// when the window changes, the door's bytes as binary frames.
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <chrono>

#include "door-node/bridge.h"
#include "door-node/caller_name.h"
#include "door-node/door_telnet.h"
#include "door-node/login_time.h"
#include "door-node/passwords.h"
#include "door-node/websocket.h"

namespace doornode {

namespace {

using Clock = std::chrono::steady_clock;

// The largest file of the page served.
constexpr std::size_t kMostFile = 4 << 20;

// The length is counted from body, so an empty body is announced as 0. Only the sending half is
// shut down: the browser sees the end after the last byte.
void Respond(const std::string& status, const std::string& type, const std::string& body) {
  SendAll(kBridgeCaller, "HTTP/1.1 " + status + "\r\nContent-Type: " + type + "\r\nContent-Length: " +
                             std::to_string(body.size()) +
                             "\r\nCache-Control: no-store\r\nX-Content-Type-Options: nosniff\r\nConnection: close\r\n\r\n" +
                             body);
  ::shutdown(kBridgeCaller, SHUT_WR);
}

// ok is true only when as many bytes were read as fstat gave for the size. A file that shrinks
// meanwhile gives false along with a partly filled text, so the caller has to look at ok before
// using the result.
std::string ReadFileBounded(const std::string& path, bool* ok) {
  *ok = false;
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return "";
  struct stat st {};
  std::string text;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<std::size_t>(st.st_size) <= kMostFile) {
    text.resize(static_cast<std::size_t>(st.st_size));
    std::size_t got = 0;
    for (ssize_t n; got < text.size() && (n = ::read(fd, text.data() + got, text.size() - got)) > 0;)
      got += static_cast<std::size_t>(n);
    *ok = got == text.size();
  }
  ::close(fd);
  return text;
}

// Gives 0 for a size that is missing or unusable, so the caller needs no error path: "80" gives
// 80, while "80x", "-5" and "1001" give 0.
int Size(const std::map<std::string, std::string>& query, const char* key) {
  const auto it = query.find(key);
  int v = 0;
  if (it == query.end()) return 0;
  auto [end, ec] = std::from_chars(it->second.data(), it->second.data() + it->second.size(), v);
  return ec == std::errc() && end == it->second.data() + it->second.size() && v > 0 && v <= 1000 ? v : 0;
}

// The caller's side of a web call: WebSocket frames.
class WebSide : public CallerSide {
 public:
  explicit WebSide(DoorTelnet& telnet) : telnet_(telnet) {}
  // Both outputs are appended to, so bytes already waiting in them stay in front. False means the
  // call is to end. Messages completed before a protocol error are still handled, since the
  // reader's result is looked at only after the loop.
  bool FromCaller(std::string_view bytes, std::string* toDoor, std::string* toCaller) override {
    std::vector<WebSocketReader::Message> messages;
    const bool ok = reader_.Feed(bytes, &messages);
    for (const auto& m : messages) {
      if (m.opcode == kWsBinary) {
        *toDoor += DoorTelnet::FromCaller(m.payload);
      } else if (m.opcode == kWsText) {
        int cols = 0, rows = 0;
        // A size out of range is ignored and the call goes on: "size 100 40" is passed to the
        // door, "size 0 40" is not.
        if (std::sscanf(m.payload.c_str(), "size %d %d", &cols, &rows) == 2 && cols > 0 && rows > 0 && cols <= 1000 &&
            rows <= 1000)
          *toDoor += telnet_.WindowSize(cols, rows);
      } else if (m.opcode == kWsPing) {
        *toCaller += WebSocketFrame(kWsPong, m.payload);
      } else if (m.opcode == kWsClose) {
        *toCaller += WebSocketFrame(kWsClose, "");
        // Messages that came after the close frame in the same bytes are dropped.
        return false;
      }
    }
    if (!ok) *toCaller += WebSocketFrame(kWsClose, "\x03\xea");  // 1002: a protocol error
    return ok;
  }
  // The door's bytes may hold nothing for the caller once telnet commands are taken out; then no
  // frame is made, not an empty one.
  std::string ToCaller(std::string_view text) override {
    return text.empty() ? "" : WebSocketFrame(kWsBinary, text);
  }

 private:
  DoorTelnet& telnet_;
  WebSocketReader reader_;
};

}  // namespace

void RunWebBridge(const BridgeSetup& setup) {
  // One deadline covers the whole request head. Each wait below gets only the time left, so a
  // client sending a byte now and then cannot stretch it.
  const auto deadline = Clock::now() + LoginTime();
  std::string head;
  char buf[2048];
  std::size_t end = std::string::npos;
  while ((end = head.find("\r\n\r\n")) == std::string::npos) {
    if (head.size() > kMaxRequestHead) return Respond("431 Request Header Fields Too Large", "text/plain", "");
    // Rounded up, so that a last 0.4 ms is waited for as 1 ms and not taken as 0, which would end
    // the connection early.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    pollfd in{kBridgeCaller, POLLIN, 0};
    if (left <= 0 || ::poll(&in, 1, static_cast<int>(left)) <= 0) return;
    const ssize_t n = ::recv(kBridgeCaller, buf, sizeof buf, 0);
    if (n <= 0) return;
    head.append(buf, static_cast<std::size_t>(n));
  }
  // The loop tests the size before each read, so a last read of up to 2048 bytes can bring both
  // the excess and the blank line. This catches a head that ended past the limit that way.
  if (end > kMaxRequestHead) return Respond("431 Request Header Fields Too Large", "text/plain", "");
  // The blank line's mark is 4 bytes long. What follows it may be WebSocket frames that came in
  // the same read, kept for the call below.
  const std::string rest = head.substr(end + 4);
  HttpRequest request;
  if (!ParseRequestHead(std::string_view(head).substr(0, end), &request) || request.method != "GET")
    return Respond("400 Bad Request", "text/plain", "");

  static const struct {
    const char* path;
    const char* file;
    const char* type;
  } kFiles[] = {{"/", "index.html", "text/html; charset=utf-8"},
                {"/xterm.js", "xterm.js", "text/javascript"},
                {"/xterm.css", "xterm.css", "text/css"}};
  for (const auto& f : kFiles) {
    // The request's path is only compared with the table and never becomes part of a file name, so
    // a path such as "/../x" matches no entry.
    if (request.path != f.path) continue;
    bool ok = false;
    const std::string body = ReadFileBounded(setup.options->webFiles + "/" + f.file, &ok);
    return ok ? Respond("200 OK", f.type, body) : Respond("404 Not Found", "text/plain", "");
  }
  if (request.path != "/call") return Respond("404 Not Found", "text/plain", "");
  const auto& h = request.headers;
  const auto key = h.find("sec-websocket-key");
  const auto upgrade = h.find("upgrade");
  // The length test makes the comparison cover the whole value: "WebSocket" passes in any case of
  // letters, "websocket2" does not.
  if (key == h.end() || key->second.size() > 64 || upgrade == h.end() || upgrade->second.size() != 9 ||
      ::strncasecmp(upgrade->second.c_str(), "websocket", 9) != 0)
    return Respond("400 Bad Request", "text/plain", "");
  std::string problem;
  const auto name = request.query.find("name");
  BridgedLogin login;
  login.name = CleanCallerName(name == request.query.end() ? "" : name->second, &problem);
  // Asked only for a name that passed cleaning. The text completes the sentence sent below: "The
  // name logs in with a password."
  if (problem.empty() && NameHasPassword(setup.tree, login.name)) problem = "logs in with a password";
  if (!problem.empty()) return Respond("403 Forbidden", "text/plain", "The name " + problem + ".\n");
  login.terminal = "xterm-256color";
  login.cols = Size(request.query, "cols");
  login.rows = Size(request.query, "rows");
  // Refusals have to come before this answer, while the connection still speaks plain HTTP; after
  // it the browser expects frames.
  SendAll(kBridgeCaller, "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                         "Sec-WebSocket-Accept: " + WebSocketAccept(key->second) + "\r\n\r\n");
  ReportLogin(login);
  ::fcntl(kBridgeCaller, F_SETFL, ::fcntl(kBridgeCaller, F_GETFL) | O_NONBLOCK);
  ::fcntl(kBridgeDoor, F_SETFL, ::fcntl(kBridgeDoor, F_GETFL) | O_NONBLOCK);
  // One telnet object serves the whole call: side uses it for window changes, PumpCall gets it as
  // well.
  DoorTelnet telnet(login.terminal, login.cols, login.rows);
  WebSide side(telnet);
  // The opening goes in first, so early typing from rest is appended behind it and reaches the
  // door in that order.
  std::string first = telnet.Opening(), toCaller;
  if (!side.FromCaller(rest, &first, &toCaller)) return;
  PumpCall(telnet, side, first);
}

}  // namespace doornode
