// The bridge of an SSH call, on libssh's server side: the key exchange with
// the tree's host key, the caller's login (none or any password for a
// guest server, a key from the name's authorized_keys, a password from the
// user file), one session channel with a pty and a shell; then the bytes
// carried both ways, the pty's type and size and its later changes passed
// on to the door as a telnet client's would be.
#include <libssh/callbacks.h>
#include <libssh/libssh.h>
#include <libssh/server.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <iostream>

#include "door-node/authorized_keys.h"
#include "door-node/bridge.h"
#include "door-node/caller_name.h"
#include "door-node/door_telnet.h"
#include "door-node/login_time.h"
#include "door-node/passwords.h"

namespace doornode {

namespace {

// Wrong passwords or refused keys before the connection is closed.
constexpr int kMostTries = 3;
// The most a caller's typing ahead of the door's start is kept.
constexpr std::size_t kMostEarly = 4096;

struct SshCall {
  const BridgeSetup* setup;
  ssh_session session = nullptr;
  ssh_channel channel = nullptr;
  std::string name;
  bool loggedIn = false, pty = false, shell = false, gone = false, doorGone = false;
  std::string terminal;
  int cols = 0, rows = 0;
  int failures = 0;
  DoorTelnet* telnet = nullptr;  // once bridging
  std::string early;             // typed before the door's line was on (bounded)
  ssh_channel_callbacks_struct channelCallbacks{};
};

void SendDoor(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::send(kBridgeDoor, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

SshCall& Of(void* userdata) { return *static_cast<SshCall*>(userdata); }

// The name the client gave, when it is one a caller may have.
bool TakeName(SshCall& c, const char* user) {
  std::string problem;
  std::string name = CleanCallerName(user != nullptr ? user : "", &problem);
  if (!problem.empty() || name != user) return false;
  c.name = name;
  return true;
}

int Denied(SshCall& c) {
  if (++c.failures >= kMostTries) {
    std::cout << "ssh: a caller refused after " << kMostTries << " tries" << std::endl;
    ssh_disconnect(c.session);
  }
  return SSH_AUTH_DENIED;
}

int OnAuthNone(ssh_session, const char* user, void* userdata) {
  SshCall& c = Of(userdata);
  if (!c.setup->options->sshGuest || !TakeName(c, user) || NameHasPassword(c.setup->tree, c.name))
    return SSH_AUTH_DENIED;
  c.loggedIn = true;
  return SSH_AUTH_SUCCESS;
}

int OnAuthPassword(ssh_session, const char* user, const char* password, void* userdata) {
  SshCall& c = Of(userdata);
  if (!TakeName(c, user)) return Denied(c);
  // A guest server takes any password for a name that has none.
  const bool guest = c.setup->options->sshGuest && !NameHasPassword(c.setup->tree, c.name);
  if (guest || PasswordMatches(c.setup->tree, c.name, password != nullptr ? password : "")) {
    c.loggedIn = true;
    return SSH_AUTH_SUCCESS;
  }
  std::cout << "ssh: a wrong password for " << c.name << std::endl;
  return Denied(c);
}

int OnAuthKey(ssh_session, const char* user, ssh_key key, char state, void* userdata) {
  SshCall& c = Of(userdata);
  if (state != SSH_PUBLICKEY_STATE_NONE && state != SSH_PUBLICKEY_STATE_VALID) return SSH_AUTH_DENIED;
  if (!TakeName(c, user)) return Denied(c);
  const bool guest = c.setup->options->sshGuest && !NameHasPassword(c.setup->tree, c.name);
  if (!guest && !KeyAuthorized(c.setup->tree, c.name, key)) {
    // Clients offer several keys in turn: only a signed try counts.
    return state == SSH_PUBLICKEY_STATE_VALID ? Denied(c) : SSH_AUTH_DENIED;
  }
  if (state == SSH_PUBLICKEY_STATE_VALID) c.loggedIn = true;
  return SSH_AUTH_SUCCESS;
}

int OnPty(ssh_session, ssh_channel, const char* term, int width, int height, int, int, void* userdata) {
  SshCall& c = Of(userdata);
  c.pty = true;
  c.terminal = DoorTelnet(term != nullptr ? term : "", 0, 0).Terminal();
  c.cols = width;
  c.rows = height;
  return 0;
}

int OnWindow(ssh_session, ssh_channel, int width, int height, int, int, void* userdata) {
  SshCall& c = Of(userdata);
  c.cols = width;
  c.rows = height;
  if (c.telnet != nullptr) SendDoor(c.telnet->WindowSize(width, height));
  return 0;
}

int OnShell(ssh_session, ssh_channel, void* userdata) {
  SshCall& c = Of(userdata);
  if (c.shell) return -1;
  c.shell = true;
  return 0;
}

int OnData(ssh_session, ssh_channel, void* data, uint32_t len, int, void* userdata) {
  SshCall& c = Of(userdata);
  if (c.telnet == nullptr) {
    // Typed ahead of the shell: kept for the door, up to kMostEarly bytes.
    const std::size_t room = c.early.size() < kMostEarly ? kMostEarly - c.early.size() : 0;
    c.early.append(static_cast<const char*>(data), std::min<std::size_t>(len, room));
    return static_cast<int>(len);
  }
  SendDoor(DoorTelnet::FromCaller(std::string_view(static_cast<const char*>(data), len)));
  return static_cast<int>(len);
}

void OnGone(ssh_session, ssh_channel, void* userdata) { Of(userdata).gone = true; }

ssh_channel OnSessionChannel(ssh_session session, void* userdata) {
  SshCall& c = Of(userdata);
  if (c.channel != nullptr) return nullptr;  // one channel per call
  c.channel = ssh_channel_new(session);
  auto& cb = c.channelCallbacks;
  cb.userdata = &c;
  cb.channel_pty_request_function = OnPty;
  cb.channel_pty_window_change_function = OnWindow;
  cb.channel_shell_request_function = OnShell;
  cb.channel_data_function = OnData;
  cb.channel_eof_function = OnGone;
  cb.channel_close_function = OnGone;
  ssh_callbacks_init(&cb);
  ssh_set_channel_callbacks(c.channel, &cb);
  return c.channel;
}

int OnDoor(socket_t fd, int revents, void* userdata) {
  SshCall& c = Of(userdata);
  if ((revents & (POLLIN | POLLHUP | POLLERR)) == 0) return 0;
  char buf[4096];
  const ssize_t n = ::recv(fd, buf, sizeof buf, MSG_DONTWAIT);
  if (n < 0 && (errno == EAGAIN || errno == EINTR)) return 0;
  if (n <= 0) {
    c.doorGone = true;
    return 0;
  }
  std::string reply;
  const std::string out = c.telnet->FromDoor(std::string_view(buf, static_cast<std::size_t>(n)), &reply);
  if (!reply.empty()) SendDoor(reply);
  if (!out.empty() && ssh_channel_write(c.channel, out.data(), static_cast<uint32_t>(out.size())) == SSH_ERROR)
    c.gone = true;
  return 0;
}

// The login's whole time: a caller who has not got a shell by then is let go.
void LimitLogin(std::chrono::milliseconds time) {
  itimerval t{};
  t.it_value.tv_sec = static_cast<time_t>(time.count() / 1000);
  t.it_value.tv_usec = static_cast<suseconds_t>(time.count() % 1000 * 1000);
  ::setitimer(ITIMER_REAL, &t, nullptr);
}

}  // namespace

namespace {

struct Refusal {
  ssh_session session;
  const std::string* text;
  bool told = false;
};

// Any login try: the refusal as the banner, the try denied, the line let go.
int Refuse(Refusal& r) {
  if (!r.told) {
    ssh_string banner = ssh_string_from_char((*r.text + "\r\n").c_str());
    ssh_send_issue_banner(r.session, banner);
    ssh_string_free(banner);
    r.told = true;
  }
  return SSH_AUTH_DENIED;
}

int RefuseNone(ssh_session, const char*, void* userdata) { return Refuse(*static_cast<Refusal*>(userdata)); }
int RefusePassword(ssh_session, const char*, const char*, void* userdata) {
  return Refuse(*static_cast<Refusal*>(userdata));
}
int RefuseKey(ssh_session, const char*, ssh_key, char, void* userdata) { return Refuse(*static_cast<Refusal*>(userdata)); }

}  // namespace

void RunSshRefusal(const BridgeSetup& setup, const std::string& text) {
  // A refused caller is let go soon, whatever the client does.
  LimitLogin(std::chrono::milliseconds(10000));
  ssh_session session = ssh_new();
  if (session == nullptr) return;
  Refusal r{session, &text};
  ssh_server_callbacks_struct server{};
  server.userdata = &r;
  server.auth_none_function = RefuseNone;
  server.auth_password_function = RefusePassword;
  server.auth_pubkey_function = RefuseKey;
  ssh_callbacks_init(&server);
  ssh_set_server_callbacks(session, &server);
  if (ssh_bind_accept_fd(static_cast<ssh_bind>(setup.sshBind), session, kBridgeCaller) != SSH_OK ||
      ssh_handle_key_exchange(session) != SSH_OK)
    return;
  ssh_set_auth_methods(session, SSH_AUTH_METHOD_PASSWORD | SSH_AUTH_METHOD_PUBLICKEY);
  ssh_event event = ssh_event_new();
  ssh_event_add_session(event, session);
  while (!r.told && ssh_is_connected(session) != 0)
    if (ssh_event_dopoll(event, -1) == SSH_ERROR) break;
  // The denial goes out with the banner before the line is let go.
  ssh_event_dopoll(event, 100);
  ssh_disconnect(session);
  ssh_event_free(event);
  ssh_free(session);
}

void RunSshBridge(const BridgeSetup& setup) {
  LimitLogin(LoginTime());
  SshCall c;
  c.setup = &setup;
  c.session = ssh_new();
  if (c.session == nullptr) return;
  ssh_server_callbacks_struct server{};
  server.userdata = &c;
  server.auth_none_function = OnAuthNone;
  server.auth_password_function = OnAuthPassword;
  server.auth_pubkey_function = OnAuthKey;
  server.channel_open_request_session_function = OnSessionChannel;
  ssh_callbacks_init(&server);
  ssh_set_server_callbacks(c.session, &server);
  if (ssh_bind_accept_fd(static_cast<ssh_bind>(setup.sshBind), c.session, kBridgeCaller) != SSH_OK) return;
  if (ssh_handle_key_exchange(c.session) != SSH_OK) return;
  ssh_set_auth_methods(c.session, SSH_AUTH_METHOD_PASSWORD | SSH_AUTH_METHOD_PUBLICKEY);

  ssh_event event = ssh_event_new();
  ssh_event_add_session(event, c.session);
  while (!(c.loggedIn && c.shell) && !c.gone && ssh_is_connected(c.session) != 0)
    if (ssh_event_dopoll(event, -1) == SSH_ERROR) break;
  if (!(c.loggedIn && c.shell && c.pty) || c.gone) {
    if (c.loggedIn && c.shell && !c.pty && c.channel != nullptr) {
      const char text[] = "This BBS needs a terminal: call with ssh -t.\r\n";
      ssh_channel_write(c.channel, text, sizeof text - 1);
    }
    ssh_disconnect(c.session);
    return;
  }
  LimitLogin(std::chrono::milliseconds(0));

  BridgedLogin login;
  login.name = c.name;
  login.terminal = c.terminal;
  login.cols = c.cols;
  login.rows = c.rows;
  ReportLogin(login);
  DoorTelnet telnet(c.terminal, c.cols, c.rows);
  c.telnet = &telnet;
  SendDoor(telnet.Opening() + DoorTelnet::FromCaller(c.early));
  c.early.clear();
  ssh_event_add_fd(event, kBridgeDoor, POLLIN, OnDoor, &c);
  while (!c.gone && !c.doorGone && ssh_is_connected(c.session) != 0)
    if (ssh_event_dopoll(event, -1) == SSH_ERROR) break;
  ssh_event_remove_fd(event, kBridgeDoor);
  ::close(kBridgeDoor);
  if (c.doorGone && !c.gone) {
    ssh_channel_request_send_exit_status(c.channel, 0);
    ssh_channel_send_eof(c.channel);
    ssh_channel_close(c.channel);
  }
  ssh_disconnect(c.session);
  ssh_event_free(event);
  ssh_free(c.session);
}

}  // namespace doornode
