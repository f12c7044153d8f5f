# Typing into the page C comment field in a real terminal: a word that does
# not fit the first row moves whole to the next, a word at the end of an
# upper row runs on past it and the row below is shortened to match, and a
# long word cut at the margin shows a break hyphen. Esc hands the text back
# intact.
source "$(dirname "$0")/journey.bash"

TEXT='The lot is a legal nonconforming use; improvements predate the present ordinance and could be rebuilt under the code, as amended, the uncharacteristically large rear yard.'

start "'$BIN/edittry'"
wait_for "please explain:"
text "$TEXT"
wait_for "rear yard."

row() { screen | sed -n "$(($1 + 1))p" | sed 's/ *$//'; }
expect_row() {
    local got
    got=$(row "$1")
    [ "$got" = "$2" ] || fail "row $1 ($3): got [$got], want [$2]"
}
pad=$(printf '%19s' '')
expect_row 6 "  please explain:  The lot is a legal ______" "word moved whole"
expect_row 7 "${pad}nonconforming use; improvements predate the" "run-over past column 59"
expect_row 8 "${pad}present ordinance and could be rebuilt" "row shortened by the run-over"
expect_row 9 "${pad}under the code, as amended, the uncharacterist-" "break hyphen at the margin"
expect_row 10 "${pad}ically large rear yard._____________" "rest of the word, shortened row"

keys Escape
wait_for "[exited 0]"
# The printed line is longer than the window: join what the pane wrapped.
tm capture-pane -p -J -t j | grep -qF "edittry text: [$TEXT]" || fail "the text did not come back intact"
