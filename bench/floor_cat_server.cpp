// The floor of a node's title screen: a server on a loopback port that, for
// every connection, forks and execs `cat FILE` with the connection as its
// output, the least a BBS can do to put a screen on a caller's line. Says
// "listening" on standard output once it is.
//   floor_cat_server PORT FILE
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  ignore.sa_flags = SA_NOCLDWAIT;  // no zombies, nothing to reap
  ::sigaction(SIGCHLD, &ignore, nullptr);
  int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int on = 1;
  ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(std::atoi(argv[1])));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(listener, 16) != 0) return 1;
  std::printf("listening\n");
  std::fflush(stdout);
  for (;;) {
    int caller = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (caller < 0) continue;
    if (::fork() == 0) {
      ::dup2(caller, 1);
      ::execl("/bin/cat", "cat", argv[2], static_cast<char*>(nullptr));
      _exit(127);
    }
    ::close(caller);
  }
}
