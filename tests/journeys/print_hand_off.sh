# kor on the command line of tarvrun, under TERM=tmux-256color; Alt-P hands
# over to pkor, Enter prints item A of the shipped scripts (the form's page,
# then the pages tarvpage composes) to the
# file printer behind PRN, and F3 (and yes to the stop question) brings kor
# back on the same report.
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
# The custom page is the demo report's last section.
for _ in $(seq 100); do
    grep -q "Comparables Photographed" "$INST/OUT/PRN.TXT" 2>/dev/null && break
    sleep 0.1
done
grep -q "Harbor Savings Bank, 400 Water Street" "$INST/OUT/PRN.TXT" 2>/dev/null ||
    fail "the demo report's page did not reach the printer"
grep -q "Amount Due:  *480.25" "$INST/OUT/PRN.TXT" || fail "the invoice did not reach the printer"
grep -q "Dear Ms. Pelletier:" "$INST/OUT/PRN.TXT" || fail "the letter did not reach the printer"
# Keys typed while the job runs are thrown away: the menu's ready prompt
# comes back when it has ended.
wait_for "Press RETURN to process selected PAK"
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
