#!/bin/bash
# Checks BRUNOLIX in Debian's Audacity 3.2 under Xvfb and openbox, scripted through mod-script-pipe.
#
#   scripts/hosts/audacity.sh [OUTDIR]
#
# 1. Audacity's plug-in registry holds BRUNOLIX as a valid, enabled LV2 effect; the Effect menu lists
#    it with no mark (screenshot); its scripting reference names the command.
# 2. Its effect dialog is Audacity's own controls, not the plug-in's window (screenshot; Audacity
#    loads no suil module). Drive 8, Tone 3, Level -6 and Limiter Safe set in that dialog and
#    applied to the test signal: the export equals the VST3's render in Ardour within 1e-3.
# 3. The same effect run by a scripting command with other values: Audacity 3.2 applies the
#    dialog's last values instead, for Ardour's own LV2 effects as well (reported, not failed).
#
# Audacity is started in OUTDIR: started in a folder that holds an "lv2" folder with a file in it
# (the BRUNOLIX source tree does), Audacity 3.2.4 with lilv 0.24.14 crashes at start.
set -u -o pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

begin_check "${1:-/tmp/brunolix-hosts/audacity}"
cleanup() { stop_pid "${AUD_PID:-}" 20; stop_pid "${WM_PID:-}"; stop_pid "${XVFB_PID:-}"; }
trap cleanup EXIT

render_reference

# Enabled script module, no splash, temporary files in this home, WAV export as 32-bit float.
so=/usr/lib/audacity/modules/mod-script-pipe.so
mkdir -p "$HOME/.config/audacity" "$HOME/audacity-temp"
cat >"$HOME/.config/audacity/audacity.cfg" <<CFG
PrefsVersion=1.1.1r1
[Version]
Major=3
Minor=2
Micro=4
[Module]
mod-script-pipe=1
[ModulePath]
mod-script-pipe=$so
[ModuleDateTime]
mod-script-pipe=$(date -r "$so" +%Y-%m-%dT%H:%M:%S)
[GUI]
ShowSplashScreen=0
[Directories]
TempDir=$HOME/audacity-temp
[FileFormats]
ExportFormat_SF1=65536
[FileFormats/ExportFormat_SF1_Type]
WAV_10000=65542
CFG

start_xvfb "$(free_display)" "$OUT"
export GSETTINGS_BACKEND=memory
TO="/tmp/audacity_script_pipe.to.$(id -u)"
rm -f "$TO" "/tmp/audacity_script_pipe.from.$(id -u)"
audacity >"$OUT/audacity.out" 2>"$OUT/audacity.err" &
AUD_PID=$!
wait_until 60 test -p "$TO" || die "Audacity made no script pipe"
pipe() { "$PY" "$HOSTS_DIR/audacity_pipe.py" "$@"; }
# Audacity 3.2.4 makes its pipes twice as it starts, and its pipe thread may be left waiting on the
# first pair, which no client can reach any more. Stopping and continuing Audacity makes that wait
# start again, on the pipes that are there.
for attempt in 1 2 3 4 5 6; do
    pipe --timeout 10 "Help: Command=Help" >"$OUT/pipe-first.txt" && break
    [ "$attempt" -lt 6 ] || die "Audacity does not answer on its pipe"
    note "Audacity's pipe did not answer: stopping and continuing Audacity (attempt $attempt)"
    kill -STOP "$AUD_PID"; sleep 0.2; kill -CONT "$AUD_PID"
done

# --- 1. registered and listed ------------------------------------------------------------------
reg="$HOME/.config/audacity/pluginregistry.cfg"
entry=$(awk -v uri="Path=$PLUGIN_URI" '/^\[/ {block=""} {block=block $0 "\n"} $0==uri {found=1} found && /^EffectAutomatable/ {print block; exit}' "$reg")
printf '%s' "$entry" >"$OUT/registry-entry.txt"
if grep -qx 'Valid=1' <<<"$entry" && grep -qx 'Enabled=1' <<<"$entry"; then
    ok "the plug-in registry holds BRUNOLIX, valid and enabled"
else
    fail "the plug-in registry has no valid, enabled BRUNOLIX (see registry-entry.txt)"
