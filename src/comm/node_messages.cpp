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
#include "core/bbs_file_io.h"
#include "core/door_exit.h"
#include "core/call_facts.h"
#include "core/upward.h"
#include "platform/host.h"
#include "util/text_utils.h"

namespace qova::rt {

namespace {

// Messages are being shown now: a clear screen among them shows none.
bool showingMessages = false;

// NODEn.RA in the node files' directory: CONFIG.RA's node-files path, else
// the RA directory.
PString NodeMessagePath() {
  const PString nodeDir = door.config.Get(config::nodeFilesPath);
  const PString dir = nodeDir.empty() ? door.raPath : AddBackslash(nodeDir);
  return dir + "NODE" + IntToStr(door.nodeNumber) + ".RA";
}

// While a message is shown, its text is another caller's: the control-code
// filter keeps only its colours and display codes. It starts from no code open and leaves none open behind it:
// what the filter had collected of the door's own text before is put back
// afterwards, and whatever the message left half-written goes.
class CallerTextCodes {
 public:
  CallerTextCodes() : filter_(Upward().outputFilter) {
    if (filter_ != nullptr) filter_->BeginCallerText();
  }
  ~CallerTextCodes() {
    if (filter_ != nullptr) filter_->EndCallerText();
  }
  CallerTextCodes(const CallerTextCodes&) = delete;
  CallerTextCodes& operator=(const CallerTextCodes&) = delete;

 private:
  OutputFilter* filter_;
};

// Shows one message file and deletes it; false when there is none.
bool ShowMessageFile(const PString& path) {
  // Closed on every way out, a stop of the door included.
  bbsfiles::File file;
  if (file.Open(path, platform::Access::kRead, platform::Share::kDenyNone) != platform::dos_error::kOk) return false;
  // Gone before anything is shown, so no message is ever shown twice. The
  // open file still reads to its end.
  CheckIo(platform::TheFiles().DeleteFile(path.str()));
  // A line ends at CR, LF or CR LF, ^Z ends the text, a line is cut to 255 characters.
  bbsfiles::LineReader lines(file);
  PString line;
  const PString enter("\r");
  const CallerTextCodes callerText;
  while (lines.ReadLine(&line)) {
    // ^A in a message waits for Enter; the text between is written in runs.
    std::size_t start = 0;
    for (std::size_t pos = line.find(1); pos != PString::npos; pos = line.find(1, start)) {
      if (pos > start) Write(line.substr(start, pos - start));
      WaitForKey(enter);
      start = pos + 1;
    }
    WriteLn(line.substr(start));
  }
  file.Close();
  return true;
}

}  // namespace

void ShowNodeMessages() {
  if (!door.config.Get(config::multiNode) || showingMessages) return;
  showingMessages = true;
  struct Done {
    ~Done() { showingMessages = false; }
  } done;
  // After each file the screens are cleared; a file that has arrived
  // meanwhile is shown next.
  while (ShowMessageFile(NodeMessagePath())) DoorClrScr();
}

}  // namespace qova::rt
