#!/usr/bin/env python3
"""A writable FTP server on loopback for the tests.

Usage: ftp_server.py ROOT USER PASSWORD

Serves ROOT to USER with PASSWORD and to anonymous users, both with every
permission. Commands and names travel as code page 1251 bytes, as a Russian
Windows FTP server has them, so a client that re-encodes names shows up as a
wrong file name on disk. Prints the chosen port on one line, then serves until
its standard input closes or it gets SIGTERM.
"""

import logging
import os
import sys
import threading
import warnings

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.ioloop import AsyncChat
from pyftpdlib.servers import FTPServer

ENCODING = "cp1251"
ALL_PERMISSIONS = "elradfmwMT"


class Cp1251Handler(FTPHandler):
    # A failed login would otherwise hold the test up for seconds.
    auth_failed_timeout = 0

    def decode(self, data):
        return data.decode(ENCODING, self.unicode_errors)

    def push(self, s):
        # Replies name paths too (PWD, errors); FTPHandler.push would send them as UTF-8.
        AsyncChat.push(self, s.encode(ENCODING, "replace"))


def wait_for_stdin_to_close():
    try:
        while sys.stdin.buffer.read(4096):
            pass
    finally:
        os._exit(0)


def main():
    if len(sys.argv) != 4:
        sys.exit("usage: ftp_server.py ROOT USER PASSWORD")
    root, user, password = sys.argv[1:]

    # Connection logs would only clutter the test output; warnings still show.
    logging.basicConfig(level=logging.WARNING)
    # pyftpdlib warns about a writable anonymous account, which is the point here.
    warnings.simplefilter("ignore", RuntimeWarning)

    authorizer = DummyAuthorizer()
    authorizer.add_user(user, password, root, perm=ALL_PERMISSIONS)
    authorizer.add_anonymous(root, perm=ALL_PERMISSIONS)
    Cp1251Handler.authorizer = authorizer

    server = FTPServer(("127.0.0.1", 0), Cp1251Handler)
    print(server.socket.getsockname()[1], flush=True)

    threading.Thread(target=wait_for_stdin_to_close, daemon=True).start()
    server.serve_forever(handle_exit=True)


if __name__ == "__main__":
    main()
