# scripts/start.sh -C DIR in a real terminal, DIR relative to where it was
# started: the installation is made there and the launcher runs on it. The
# set-up step is stubbed: the programs are the ones just built.
source "$(dirname "$0")/journey.bash"
SRC=$(cd "$(dirname "$0")/../.." && pwd)
mkdir -p "$WORK/tree/scripts" "$WORK/tree/build/bin" "$WORK/here"
cp "$SRC/scripts/start.sh" "$WORK/tree/scripts/start.sh"
printf '#!/usr/bin/env bash\necho setup-ran\n' >"$WORK/tree/scripts/setup.sh"
chmod +x "$WORK/tree/scripts/setup.sh"
ln -s "$BIN/tarvrun" "$WORK/tree/build/bin/tarvrun"

start "cd '$WORK/here' && bash '$WORK/tree/scripts/start.sh' -C inst"
wait_for "KORVALE File Selector"
wait_for "DEFAULTS (C:\\DEFAULT\\)"
[ -f "$WORK/here/inst/TARVRUN.INI" ] || fail "no installation in the directory given"
[ -e "$WORK/tree/inst" ] && fail "the installation went into the checkout"
keys q
wait_for "[exited 0]"

# A command line after -C DIR goes to the launcher, not to init.
text "clear; bash '$WORK/tree/scripts/start.sh' -C inst2 kor NEW.KOR; echo \"[exited \$?]\""
keys Enter
wait_for "A-1-1"
keys F3
wait_for "Are you sure"
keys y
wait_for "KORVALE File Selector"
[ -f "$WORK/here/inst2/DATA/NEW.KOR" ] || fail "the report was not saved in the new installation"
keys q
wait_for "[exited 0]"