fi
pipe "GetInfo: Type=Commands Format=JSON" >"$OUT/commands.json.txt" || fail "GetInfo failed"
grep -q '"id":"Brunolix", "name":"BRUNOLIX"' "$OUT/commands.json.txt" \
    && ok "the scripting reference names the command Brunolix" || fail "no Brunolix command in GetInfo"
grep -A1 '"id":"Brunolix"' "$OUT/commands.json.txt" | grep -q '"params":' && \
    note "GetInfo lists no parameters for Brunolix ($(grep -A1 '"id":"Brunolix"' "$OUT/commands.json.txt" | tail -1 | tr -s ' ')), as for every LV2 effect"

pipe "Import2: Filename=$OUT/signal.wav" "SelectAll:" >"$OUT/pipe-import.txt" || fail "import failed"
MAIN=$(window_of '^signal$' 30) || die "no project window"
xdotool windowactivate --sync "$MAIN" >/dev/null 2>&1
xdotool key alt+c
sleep 1
menu=$(xwininfo -root -tree | awk '/"audacity": \("audacity" "Audacity"\)/ && $0 ~ /[0-9]+x[0-9]+\+[0-9]+\+[0-9]+/ {print $1}' \
    | while read -r w; do xwininfo -id "$w" | grep -q IsViewable && xwininfo -id "$w" | grep -q 'Height: [1-9][0-9][0-9]' && echo "$w"; done | head -1)
[ -n "$menu" ] && xwd -silent -id "$menu" | convert xwd:- "$OUT/effect-menu.png"
note "the Effect menu: effect-menu.png (BRUNOLIX... at its end)"

# --- 2. the dialog -----------------------------------------------------------------------------
# BRUNOLIX... is the menu's last entry while the only other LV2 plug-ins are Debian's Ardour ones
xdotool key End Return
DLG=$(window_of '^BRUNOLIX$' 20) || die "the effect dialog did not open (is BRUNOLIX... the Effect menu's last entry? see effect-menu.png)"
xdotool windowsize --sync "$DLG" 700 1000 windowmove --sync "$DLG" 0 0 >/dev/null 2>&1
sleep 1
xwd -silent -id "$DLG" | convert xwd:- "$OUT/effect-dialog.png"
if grep -q 'suil-0/libsuil_' "/proc/$AUD_PID/maps"; then
    fail "Audacity loaded a suil module: $(grep -o 'libsuil_[^ ]*' "/proc/$AUD_PID/maps" | sort -u | tr '\n' ' ')"
else
    ok "no plug-in window: the dialog is Audacity's own controls and Audacity loaded no suil module (effect-dialog.png)"
fi
set_field() {   # set_field X Y VALUE: a number field of the dialog
    xdotool mousemove --window "$DLG" "$1" "$2" click --repeat 3 1
    sleep 0.2
    xdotool key ctrl+a
    xdotool type --delay 30 -- "$3"
    xdotool key Tab
    sleep 0.3
}
set_field 280 634 8     # Drive
set_field 280 673 3     # Tone
set_field 280 751 -6    # Level
xdotool mousemove --window "$DLG" 272 87 click 1   # Limiter Mode
sleep 1
list=$(xwininfo -root -tree | awk '/"audacity": \("audacity" "Audacity"\)/ {print $1}' \
    | while read -r w; do xwininfo -id "$w" | grep -q IsViewable && xwininfo -id "$w" | grep -q 'Height: 9[0-9]$' && echo "$w"; done | head -1)
if [ -n "$list" ]; then
    xwd -silent -id "$list" | convert xwd:- "$OUT/limiter-list.png"
    eval "$(xdotool getwindowgeometry --shell "$list")"
    # Audacity lists the three choices in an order that changes from run to run (lilv's): "Safe"
    # is the row whose label is neither the shortest (Off) nor the longest (Aggro)
    read -r w0 w1 w2 < <(convert "$OUT/limiter-list.png" pgm:- | "$PY" "$HOSTS_DIR/row_widths.py" 3)
    note "the Limiter Mode list's rows by label width: $w0 $w1 $w2 (limiter-list.png)"
    row=$(printf '%s\n' "0 $w0" "1 $w1" "2 $w2" | sort -k2 -n | sed -n 2p | cut -d' ' -f1)
    xdotool mousemove --window "$list" 30 $((HEIGHT * (2 * row + 1) / 6)) click 1
