# A window smaller than 80 x 25 gets a notice instead of the screen; once it
# is made large enough the file selector shows, and keys work as before.
source "$(dirname "$0")/journey.bash"
INST="$WORK/inst"
"$BIN/tarvrun" init "$INST" >/dev/null

start "'$BIN/tarvrun' -C '$INST'"
wait_for "KORVALE File Selector"
tm resize-window -t j -x 60 -y 20
wait_for "enlarge the window"
tm resize-window -t j -x 80 -y 25
wait_for "KORVALE File Selector"
screen | grep -q "enlarge the window" && fail "the notice stayed on the screen"
keys F10
wait_for "[exited 0]"
