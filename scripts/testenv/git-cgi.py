#!/usr/bin/python3
"""CGI front of git-http-backend: Basic auth for one user/token pair, one JSON line per request in the
auth log (what arrived, and whether it was accepted)."""
import base64
import fcntl
import json
import os
import sys
import time

BACKEND = "/usr/lib/git-core/git-http-backend"


def main():
    expected_user = os.environ["VK_GIT_USER"]
    expected_token = os.environ["VK_GIT_TOKEN"]
    header = os.environ.get("HTTP_AUTHORIZATION", "")
    has_auth = False
    user = password = ""
    if header[:6].lower() == "basic ":
        has_auth = True
        try:
            decoded = base64.b64decode(header[6:].strip(), validate=False).decode("utf-8", "replace")
        except ValueError:
            decoded = ""
        user, _, password = decoded.partition(":")
    accepted = has_auth and user == expected_user and password == expected_token
    entry = {
        "time": time.time(),
        "host": os.environ.get("HTTP_HOST", ""),
        "method": os.environ.get("REQUEST_METHOD", ""),
        "path": os.environ.get("PATH_INFO", ""),
        "query": os.environ.get("QUERY_STRING", ""),
        "has_auth": has_auth,
        "user": user,
        "password": password,
        "accepted": accepted,
    }
    with open(os.environ["VK_GIT_AUTH_LOG"], "a", encoding="utf-8") as log:
        fcntl.flock(log, fcntl.LOCK_EX)
        log.write(json.dumps(entry, ensure_ascii=False) + "\n")
        log.flush()
        fcntl.flock(log, fcntl.LOCK_UN)
    if not accepted:
        sys.stdout.write("Status: 401 Unauthorized\r\n"
                         "WWW-Authenticate: Basic realm=\"vk test git\"\r\n"
                         "Content-Type: text/plain\r\n\r\n"
                         "Authentication required\n")
        sys.stdout.flush()
        return 0
    env = dict(os.environ)
    env["REMOTE_USER"] = user
    for key in ("VK_GIT_TOKEN", "HTTP_AUTHORIZATION"):
        env.pop(key, None)
    os.execve(BACKEND, [BACKEND], env)
    return 1


if __name__ == "__main__":
    sys.exit(main())
