#!/usr/bin/python3
"""FTP server for the tests: one user, one writable root, passive mode on loopback.
Reads VK_FTP_USER, VK_FTP_ROOT and the password from the file VK_FTP_PASSWORD_FILE names; listens on a free port and writes it to argv[1].
With VK_FTP_TLS_CERT and VK_FTP_TLS_KEY it offers explicit TLS (AUTH TLS) and requires it on both channels."""
import os
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer


def main():
    port_file = sys.argv[1]
    authorizer = DummyAuthorizer()
    with open(os.environ["VK_FTP_PASSWORD_FILE"], encoding="utf-8") as password_file:
        password = password_file.read()
    authorizer.add_user(os.environ["VK_FTP_USER"], password, os.environ["VK_FTP_ROOT"], perm="elradfmwMT")
    handler = FTPHandler
    if os.environ.get("VK_FTP_TLS_CERT"):
        from pyftpdlib.handlers import TLS_DTPHandler, TLS_FTPHandler

        class DataHandler(TLS_DTPHandler):
            # pyftpdlib closes a data connection that waits for its TLS handshake, as if it were idle.
            def readable(self):
                if self._ssl_requested and not self._ssl_established:
                    return True
                return super().readable()

        handler = TLS_FTPHandler
        handler.dtp_handler = DataHandler
        handler.certfile = os.environ["VK_FTP_TLS_CERT"]
        handler.keyfile = os.environ["VK_FTP_TLS_KEY"]
        handler.tls_control_required = True
        handler.tls_data_required = True
    handler.authorizer = authorizer
    handler.permit_foreign_addresses = False
    server = FTPServer(("127.0.0.1", 0), handler)
    server.max_cons = 256
    tmp = port_file + ".tmp"
    with open(tmp, "w") as f:
        f.write("%d\n" % server.socket.getsockname()[1])
    os.rename(tmp, port_file)
    server.serve_forever()


if __name__ == "__main__":
    main()
