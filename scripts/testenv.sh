#!/usr/bin/env bash
# The test environment, all on 127.0.0.1 and all files under STATE_DIR:
#   a private D-Bus session bus with an unlocked gnome-keyring and a recording notification server,
#   an HTTPS git server (git-http-backend behind lighttpd, Basic auth, a CA made per run),
#   sshd with a password-login test user, an FTP server, and an X display (Xvfb with openbox) with a tray on the bus.
# `start STATE_DIR [COMPONENT…]` checks each component and writes STATE_DIR/env.sh for the tests; given components
# (session: bus, keyring, notifications and display; keyring: the bus and the keyring alone; git; ssh; ftp) only
# those start;
# `stop STATE_DIR` ends everything that start began, also after a partial start.
# Several environments may run at once: every port is chosen free at start.
set -euo pipefail

PY=/usr/bin/python3
here="$(cd "$(dirname "$0")" && pwd)"
helpers="$here/testenv"

SSH_USER=vktest
SSH_PASSWORD='p@ss w"o'"'"'rd$;\[x]{y}'
FTP_USER=vkftp
FTP_PASSWORD='ft p@ss"w'"'"'$;\[x]{y}!'
GIT_USER=vk-tester
GITHUB_HOST=github.vk.test
BITBUCKET_HOST=bitbucket.vk.test

usage() { echo "usage: testenv.sh start STATE_DIR [session|keyring|git|ssh|ftp…] | stop STATE_DIR" >&2; exit 2; }

# The token and the passwords are kept in files of SECRETS (one per variable name), never in the environment
# of the tests or of the servers: leak checks then see a secret wherever a process environment holds it.
write_secret() {
  (umask 077; mkdir -p "$SECRETS"; printf '%s' "$2" > "$SECRETS/$1")
}
[ $# -ge 2 ] || usage
cmd="$1"
state="$2"
shift 2
components=("$@")
for component in "${components[@]}"; do
  case "$component" in session|keyring|git|ssh|ftp) ;; *) usage ;; esac
done

# Whether start brings up COMPONENT: all of them when none were named.
wanted() {
  local component
  [ ${#components[@]} -eq 0 ] && return 0
  for component in "${components[@]}"; do [ "$component" = "$1" ] && return 0; done
  return 1
}

log() { echo "testenv: $*" >&2; }

# Processes that start began, one "pid name" a line; each runs in its own session, so its pid is its group.
pids_file() { echo "$state/pids"; }

alive() {
  local pid="$1" st
  [ -r "/proc/$pid/stat" ] || return 1
  st="$(cut -d' ' -f3 "/proc/$pid/stat" 2>/dev/null || true)"
  [ -n "$st" ] && [ "$st" != Z ] && [ "$st" != X ]
}

# Pids of every process that carries this environment's mark (children that left their group, too).
marked_pids() {
  grep -lzxF -- "VK_TESTENV_OWNER=$state" /proc/[0-9]*/environ 2>/dev/null | cut -d/ -f3 || true
}

stop_env() {
  [ -d "$state" ] || return 0
  local pids=() pid name i
  if [ -f "$(pids_file)" ]; then
    while read -r pid name; do
      [ -n "$pid" ] && pids+=("$pid")
    done < "$(pids_file)"
  fi
  for pid in "${pids[@]}"; do
    kill -TERM -- "-$pid" 2>/dev/null || kill -TERM "$pid" 2>/dev/null || true
  done
  for i in $(seq 50); do
    local any=0
    for pid in "${pids[@]}"; do alive "$pid" && any=1; done
    [ $any -eq 0 ] && break
    sleep 0.1
  done
  for pid in "${pids[@]}"; do
    kill -KILL -- "-$pid" 2>/dev/null || true
    kill -KILL "$pid" 2>/dev/null || true
  done
  for pid in $(marked_pids); do
    [ "$pid" = $$ ] || kill -KILL "$pid" 2>/dev/null || true
  done
  : > "$(pids_file)"
  if [ -f "$state/ssh-dir" ]; then
    local dir
    dir="$(cat "$state/ssh-dir")"
    case "$dir" in /home/$SSH_USER/vk-env.*) rm -rf -- "$dir" ;; esac
    rm -f "$state/ssh-dir"
  fi
}

# launch NAME LOG [STDIN_FILE] -- COMMAND...: starts a component in its own session with this
# environment's mark and records its pid.
launch() {
  local name="$1" logf="$2" input=/dev/null
  shift 2
  if [ "$1" != -- ]; then input="$1"; shift; fi
  shift
  VK_TESTENV_OWNER="$state" setsid "$@" < "$input" > "$logf" 2>&1 &
  local pid=$!
  echo "$pid $name" >> "$(pids_file)"
  LAUNCHED_PID=$pid
}

# wait_until NAME PID SECONDS COMMAND...: polls COMMAND until it succeeds; fails when PID has died or on time-out.
wait_until() {
  local name="$1" pid="$2" secs="$3" i
  shift 3
  for i in $(seq $((secs * 10))); do
    if "$@" >/dev/null 2>&1; then return 0; fi
    if ! alive "$pid"; then return 1; fi
    sleep 0.1
  done
  "$@" >/dev/null 2>&1
}

die() {
  local name="$1" logf
  shift
  log "the component \"$name\" could not start."
  for logf in "$@"; do
    if [ -s "$logf" ]; then
      log "last lines of $logf:"
      tail -n 20 "$logf" >&2 || true
    fi
  done
  exit 1
}

free_port() {
  "$PY" -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1]); s.close()'
}

