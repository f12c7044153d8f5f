# kor in a real terminal: F6 in the zoning comment of page C shows that the
# field has documents, a number and Enter put that stock paragraph into the
# field, the markers typed meanwhile are gone, and the report saved with F3
# holds the paragraph.
source "$(dirname "$0")/journey.bash"
INST="$WORK/inst"
"$BIN/tarvrun" init "$INST" >/dev/null

start "'$BIN/tarvrun' -C '$INST' kor SMITH.KOR"
wait_for "A-1-1"
keys F1
wait_for "Please Make a Selection"
keys c
wait_for "*** SITE ***"
wait_for "C-1-1 "
keys F6
wait_for "Documents available"
screen | grep -q -- "please explain:  ~" || fail "the marker is not shown in the field"
keys 2
wait_for "please explain:  ~2"
keys Enter
wait_for "The site is smaller"
screen | grep -q -- "~" && fail "a marker stayed in the field"
screen | grep -q "Documents available" && fail "the notice stayed on row 24"
keys F3
wait_for "Are you sure <Y/N>? Y"
keys y
wait_for "KORVALE File Selector"
keys Escape
wait_for "[exited 0]"
grep -q "The site is smaller than the minimum lot size of the zone." "$INST/DATA/SMITH.KOR" ||
    fail "the report does not hold the inserted paragraph"
