#!/usr/bin/python3
"""CGI front of git-http-backend: Basic auth with the one token, for the test user or the fixed user name of
the code host the request is addressed to; one JSON line per request in the auth log (what arrived, and whether
it was accepted). The token is read from its file, so no process environment holds it. A repository's program
"hooks/vk-request", when there is one, runs before each accepted request to it, with the request's method and
query: a test changes the repository there between two requests of one git run."""
import base64
import fcntl
import json
import os
import subprocess
import sys
import time

BACKEND = "/usr/lib/git-core/git-http-backend"


# The user name each code host is given together with the token.
FIXED_USERS = {
    "VK_GITHUB_TEST_HOST": "x-access-token",
    "VK_BITBUCKET_TEST_HOST": "x-bitbucket-api-token-auth",
}


def accepted_users(host_header):
    host = host_header.rsplit(":", 1)[0].lower()
    users = {os.environ["VK_GIT_USER"]}
    for variable, user in FIXED_USERS.items():
        if host == os.environ[variable].lower():
            users.add(user)
    return users


def run_request_hook(env):
    root = os.path.realpath(env["GIT_PROJECT_ROOT"])
    path = env.get("PATH_INFO", "")
    end = path.find(".git/")
    if end < 0:
        return
    repository = os.path.realpath(os.path.join(root, path[:end + 4].lstrip("/")))
    if not repository.startswith(root + os.sep):
        return
    hook = os.path.join(repository, "hooks", "vk-request")
    if os.access(hook, os.X_OK):
        subprocess.run([hook, env.get("REQUEST_METHOD", ""), env.get("QUERY_STRING", "")], cwd=repository, env=env,
                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, check=False)


def main():
    with open(os.environ["VK_GIT_TOKEN_FILE"], encoding="utf-8") as token_file:
        expected_token = token_file.read()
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
    accepted = has_auth and user in accepted_users(os.environ.get("HTTP_HOST", "")) and password == expected_token
    # A repository whose name starts with "public-" is read by anyone, like a public repository of a code host:
    # the server never asks for a login to fetch it.
    path = os.environ.get("PATH_INFO", "")
    reading = (os.environ.get("QUERY_STRING", "") == "service=git-upload-pack"
               or path.endswith("/git-upload-pack"))
    public = reading and any(part.startswith("public-") for part in path.split("/"))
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
    if not accepted and not public:
        sys.stdout.write("Status: 401 Unauthorized\r\n"
                         "WWW-Authenticate: Basic realm=\"vk test git\"\r\n"
                         "Content-Type: text/plain\r\n\r\n"
                         "Authentication required\n")
        sys.stdout.flush()
        return 0
    env = dict(os.environ)
    if accepted:
        env["REMOTE_USER"] = user
    for key in ("VK_GIT_TOKEN_FILE", "HTTP_AUTHORIZATION"):
        env.pop(key, None)
    run_request_hook(env)
    os.execve(BACKEND, [BACKEND], env)
    return 1


if __name__ == "__main__":
    sys.exit(main())
