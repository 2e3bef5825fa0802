// The web side of door-node: the request head a browser sends (for the page
// and its files, or the WebSocket of a call), the WebSocket's opening reply,
// and its frames (RFC 6455). Everything from the browser is hostile: the
// head is bounded, frames from the caller must be masked and at most
// kMaxFrame long, and a frame that breaks a rule ends the connection.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace doornode {

struct HttpRequest {
  std::string method, path;
  std::map<std::string, std::string> query;    // decoded
  std::map<std::string, std::string> headers;  // names lower case
};

// The longest request head taken.
inline constexpr std::size_t kMaxRequestHead = 8192;

// The head up to its blank line (without it); false for one that is not a
// request line and headers.
bool ParseRequestHead(std::string_view head, HttpRequest* request);

// Sec-WebSocket-Accept for the client's Sec-WebSocket-Key.
std::string WebSocketAccept(const std::string& key);

// A frame for the browser (never masked, never fragmented).
std::string WebSocketFrame(uint8_t opcode, std::string_view payload);

inline constexpr uint8_t kWsText = 1, kWsBinary = 2, kWsClose = 8, kWsPing = 9, kWsPong = 10;

class WebSocketReader {
 public:
  static constexpr std::size_t kMaxFrame = 64 * 1024;
  struct Message {
    uint8_t opcode;
    std::string payload;
  };
  // Takes the caller's bytes; whole frames' messages (a fragmented message
  // is put together first, up to kMaxFrame) are added to out. false once
  // the caller broke a rule (nothing more is read).
  bool Feed(std::string_view bytes, std::vector<Message>* out);

 private:
  bool TakeFrame(std::vector<Message>* out, bool* more);

  std::string pending_;
  uint8_t messageOpcode_ = 0;  // of a fragmented message under way
  std::string message_;
  bool broken_ = false;
};

}  // namespace doornode