else
    fail "the Limiter Mode list did not open"
fi
sleep 0.5
xwd -silent -id "$DLG" | convert xwd:- "$OUT/effect-dialog-set.png"
gui_click_from_corner "$DLG" 48 979    # Apply, at the dialog's top right
wait_until 30 sh -c "! xdotool search --onlyvisible --name '^BRUNOLIX\$' >/dev/null 2>&1" || fail "the dialog did not close on Apply"
pipe "Export2: Filename=$OUT/dialog.wav NumChannels=2" >"$OUT/pipe-export.txt" || fail "export failed"
if "$PY" "$HOSTS_DIR/compare.py" "$REF" "$OUT/dialog.wav" --lag 0 --tolerance 1e-3 >"$OUT/dialog-compare.txt"; then
    ok "applied from the dialog, the render equals the VST3's within 1e-3: $(cat "$OUT/dialog-compare.txt")"
else
    fail "applied from the dialog, the render differs from the VST3's: $(head -1 "$OUT/dialog-compare.txt")"
    # where: a start from other values than the dialog's shows in the first block only
    "$PY" "$HOSTS_DIR/compare.py" "$REF" "$OUT/dialog.wav" --lag 0 --skip 3100 >"$OUT/dialog-compare-after-3100.txt"
    note "after the first 3100 samples (65 ms): $(cat "$OUT/dialog-compare-after-3100.txt")"
    "$PY" "$HOSTS_DIR/compare.py" "$REF" "$OUT/dialog.wav" --lag 0 --skip 48000 >"$OUT/dialog-compare-after-1s.txt"
    note "after the first second: $(cat "$OUT/dialog-compare-after-1s.txt")"
fi

# --- 3. scripted parameters --------------------------------------------------------------------
ALL='Bite=0 Channel_Mode_(ignored_in_mono)=0 Delay_(ms)=0 Drive=2 Enabled=1 Filters_Placement=0 Free_Wheeling=0 Global_Mix=100 HPF=10 Input=0 Level=6 Limiter_Mode=0 LPF=20000 Output=0 Phase_Flip=0 Tone=9'
pipe "SelectAll:" "RemoveTracks:" "Import2: Filename=$OUT/signal.wav" "SelectAll:" "Brunolix: $ALL" \
     "Export2: Filename=$OUT/scripted.wav NumChannels=2" >"$OUT/pipe-scripted.txt" || fail "the scripted run failed"
if "$PY" "$HOSTS_DIR/compare.py" "$OUT/dialog.wav" "$OUT/scripted.wav" --lag 0 --tolerance 0 >"$OUT/scripted-compare.txt"; then
    note "a scripting command with Drive=2 Tone=9 Level=6 rendered exactly as the dialog's Drive 8 (Audacity keeps its last values)"
else
    note "the scripting command's values took effect: $(cat "$OUT/scripted-compare.txt")"
fi
EQ='Bandwidth_1=1 Bandwidth_2=1 Bandwidth_3=1 Bandwidth_4=1 Enable=1 Filter_1=1 Filter_2=1 Filter_3=1 Filter_4=1 Filter_H=1 Filter_L=1 Frequency_1=300 Frequency_2=1000 Frequency_3=2500 Frequency_4=6000 Frequency_H=9000 Frequency_L=160 Gain_1=0 Gain_2=0 Gain_3=0 Gain_4=0 Gain_H=0 Gain_L=0 Master_Gain=-20'
pipe "SelectAll:" "RemoveTracks:" "Import2: Filename=$OUT/signal.wav" "SelectAll:" "AceEq: $EQ" \
     "Export2: Filename=$OUT/ace-eq.wav NumChannels=2" >"$OUT/pipe-ace.txt" || fail "the ACE EQ run failed"
"$PY" "$HOSTS_DIR/compare.py" "$OUT/signal.wav" "$OUT/ace-eq.wav" --lag 0 --tolerance 0 >"$OUT/ace-compare.txt" \
    && note "control: Ardour's ACE EQ run by a scripting command with Master_Gain=-20 left the signal unchanged too"

[ "$FAILS" -eq 0 ] && say "audacity: all checks passed" || say "audacity: $FAILS check(s) failed"
[ "$FAILS" -eq 0 ]
