# Printing from the file selector: Space marks two reports and P prints both,
# in the order shown, into the text printer's file; V on DEMO.KOR prints it
# on the PostScript printer and leaves DEMO.PDF with the report's values.
source "$(dirname "$0")/journey.bash"
unset DISPLAY WAYLAND_DISPLAY
INST="$WORK/inst"
"$BIN/tarvrun" init "$INST" >/dev/null
# A second report, listed before DEMO, with a lender of its own.
printf 'A-1-1 = Brookline Credit Union\n' >"$WORK/brook.txt"
"$BIN/mkreport" "$WORK/brook.txt" "$INST/DATA/BROOK.KOR" "$INST/KOR.FRM" >/dev/null
# The shipped printers: 1 the text printer (C:\OUT\PRN.TXT), 2 the PostScript
# printer (C:\OUT\LPT2.PS), and the shipped script of item A.

start "'$BIN/tarvrun' -C '$INST'"
wait_for "KORVALE File Selector"
wait_for "BROOK.KOR"
# The bar is on BROOK: mark it and DEMO below it.
keys Space
keys Space
wait_for "2 reports marked"
keys p
for _ in $(seq 100); do
    grep -q "Harbor Savings Bank" "$INST/OUT/PRN.TXT" 2>/dev/null && break
    sleep 0.1
done
wait_for "KORVALE File Selector"
brook=$(grep -n "Brookline Credit Union" "$INST/OUT/PRN.TXT" | head -1 | cut -d: -f1)
demo=$(grep -n "Harbor Savings Bank" "$INST/OUT/PRN.TXT" | head -1 | cut -d: -f1)
[ -n "$brook" ] && [ -n "$demo" ] || fail "the two reports did not both reach the printer"
[ "$brook" -lt "$demo" ] || fail "the reports printed out of the order shown"
ls "$INST/DATA/"*.Q >/dev/null 2>&1 && fail "the queue file stayed"

# The preview of DEMO.KOR, one row below the bar.
keys Down
keys v
if command -v gs >/dev/null; then
    wait_for 'The preview of DEMO.KOR is C:\OUT\DEMO.PDF' 30
    head -c 4 "$INST/OUT/DEMO.PDF" | grep -q "%PDF" || fail "DEMO.PDF is no PDF"
    if command -v pdftotext >/dev/null; then
        pdftotext -layout "$INST/OUT/DEMO.PDF" "$WORK/demo.txt"
        grep -q "Harbor Savings Bank" "$WORK/demo.txt" || fail "DEMO.PDF lacks the report's values"
    else
        echo "journey: pdftotext (poppler-utils) is not installed: the PDF's text is not read" >&2
    fi
else
    echo "journey: Ghostscript (gs) is not installed: only its message is checked" >&2
    wait_for "Ghostscript (gs) is not installed" 30
fi
keys q
wait_for "[exited 0]"
