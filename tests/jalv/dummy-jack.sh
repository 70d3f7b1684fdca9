# Sourced by the scripts that run hosts on JACK: starts a JACK server with the dummy backend
# (48 kHz, 256-sample periods) and waits until it takes clients.
#
# JACK keeps a small registry of servers in shared memory and reclaims a dead server's entry only
# for a server of the same name, so each script always uses one name of its own. Entries left by
# servers that died without unregistering fill the registry; while no JACK server runs at all
# they are cleared.
#
# Usage: start_dummy_jack NAME LOG_FILE
# Sets JACK_DEFAULT_SERVER for the clients started afterwards and jackd_pid for the caller to
# stop; returns non-zero, with the server's log on standard error, when it did not start.
start_dummy_jack() {
    local name=$1 log=$2
    export JACK_DEFAULT_SERVER="$name" JACK_NO_AUDIO_RESERVATION=1
    if ! pgrep -x 'jackd|jackdbus' >/dev/null; then
        rm -rf /dev/shm/jack-shm-registry /dev/shm/jack-"$(id -u)"-* /dev/shm/jack_sem."$(id -u)"_* \
            /dev/shm/jack_db-"$(id -u)" 2>/dev/null || true
    fi
    jackd --no-realtime -n "$name" -d dummy -r 48000 -p 256 >"$log" 2>&1 &
    jackd_pid=$!
    if ! timeout 15 jack_wait -w -t 10 >/dev/null 2>&1; then
        echo "the JACK server did not start" >&2
        cat "$log" >&2
        kill "$jackd_pid" 2>/dev/null || true
        wait "$jackd_pid" 2>/dev/null || true
        jackd_pid=""
        return 1
    fi
}
