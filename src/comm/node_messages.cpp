// Messages from other nodes. Each file is deleted as soon as it is open and
// before any of it is shown: a door that stops in the middle of a message
// (a lost carrier at a ^A, a fault) cannot show it again to the node's next
// caller, and a message another node writes meanwhile is a new file, shown
// next. A clear screen while messages are being shown does not start them
// over: a message can clear the screen itself (code S, a display file that
// clears, a sysop's key at a ^A), and showing the messages from there would
// show them from inside themselves.
#include "comm/node_messages.h"

#include "comm/door_console.h"
#include "comm/key_input.h"
#include "comm/terminal.h"
#include "core/door_exit.h"
#include "core/door_state.h"
#include "platform/host.h"
#include "util/text_utils.h"

namespace {

// Reads the node's message file byte by byte in blocks: a line ends at CR,
// LF or CR LF, ^Z ends the text, and a line is cut to 255 characters.
class MessageLines {
 public:
  explicit MessageLines(int handle) : handle_(handle) {}
  bool Next(PString* line) {
    line->clear();
    int b = Byte();
    if (b < 0) return false;
    while (b >= 0 && b != '\r' && b != '\n') {
      line->push_back(static_cast<uint8_t>(b));
      b = Byte();
    }
    if (b == '\r' && Peek() == '\n') Byte();
    return true;
  }

 private:
  int Peek() {
    if (pos_ == end_ && !Fill()) return -1;
    return buf_[pos_] == 26 ? -1 : buf_[pos_];
  }
  int Byte() {
    const int b = Peek();
    if (b >= 0) ++pos_;
    return b;
  }
  bool Fill() {
    if (eof_) return false;
    std::size_t got = 0;
    CheckIo(platform::TheHost().ReadFile(handle_, buf_, sizeof buf_, &got));
    pos_ = 0;
    end_ = got;
    eof_ = got == 0;
    return got != 0;
  }
  int handle_;
  uint8_t buf_[512] = {};
  std::size_t pos_ = 0, end_ = 0;
  bool eof_ = false;
};

// NODEn.RA in the node files' directory: CONFIG.RA's node-files path, else
// the RA directory.
PString NodeMessagePath() {
  const PString nodeDir = door.config.Get(config::nodeFilesPath);
  const PString dir = nodeDir.empty() ? door.raPath : AddBackslash(nodeDir);
  return dir + "NODE" + IntToStr(door.nodeNumber) + ".RA";
}

// Closes the message file on every way out, a stop of the door included.
class OpenMessageFile {
 public:
  explicit OpenMessageFile(int handle) : handle_(handle) {}
  ~OpenMessageFile() {
    if (handle_ >= 0) platform::TheHost().CloseFile(handle_);
  }
  OpenMessageFile(const OpenMessageFile&) = delete;
  OpenMessageFile& operator=(const OpenMessageFile&) = delete;
  int Handle() const { return handle_; }
  int Close() {
    const int err = platform::TheHost().CloseFile(handle_);
    handle_ = -1;
    return err;
  }

 private:
  int handle_;
};

// Shows one message file and deletes it; false when there is none.
bool ShowMessageFile(const PString& path) {
  platform::Host& host = platform::TheHost();
  int handle = -1;
  if (host.OpenFile(path.str(), platform::Access::kRead, platform::Share::kDenyNone, &handle) !=
      platform::dos_error::kOk) {
    return false;
  }
  OpenMessageFile file(handle);
  // Gone before anything is shown, so no message is ever shown twice. The
  // open file still reads to its end.
  CheckIo(host.DeleteFile(path.str()));
  MessageLines lines(file.Handle());
  PString line;
  const PString enter("\r");
  while (lines.Next(&line)) {
    // ^A in a message waits for Enter; the text between is written in runs.
    std::size_t start = 0;
    for (std::size_t pos = line.find(1); pos != PString::npos; pos = line.find(1, start)) {
      if (pos > start) Write(line.substr(start, pos - start));
      WaitForKey(enter);
      start = pos + 1;
    }
    WriteLn(line.substr(start));
  }
  CheckIo(file.Close());
  return true;
}

}  // namespace

void ShowNodeMessages() {
  if (!door.config.Get(config::multiNode) || door.term.showingNodeMessages) return;
  door.term.showingNodeMessages = true;
  struct Done {
    ~Done() { door.term.showingNodeMessages = false; }
  } done;
  // After each file the screens are cleared; a file that has arrived
  // meanwhile is shown next.
  while (ShowMessageFile(NodeMessagePath())) DoorClrScr();
}
