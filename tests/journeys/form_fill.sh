# kor in a real terminal: a new report opens at A-1, a value is typed, a
# number is re-formatted on Enter, the menu is reached with F1, and F3 saves
# and leaves for the file selector.
source "$(dirname "$0")/journey.bash"
INST="$WORK/inst"
"$BIN/tarvrun" init "$INST" >/dev/null

start "'$BIN/tarvrun' -C '$INST' kor SMITH.KOR"
wait_for "A-1-1"
wait_for "*** SUBJECT ***"
text "Client One"
keys Enter
wait_for "A-1-2"
keys PageDown
wait_for "Are these OK <Y/N>? Y"
keys n
wait_for "B-1-1 "
keys Enter Enter Enter Enter Enter Enter Enter
wait_for "B-1-11"
text "1200"
keys Enter
wait_for "         1200 "
keys F1
wait_for "Please Make a Selection"
keys F4
wait_for "B-1-12"
keys F3
wait_for "Are you sure <Y/N>? Y"
keys y
wait_for "KORVALE File Selector"
keys Escape
wait_for "[exited 0]"
grep -q "Client One" "$INST/DATA/SMITH.KOR" || fail "the report does not hold the typed value"
