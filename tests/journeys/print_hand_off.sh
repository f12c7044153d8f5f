# kor on the command line of tarvrun, under TERM=tmux-256color; Alt-P hands
# over to pkor, Enter prints item A to the file printer behind PRN, and F3
# (and yes to the stop question) brings kor back on the same report.
INNER_TERM=tmux-256color
source "$(dirname "$0")/journey.bash"
INST="$WORK/inst"
"$BIN/tarvrun" init "$INST" >/dev/null
# Item A prints one line, so that what reaches the printer is known.
printf 'V 110787\nT Whole report\nT Line\nN 1 1 0 0 0\nC 72 105 13 10\n*\n' >"$INST/PAK/KOR-A.PAK"

start "TARV_RUN_LOG='$WORK/runs.log' '$BIN/tarvrun' -C '$INST' kor SMITH.KOR"
wait_for "A-1-1"
keys F1
wait_for "Please Make a Selection"
keys M-p
wait_for "MAIN PRINT-MENU"
keys Enter
for _ in $(seq 50); do
    [ -s "$INST/OUT/PRN.TXT" ] && break
    sleep 0.1
done
grep -q "Hi" "$INST/OUT/PRN.TXT" 2>/dev/null || fail "item A did not reach the printer"
keys F3
wait_for "Do you want to stop"
keys y
wait_for "A-1-1"
screen | grep -q "SMITH" || fail "kor came back on another report"
keys F3
wait_for "Are you sure"
keys y
wait_for "KORVALE File Selector"
keys Escape
wait_for "[exited 0]"
grep -q "PKOR SMITH.KOR" "$WORK/runs.log" || { cat "$WORK/runs.log" >&2; exit 1; }
