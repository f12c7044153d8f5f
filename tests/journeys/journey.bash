# Helpers for journeys in a real terminal: a detached tmux server of our own,
# an 80 x 25 window without a status line, keys by send-keys, the screen by
# capture-pane. Sourced by the journey scripts; $1 of the script is the
# directory of the built programs.
set -euo pipefail
BIN=$(cd "$1" && pwd)
WORK=$(mktemp -d /tmp/tarv-journey-XXXXXX)
SOCK="$WORK/tmux.sock"
export TERM=${JOURNEY_TERM:-xterm-256color}
unset TMUX TARV_HEADLESS TARV_KEYS TARV_KEYS_FILE TARV_SCREEN_LOG TARV_BLOCK TARV_INI
export XDG_DATA_HOME="$WORK/data" XDG_RUNTIME_DIR="$WORK/run"
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"

tm() { tmux -S "$SOCK" -f /dev/null "$@"; }

cleanup() {
    tm kill-server 2>/dev/null || true
    rm -rf "$WORK"
}
trap cleanup EXIT

# INNER_TERM (set before sourcing) is the TERM the programs see inside tmux.
# start "<command line>": runs the command in an 80 x 25 pane; when it ends
# the pane shows "[exited N]".
start() {
    tm start-server \; set-option -g default-terminal "${INNER_TERM:-screen}" \; \
        new-session -d -x 80 -y 25 -s j "bash --norc --noprofile"
    tm set-option -g status off
    tm set-option -g escape-time 10
    tm resize-window -t j -x 80 -y 25 2>/dev/null || true
    tm send-keys -t j "clear; $1; echo \"[exited \$?]\"" Enter
}

screen() { tm capture-pane -p -t j; }

# wait_for "text" [seconds]: until the screen shows the text.
wait_for() {
    local text=$1 limit=${2:-10} i
    for ((i = 0; i < limit * 10; i++)); do
        if screen | grep -qF -- "$text"; then return 0; fi
        sleep 0.1
    done
    echo "journey: timed out waiting for: $text" >&2
    echo "---- screen ----" >&2
    screen >&2
    exit 1
}

keys() { tm send-keys -t j "$@"; }
text() { tm send-keys -t j -l "$1"; }

fail() {
    echo "journey: $*" >&2
    screen >&2
    exit 1
}
