# Shared by scripts/demo and scripts/screenshots (sourced, not run): builds what the demo needs,
# lays out a program folder of its own, starts the order server simulator and writes "Pref.ini".
# After `demo_setup <rate>` these are set: build, demo_dir, desk_dir, sim_pid, sim_ready, demo_uid,
# demo_password. The caller stops the simulator with `demo_stop` (by its process id).

demo_setup() {
  local rate="$1"; shift
  build="${TAV_BUILD_DIR:-build}"
  source scripts/ccache-env
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$build" -j "$(nproc)" --target Tavdesk Tavfloat Tavlogs tav-simulator tav-demo-day "$@"
  local sibling

  demo_dir="$(pwd)/$build/demo"
  desk_dir="$demo_dir/desk"
  mkdir -p "$desk_dir" "$demo_dir/simulator" "$demo_dir/home/config" "$demo_dir/home/data"
  for sibling in Tavdesk Tavfloat Tavlogs; do
    if [ -x "$build/bin/$sibling" ]; then cp -f "$build/bin/$sibling" "$desk_dir/"; fi
  done
  rm -rf "$desk_dir/Resources"
  if [ -d "$build/bin/Resources" ]; then cp -r "$build/bin/Resources" "$desk_dir/"; fi

  # The demo keeps its settings, logs and order database in its own home, away from the user's.
  export XDG_CONFIG_HOME="$demo_dir/home/config" XDG_DATA_HOME="$demo_dir/home/data"
  # The simulator starts with no orders each time, so orders a previous run stored are unknown to it
  # (their order numbers even come again): the demo's order database starts empty too.
  rm -rf "$demo_dir/home/data/Tavdesk/DB"
  # Today's earlier orders (up to an hour and a half ago, all ended) under order numbers the simulator
  # never gives, so that the day report and the done list open on a day with history.
  if ! "$build/bin/tav-demo-day" >"$demo_dir/demo-day.log" 2>&1; then
    echo "demo: the day's earlier orders were not written; see $demo_dir/demo-day.log" >&2
  fi

  sim_ready="$demo_dir/simulator-ready.txt"
  : >"$sim_ready"
  "$build/bin/tav-simulator" --demo --rate "$rate" --dir "$demo_dir/simulator" --notice-http-port 0 \
    >"$sim_ready" 2>"$demo_dir/simulator.log" &
  sim_pid=$!
  local i
  for i in $(seq 1 300); do
    if head -n 1 "$sim_ready" | grep -q '"event"'; then break; fi
    if ! kill -0 "$sim_pid" 2>/dev/null; then
      echo "demo: the simulator did not start; see $demo_dir/simulator.log" >&2
      return 1
    fi
    sleep 0.1
  done
  if ! head -n 1 "$sim_ready" | grep -q '"event"'; then
    echo "demo: the simulator gave no ready line" >&2
    return 1
  fi

  local login
  login="$(python3 - "$sim_ready" "$desk_dir/Pref.ini" <<'PY'
import json, sys
ready = json.loads(open(sys.argv[1], encoding="utf-8").readline())
urls = ready["urls"]
notice = urls["notice"]
with open(sys.argv[2], "w", encoding="utf-8") as ini:
    ini.write("[System Setting]\nIsDebug=1\nOrderCheckTerm=30\n\n")
    ini.write("[Network Setting]\n")
    ini.write(f"BaseUrl={urls['order_api']}\n")
    ini.write(f"BaseCrowdURL={urls['crowd_api']}\n")
    ini.write(f"TavupdateUrl={urls['update']}\n")
    ini.write(f"BaseLogAnalysisURL={urls['log_storage']}\n")
    ini.write(f"EmergencyNoticeURL={notice}\n")
    ini.write(f"CaFile={ready['ca_file']}\n")
    if urls.get("chat_api") and ready.get("chat_api_token"):
        ini.write("\n[Chat]\n")
        ini.write(f"ApiUrl={urls['chat_api']}\n")
        ini.write(f"ApiToken={ready['chat_api_token']}\n")
demo = ready.get("demo_login", {})
print(demo.get("id", ""), demo.get("password", ""))
PY
)"
  demo_uid="${login%% *}"
  demo_password="${login#* }"
}

# Starts the virtual receipt printer on a pseudo-terminal reached as "$printer_port" (a link in the
# demo folder, offered in the desk's printer setup through TAV_EXTRA_SERIAL_PORTS); every paper it
# cuts is saved as a PNG in "$papers_dir". Needs the virtual-printer target built.
demo_printer_start() {
  papers_dir="$demo_dir/papers"
  printer_port="$demo_dir/ttyVirtualPrinter"
  # A line written here switches the printer: echo paper-end > "$printer_mode" (ready, near-end,
  # paper-end, cover-open, offline, no-status). Opened for reading and writing, so that it never ends.
  printer_mode="$demo_dir/printer-mode"
  mkdir -p "$papers_dir"
  rm -f "$printer_port" "$printer_mode"
  mkfifo "$printer_mode"
  "$build/bin/virtual-printer" --pty --link "$printer_port" --papers "$papers_dir" \
    <>"$printer_mode" >"$demo_dir/virtual-printer.log" 2>&1 &
  printer_pid=$!
  local i
  for i in $(seq 1 50); do
    if [ -e "$printer_port" ]; then break; fi
    sleep 0.1
  done
  if [ ! -e "$printer_port" ]; then
    echo "demo: the virtual printer did not start; see $demo_dir/virtual-printer.log" >&2
    return 1
  fi
  export TAV_EXTRA_SERIAL_PORTS="$printer_port"
}

demo_stop() {
  if [ -n "${printer_pid:-}" ] && kill -0 "$printer_pid" 2>/dev/null; then
    kill "$printer_pid" 2>/dev/null || true
    wait "$printer_pid" 2>/dev/null || true
  fi
  printer_pid=""
  if [ -n "${sim_pid:-}" ] && kill -0 "$sim_pid" 2>/dev/null; then
    kill "$sim_pid" 2>/dev/null || true
    wait "$sim_pid" 2>/dev/null || true
  fi
  sim_pid=""
}
