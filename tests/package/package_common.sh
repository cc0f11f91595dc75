# Sourced by the package checks: messages, clean-up, a notice listener and the desk's start.
# The caller sets `work` (a temporary folder) and installs `cleanup` as its EXIT trap.
listener_pid=""
desk_pid=""
cleanup() {
  if [[ -n $desk_pid ]]; then kill "$desk_pid" 2>/dev/null || true; fi
  if [[ -n $listener_pid ]]; then kill "$listener_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
fail() { echo "FAIL: $*" >&2; exit 1; }
step() { echo "== $*"; }

# An https listener on loopback with a certificate of its own ($work/notice-ca.pem, to be named as
# the CaFile): it answers every GET with 404 and writes its path into $work/notice-requests; sets
# notice_port.
start_notice_listener() {
  local port_file="$work/port"
  openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 \
    -keyout "$work/notice-key.pem" -out "$work/notice-ca.pem" 2>/dev/null || fail "no certificate for the listener"
  python3 -c '
import http.server, ssl, sys
class H(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        open(sys.argv[2], "a").write(self.path + "\n")
        self.send_response(404); self.end_headers()
    def log_message(self, *a): pass
s = http.server.HTTPServer(("127.0.0.1", 0), H)
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(sys.argv[3], sys.argv[4])
s.socket = context.wrap_socket(s.socket, server_side=True)
open(sys.argv[1], "w").write(str(s.server_address[1]))
s.serve_forever()' "$port_file" "$work/notice-requests" "$work/notice-ca.pem" "$work/notice-key.pem" &
  listener_pid=$!
  for _ in $(seq 50); do [[ -s $port_file ]] && break; sleep 0.1; done
  notice_port=$(cat "$port_file")
}

# The desk's settings, logs and lock go into a home below $work, never the user's.
use_private_home() {
  local home="$work/home"
  mkdir -p "$home/config" "$home/data" "$home/runtime" "$home/tmp"
  chmod 700 "$home/runtime"
  export HOME=$home XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data XDG_RUNTIME_DIR=$home/runtime \
    TMPDIR=$home/tmp
}

# Starts the desk program $1 offscreen and waits until its window has shown: the start banner,
# written at the first show, is in its log below $XDG_DATA_HOME.
start_desk_until_shown() {
  local log_dir="$XDG_DATA_HOME/Tavdesk/Log"
  rm -rf "$log_dir"
  QT_QPA_PLATFORM=offscreen "$1" >"$work/desk.out" 2>&1 &
  desk_pid=$!
  for _ in $(seq 300); do
    cat "$log_dir"/*.log 2>/dev/null | grep -q 'OS Info     : ' && return 0
    kill -0 "$desk_pid" 2>/dev/null || { cat "$work/desk.out"; fail "$1 ended before its window showed"; }
    sleep 0.1
  done
  cat "$work/desk.out"
  fail "$1 did not show its window within 30 s"
}

end_desk() {
  kill "$desk_pid"
  wait "$desk_pid" 2>/dev/null || true
  desk_pid=""
}
