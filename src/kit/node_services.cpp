// Who is on the BBS's nodes, and messages to the callers there.
#include <string>
#include <vector>

#include "kit/door_end.h"
#include "kit/kit_text.h"
#include "platform/host.h"
#include "qova/node.h"
#include "services/node_files.h"

namespace qova {

namespace {

constexpr std::size_t kMessageLines = 10;
constexpr std::size_t kMessageWidth = 78;

// Text someone typed, with nothing in it a terminal or the message reader
// would act on.
std::string Shown(std::string_view text) {
  std::string out;
  for (const char c : text)
    if (static_cast<unsigned char>(c) >= 32 && c != 127) out += c;
  return out;
}

}  // namespace

std::vector<NodeCaller> WhoIsOn() {
  rt::kit::CallGoesOn();
  std::vector<NodeCaller> on;
  for (const rt::NodeEntry& e : rt::ReadWhoIsOn()) {
    on.push_back({e.node, rt::kit::FromText(e.name), rt::kit::FromText(e.handle), rt::kit::FromText(e.location),
                  rt::kit::FromText(e.doing)});
  }
  return on;
}

bool SendNodeMessage(int node, std::string_view text) {
  rt::kit::CallGoesOn();
  const Caller me = CurrentCaller();
  if (node < 1 || node > 255 || node == me.node) return false;
  std::string message = "\r\nMessage from " + Shown(me.name) + " (node " + std::to_string(me.node) + "):\r\n";
  std::size_t lines = 0;
  for (std::size_t start = 0; start <= text.size() && lines < kMessageLines; ++lines) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    message += Shown(text.substr(start, end - start)).substr(0, kMessageWidth) + "\r\n";
    start = end + 1;
  }
  message += "Press Enter\x01\r\n";
  return rt::LeaveNodeMessage(node, message) == rt::platform::dos_error::kOk;
}

}  // namespace qova