port_listening() {
  "$PY" -c 'import socket,sys; s=socket.create_connection(("127.0.0.1",int(sys.argv[1])),timeout=1); s.close()' "$1"
}

random_hex() { od -An -N"$1" -tx1 /dev/urandom | tr -d ' \n'; }

bus_has_name() {
  dbus-send --bus="$BUS" --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner "string:$1" 2>/dev/null | grep -q 'boolean true'
}

# ---- D-Bus session bus -------------------------------------------------------------------------------------
start_dbus() {
  local dir="$state/dbus"
  mkdir -p "$dir"
  cat > "$dir/session.conf" <<EOF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <keep_umask/>
  <listen>unix:path=$dir/bus.sock</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
EOF
  BUS="unix:path=$dir/bus.sock"
  launch dbus "$dir/dbus.log" -- dbus-daemon --config-file="$dir/session.conf" --nofork --nopidfile --nosyslog
  wait_until dbus "$LAUNCHED_PID" 10 dbus-send --bus="$BUS" --print-reply --dest=org.freedesktop.DBus \
    /org/freedesktop/DBus org.freedesktop.DBus.GetId || die "D-Bus session bus" "$dir/dbus.log"
}

# ---- gnome-keyring (Secret Service) --------------------------------------------------------------------------
keyring_roundtrip() {
  local value
  value="probe-$(random_hex 6)"
  printf '%s' "$value" | DBUS_SESSION_BUS_ADDRESS="$BUS" timeout 10 secret-tool store --label="vk probe" vk-testenv probe \
    || return 1
  [ "$(DBUS_SESSION_BUS_ADDRESS="$BUS" timeout 10 secret-tool lookup vk-testenv probe)" = "$value" ] || return 1
  DBUS_SESSION_BUS_ADDRESS="$BUS" timeout 10 secret-tool clear vk-testenv probe
}

start_keyring() {
  local dir="$state/keyring"
  mkdir -p "$dir/home" "$dir/data"
  (umask 077; random_hex 12 > "$dir/password")
  launch keyring "$dir/keyring.log" "$dir/password" -- env HOME="$dir/home" XDG_DATA_HOME="$dir/data" \
    XDG_RUNTIME_DIR="$RUNTIME" DBUS_SESSION_BUS_ADDRESS="$BUS" \
    gnome-keyring-daemon --foreground --unlock --components=secrets
  wait_until keyring "$LAUNCHED_PID" 15 bus_has_name org.freedesktop.secrets || die "gnome-keyring" "$dir/keyring.log"
  keyring_roundtrip || die "gnome-keyring (secret-tool store/lookup failed)" "$dir/keyring.log"
}

