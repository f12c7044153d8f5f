# The screen kept up to date change by change is the screen drawn whole: after
# typing, moving from field to field and paging in kor, the pane (glyphs,
# colours, cursor) is compared with the pane after a resize has made the
# program draw every cell again. Under each terminal type the programs are
# run with.
source "$(dirname "$0")/journey.bash"
INST="$WORK/inst"
"$BIN/tarvrun" init "$INST" >/dev/null

# The pane once it has stopped changing, with its colours and the cursor.
settled() {
    local last="" now i
    for ((i = 0; i < 50; i++)); do
        now="$(tm capture-pane -e -p -t j)$(tm display-message -p -t j '#{cursor_x},#{cursor_y}')"
        [ "$now" = "$last" ] && { printf '%s' "$now"; return 0; }
        last=$now
        sleep 0.1
    done
    printf '%s' "$now"
}

for inner in screen tmux-256color xterm-256color linux; do
    INNER_TERM=$inner
    tm kill-server 2>/dev/null || true
    rm -f "$INST/DATA/SMITH.KOR"
    start "'$BIN/tarvrun' -C '$INST' kor SMITH.KOR"
    wait_for "A-1-1"
    text "Client One"
    keys Enter
    text "12 Main Street"
    keys Enter Enter Up BSpace BSpace
    text "et"
    keys Down Down
    keys PageDown
    wait_for "Are these OK <Y/N>? Y"
    keys n
    wait_for "B-1-1 "
    keys 2
    wait_for "B-1-4 "
    keys Enter Enter
    text "1200"
    keys Enter Up
    keys PageUp
    sleep 0.3
    keys Down
    drawn=$(settled)

    tm resize-window -t j -x 100 -y 30
    sleep 0.3
    tm resize-window -t j -x 80 -y 25
    sleep 0.3
    whole=$(settled)
    if [ "$drawn" != "$whole" ]; then
        diff <(printf '%s\n' "$drawn") <(printf '%s\n' "$whole") | cat -v >&2 || true
        fail "under TERM=$inner the screen drawn change by change differs from the whole redraw"
    fi
    keys F3
    wait_for "Are you sure <Y/N>? Y"
    keys y
    wait_for "KORVALE File Selector"
    keys Escape
    wait_for "[exited 0]"
done
