// door-node's web side byte by byte: the request head, the WebSocket's
// accept key, frames for the browser, and the caller's frames (masked,
// bounded, fragments put together, control frames whole), each broken rule
// ending the connection.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "door-node/websocket.h"

namespace {

using namespace doornode;

// ParseRequestHead takes the head without the blank line that closes it. It decodes %20 to a
// space, folds header names to lower case and trims the spaces around a value, so "Upgrade:
// websocket " is found under upgrade.
TEST(DoorNodeWebSocket, RequestHeads) {
  HttpRequest r;
  ASSERT_TRUE(ParseRequestHead("GET /call?name=Bo%20Li&cols=80&x HTTP/1.1\r\nUpgrade:  websocket \r\n"
                               "SEC-WEBSOCKET-KEY: abc\r\n",
                               &r));
  EXPECT_EQ(r.method, "GET");
  EXPECT_EQ(r.path, "/call");
  EXPECT_EQ(r.query["name"], "Bo Li");
  EXPECT_EQ(r.query["cols"], "80");
  EXPECT_EQ(r.query["x"], "");
  EXPECT_EQ(r.headers["upgrade"], "websocket");
  EXPECT_EQ(r.headers["sec-websocket-key"], "abc");
  // In turn: no target, a protocol other than HTTP, a target without its leading slash, a header
  // line without a colon, a header without a name, and a head past kMaxRequestHead.
  const std::string bads[] = {"GET", "GET / FTP/1.0", "GET nopath HTTP/1.1", "GET / HTTP/1.1\r\nno colon\r\n",
                                "GET / HTTP/1.1\r\n: empty name\r\n",
                                "GET / HTTP/1.1\r\n" + std::string(kMaxRequestHead, 'a')};
  for (const std::string& bad : bads) {
    HttpRequest bad_request;
    EXPECT_FALSE(ParseRequestHead(bad, &bad_request)) << bad.substr(0, 40);
  }
}

TEST(DoorNodeWebSocket, AcceptKeyAndOutgoingFrames) {
  EXPECT_EQ(WebSocketAccept("dGhlIHNhbXBsZSBub25jZQ=="), "s3pPLMBiTxaQ9kYGzzhZRbK+xOo=");  // RFC 6455's example
  // 0x82 is the final-fragment bit 0x80 with binary opcode 2. The length byte lacks the 0x80 bit,
  // as a server's frames go unmasked.
  EXPECT_EQ(WebSocketFrame(kWsBinary, "hi"), "\x82\x02hi");
  // Past 125 bytes the length byte holds 126 and two bytes follow, high first: 300 is 0x012c. Past
  // 65535 it holds 127 and eight follow: 70000 is 0x11170. That expected string is given its size,
  // 10, because zero bytes would end the literal early.
  EXPECT_EQ(WebSocketFrame(kWsBinary, std::string(300, 'x')).substr(0, 4), "\x82\x7e\x01\x2c");
  EXPECT_EQ(WebSocketFrame(kWsBinary, std::string(70000, 'x')).substr(0, 10),
            std::string("\x82\x7f\0\0\0\0\0\x01\x11\x70", 10));
}

// A caller's frame: masked with mask.
std::string Masked(uint8_t first, const std::string& payload, const std::string& mask = "\x01\x02\x03\x04") {
  std::string f(1, static_cast<char>(first));
  // The 0x80 bit says a mask follows. The eight-byte length form is not built here, so a payload
  // must stay within 65535 bytes.
  if (payload.size() < 126) {
    f += static_cast<char>(0x80 | payload.size());
  } else {
    f += static_cast<char>(0x80 | 126);
    f += static_cast<char>(payload.size() >> 8);
    f += static_cast<char>(payload.size() & 0xff);
  }
  f += mask;
  for (std::size_t i = 0; i < payload.size(); ++i) f += static_cast<char>(payload[i] ^ mask[i % 4]);
  return f;
}

TEST(DoorNodeWebSocket, CallersFrames) {
  struct Case {
    const char* label;
    std::string bytes;
    bool ok;
    std::vector<std::pair<uint8_t, std::string>> messages;
  };
  // A ping between fragments comes out ahead of the message it interrupts. The too_long_frame case
  // is a header alone announcing 0x10001 = 65537 bytes, so the length itself is refused before any
  // payload arrives.
  const Case cases[] = {
      {"binary", Masked(0x82, "keys"), true, {{kWsBinary, "keys"}}},
      {"text_then_ping", Masked(0x81, "size 80 25") + Masked(0x89, "p"), true, {{kWsText, "size 80 25"}, {kWsPing, "p"}}},
      {"fragments_put_together", Masked(0x02, "ab") + Masked(0x89, "") + Masked(0x80, "cd"), true,
       {{kWsPing, ""}, {kWsBinary, "abcd"}}},
      {"long_length", Masked(0x82, std::string(200, 'z')), true, {{kWsBinary, std::string(200, 'z')}}},
      {"unmasked", "\x82\x02hi", false, {}},
      {"reserved_bits", Masked(0xc2, "x"), false, {}},
      {"continuation_of_nothing", Masked(0x80, "x"), false, {}},
      {"new_message_inside_a_fragmented_one", Masked(0x02, "a") + Masked(0x82, "b"), false, {}},
      {"fragmented_control", Masked(0x09, "p"), false, {}},
      {"unknown_opcode", Masked(0x83, "x"), false, {}},
      {"too_long_frame", std::string("\x82\xff\0\0\0\0\0\x01\0\x01", 10), false, {}},
  };
  for (const Case& c : cases) {
    // Fed whole, then one byte at a time, a case must end the same way, so the reader has to keep
    // a half-read header or payload between calls.
    for (bool bytewise : {false, true}) {
      WebSocketReader reader;
      std::vector<WebSocketReader::Message> out;
      bool ok = true;
      if (bytewise)
        for (char b : c.bytes) ok = reader.Feed(std::string(1, b), &out) && ok;
      else
        ok = reader.Feed(c.bytes, &out);
      EXPECT_EQ(ok, c.ok) << c.label << " " << bytewise;
      if (!c.ok) continue;
      ASSERT_EQ(out.size(), c.messages.size()) << c.label;
      for (std::size_t i = 0; i < out.size(); ++i) {
        EXPECT_EQ(out[i].opcode, c.messages[i].first) << c.label;
        EXPECT_EQ(out[i].payload, c.messages[i].second) << c.label;
      }
    }
  }
  // Fragments that add up past the bound end it too.
  WebSocketReader reader;
  std::vector<WebSocketReader::Message> out;
  // One piece fits, but two add up to more than kMaxFrame, so the second can be refused only by a
  // total kept across fragments.
  const std::string piece(WebSocketReader::kMaxFrame / 2 + 1, 'q');
  // 0x02 has no final bit: this empty fragment opens a binary message, and the 0x00 continuation
  // frames below extend it without ending it.
  EXPECT_TRUE(reader.Feed(Masked(0x02, ""), &out));
  std::string big(1, '\x00');
  big += static_cast<char>(0x80 | 127);
  for (int shift = 56; shift >= 0; shift -= 8) big += static_cast<char>((piece.size() >> shift) & 0xff);
  big += std::string(4, '\0') + piece;  // a zero mask
  EXPECT_TRUE(reader.Feed(big, &out));
  EXPECT_FALSE(reader.Feed(big, &out));
}

}  // namespace
