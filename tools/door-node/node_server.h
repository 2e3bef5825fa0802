// door-node's BBS: takes callers off the listener, gives each a free node
// (asking for a name first unless --name gave one), starts the door for the
// call, and frees the node when the door ends. One line of output per event
// (a call connected, ended, a caller turned away or gone before the door),
// plus the lines the doors add to the activity log.
#pragma once

#include <signal.h>

#include <chrono>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "door-node/bridge.h"
#include "door-node/caller_limits.h"
#include "door-node/listener.h"
#include "door-node/log_tail.h"
#include "door-node/name_reader.h"
#include "door-node/options.h"
#include "door-node/user_file.h"
#include "ra-files/bbstree.h"

using namespace qova::rt;

namespace doornode {

class NodeServer {
 public:
  // sshBind: the host key holder for the SSH listener (nullptr without one).
  NodeServer(const Options& options, const bbstree::Tree& tree, std::vector<Listener> listeners, void* sshBind);
  // Serves until stop is set (by SIGINT or SIGTERM); then ends the calls
  // still on and waits for their doors. The caller holds SIGINT, SIGTERM
  // and SIGCHLD blocked (with handlers set): they are let in only while
  // door-node waits.
  // reload set (by SIGHUP): reread gives the options anew (a bad config
  // file: a cli::OptionError, and the old ones stay), and the settings
  // that can change with calls on take effect; the calls go on.
  void Run(const volatile sig_atomic_t& stop, volatile sig_atomic_t& reload, const std::function<Options()>& reread);

 private:
  using Clock = std::chrono::steady_clock;
  // A caller on a node, asked for a name.
  struct Login {
    int sock;
    int node;
    std::string peer;
    std::string defaultName;
    NameReader reader;
    Clock::time_point deadline;        // to give a name
    Clock::time_point lineFeedBy;      // for the LF or NUL after a CR
    bool over;                         // handed to the door, or the caller gone
    // After the name: a member's password, or a new caller's chosen twice.
    // Then, with several doors offered, the door from the menu.
    enum class Step { kName, kPassword, kNewPassword, kAgain, kDoor } step = Step::kName;
    std::string name;                  // the name given, past kName
    std::string chosen;                // the new password as first typed
    int wrong = 0;                     // wrong passwords, or pairs that differed
    int work = -1;                     // a password's check or hash under way: its answer's pipe
    std::string answer;                // what the pipe said so far
    std::string callName;              // at kDoor: the name the door has
  };
  // Whose record a call is: the caller's board (an rlogin tag; "" for a
  // local caller) and name as given.
  struct CallerKey {
    std::string tag, name;
  };
  // A caller over SSH or rlogin logging in through its bridge.
  struct Handshake {
    Bridge bridge;
    int node;
    std::string peer;
    Protocol protocol;
    std::string line;  // the login line as read so far
    bool over;
  };
  // A caller in the door.
  struct Call {
    int node;
    std::string name;  // as the door has it ("Bob 2" beside another call of Bob)
    std::string peer;     // as shown: the address, and how the caller came
    std::string address;  // the caller's address
    CallerKey key;
    std::string day;    // the call's day in the record
    int minutesBefore;  // used that day before the call
    Clock::time_point began;
  };

  int FreeNode() const;
  // Names of the calls on and the defaults offered at pending logins.
  std::set<std::string> NamesInUse() const;
  // The node whose call has name or whose login offers it (skip aside), or 0.
  int NodeWithName(const std::string& name, const Login* skip) const;
  void AcceptCallers(const Listener& listener);
  void StartHandshake(int sock, int node, const std::string& peer, Protocol protocol);
  // Reads what a bridge says of its login; false when the handshake is over.
  bool ReadHandshake(Handshake& h);
  void Greet(int sock, int node, const std::string& peer);
  // Reads what a login's caller sent; false when the login is over.
  bool ReadLogin(Login& login);
  // The name the caller gave: the call starts, or the caller is asked again.
  bool FinishLogin(Login& login);
  bool TakeName(Login& login);
  bool CheckPassword(Login& login);
  bool ChoosePassword(Login& login);
  // The answer of a login's password work has come (or is coming): false
  // when the login is over.
  bool ReadWork(Login& login);
  bool PasswordChecked(Login& login, bool right);
  bool PasswordHashed(Login& login, const std::string& hash);
  // The caller is logged in as callName: the door, or with several doors
  // offered their menu first. False when the login is over.
  bool EnterDoor(Login& login, const std::string& callName);
  bool ChooseDoor(Login& login);
  void StartCall(int sock, int node, const std::string& name, const CallerKey& key, const std::string& address,
                 const std::string& peer, Protocol protocol = Protocol::kTelnet, const std::string& door = "");
  // Tells a caller refused why and lets go.
  void Refuse(int sock, Protocol protocol, const std::string& text);
  // Calls on, logins among them, from address; logins on.
  int CallsFrom(const std::string& address) const;
  int LoginsNow() const;
  // The minutes the call used, into its caller's record.
  void NoteMinutes(const Call& call);
  void Reload(const Options& fresh);
  void EndCall(pid_t pid, int status);
  void ReapCalls();
  int PollTimeoutMs() const;
  void Print(int node, const std::string& text) const;

  Options options_;
  const bbstree::Tree& tree_;
  std::vector<Listener> listeners_;
  BridgeSetup bridgeSetup_;
  std::vector<Handshake> handshakes_;
  CallerLimits limits_;
  std::vector<pid_t> refusals_;  // SSH refusals under way
  static constexpr std::size_t kMostSshRefusals = 16;
  UserFile users_;
  sigset_t waitMask_;     // the signal mask while door-node waits
  bool reaped_ = false;   // a call ended since the log was last looked at
  int calls_started_ = 0;
  std::vector<Login> logins_;
  std::map<pid_t, Call> calls_;
  LogTail log_;
};

}  // namespace doornode