# ---- notification server -----------------------------------------------------------------------------------
start_notifications() {
  NOTIFY_LOG="$state/notifications.jsonl"
  : > "$NOTIFY_LOG"
  launch notifications "$state/notify-server.log" -- env DBUS_SESSION_BUS_ADDRESS="$BUS" VK_NOTIFY_LOG="$NOTIFY_LOG" \
    "$PY" "$helpers/notify-server.py"
  wait_until notifications "$LAUNCHED_PID" 10 bus_has_name org.freedesktop.Notifications \
    || die "notification server" "$state/notify-server.log"
  dbus-send --bus="$BUS" --print-reply --dest=org.freedesktop.Notifications /org/freedesktop/Notifications \
    org.freedesktop.Notifications.GetServerInformation >/dev/null || die "notification server" "$state/notify-server.log"
}

# ---- display: Xvfb with the openbox window manager, and a system tray on the bus --------------------------------
wm_running() {
  DISPLAY="$X_DISPLAY" xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'
}

start_display() {
  local dir="$state/display"
  mkdir -p "$dir"
  : > "$dir/number"
  launch xvfb "$dir/xvfb.log" -- sh -c 'exec Xvfb -displayfd 3 -screen 0 1920x1200x24 -nolisten tcp 3>"$1"' \
    sh "$dir/number"
  wait_until xvfb "$LAUNCHED_PID" 15 test -s "$dir/number" || die "Xvfb" "$dir/xvfb.log"
  X_DISPLAY=":$(tr -d '[:space:]' < "$dir/number")"
  launch openbox "$dir/openbox.log" -- env DISPLAY="$X_DISPLAY" openbox --sm-disable
  wait_until openbox "$LAUNCHED_PID" 15 wm_running || die "openbox" "$dir/openbox.log"
  launch tray "$dir/tray-host.log" -- env DBUS_SESSION_BUS_ADDRESS="$BUS" "$PY" "$helpers/tray-host.py"
  wait_until tray "$LAUNCHED_PID" 10 bus_has_name org.kde.StatusNotifierWatcher \
    || die "system tray (StatusNotifierWatcher)" "$dir/tray-host.log"
}

# ---- HTTPS git server ----------------------------------------------------------------------------------------
make_certificates() {
  local dir="$1"
  (
    cd "$dir"
    umask 077
    openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 \
      -subj "/CN=VimboKelve test CA $(random_hex 4)" -keyout ca.key -out ca.pem \
      -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign
    openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -subj "/CN=$GITHUB_HOST" \
      -keyout server.key -out server.csr
    printf 'subjectAltName=DNS:%s,DNS:%s,DNS:localhost,IP:127.0.0.1\nextendedKeyUsage=serverAuth\n' \
      "$GITHUB_HOST" "$BITBUCKET_HOST" > server.ext
    openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 2 -extfile server.ext \
      -out server.pem
    chmod 644 ca.pem
    # The system roots plus the test CA, for curl and OpenSSL in the tests.
    { cat /etc/ssl/certs/ca-certificates.crt 2>/dev/null || true; cat ca.pem; } > ca-bundle.pem
    chmod 644 ca-bundle.pem
  ) > "$dir/openssl.log" 2>&1 || die "HTTPS git server (certificates)" "$dir/openssl.log"
}

git_probe() {
  local host="$1"
  env -u GIT_SSL_CAINFO -u GIT_SSL_CAPATH -u GIT_SSL_NO_VERIFY GIT_CONFIG_NOSYSTEM=1 \
    GIT_CONFIG_GLOBAL="$GIT_DIR_STATE/probe.gitconfig" GIT_TERMINAL_PROMPT=0 \
    VK_GIT_USER="$GIT_USER" VK_SECRETS_DIR="$SECRETS" timeout 20 git ls-remote "https://$host:$GIT_PORT/probe.git"
}

