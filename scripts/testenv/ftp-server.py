#!/usr/bin/python3
"""FTP server for the tests: one user, one writable root, passive mode on loopback.
Reads VK_FTP_USER, VK_FTP_ROOT and the password from the file VK_FTP_PASSWORD_FILE names; listens on a free port and writes it to argv[1].
With VK_FTP_TLS_CERT and VK_FTP_TLS_KEY it offers explicit TLS (AUTH TLS) and requires it on both channels.
A file stored below a folder named "vk-cut-transfer" loses its connections after 64 kB, as if the server went away;
one below "vk-full-disk" fails after 64 kB as on a full disk. Each test picks its case by the folder it uploads to."""
import errno
import os
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.filesystems import AbstractedFS
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer

FAULT_AFTER = 64 * 1024


class FaultyFile:
    """A file being stored that fails once FAULT_AFTER bytes are written."""

    def __init__(self, file, fault, cmd_channel):
        self._file = file
        self._fault = fault
        self._cmd_channel = cmd_channel
        self._written = 0

    def write(self, chunk):
        room = FAULT_AFTER - self._written
        if len(chunk) > room:
            self._file.write(chunk[:max(room, 0)])
            self._written = FAULT_AFTER
            self._file.flush()
            if self._fault == "vk-full-disk":
                raise OSError(errno.ENOSPC, os.strerror(errno.ENOSPC))
            self._file.close()
            data_channel = self._cmd_channel.data_channel
            if data_channel is not None:
                data_channel.file_obj = None
                data_channel.close()
            self._cmd_channel.close()
            return
        self._written += len(chunk)
        return self._file.write(chunk)

    def __getattr__(self, name):
        return getattr(self._file, name)


class FaultyFS(AbstractedFS):
    def open(self, filename, mode):
        file = super().open(filename, mode)
        if "w" in mode:
            for fault in ("vk-cut-transfer", "vk-full-disk"):
                if fault in filename.split(os.sep):
                    return FaultyFile(file, fault, self.cmd_channel)
        return file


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
    handler.abstracted_fs = FaultyFS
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
