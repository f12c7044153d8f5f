# kor on the command line of tarvrun, under TERM=tmux-256color; Alt-P hands
# over to pkor, Enter prints item A of the shipped script (the form's page)
# to the file printer behind PRN, and F3 (and yes to the stop question)
# brings kor back on the same report.
INNER_TERM=tmux-256color
source "$(dirname "$0")/journey.bash"
INST="$WORK/inst"
"$BIN/tarvrun" init "$INST" >/dev/null

start "TARV_RUN_LOG='$WORK/runs.log' '$BIN/tarvrun' -C '$INST' kor DEMO.KOR"
wait_for "A-1-1"
keys F1
wait_for "Please Make a Selection"
keys M-p
wait_for "MAIN PRINT-MENU"
keys Enter
for _ in $(seq 50); do
    grep -q "HSB-24-0173" "$INST/OUT/PRN.TXT" 2>/dev/null && break
    sleep 0.1
done
grep -q "Harbor Savings Bank, 400 Water Street" "$INST/OUT/PRN.TXT" 2>/dev/null ||
    fail "the demo report's page did not reach the printer"
keys F3
wait_for "Do you want to stop"
keys y
wait_for "A-1-1"
screen | grep -q "DEMO" || fail "kor came back on another report"
keys F3
wait_for "Are you sure"
keys y
wait_for "KORVALE File Selector"
keys Escape
wait_for "[exited 0]"
grep -q "PKOR DEMO.KOR" "$WORK/runs.log" || { cat "$WORK/runs.log" >&2; exit 1; }