start_git_https() {
  local dir="$state/git" attempt
  GIT_DIR_STATE="$dir"
  GIT_ROOT="$dir/repos"
  GIT_AUTH_LOG="$dir/auth.jsonl"
  mkdir -p "$dir/www" "$dir/tmp" "$GIT_ROOT"
  : > "$GIT_AUTH_LOG"
  CA_FILE="$dir/ca.pem"
  GIT_TOKEN="vkt_$(random_hex 16)"
  write_secret VK_GIT_TOKEN "$GIT_TOKEN"
  make_certificates "$dir"
  cat "$dir/server.key" "$dir/server.pem" > "$dir/server-bundle.pem"
  chmod 600 "$dir/server-bundle.pem"
  git init -q --bare -b main "$GIT_ROOT/probe.git"
  for attempt in 1 2 3; do
    GIT_PORT="$(free_port)"
    (umask 077; cat > "$dir/lighttpd.conf" <<EOF
server.modules = ("mod_alias", "mod_setenv", "mod_cgi", "mod_openssl")
server.bind = "127.0.0.1"
server.port = $GIT_PORT
server.document-root = "$dir/www"
server.upload-dirs = ("$dir/tmp")
server.errorlog = "$dir/lighttpd-error.log"
server.max-request-size = 0
server.max-connections = 512
# HTTP/2 breaks large pushes (chunked request bodies into CGI); git speaks HTTP/1.1 as well.
server.feature-flags = ("server.h2proto" => "disable")
ssl.engine = "enable"
ssl.pemfile = "$dir/server-bundle.pem"
alias.url = ("/" => "$helpers/git-cgi.py/")
cgi.assign = ("" => "")
setenv.add-environment = (
  "GIT_PROJECT_ROOT" => "$GIT_ROOT",
  "GIT_HTTP_EXPORT_ALL" => "1",
  "GIT_CONFIG_NOSYSTEM" => "1",
  "HOME" => "$dir/www",
  "VK_GIT_USER" => "$GIT_USER",
  "VK_GIT_TOKEN_FILE" => "$SECRETS/VK_GIT_TOKEN",
  "VK_GITHUB_TEST_HOST" => "$GITHUB_HOST",
  "VK_BITBUCKET_TEST_HOST" => "$BITBUCKET_HOST",
  "VK_GIT_AUTH_LOG" => "$GIT_AUTH_LOG",
  "VK_TESTENV_OWNER" => "$state"
)
EOF
    )
    launch git-https "$dir/lighttpd.log" -- lighttpd -D -f "$dir/lighttpd.conf"
    if wait_until git-https "$LAUNCHED_PID" 10 port_listening "$GIT_PORT"; then break; fi
    kill -KILL -- "-$LAUNCHED_PID" 2>/dev/null || true
    [ "$attempt" -lt 3 ] || die "HTTPS git server (lighttpd)" "$dir/lighttpd.log" "$dir/lighttpd-error.log"
  done
  cat > "$dir/probe.gitconfig" <<EOF
[http]
	sslCAInfo = $CA_FILE
	curloptResolve = $GITHUB_HOST:$GIT_PORT:127.0.0.1
	curloptResolve = $BITBUCKET_HOST:$GIT_PORT:127.0.0.1
[credential]
	helper = "!f() { test \"\$1\" = get || exit 0; printf 'username=%s\\npassword=%s\\n' \"\$VK_GIT_USER\" \"\$(cat \"\$VK_SECRETS_DIR/VK_GIT_TOKEN\")\"; }; f"
EOF
  git_probe "$GITHUB_HOST" >> "$dir/probe.log" 2>&1 || die "HTTPS git server (git ls-remote on $GITHUB_HOST)" "$dir/probe.log"
  git_probe "$BITBUCKET_HOST" >> "$dir/probe.log" 2>&1 \
    || die "HTTPS git server (git ls-remote on $BITBUCKET_HOST)" "$dir/probe.log"
}

