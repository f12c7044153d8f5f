# The file selector starts a new report in the form program, F3 saves it
# and comes back, a bad name is refused, Q leaves with the terminal restored.
source "$(dirname "$0")/journey.bash"
INST="$WORK/inst"
"$BIN/tarvrun" init "$INST" >/dev/null

start "'$BIN/tarvrun' -C '$INST'"
wait_for "KORVALE File Selector"
keys n
wait_for "name"
text "jones"
keys Enter
wait_for "A-1-1"
wait_for "JONES"
keys F3
wait_for "Are you sure"
keys y
wait_for "KORVALE File Selector"
[ -f "$INST/DATA/JONES.KOR" ] || fail "the new report was not saved"
# A DOS 8.3 name only: a bad one is refused and nothing starts.
keys n
wait_for "name"
text "bad*name"
keys Enter
sleep 0.3
screen | grep -q "A-1-1" && fail "a bad name was accepted"
keys Escape
sleep 0.2
keys Escape
wait_for "KORVALE File Selector"
keys q
wait_for "[exited 0]"
# The shell is back: it takes a command.
text "echo journey-ok"
keys Enter
wait_for "journey-ok"
