#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Follows the README's administrator steps to the letter on a throw-away cluster: the shell
# blocks between the admin-steps markers, with the machine's own places moved into a folder of
# the test's, then a pupil's account sends a run by the settings those steps wrote, to the
# server and then through the pooler those steps set up.
# Arguments: the source folder, the build folder, the school_sender program.
set -euo pipefail
src=$1 build=$2 sender=$3
[ "$(id -u)" = 0 ] || { echo "SKIP: needs root"; exit 0; }
bin=$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -1)
pupil=nobody pupils=$(id -gn nobody)

t=$(mktemp -d /tmp/readme-admin.XXXXXX)
chmod 755 "$t"
cleanup() {
    [ -f "$t/pglog/pgbouncer.pid" ] && kill "$(cat "$t/pglog/pgbouncer.pid")" 2>/dev/null
    [ -f "$t/data/postmaster.pid" ] && runuser -u postgres -- "$bin/pg_ctl" -D "$t/data" -m immediate stop >/dev/null 2>&1
    rm -rf "$t"
}
trap cleanup EXIT

# The program installed as the README says, into the test's /usr/local.
cmake --install "$build" --prefix "$t/usr/local" >/dev/null

# A cluster as Debian's package leaves it: the superuser on the local socket, nothing on TCP.
port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
install -d -o postgres -m 700 "$t/data" && install -d -o postgres -m 755 "$t/sock" "$t/pglog"
install -d -m 755 "$t/pgbouncer"
pooler=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
runuser -u postgres -- "$bin/initdb" -D "$t/data" -U postgres -E UTF8 --locale=C.UTF-8 >/dev/null 2>&1
echo "local all postgres trust" > "$t/data/pg_hba.conf"
cat >> "$t/data/postgresql.conf" <<CONF
port = $port
unix_socket_directories = '$t/sock'
listen_addresses = ''
fsync = off
CONF
runuser -u postgres -- "$bin/pg_ctl" -D "$t/data" -l "$t/pglog/log" -w start >/dev/null
export PGHOST=$t/sock PGPORT=$port

# The steps, and what each of the machine's places becomes here.
steps=$(awk '/^<!-- admin-steps -->/ { on = 1 } /^<!-- \/admin-steps -->/ { on = 0 }
             on && /^```sh$/ { code = 1; next } code && /^```$/ { code = 0; next } code' "$src/README.md")
moves=(
    "sudo apt-get install" "true"
    "sudo -u postgres " "runuser -u postgres -- "
    "sudo systemctl restart postgresql" "runuser -u postgres -- $bin/pg_ctl -D $t/data -l $t/pglog/log -w restart"
    "sudo systemctl restart pgbouncer" "printf 'pidfile = $t/pglog/pgbouncer.pid\nlogfile = $t/pglog/pooler.log\n' >> $t/pgbouncer/pgbouncer.ini && runuser -u postgres -- /usr/sbin/pgbouncer -d $t/pgbouncer/pgbouncer.ini"
    "sudo " ""
    "~/school-ca" "$t/school-ca"
    "/etc/postgresql/15/main" "$t/data"
    "/etc/postgresql-common/pg_service.conf" "$t/pg_service.conf"
    "/etc/hyakumasu" "$t/etc/hyakumasu"
    "/etc/pgbouncer" "$t/pgbouncer"
    "/var/run/postgresql" "$t/sock"
    "listen_addr = 192.168.1.10" "listen_addr = 127.0.0.1"
    "listen_port = 6432" "listen_port = $pooler"
    "/etc/xdg" "$t/xdg"
    "/usr/local" "$t/usr/local"
    "server.school.example" "localhost"
    "'localhost, 192.168.1.10'" "'localhost'"
    "192.168.1.0/24" "samehost"
    "port=5432" "port=$port"
    "-g pupils" "-g $pupils"
)
for ((i = 0; i < ${#moves[@]}; i += 2)); do
    from=${moves[i]} to=${moves[i + 1]}
    if [[ $steps != *"$from"* ]]; then
        echo "FAIL: the README's steps no longer hold \"$from\""
        exit 1
    fi
    steps=${steps//"$from"/"$to"}
done
if grep -nE '(^|[^T])/etc/|sudo|systemctl' <<<"${steps//"$t"/T}"; then
    echo "FAIL: a step above would touch this machine"
    exit 1
fi
(cd "$t" && bash -euo pipefail -c "$steps") || { echo "FAIL: the README's steps"; cat "$t/pglog/log"; exit 1; }

# A pupil's account sends a run with the machine's certificate, to the server and then through
# the pooler (the service naming its port); the server names the machine each time.
for via in server pooler; do
    [ $via = pooler ] && sed -i "s/^port=$port\$/port=$pooler/" "$t/pg_service.conf"
    said=$(cd / && runuser -u "$pupil" -- env -u PGHOST -u PGPORT HOME=/nonexistent \
        XDG_CONFIG_DIRS="$t/xdg" PGSERVICEFILE="$t/pg_service.conf" "$sender") || true
    echo "$via: $said"
    [[ $said == "ok "* ]] || {
        echo "FAIL: the pupil's machine sent nothing through the $via"
        tail -20 "$t/pglog/log"; tail -20 "$t/pglog/pooler.log" 2>/dev/null; exit 1
    }
    machine=$(runuser -u postgres -- psql -X -At -d hyakumasu -c "SELECT machine FROM runs WHERE id = '${said#ok }'")
    [ "$machine" = pc_3_2_01 ] || { echo "FAIL: the run names \"$machine\" as its machine"; exit 1; }
done
grep -q "^port=$pooler\$" "$t/pg_service.conf" || { echo "FAIL: the service never named the pooler"; exit 1; }

# The pupil can neither change the key nor put another in its place.
key=$t/etc/hyakumasu/machine.key
if runuser -u "$pupil" -- sh -c "echo x >> '$key' || mv '$key' '$key.old' || rm -f '$key'" 2>/dev/null \
    || [ ! -f "$key" ]; then
    echo "FAIL: a pupil's account changed the machine's key"
    exit 1
fi
echo "PASS"