# ---- sshd ------------------------------------------------------------------------------------------------------
# The test user is shared by every environment on the machine (its password never changes); each environment
# gets its own folder in the user's home.
ensure_ssh_user() {
  (
    flock 9
    if ! id -u "$SSH_USER" >/dev/null 2>&1; then
      useradd --create-home --shell /bin/bash --comment "VimboKelve test user" "$SSH_USER"
    fi
    printf '%s:%s\n' "$SSH_USER" "$SSH_PASSWORD" | chpasswd
    write_secret VK_SSH_PASSWORD "$SSH_PASSWORD"
    local home
    home="$(getent passwd "$SSH_USER" | cut -d: -f6)"
    mkdir -p "$home"
    chown "$SSH_USER:" "$home"
    chmod 755 "$home"
    mkdir -p /run/sshd
    chmod 755 /run/sshd
  ) 9> /tmp/vk-testenv-user.lock
}

start_sshd() {
  local dir="$state/ssh" attempt home
  mkdir -p "$dir"
  [ "$(id -u)" -eq 0 ] || die "sshd (it needs root, to add the test user $SSH_USER and run sshd: run make test as root)"
  ensure_ssh_user > "$dir/user.log" 2>&1 || die "sshd (test user $SSH_USER)" "$dir/user.log"
  home="$(getent passwd "$SSH_USER" | cut -d: -f6)"
  [ "$home" = "/home/$SSH_USER" ] || die "sshd (the home of $SSH_USER is $home, not /home/$SSH_USER)"
  SSH_DIR="$(mktemp -d "$home/vk-env.XXXXXX")"
  echo "$SSH_DIR" > "$state/ssh-dir"
  chown "$SSH_USER:" "$SSH_DIR"
  chmod 755 "$SSH_DIR"
  ssh-keygen -q -t ed25519 -N '' -C vk-testenv -f "$dir/host_ed25519_key" > "$dir/keygen.log" 2>&1 \
    || die "sshd (host key)" "$dir/keygen.log"
  SSH_KNOWN_HOSTS="$dir/known_hosts"
  for attempt in 1 2 3; do
    SSH_PORT="$(free_port)"
    cat > "$dir/sshd_config" <<EOF
Port $SSH_PORT
ListenAddress 127.0.0.1
HostKey $dir/host_ed25519_key
PidFile $dir/sshd.pid
UsePAM no
PasswordAuthentication yes
KbdInteractiveAuthentication no
PubkeyAuthentication no
PermitEmptyPasswords no
PermitRootLogin no
AllowUsers $SSH_USER
StrictModes no
AuthorizedKeysFile none
PrintMotd no
PrintLastLog no
UseDNS no
X11Forwarding no
AllowTcpForwarding no
MaxStartups 200
MaxSessions 50
MaxAuthTries 10
LoginGraceTime 60
Subsystem sftp internal-sftp
LogLevel VERBOSE
EOF
    launch sshd "$dir/sshd.log" -- /usr/sbin/sshd -D -e -f "$dir/sshd_config"
    if wait_until sshd "$LAUNCHED_PID" 10 port_listening "$SSH_PORT"; then break; fi
    kill -KILL -- "-$LAUNCHED_PID" 2>/dev/null || true
    [ "$attempt" -lt 3 ] || die "sshd" "$dir/sshd.log"
  done
  { ssh-keyscan -T 10 -t ed25519 -p "$SSH_PORT" 127.0.0.1 > "$SSH_KNOWN_HOSTS" 2> "$dir/keyscan.log" \
    && [ -s "$SSH_KNOWN_HOSTS" ]; } || die "sshd (ssh-keyscan)" "$dir/keyscan.log"
  VK_SSH_PORT="$SSH_PORT" VK_SSH_KNOWN_HOSTS="$SSH_KNOWN_HOSTS" VK_SSH_USER="$SSH_USER" \
    VK_SSH_PASSWORD="$SSH_PASSWORD" /usr/bin/expect -f "$helpers/ssh-check.exp" > "$dir/check.log" 2>&1 \
    || { cat "$dir/sshd.log" >> "$dir/check.log"; die "sshd (password login over sftp)" "$dir/check.log"; }
}

# ---- FTP server --------------------------------------------------------------------------------------------------
# curl's config text naming the FTP user (read from standard input, so the password is on no command line).
ftp_curl_config() {
  local login="$FTP_USER:$FTP_PASSWORD"
  login="${login//\\/\\\\}"
  login="${login//\"/\\\"}"
  printf 'user = "%s"\n' "$login"
}

