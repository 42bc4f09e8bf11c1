#!/bin/bash
# Checks BRUNOLIX in jalv, console and GTK3, under a private JACK server (dummy driver, 48 kHz, 512).
#
#   scripts/hosts/jalv.sh [OUTDIR]
#
# 1. Console jalv loads the plug-in by its URI; `controls` lists the fifteen controls at their
#    defaults; after `set`, `controls` reports the values set; the test signal played through it
#    (Drive 8, Tone 3, Level -6, Limiter Safe) equals the VST3's render in Ardour; closing its
#    input ends it with status 0 and nothing on stderr but jalv's own banner. Started again without
#    DISPLAY, under strace, it connects to no X server's socket (the plug-in must not open
#    someone else's display ":0").
# 2. jalv.gtk3 under Xvfb and openbox shows the plug-in's own window, embedded (screenshots). Started
#    with Drive 8, Tone 3, Level -6, the knobs stand elsewhere than when started with the defaults;
#    a knob dragged in the plug-in's window reaches the host (the state jalv saves holds the new
#    value); a preset applied from jalv's menu reaches the window (the knob returns, pixel for
#    pixel) and the host. Keys pressed in the plug-in's window once a click on its background has
#    given it the keyboard reach it and the host: B bypasses (the LED goes out, jalv's saved state
#    holds enabled 0), A switches to slot B (the state holds slot B's Drive), A and B again bring
#    slot A and enabled 1 back (screenshots). jalv.gtk3 then quits from its File menu with status 0.
# The realtime render may lose a block to an xrun on a busy machine: it is tried up to 3 times.
set -u -o pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
private_shm "$@"

begin_check "${1:-/tmp/brunolix-hosts/jalv}"
cleanup() { stop_pid "${JALV_PID:-}"; stop_pid "${JACKD_PID:-}"; stop_pid "${WM_PID:-}"; stop_pid "${XVFB_PID:-}"; }
trap cleanup EXIT

render_reference

start_jackd hostcheck-jalv "$OUT"

# --- 1. console -------------------------------------------------------------------------------
headless
mkfifo "$OUT/jalv.in"
stdbuf -oL jalv -n brunolix "$PLUGIN_URI" <"$OUT/jalv.in" >"$OUT/jalv.out" 2>"$OUT/jalv.err" &
JALV_PID=$!
exec 3>"$OUT/jalv.in"
wait_until 20 sh -c "jack_lsp -s hostcheck-jalv | grep -q brunolix:audio_out_2" || fail "jalv's ports never came"
# jalv prints every control once as it starts, then again for each `controls` (line-buffered by
# stdbuf: into a file jalv would hold its output until it ends)
count_lists() { grep -c 'globalMix = ' "$OUT/jalv.out"; }
echo controls >&3
wait_until 10 sh -c "[ \$(grep -c 'globalMix = ' '$OUT/jalv.out') -ge 2 ]" || fail "jalv did not answer controls"
for c in "set ts9DriveKnob 8" "set ts9ToneKnob 3" "set ts9LevelKnob -6" "set limiterButton 1" controls; do echo "$c" >&3; done
wait_until 10 sh -c "[ \$(grep -c 'globalMix = ' '$OUT/jalv.out') -ge 3 ]" || fail "jalv did not answer controls after set"
grep -E '^(> )?[A-Za-z0-9]+ = ' "$OUT/jalv.out" | sed 's/^> //' >"$OUT/controls.txt"
first=$(grep -m1 -n 'globalMix = ' "$OUT/controls.txt" | cut -d: -f1)
head -n "$first" "$OUT/controls.txt" >"$OUT/controls-default.txt"
tail -n 15 "$OUT/controls.txt" >"$OUT/controls-set.txt"
[ "$(wc -l <"$OUT/controls-default.txt")" -eq 15 ] && ok "controls lists 15 controls" \
    || fail "controls lists $(wc -l <"$OUT/controls-default.txt") controls, not 15"
while read -r want; do
    grep -qx "$want" "$OUT/controls-default.txt" || fail "default not reported: $want"
done <<'WANT'
enabled = 1.000000
ts9DriveKnob = 5.000000
ts9ToneKnob = 5.000000
lpfHz = 20000.000000
hpfHz = 10.000000
globalMix = 100.000000
WANT
while read -r want; do
    grep -qx "$want" "$OUT/controls-set.txt" || fail "set value not reported: $want"
done <<'WANT'
ts9DriveKnob = 8.000000
ts9ToneKnob = 3.000000
ts9LevelKnob = -6.000000
limiterButton = 1.000000
WANT
for attempt in 1 2 3; do
    "$PY" "$HOSTS_DIR/jack_render.py" hostcheck-jalv brunolix "$OUT/signal.wav" "$OUT/jalv-render.wav"
    if "$PY" "$HOSTS_DIR/compare.py" "$REF" "$OUT/jalv-render.wav" --lag 0 --tolerance 1e-6 >"$OUT/render-compare.txt"; then
        ok "jalv's render equals the VST3's (attempt $attempt)"; break
    fi
    say "attempt $attempt: $(cat "$OUT/render-compare.txt")"
    [ "$attempt" -lt 3 ] || fail "jalv's render differs from the VST3's in 3 attempts"
