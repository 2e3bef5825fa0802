/*
 * Turns a browser's bytes into requests and messages, and builds the replies. ParseRequestHead
 * splits a request head into method, path, query and headers, and WebSocketAccept computes the
 * opening reply's key. After that, WebSocketReader::Feed collects raw bytes and has TakeFrame cut
 * frames off the front until one is incomplete, while WebSocketFrame builds frames for the other
 * direction. The reader keeps its state between calls, so each connection needs its own, fed in
 * order of arrival.
 */
#include "door-node/websocket.h"

#include <openssl/evp.h>
#include <openssl/sha.h>

#include <cctype>

namespace doornode {

namespace {

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Dropping '\r' at the end lets lines be split at '\n' alone, whether they end in CRLF or a bare
// LF.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

int Hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// '+' becomes a space and "%41" becomes 'A' (4 * 16 + 1 = 65). A '%' without two hex digits after
// it stays as it is.
std::string Decode(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '+') out += ' ';
    else if (s[i] == '%' && i + 2 < s.size() && Hex(s[i + 1]) >= 0 && Hex(s[i + 2]) >= 0) {
      out += static_cast<char>(Hex(s[i + 1]) * 16 + Hex(s[i + 2]));
      i += 2;
    } else out += s[i];
  }
  return out;
}

}  // namespace

bool ParseRequestHead(std::string_view head, HttpRequest* r) {
  if (head.size() > kMaxRequestHead) return false;
  std::size_t eol = head.find('\n');
  std::string_view line = Trim(head.substr(0, eol));
  // The first and last space bound the target, so a line with a single space has sp1 == sp2 and is
  // refused.
  const std::size_t sp1 = line.find(' '), sp2 = line.rfind(' ');
  if (sp1 == std::string_view::npos || sp2 == sp1 || line.substr(sp2 + 1).substr(0, 5) != "HTTP/") return false;
  r->method = std::string(line.substr(0, sp1));
  std::string_view target = line.substr(sp1 + 1, sp2 - sp1 - 1);
  // The target is split at '?' before decoding, so "%3F" in a path becomes part of the path and
  // does not start a query.
  const std::size_t q = target.find('?');
  r->path = Decode(target.substr(0, q));
  if (r->path.empty() || r->path[0] != '/') return false;
  if (q != std::string_view::npos) {
    std::string_view query = target.substr(q + 1);
    // The limit counts distinct names: a repeated name overwrites its value, and pairs after the
    // 16th name are dropped without failing the request.
    while (!query.empty() && r->query.size() < 16) {
      const std::size_t amp = query.find('&');
      std::string_view pair = query.substr(0, amp);
      const std::size_t eq = pair.find('=');
      r->query[Decode(pair.substr(0, eq))] = eq == std::string_view::npos ? "" : Decode(pair.substr(eq + 1));
      query.remove_prefix(amp == std::string_view::npos ? query.size() : amp + 1);
    }
  }
  while (eol != std::string_view::npos) {
    head.remove_prefix(eol + 1);
    eol = head.find('\n');
    line = Trim(head.substr(0, eol));
    if (line.empty()) continue;
    const std::size_t colon = line.find(':');
    // Fields already stored in r remain there when a later line is refused, so r is meaningful
    // only after true.
    if (colon == std::string_view::npos || colon == 0 || r->headers.size() >= 64) return false;
    r->headers[Lower(Trim(line.substr(0, colon)))] = std::string(Trim(line.substr(colon + 1)));
  }
  return true;
}

std::string WebSocketAccept(const std::string& key) {
  const std::string text = key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
  unsigned char digest[SHA_DIGEST_LENGTH];
  SHA1(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest);
  // Base64 turns the 20 digest bytes into 4 * 7 = 28 characters; the extra byte holds the NUL that
  // EVP_EncodeBlock writes but does not count in n.
  unsigned char out[4 * ((SHA_DIGEST_LENGTH + 2) / 3) + 1];
  const int n = EVP_EncodeBlock(out, digest, SHA_DIGEST_LENGTH);
  return std::string(reinterpret_cast<char*>(out), static_cast<std::size_t>(n));
}