ftp_check() {
  local dir="$state/ftp"
  printf 'probe\n' > "$dir/probe.txt"
  ftp_curl_config | curl -sS --max-time 20 -K - -T "$dir/probe.txt" "ftp://127.0.0.1:$FTP_PORT/probe.txt" || return 1
  [ -f "$FTP_ROOT/probe.txt" ] || return 1
  ftp_curl_config | curl -sS --max-time 20 -K - --list-only "ftp://127.0.0.1:$FTP_PORT/" > "$dir/list.txt" || return 1
  grep -qx 'probe.txt' "$dir/list.txt" || return 1
  rm -f "$FTP_ROOT/probe.txt" "$dir/probe.txt" "$dir/list.txt"
}

start_ftp() {
  local dir="$state/ftp"
  FTP_ROOT="$dir/root"
  mkdir -p "$FTP_ROOT"
  write_secret VK_FTP_PASSWORD "$FTP_PASSWORD"
  launch ftp "$dir/ftp.log" -- env VK_FTP_USER="$FTP_USER" VK_FTP_PASSWORD_FILE="$SECRETS/VK_FTP_PASSWORD" \
    VK_FTP_ROOT="$FTP_ROOT" \
    "$PY" "$helpers/ftp-server.py" "$dir/port"
  wait_until ftp "$LAUNCHED_PID" 10 test -s "$dir/port" || die "FTP server" "$dir/ftp.log"
  FTP_PORT="$(cat "$dir/port")"
  ftp_check > "$dir/check.log" 2>&1 || die "FTP server (curl upload and listing)" "$dir/check.log"

  # A second server on the same root that offers explicit TLS and requires it, with the test CA's certificate.
  if [ -n "${GIT_PORT:-}" ]; then
    FTP_TLS_DIR="$state/git"
  else
    FTP_TLS_DIR="$dir/tls"
    mkdir -p "$FTP_TLS_DIR"
    make_certificates "$FTP_TLS_DIR"
  fi
  launch ftps "$dir/ftps.log" -- env VK_FTP_USER="$FTP_USER" VK_FTP_PASSWORD_FILE="$SECRETS/VK_FTP_PASSWORD" \
    VK_FTP_ROOT="$FTP_ROOT" VK_FTP_TLS_CERT="$FTP_TLS_DIR/server.pem" VK_FTP_TLS_KEY="$FTP_TLS_DIR/server.key" \
    "$PY" "$helpers/ftp-server.py" "$dir/tls-port"
  wait_until ftps "$LAUNCHED_PID" 10 test -s "$dir/tls-port" || die "FTP server with TLS" "$dir/ftps.log"
  FTPS_PORT="$(cat "$dir/tls-port")"
  ftp_curl_config | curl -sS --max-time 20 --ssl-reqd --cacert "$FTP_TLS_DIR/ca-bundle.pem" -K - --list-only \
    "ftp://127.0.0.1:$FTPS_PORT/" > "$dir/tls-check.log" 2>&1 \
    || die "FTP server with TLS (curl listing over TLS)" "$dir/tls-check.log" "$dir/ftps.log"
}

# ---- write env.sh --------------------------------------------------------------------------------------------
emit() { printf 'export %s=%q\n' "$1" "$2"; }

