# The Addendum Writer in a real terminal: section C (Present Improvements) is
# opened from the selection menu's sections menu, three paragraphs are
# written below the DEFAULTS title, F3 leaves the writer with the section
# marked '*', the report is saved, and opened again the section shows the
# same lines wrapped the same way.
source "$(dirname "$0")/journey.bash"
INST="$WORK/inst"
"$BIN/tarvrun" init "$INST" >/dev/null

P1='The dwelling was built in 1962 on a slab and enlarged in 1988 with a two-story addition on the east side; both parts are in good repair.'
P2='The roof covering was replaced in 2019 and the furnace in 2021. The kitchen and both baths are original and show their age.'
P3='No functional or external obsolescence was observed.'

row() { screen | sed -n "$(($1 + 1))p"; }
text_rows() { for r in $(seq 14 23); do row "$r"; done; }

open_section_c() {
    wait_for "A-1-1"
    keys F1
    wait_for "Please Make a Selection"
    keys M-a
    wait_for "ADDENDUM WRITER SECTIONS"
    keys c Enter
    wait_for " ADDENDUM "
    wait_for "PRESENT IMPROVEMENTS - CONFORMITY TO ZONING"
}

start "'$BIN/tarvrun' -C '$INST' kor SMITH.KOR"
open_section_c
text "$P1"
keys Enter
text "$P2"
keys Enter
text "$P3"
wait_for "obsolescence was observed."
# Filled paragraphs: the first one's lines are 77 columns at most and break
# between words.
screen | grep -qF "built in 1962 on a slab" || fail "the first paragraph is not shown"
written=$(text_rows)
keys F3
wait_for "ADDENDUM WRITER SECTIONS"
screen | grep -qF "* C. Present Improvements" || fail "the section is not marked as holding text"
keys Escape
wait_for "Please Make a Selection"
keys F3
wait_for "KORVALE File Selector"
keys Escape
wait_for "[exited 0]"
grep -qF "No functional or external obsolescence" "$INST/DATA/SMITH.KOA" ||
    fail "the addendum file does not hold the text"

# The same pane's shell opens the report again.
keys "clear; '$BIN/tarvrun' -C '$INST' kor SMITH.KOR; echo \"[exited \$?]\"" Enter
open_section_c
wait_for "obsolescence was observed."
again=$(text_rows)
if [ "$written" != "$again" ]; then
    diff <(echo "$written") <(echo "$again") >&2 || true
    fail "the section does not show the same lines as when it was written"
fi
keys F3
wait_for "ADDENDUM WRITER SECTIONS"
keys Escape
wait_for "Please Make a Selection"
keys F3
wait_for "KORVALE File Selector"
keys Escape
wait_for "[exited 0]"
