// door-node's telnet logins: the greeting and name prompt, and with
// --passwords a member's password or a new caller's, chosen twice; the
// slow hash is had from a process of its own (passwords.h) while the
// login waits.
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <iostream>

#include "door-node/caller_name.h"
#include "door-node/door_menu.h"
#include "door-node/listener.h"
#include "door-node/login_time.h"
#include "door-node/node_server.h"
#include "door-node/passwords.h"
#include "door-node/telnet_bytes.h"

namespace doornode {

namespace {

// A caller who says nothing at the name prompt is hung up on after LoginTime().
std::chrono::milliseconds NameTime() { return LoginTime(); }
// Wrong passwords (or new ones typed twice differently) before the hang-up.
constexpr int kMostPasswordTries = 3;
// How long the LF or NUL a telnet client sends after a CR may lag behind it.
constexpr auto kLineFeedGrace = std::chrono::milliseconds(200);

std::string Prompt(const std::string& defaultName) { return "Your name [" + defaultName + "]: "; }

}  // namespace

// Starts a login on a caller's socket and keeps it in logins_; ReadLogin carries it on from there.
// The deadline set here also covers the password steps, as none of these methods renews it before
// EnterDoor shows a menu.
void NodeServer::Greet(int sock, int node, const std::string& peer) {
  ++calls_started_;
  Login login{sock, node, peer, DefaultName(calls_started_, NamesInUse()), {}, Clock::now() + NameTime(), {}, false,
              Login::Step::kName, "", "", 0, -1, "", ""};
  // Sent before the move below, which would leave login.defaultName unusable for the prompt.
  SendNow(sock, telnet::Offer() + "\r\nDEMO BBS, node " + std::to_string(node) + "\r\n" + Prompt(login.defaultName));
  logins_.push_back(std::move(login));
}

// Returns true while the login goes on. After false the socket has been closed or given to
// StartCall, so the login must not use it again.
bool NodeServer::ReadLogin(Login& login) {
  uint8_t bytes[512];
  // Peeked first: bytes after the name's line end stay queued for the door.
  ssize_t n = ::recv(login.sock, bytes, sizeof bytes, MSG_PEEK | MSG_DONTWAIT);
  if (n < 0 && (errno == EAGAIN || errno == EINTR)) return true;
  // Zero is the caller's hang-up; a negative result here is a real error, since a mere lack of
  // bytes has returned above.
  if (n <= 0) {
    Print(login.node, "a caller from " + login.peer + " left at the name prompt");
    ::close(login.sock);
    return false;
  }
  std::string reply;
  std::size_t used = login.reader.Feed(bytes, static_cast<std::size_t>(n), &reply);
  // Takes off the queue just what the reader used. Of "Bob\r\nX" that is 5 bytes, and the X stays
  // for the door.
  if (used > 0) ::recv(login.sock, bytes, used, MSG_DONTWAIT);
  SendNow(login.sock, reply);
  // After a bare CR the reader is not done yet: it waits for the LF or NUL, and lineFeedBy limits
  // that wait.
  if (login.reader.AwaitingLineFeed()) login.lineFeedBy = Clock::now() + kLineFeedGrace;
  return login.reader.Done() ? FinishLogin(login) : true;
}

bool NodeServer::FinishLogin(Login& login) {
  switch (login.step) {
    case Login::Step::kName: return TakeName(login);
    case Login::Step::kPassword: return CheckPassword(login);
    case Login::Step::kNewPassword:
    case Login::Step::kAgain: return ChoosePassword(login);
    case Login::Step::kDoor: return ChooseDoor(login);
  }
  return false;
}

// An empty line takes the default name offered in the prompt. A refused name restarts the reader
// and leaves the step at kName, so the next line comes back here.
bool NodeServer::TakeName(Login& login) {
  std::string problem;
  std::string name = CleanCallerName(login.reader.Typed(), &problem);
  if (name.empty()) name = login.defaultName;
  if (int node = NodeWithName(name, &login); node != 0) {
    login.reader.Restart();
    SendNow(login.sock, "The name " + name + " is taken (node " + std::to_string(node) + ").\r\n" +
                            Prompt(login.defaultName));
    return true;
  }
  const auto record = users_.Find("", name);
  // A record without a hash does not make a member: with passwords on, such a caller is asked to
  // choose one.
  const bool member = record && !record->hash.empty();
  if (member && !options_.passwords) {
    // Without passwords on telnet, a name that has one is not to be had.
    login.reader.Restart();
    SendNow(login.sock, "The name " + name + " is a member's, who logs in with a password.\r\n" +
                            Prompt(login.defaultName));
    return true;
  }
  if (!options_.passwords) {
    login.name = name;
    return EnterDoor(login, name);
  }
  login.name = name;
  login.step = member ? Login::Step::kPassword : Login::Step::kNewPassword;
  login.reader.Restart(true);
  SendNow(login.sock, member ? "Password: " : "A new caller: choose a password: ");
  return true;
}

// Starts the check and returns without waiting for it. A negative work.fd means there is nothing
// to wait for and the answer is already in work.answer; otherwise ReadWork collects it from
// login.work.
bool NodeServer::CheckPassword(Login& login) {
  const auto record = users_.Find("", login.name);
  PasswordWork work = StartPasswordCheck(record ? record->hash : "", login.reader.Typed());
  login.reader.Restart(true);  // the password is let go of here
  if (work.fd < 0) return PasswordChecked(login, work.answer == "yes");
  login.work = work.fd;
  login.answer.clear();
  return true;
}

// Gathers the password process's answer over as many calls as it takes. End of file, a read error
// or an answer that is already long enough ends the gathering, and the step tells whether a check
// or a new hash was asked for.
bool NodeServer::ReadWork(Login& login) {
  char bytes[256];
  const ssize_t n = ::read(login.work, bytes, sizeof bytes);
  if (n < 0 && (errno == EAGAIN || errno == EINTR)) return true;
  // The size is tested before the append, so an answer can reach 511 + 256 = 767 bytes; later
  // bytes are dropped and what was kept is judged.
  if (n > 0 && login.answer.size() < 512) {
    login.answer.append(bytes, static_cast<std::size_t>(n));
    return true;
  }
  ::close(login.work);
  // Cleared before the handlers run, because after a wrong password the login lives on and must
  // not keep a closed descriptor.
  login.work = -1;
  return login.step == Login::Step::kPassword ? PasswordChecked(login, login.answer == "yes")
                                              : PasswordHashed(login, login.answer);
}

bool NodeServer::PasswordChecked(Login& login, bool right) {
  // Time has passed since TakeName looked at the name, so the names in use are asked for again.
  // The call may thus run under another name, while login.name stays the one the password belongs
  // to.
  if (right) return EnterDoor(login, UnusedName(login.name, NamesInUse()));
  ++login.wrong;
  Print(login.node, "a wrong password for " + login.name + " from " + login.peer + " (try " +
                        std::to_string(login.wrong) + " of " + std::to_string(kMostPasswordTries) + ")");
  // The third wrong password brings the count to 3 and ends the login; before that the step stays
  // kPassword and the next line is checked again.
  if (login.wrong >= kMostPasswordTries) {
    SendNow(login.sock, "Wrong password, goodbye.\r\n");
    Print(login.node, login.name + " from " + login.peer + " refused after " + std::to_string(kMostPasswordTries) +
                          " wrong passwords, hung up");
    ::close(login.sock);
    return false;
  }
  login.reader.Restart(true);
  SendNow(login.sock, "Wrong password.\r\nPassword: ");
  return true;
}

// Serves both steps of choosing: the first line is kept in login.chosen, the second is compared
// with it, and only a match is hashed.
bool NodeServer::ChoosePassword(Login& login) {
  // A copy, because Typed() refers to the reader's own text, which Restart clears.
  const std::string typed = login.reader.Typed();
  login.reader.Restart(true);
  if (login.step == Login::Step::kNewPassword) {
    // An empty password is asked for again without counting as a try.
    if (typed.empty()) {
      SendNow(login.sock, "A password cannot be empty: choose a password: ");
      return true;
    }
    login.chosen = typed;
    login.step = Login::Step::kAgain;
    SendNow(login.sock, "The same password once more: ");
    return true;
  }
  if (typed != login.chosen) {
    // After a mismatch both lines have to be typed anew, so the first is forgotten and the step
    // goes back.
    login.chosen.clear();
    login.step = Login::Step::kNewPassword;
    if (++login.wrong >= kMostPasswordTries) {
      SendNow(login.sock, "The two were not the same, goodbye.\r\n");
      Print(login.node, "a new caller " + login.name + " from " + login.peer + " chose no password, hung up");
      ::close(login.sock);
      return false;
    }
    SendNow(login.sock, "The two were not the same: choose a password: ");
    return true;
  }
  PasswordWork work = StartPasswordHash(typed);
  login.chosen.clear();
  // The step stays kAgain while the hash is made, which is how ReadWork knows to pass the answer
  // to PasswordHashed.
  if (work.fd < 0) return PasswordHashed(login, work.answer);
  login.work = work.fd;
  login.answer.clear();
  return true;
}

bool NodeServer::PasswordHashed(Login& login, const std::string& hash) {
  UserRecord record;
  record.name = login.name;
  record.hash = hash;
  std::string problem;
  // The prefix is tested first, so a failed hash is never put in the users file; problem is then
  // still empty, and the message below falls back to its own text.
  if (record.hash.rfind("$argon2", 0) != 0 || !users_.Put(record, &problem)) {
    SendNow(login.sock, "The password cannot be kept now, call again later.\r\n");
    std::cerr << "door-node: " << (problem.empty() ? "cannot hash a password" : problem) << std::endl;
    ::close(login.sock);
    return false;
  }
  Print(login.node, "a new caller " + login.name + " from " + login.peer + " chose a password");
  return EnterDoor(login, UnusedName(login.name, NamesInUse()));
}

// With fewer than two doors there is nothing to choose and the call starts at once. Otherwise
// callName is kept in the login until ChooseDoor starts the call.
bool NodeServer::EnterDoor(Login& login, const std::string& callName) {
  if (options_.doors.size() < 2) {
    StartCall(login.sock, login.node, callName, {"", login.name}, login.peer, login.peer);
    return false;
  }
  login.callName = callName;
  login.step = Login::Step::kDoor;
  // The menu gets its own full time, whatever the name and password took.
  login.deadline = Clock::now() + NameTime();
  // Turns the echo back on after the secret password lines.
  login.reader.Restart();
  SendNow(login.sock, DoorMenuText(options_.doors));
  return true;
}

bool NodeServer::ChooseDoor(Login& login) {
  const std::size_t choice = DoorChoice(login.reader.Typed(), options_.doors.size());
  login.reader.Restart();
  // Zero means no usable choice: the menu is asked again under the same deadline. Choices count
  // from 1, so 2 picks options_.doors[1].
  if (choice == 0) {
    SendNow(login.sock, DoorMenuAgainText(options_.doors.size()));
    return true;
  }
  StartCall(login.sock, login.node, login.callName, {"", login.name}, login.peer, login.peer, Protocol::kTelnet,
            options_.doors[choice - 1].path);
  return false;
}

}  // namespace doornode