write_env() {
  {
    echo "# Written by scripts/testenv.sh start; source it before running the tests."
    emit VK_TESTENV_STATE "$state"
    if [ -n "${BUS:-}" ]; then
      emit DBUS_SESSION_BUS_ADDRESS "$BUS"
      emit VK_DBUS_ADDRESS "$BUS"
      [ -z "${NOTIFY_LOG:-}" ] || emit VK_NOTIFY_LOG "$NOTIFY_LOG"
    fi
    emit XDG_RUNTIME_DIR "$RUNTIME"
    emit VK_SECRETS_DIR "$SECRETS"
    [ -z "${X_DISPLAY:-}" ] || emit VK_X_DISPLAY "$X_DISPLAY"
    # git must trust the test CA through its config alone.
    echo "unset GIT_SSL_CAINFO GIT_SSL_CAPATH GIT_SSL_NO_VERIFY"
    if [ -n "${GIT_PORT:-}" ]; then
      emit VK_CA_FILE "$CA_FILE"
      emit VK_CA_BUNDLE "$state/git/ca-bundle.pem"
      emit VK_TLS_CERT "$state/git/server.pem"
      emit VK_TLS_KEY "$state/git/server.key"
      emit CURL_CA_BUNDLE "$state/git/ca-bundle.pem"
      emit SSL_CERT_FILE "$state/git/ca-bundle.pem"
      emit VK_GIT_HTTPS_PORT "$GIT_PORT"
      emit VK_GIT_SERVER_ROOT "$GIT_ROOT"
      emit VK_GIT_USER "$GIT_USER"
      emit VK_GIT_AUTH_LOG "$GIT_AUTH_LOG"
      emit VK_GITHUB_TEST_HOST "$GITHUB_HOST"
      emit VK_BITBUCKET_TEST_HOST "$BITBUCKET_HOST"
      emit VK_GITHUB_TEST_URL "https://$GITHUB_HOST:$GIT_PORT"
      emit VK_BITBUCKET_TEST_URL "https://$BITBUCKET_HOST:$GIT_PORT"
    fi
    if [ -n "${SSH_PORT:-}" ]; then
      emit VK_SSH_HOST 127.0.0.1
      emit VK_SSH_PORT "$SSH_PORT"
      emit VK_SSH_USER "$SSH_USER"
      emit VK_SSH_DIR "$SSH_DIR"
      emit VK_SSH_KNOWN_HOSTS "$SSH_KNOWN_HOSTS"
    fi
    if [ -n "${FTP_PORT:-}" ]; then
      emit VK_FTP_HOST 127.0.0.1
      emit VK_FTP_PORT "$FTP_PORT"
      emit VK_FTP_USER "$FTP_USER"
      emit VK_FTP_ROOT "$FTP_ROOT"
      emit VK_FTPS_PORT "$FTPS_PORT"
      if [ -z "${GIT_PORT:-}" ]; then
        emit CURL_CA_BUNDLE "$FTP_TLS_DIR/ca-bundle.pem"
        emit SSL_CERT_FILE "$FTP_TLS_DIR/ca-bundle.pem"
      fi
    fi
  } > "$state/env.sh.tmp"
  mv "$state/env.sh.tmp" "$state/env.sh"
}

start_env() {
  mkdir -p "$state"
  state="$(cd "$state" && pwd)"
  if [ -s "$(pids_file)" ]; then
    log "an environment already runs in $state; stop it first"
    exit 1
  fi
  : > "$(pids_file)"
  rm -rf "$state/env.sh" "$state/dbus" "$state/display" "$state/keyring" "$state/git" "$state/ssh" "$state/ftp" \
    "$state/runtime" "$state/secrets"
  trap 'rc=$?; if [ $rc -ne 0 ]; then stop_env; fi; exit $rc' EXIT
  RUNTIME="$state/runtime"
  SECRETS="$state/secrets"
  mkdir -p "$RUNTIME"
  chmod 700 "$RUNTIME"

  local running=""
  if wanted session; then
    start_dbus
    start_keyring
    start_notifications
    start_display
    running+=", bus, keyring, notifications, display"
  elif wanted keyring; then
    start_dbus
    start_keyring
    running+=", bus, keyring"
  fi
  if wanted git; then start_git_https; running+=", git https :$GIT_PORT"; fi
  if wanted ssh; then start_sshd; running+=", sshd :$SSH_PORT"; fi
  if wanted ftp; then start_ftp; running+=", ftp :$FTP_PORT"; fi
  write_env
  log "running in $state (${running#, })"
}

case "$cmd" in
  start) start_env ;;
  stop)
    [ -d "$state" ] || exit 0
    state="$(cd "$state" && pwd)"
    stop_env
    ;;
  *) usage ;;
esac
