# kor in a real terminal: a new report opens at A-1, a value is typed, a
# check-box group takes its key and moves past its boxes, a number is
# re-formatted on Enter, the menu is reached with F1, a multi-line field
# wraps its text onto the next row, and F3 saves and leaves for the file
# selector.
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
# Box 2 of the three-box group: the cursor goes on past the group.
keys 2
wait_for "B-1-4 "
# Box 3 is not marked: Enter passes over the contract price.
keys Enter Enter Enter Enter Enter
wait_for "B-1-11"
text "1200"
keys Enter
wait_for "         1200 "
keys F1
wait_for "Please Make a Selection"
keys F4
wait_for "B-1-12"
keys F1
wait_for "Please Make a Selection"
keys d
wait_for "MARKET DATA ANALYSIS"
wait_for "D-1-1 "
text "The sales chosen were the closest in size and age to the subject property."
wait_for "property."
# The text ran on to the field's second row, the one marked with '+'.
screen | grep -q -- "+.*property\." || fail "the text did not wrap onto the next row"
keys F3
wait_for "Are you sure <Y/N>? Y"
keys y
wait_for "KORVALE File Selector"
keys Escape
wait_for "[exited 0]"
grep -q "Client One" "$INST/DATA/SMITH.KOR" || fail "the report does not hold the typed value"
grep -q "subject property" "$INST/DATA/SMITH.KOR" || fail "the report does not hold the comment"
