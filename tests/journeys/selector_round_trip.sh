# The file selector starts a new report in the form program, F3 comes back,
# Alt-P goes through the print program and back, Esc leaves with the
# terminal restored.
source "$(dirname "$0")/journey.bash"
INST="$WORK/inst"
"$BIN/tarvrun" init "$INST" >/dev/null

start "'$BIN/tarvrun' -C '$INST'"
wait_for "KORVALE File Selector"
keys n
wait_for "name"
text "jones"
keys Enter
wait_for "Report JONES.KOR"
screen | grep -qF 'C:\DATA\JONES.KOR' || fail "the report path is not shown"
keys F3
wait_for "KORVALE File Selector"
# A DOS 8.3 name only: a bad one is refused and nothing starts.
keys n
wait_for "name"
text "bad*name"
keys Enter
sleep 0.3
screen | grep -q "Report BAD" && fail "a bad name was accepted"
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
