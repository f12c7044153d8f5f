# The long question above a comment field is highlighted exactly while the
# cursor is in that field, in a real terminal: its colours are those of the
# field's own label (highlighted while the field is current) and go back
# with it when the cursor moves on.
source "$(dirname "$0")/journey.bash"
INST="$WORK/inst"
"$BIN/tarvrun" init "$INST" >/dev/null

# colours_of ROW TEXT: foreground/background/bold in force where TEXT starts
# on screen row ROW (0-24), from the pane's escape sequences.
colours_of() {
    local line prefix codes fg=d bg=d bold=0 i
    line=$(tm capture-pane -e -p -t j | sed -n "$(($1 + 1))p")
    [[ $line == *"$2"* ]] || fail "row $1 does not show [$2]"
    prefix=${line%%"$2"*}
    local re=$'\e''\[([0-9;]*)m'
    while [[ $prefix =~ $re ]]; do
        prefix=${prefix#*"${BASH_REMATCH[0]}"}
        IFS=';' read -ra codes <<<"${BASH_REMATCH[1]:-0}"
        for ((i = 0; i < ${#codes[@]}; i++)); do
            case ${codes[i]} in
            0) fg=d bg=d bold=0 ;;
            1) bold=1 ;;
            22) bold=0 ;;
            38) fg=${codes[i + 2]}; i=$((i + 2)) ;;
            48) bg=${codes[i + 2]}; i=$((i + 2)) ;;
            39) fg=d ;;
            49) bg=d ;;
            3? | 9?) fg=${codes[i]} ;;
            4? | 10?) bg=${codes[i]} ;;
            esac
        done
    done
    echo "$fg/$bg/$bold"
}

# check ID QROW QUESTION LROW LABEL IN: at field ID the question's colours
# equal the label's; IN says whether the field is the question's own.
check() {
    wait_for "$1 "
    sleep 0.3
    local q l
    q=$(colours_of "$2" "$3")
    l=$(colours_of "$4" "$5")
    if [ "$6" = in ]; then
        [ "$q" = "$l" ] || fail "at $1 the question shows $q, its current field's label $l"
        lit=$q
    else
        [ "$q" = "$l" ] || fail "at $1 the question shows $q, the label $l"
        [ "$q" != "$lit" ] || fail "at $1 the question is still highlighted ($q)"
    fi
}

start "'$BIN/tarvrun' -C '$INST' kor SMITH.KOR"
wait_for "A-1-1"
keys F1
wait_for "Please Make a Selection"
keys c
# C-1-1: the zoning question of row 5 with the field's label on row 6.
Q="If the PRESENT IMPROVEMENTS"
check C-1-1 5 "$Q" 6 "please explain:" in
keys Enter
check C-1-2 5 "$Q" 6 "please explain:" out
keys Up
check C-1-1 5 "$Q" 6 "please explain:" in
keys Enter Enter
check C-1-3 5 "$Q" 6 "please explain:" out

# D-3-2: "Were all three approaches ..." with its continuation as the label.
keys F1
wait_for "Please Make a Selection"
keys d
wait_for "D-1-1 "
keys PageDown
wait_for "Are these OK <Y/N>? Y"
keys PageDown
wait_for "D-3-"
wait_for "Are these OK <Y/N>? Y"
keys n
Q="Were all three approaches"
check D-3-1 10 "$Q" 11 "market value?" out
keys Enter
check D-3-2 10 "$Q" 11 "market value?" in
keys Enter
check D-3-3 10 "$Q" 11 "market value?" out
keys Up
check D-3-2 10 "$Q" 11 "market value?" in

keys Escape
wait_for "Exit Without Saving? (Y/N)"
keys y
wait_for "KORVALE File Selector"
keys Escape
wait_for "[exited 0]"