done
exec 3>&-
wait "$JALV_PID"; rc=$?; JALV_PID=""
[ "$rc" -eq 0 ] && ok "console jalv exited 0" || fail "console jalv exited $rc"
if grep -viE '^(UI:|Comm buffers:|Update rate:|Exiting\.\.\.|$)' "$OUT/jalv.err" >"$OUT/jalv-err-unexpected.txt"; then
    fail "jalv wrote on stderr: $(head -3 "$OUT/jalv-err-unexpected.txt")"
fi

# without DISPLAY: the plug-in opens no X display at all
command -v strace >/dev/null || die "strace is needed (apt-get install strace)"
(
    unset DISPLAY
    mkfifo "$OUT/jalv-nodisplay.in"
    strace -f -e trace=connect -o "$OUT/jalv-nodisplay.strace" jalv -n brunolix "$PLUGIN_URI" \
        <"$OUT/jalv-nodisplay.in" >"$OUT/jalv-nodisplay.out" 2>"$OUT/jalv-nodisplay.err" &
    pid=$!
    exec 3>"$OUT/jalv-nodisplay.in"
    wait_until 20 sh -c "jack_lsp -s hostcheck-jalv | grep -q brunolix:audio_out_2" || say "jalv without DISPLAY made no ports"
    echo controls >&3
    wait_until 10 sh -c "grep -q 'globalMix = ' '$OUT/jalv-nodisplay.out'"
    exec 3>&-
    wait "$pid"
) || fail "console jalv without DISPLAY exited non-zero"
if ! grep -q 'globalMix = ' "$OUT/jalv-nodisplay.out"; then
    fail "console jalv without DISPLAY never listed its controls (see jalv-nodisplay.err)"
elif grep -E 'sun_path=@?"/tmp/\.X11-unix/' "$OUT/jalv-nodisplay.strace" >"$OUT/jalv-nodisplay-x.txt"; then
    fail "without DISPLAY, jalv with the plug-in connected to $(grep -oE '/tmp/\.X11-unix/X[0-9]+' "$OUT/jalv-nodisplay-x.txt" | sort -u | tr '\n' ' ')($(wc -l <"$OUT/jalv-nodisplay-x.txt") connect calls, see jalv-nodisplay.strace)"
else
    ok "without DISPLAY, jalv with the plug-in connected to no X server"
fi

# --- 2. jalv.gtk3 -----------------------------------------------------------------------------
start_xvfb "$(free_display)" "$OUT"
export GSETTINGS_BACKEND=memory
DRIVE=(200 176)   # the Drive knob's centre in jalv.gtk3's window (the plug-in's window under jalv's menu)

gtk_start() {
    jalv.gtk3 --jack-name brunolix "$@" "$PLUGIN_URI" >"$OUT/gtk.out" 2>"$OUT/gtk.err" &
    JALV_PID=$!
    WIN=$(window_of '^BRUNOLIX' 30) || { fail "jalv.gtk3 showed no window"; return 1; }
    sleep 1   # the first paint: nothing to poll for
}
snap() {   # snap NAME: once no dialog of jalv's is up, the window as NAME.png and its Drive knob as knob-NAME.png
    wait_until 10 sh -c "! xdotool search --onlyvisible --name '^Save (State|Preset)\$' >/dev/null 2>&1"
    sleep 0.5
    xwd -silent -id "$WIN" | convert xwd:- "$OUT/$1.png"
    convert "$OUT/$1.png" -crop "90x90+$((DRIVE[0] - 45))+$((DRIVE[1] - 45))" +repage "$OUT/knob-$1.png"
}
gtk_menu() {   # gtk_menu X DOWNS: opens the menu at X in jalv's menu bar, goes DOWNS items down, picks
    xdotool windowactivate --sync "$WIN" >/dev/null 2>&1
    xdotool mousemove --window "$WIN" "$1" 12 click 1
    sleep 0.5
    for _ in $(seq 1 "$2"); do xdotool key Down; done
    xdotool key Return
}
save_state() {   # save_state DIR: File > Save, into DIR; prints the host's Drive value
    gtk_menu 19 1
    local d; d=$(window_of '^Save State$' 10) || { fail "no Save State dialog"; return 1; }
    xdotool windowactivate --sync "$d" >/dev/null 2>&1
    xdotool type --delay 20 "$1"
    sleep 0.3
    gui_click_from_corner "$d" 50 24
    wait_until 10 test -f "$1/state.ttl" || { fail "jalv saved no state in $1"; return 1; }
    state_value "$1" ts9DriveKnob
}
state_value() {   # state_value DIR SYMBOL: the control's value in the state saved in DIR
    awk -v symbol="\"$2\"" '$2 == symbol {getline; print $2}' "$1/state.ttl"
}
save_preset() {
    gtk_menu 70 1
    local d; d=$(window_of '^Save Preset$' 10) || { fail "no Save Preset dialog"; return 1; }
    xdotool windowactivate --sync "$d" >/dev/null 2>&1
    xdotool type --delay 30 "$1"
    sleep 0.3
    gui_click_from_corner "$d" 50 24
    wait_until 10 sh -c "ls -d '$HOME'/.lv2/BRUNOLIX_$1.preset.lv2 >/dev/null 2>&1" || fail "preset $1 not saved"
}
gtk_quit() {
    gtk_menu 19 2
    wait_until 10 sh -c "! kill -0 $JALV_PID 2>/dev/null"
    wait "$JALV_PID"; local rc=$?; JALV_PID=""
    return $rc
}

