// A caller on a plain byte stream, for the callers door-node bridges: an
// rlogin client on a TCP socket (its start sent by the test), and an SSH
// client (paramiko, run by tests/support/ssh_caller.py) whose channel is
// the stream. It collects what arrives and answers a cursor question as a
// UTF-8 terminal does (one column of advance for the probe's character).
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

namespace e2e {

class StreamCaller {
 public:
  // Takes fd (a connected socket) over; pid, when not -1, is the client's
  // process behind it, ended with the caller.
  explicit StreamCaller(int fd, pid_t pid = -1);
  ~StreamCaller();
  StreamCaller(const StreamCaller&) = delete;
  StreamCaller& operator=(const StreamCaller&) = delete;

  void Types(const std::string& bytes);
  // Reads until text has arrived since from (an offset into Data()).
  bool WaitFor(const std::string& text, int ms = 15000, std::size_t from = 0);
  // Reads until the other side closes.
  bool WaitClosed(int ms = 15000);
  const std::string& Data() const { return data_; }
  pid_t Client() const { return pid_; }
  void Close();

 private:
  bool Pump(int ms);

  int fd_;
  pid_t pid_;
  bool closed_ = false;
  std::string data_;
  std::size_t answered_ = 0;  // where the last cursor question was answered
};

// A TCP connection to 127.0.0.1:port, or -1.
int TcpConnect(int port);

// An rlogin caller: connects to 127.0.0.1:port and sends the start (client
// user, server user, terminal/speed); fd -1 when it cannot connect.
int RloginConnect(int port, const std::string& clientUser, const std::string& serverUser,
                  const std::string& terminal);

// An SSH caller: paramiko logs in to 127.0.0.1:port as user (auth "none",
// "password" with secret, or "key" with secret a private key's file), asks
// for a pty of terminal and cols x rows and a shell; SIGUSR1 to its
// process resizes the pty to resizeCols x resizeRows. What the client
// says of its login goes to logFile.
struct SshLogin {
  std::string user, auth = "none", secret, terminal = "xterm-256color";
  int cols = 80, rows = 25, resizeCols = 120, resizeRows = 40;
  std::string logFile = "/dev/null";
};
std::unique_ptr<StreamCaller> StartSshCaller(int port, const SshLogin& login);

}  // namespace e2e
