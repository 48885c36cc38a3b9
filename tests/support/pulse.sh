# SPDX-License-Identifier: GPL-3.0-or-later
# Shared by the sound scripts: a PulseAudio server of the test's own, with a null sink, in a
# folder of its own, stopped when the script ends.
pulse_dir=$(mktemp -d)
pulse_pid=""
# The program and pactl find the server here, keep their cookie here, and never start another.
export PULSE_SERVER=unix:$pulse_dir/native
export PULSE_COOKIE=$pulse_dir/cookie
export PULSE_CLIENTCONFIG=$pulse_dir/client.conf
echo "autospawn = no" >"$pulse_dir/client.conf"

stop_pulse() {
  if [ -n "$pulse_pid" ]; then
    kill "$pulse_pid" 2>/dev/null || true
    wait "$pulse_pid" 2>/dev/null || true
  fi
  pulse_pid=""
}
trap 'stop_pulse; rm -rf "$pulse_dir"' EXIT

# $pulse_extra: more lines for the server's start-up script.
start_pulse() {
  cat >"$pulse_dir/default.pa" <<PA
load-module module-null-sink sink_name=null
load-module module-native-protocol-unix auth-anonymous=1 socket=$pulse_dir/native
set-default-sink null
${pulse_extra:-}
PA
  HOME=$pulse_dir XDG_RUNTIME_DIR=$pulse_dir XDG_CONFIG_HOME=$pulse_dir \
    pulseaudio --daemonize=no -n -F "$pulse_dir/default.pa" --exit-idle-time=-1 \
    --use-pid-file=no --disable-shm=yes --log-target=file:"$pulse_dir/log" &
  pulse_pid=$!
  for _ in $(seq 50); do
    pactl info >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  echo "FAIL: PulseAudio did not start"; cat "$pulse_dir/log"; return 1
}