if gtk_start; then
    snap gtk-default
    gtk_quit || fail "jalv.gtk3 exited non-zero"
fi
if gtk_start -c ts9DriveKnob=8 -c ts9ToneKnob=3 -c ts9LevelKnob=-6 -c limiterButton=1; then
    snap gtk-drive8
    n=$(pixels_differ "$OUT/knob-gtk-default.png" "$OUT/knob-gtk-drive8.png")
    [ "$n" -gt 1000 ] && ok "started at Drive 8, the knob stands elsewhere than at 5 ($n pixels differ)" \
        || fail "started at Drive 8, the knob looks as at 5 ($n pixels differ)"
    save_preset p1
    xdotool mousemove --window "$WIN" "${DRIVE[@]}" mousedown 1
    for _ in $(seq 1 20); do xdotool mousemove_relative -- 0 5; sleep 0.02; done
    xdotool mouseup 1
    snap gtk-dragged
    dragged=$(save_state "$OUT/state-dragged")
    case "$dragged" in
        8.0|"") fail "after the drag in the plug-in's window the host still holds Drive '${dragged}'" ;;
        *) ok "a drag in the plug-in's window reached the host: Drive 8 -> $dragged" ;;
    esac
    save_preset p2
    # p1 is one of the two presets after the separator; jalv ignores a click on the active one
    for item in 3 4; do
        gtk_menu 70 "$item"
        sleep 1
        back=$(save_state "$OUT/state-preset-$item")
        [ "$back" = "8.0" ] && break
    done
    snap gtk-preset
    [ "$back" = "8.0" ] && ok "preset p1 applied from jalv's menu: the host holds Drive 8 again" \
        || fail "preset p1 did not bring the host back to Drive 8 (holds '$back')"
    n=$(pixels_differ "$OUT/knob-gtk-drive8.png" "$OUT/knob-gtk-preset.png")
    [ "$n" -lt 500 ] && ok "the window followed the preset: the Drive knob is back ($n pixels differ)" \
        || fail "the window did not follow the preset: $n pixels of the Drive knob differ from Drive 8"

    # keys: B bypasses, A switches slots; each checked in the window and in the state jalv saves
    PLUGIN=$(plugin_window "$WIN")
    if key_shown "$WIN" "$PLUGIN" b gtk-key-b "${PLUGIN_LED[@]}"; then
        save_state "$OUT/state-key-b" >/dev/null
        v=$(state_value "$OUT/state-key-b" enabled)
        [ "$v" = 0.0 ] && ok "B in the plug-in's window bypassed it: the LED went out, jalv holds enabled 0 (gtk-key-b.png)" \
            || fail "B in the plug-in's window: jalv holds enabled '$v', not 0"
    else
        fail "the key B did not reach the plug-in's window"
    fi
    if key_shown "$WIN" "$PLUGIN" a gtk-key-a "${PLUGIN_SLOTS[@]}"; then
        v=$(save_state "$OUT/state-key-a")
        [ -n "$v" ] && [ "$v" != 8.0 ] && ok "A in the plug-in's window switched to slot B: jalv holds Drive $v (slot A's: 8) (gtk-key-a.png)" \
            || fail "A in the plug-in's window: jalv holds Drive '$v', still slot A's"
    else
        fail "the key A did not reach the plug-in's window"
    fi
    if key_shown "$WIN" "$PLUGIN" a gtk-key-a-again "${PLUGIN_SLOTS[@]}" \
            && key_shown "$WIN" "$PLUGIN" b gtk-key-b-again "${PLUGIN_LED[@]}"; then
        v=$(save_state "$OUT/state-keys-again")
        e=$(state_value "$OUT/state-keys-again" enabled)
        [ "$v" = 8.0 ] && [ "$e" = 1.0 ] && ok "A and B again: jalv holds slot A's Drive 8 and enabled 1 (gtk-key-b-again.png)" \
            || fail "A and B again: jalv holds Drive '$v', enabled '$e'"
    else
        fail "the keys A and B, again, did not reach the plug-in's window"
    fi

    gtk_quit && ok "jalv.gtk3 quit from its menu with status 0" || fail "jalv.gtk3 exited non-zero"
    grep -vE 'dconf|^$|^(UI:|Comm buffers:|Update rate:|Exiting\.\.\.)' "$OUT/gtk.err" >"$OUT/gtk-err-unexpected.txt" \
        && fail "jalv.gtk3 wrote on stderr: $(head -3 "$OUT/gtk-err-unexpected.txt")"
fi

[ "$FAILS" -eq 0 ] && say "jalv: all checks passed" || say "jalv: $FAILS check(s) failed"
[ "$FAILS" -eq 0 ]
