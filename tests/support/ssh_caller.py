"""An SSH caller for door-node's end-to-end tests: logs in with paramiko,
asks for a pty and a shell, and carries the channel's bytes to and from
its standard input and output (a socket the test holds). SIGUSR1 resizes
the pty. Exits when either side closes."""
import logging
import os
import select
import signal
import sys

import paramiko


class Banners(logging.Handler):
    """paramiko's log of the login banners the server sent (a transport
    closed by the server no longer hands its banner out)."""

    def __init__(self):
        super().__init__()
        self.seen = []

    def emit(self, record):
        text = record.getMessage()
        if text.startswith("Auth banner: "):
            self.seen.append(text[len("Auth banner: "):])


def main():
    banners = Banners()
    log = logging.getLogger("paramiko.transport")
    log.setLevel(logging.INFO)
    log.addHandler(banners)
    port, user, auth, secret, term, cols, rows, rcols, rrows = sys.argv[1:10]
    # The signal wakes the select through a pipe of its own; it is caught
    # from the start, so one sent early never ends the client.
    wake_read, wake_write = os.pipe()
    os.set_blocking(wake_write, False)
    signal.set_wakeup_fd(wake_write)
    signal.signal(signal.SIGUSR1, lambda *_: None)
    transport = paramiko.Transport(("127.0.0.1", int(port)))
    transport.start_client(timeout=10)
    try:
        if auth == "none":
            transport.auth_none(user)
        elif auth == "password":
            transport.auth_password(user, secret)
        else:
            transport.auth_publickey(user, paramiko.Ed25519Key.from_private_key_file(secret))
    except (paramiko.AuthenticationException, paramiko.SSHException) as e:
        print("refused:", e, file=sys.stderr, flush=True)
        for banner in banners.seen:
            print("banner:", banner, file=sys.stderr, flush=True)
        sys.exit(3)
    print("logged in", file=sys.stderr, flush=True)
    channel = transport.open_session()
    channel.get_pty(term, int(cols), int(rows))
    channel.invoke_shell()
    while True:
        ready, _, _ = select.select([channel, 0, wake_read], [], [])
        if wake_read in ready:
            os.read(wake_read, 64)
            channel.resize_pty(int(rcols), int(rrows))
        if channel in ready:
            data = channel.recv(4096)
            if not data:
                break
            os.write(1, data)
        if 0 in ready:
            data = os.read(0, 4096)
            if not data:
                break
            channel.sendall(data)
    transport.close()


main()
