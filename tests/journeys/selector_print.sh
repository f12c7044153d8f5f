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
# Printer 1 the text printer on PRN, printer 2 a PostScript printer writing
# to a file; its start command copies a prolog that shows the lines after it.
cat >"$INST/PAK/TARV.PCD" <<'EOF'
V 110787
N 1 0 0 0
N 2 0 0 0
N 0 0 0 0
N 0 0 0 0
N 0 0 0 0
*
T F
T 1
T N
T N
T N
*
T Plain text printer
T PRN
C 0
C 12
C 0
C 0
C 0
C 13 10
C 12
C 0
C 0
C 0
C 0
N 0 0 0 0
*
T PostScript printer
T C:\OUT\PREVIEW.PS
B C:\TEXT\PROLOG.PS
C 0
C 0
C 0
C 0
C 13 10
C 12
C 0
C 0
C 0
C 0
N 0 0 3 0
*
*
T Plain
*
T Plain
*
T Single sheets
*
T Plain paper
*
EOF
cat >"$INST/TEXT/PROLOG.PS" <<'EOF'
%!PS
/Courier findfont 9 scalefont setfont
/y 760 def /buf 4096 string def
{ currentfile buf readline not { pop exit } if
  72 y moveto show /y y 11 sub def
  y 40 lt { showpage /y 760 def } if } loop
showpage
EOF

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