std::string WebSocketFrame(uint8_t opcode, std::string_view payload) {
  std::string f;
  f += static_cast<char>(0x80 | opcode);
  const std::size_t n = payload.size();
  // The shortest length form is used: 5 is one byte, 300 is 126 followed by 1 and 44, and above
  // 65535 it is 127 followed by eight bytes, highest first.
  if (n < 126) {
    f += static_cast<char>(n);
  } else if (n <= 0xffff) {
    f += static_cast<char>(126);
    f += static_cast<char>(n >> 8);
    f += static_cast<char>(n & 0xff);
  } else {
    f += static_cast<char>(127);
    for (int shift = 56; shift >= 0; shift -= 8) f += static_cast<char>((static_cast<uint64_t>(n) >> shift) & 0xff);
  }
  f.append(payload);
  return f;
}

// True with *more false means the frame is still incomplete and pending_ is untouched; true with
// *more true means one was consumed and another may follow.
bool WebSocketReader::TakeFrame(std::vector<Message>* out, bool* more) {
  *more = false;
  if (pending_.size() < 2) return true;
  const auto b0 = static_cast<uint8_t>(pending_[0]), b1 = static_cast<uint8_t>(pending_[1]);
  const bool fin = (b0 & 0x80) != 0;
  const uint8_t opcode = b0 & 0x0f;
  if ((b0 & 0x70) != 0 || (b1 & 0x80) == 0) return false;  // no extensions; a caller's frame is masked
  uint64_t len = b1 & 0x7f;
  std::size_t at = 2;
  if (len >= 126) {
    const std::size_t bytes = len == 126 ? 2 : 8;
    if (pending_.size() < at + bytes) return true;
    len = 0;
    for (std::size_t i = 0; i < bytes; ++i) len = (len << 8) | static_cast<uint8_t>(pending_[at + i]);
    at += bytes;
  }
  // Checked before waiting for the payload, so an oversized frame is refused from its header alone
  // and the sum below cannot overflow.
  if (len > kMaxFrame) return false;
  if (pending_.size() < at + 4 + len) return true;
  const std::string mask = pending_.substr(at, 4);
  std::string payload = pending_.substr(at + 4, static_cast<std::size_t>(len));
  for (std::size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<char>(payload[i] ^ mask[i % 4]);
  pending_.erase(0, at + 4 + static_cast<std::size_t>(len));
  *more = true;
  if (opcode >= 8) {  // control frames: whole, short, never fragmented
    if (!fin || len > 125 || (opcode != kWsClose && opcode != kWsPing && opcode != kWsPong)) return false;
    // message_ and messageOpcode_ are left alone, so a ping between two fragments does not disturb
    // the message being put together.
    out->push_back({opcode, std::move(payload)});
    return true;
  }
  if (opcode == 0) {
    if (messageOpcode_ == 0) return false;  // a continuation of nothing
  } else {
    if ((opcode != kWsText && opcode != kWsBinary) || messageOpcode_ != 0) return false;
    messageOpcode_ = opcode;
  }
  // Each frame was bounded above; this bounds the sum of a message's fragments.
  if (message_.size() + payload.size() > kMaxFrame) return false;
  message_ += payload;
  if (fin) {
    out->push_back({messageOpcode_, std::move(message_)});
    message_.clear();
    // Zero means no message is under way, which the next text or binary frame requires.
    messageOpcode_ = 0;
  }
  return true;
}

bool WebSocketReader::Feed(std::string_view bytes, std::vector<Message>* out) {
  if (broken_) return false;
  pending_.append(bytes);
  // One call may complete several frames, or none. Messages taken before a bad frame stay in out
  // even though the result is false.
  for (bool more = true; more;) {
    if (!TakeFrame(out, &more)) {
      broken_ = true;
      return false;
    }
  }
  return true;
}

}  // namespace doornode
