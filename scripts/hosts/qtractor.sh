#!/bin/bash
# Checks BRUNOLIX in Qtractor 0.9.31 under Xvfb and openbox, on a private JACK server (dummy driver).
#
#   scripts/hosts/qtractor.sh [OUTDIR]
#
# 1. A session written here (qtractor_session.py: one audio track with the test signal, BRUNOLIX in
#    its chain at Drive 8, Tone 3, Level -6, Limiter Safe, no state chunk) opens; the track's
#    plug-in opens the plug-in's own window (screenshots before and while playing), which shows the
#    session's Drive, Tone and Level before anything plays, and leaves the session unmodified.
# 2. Played through JACK's transport, the master output equals the VST3's render in Ardour from
#    the first sample, once Qtractor's own fade-in over its first period (a gain shared by both
#    channels, applied after the plug-in) is divided out.
# 3. Drive turned in the plug-in's window, the session saved and Qtractor closed from its menu:
#    the saved file holds the new Drive, and the reopened session's window shows it; opening the
#    window of the reopened session, which holds the plug-in's state, leaves it unmodified.
# 4. Keys pressed in the plug-in's window once a click on its background has given it the
#    keyboard: B bypasses (the LED goes out, Qtractor marks the session modified, it saves Enabled
#    0), A switches to slot B (it saves slot B's Drive); A and B again bring slot A and Enabled 1
#    back. The session is saved after each, so each change must mark it modified anew.
#
# Debian's Qtractor starts no engine without an ALSA sequencer, which a machine without sound
# hardware lacks: alsa_seq_stub.c, preloaded, stands in for it (MIDI only; audio is JACK's).
set -u -o pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
private_shm "$@"

begin_check "${1:-/tmp/brunolix-hosts/qtractor}"
mkdir -p "$OUT/session"
export XDG_RUNTIME_DIR="$HOME/tmp"; chmod 700 "$XDG_RUNTIME_DIR"
cleanup() { stop_pid "${QT_PID:-}"; stop_pid "${JACKD_PID:-}"; stop_pid "${WM_PID:-}"; stop_pid "${XVFB_PID:-}"; }
trap cleanup EXIT

gcc -shared -fPIC -O2 -o "$OUT/alsa_seq_stub.so" "$HOSTS_DIR/alsa_seq_stub.c" -lasound || die "cannot build the ALSA stub"
render_reference
SESSION="$OUT/session/hostcheck.qtr"
"$PY" "$HOSTS_DIR/qtractor_session.py" "$SESSION" "$OUT/signal.wav" "Drive=8,Tone=3,Level=-6,Limiter Mode=1"

start_xvfb "$(free_display)" "$OUT"
start_jackd hostcheck-qtractor "$OUT"

PLUGIN_ITEM=(183 179)   # the plug-in in the track's chain, in Qtractor's main window
DRIVE=(200 150)         # the Drive knob's centre in the plug-in's window
TONE=(200 262)
LEVEL=(312 150)
PERIOD=512              # the JACK server's period: Qtractor fades in over the first one it plays

qt_start() {   # qt_start LOG: opens the session; waits for the window and the engine
    LD_PRELOAD="$OUT/alsa_seq_stub.so" qtractor "$SESSION" >"$1" 2>&1 &
    QT_PID=$!
    MAIN=$(window_of 'hostcheck\.qtr' 60) || { fail "Qtractor showed no window for the session"; return 1; }
    # the window manager may place it partly off the screen: put it where every control shows
    xdotool windowsize --sync "$MAIN" 1024 768 windowmove --sync "$MAIN" 100 100 >/dev/null 2>&1
    wait_until 30 sh -c "jack_lsp -s hostcheck-qtractor | grep -q 'Qtractor:Master/out_2'" \
        || { fail "Qtractor's engine did not start (no JACK ports)"; return 1; }
}
open_editor() {   # double-click on the plug-in in the track's chain opens its window
    xdotool mousemove --window "$MAIN" "${PLUGIN_ITEM[@]}" click --repeat 2 --delay 80 1
    EDITOR=$(window_of '^BRUNOLIX - signal' 20) || { xwd -silent -id "$MAIN" | convert xwd:- "$OUT/main-no-editor.png"; fail "no plug-in window (see main-no-editor.png)"; return 1; }
    sleep 1   # the first paint: nothing to poll for
}
qt_quit() {   # File > Exit, by keyboard
    xdotool windowactivate --sync "$MAIN" >/dev/null 2>&1
    xdotool key alt+f; sleep 0.5; xdotool key x
    if ! wait_until 20 sh -c "! kill -0 $QT_PID 2>/dev/null"; then
        if xdotool search --onlyvisible --name '^Warning' >/dev/null 2>&1; then
            fail "on exit Qtractor asks whether to save changes the user never made (its dialog is drawn black under Xvfb here); ended with SIGTERM"
        else
            fail "Qtractor did not exit; ended with SIGTERM"
        fi
        xwd -silent -root | convert xwd:- "$OUT/exit-stuck.png"
        stop_pid "$QT_PID"; QT_PID=""
        return 0
    fi
    wait "$QT_PID"; local rc=$?; QT_PID=""
    return $rc
}
qt_save() {   # Ctrl+S in the main window; waits until the file is written
    local before; before=$(stat -c %Y.%s "$SESSION")
    xdotool windowactivate --sync "$MAIN" >/dev/null 2>&1
    xdotool key ctrl+s
    wait_until 10 sh -c "[ \"\$(stat -c %Y.%s '$SESSION')\" != '$before' ]" || fail "Ctrl+S did not save the session"
}
saved_param() {   # saved_param NAME: the control's value in the saved session
    sed -n "s/.*name=\"$1\"[^>]*>\([^<]*\)<.*/\1/p" "$SESSION"
}
key_check() {   # key_check KEY PART NAME: KEY pressed in the plug-in's window; waits until PART of it has
                # changed, as NAME.png, and until Qtractor marks the session modified
    local -n part="$2"
    key_shown "$EDITOR" "$PLUGIN" "$1" "$3" "${part[@]}" || { fail "the key $1 did not reach the plug-in's window"; return 1; }
    wait_until 10 sh -c "xdotool getwindowname '$MAIN' | grep -qF '[modified]'" \
        || { fail "after the key $1 in the plug-in's window, Qtractor never marked the session modified"; return 1; }
}
modified_check() {   # WHAT=... modified_check: the session must not be marked modified by WHAT
    case "$(xdotool getwindowname "$MAIN")" in
        *"[modified]"*) fail "$WHAT marked the session modified (title: $(xdotool getwindowname "$MAIN"))" ;;
        *) ok "$WHAT left the session unmodified" ;;
    esac
}

if qt_start "$OUT/qtractor-1.log" && open_editor; then
    ok "the session opened with BRUNOLIX in the track's chain; its own window opened"
    WHAT="opening the plug-in's window" modified_check
    xwd -silent -id "$EDITOR" | convert xwd:- "$OUT/editor-loaded.png"
    knob_crop "$EDITOR" "${DRIVE[@]}" "$OUT/knob-loaded.png"
    knob_crop "$EDITOR" "${TONE[@]}" "$OUT/tone-loaded.png"
    knob_crop "$EDITOR" "${LEVEL[@]}" "$OUT/level-loaded.png"

    # a realtime recording on a busy machine may lose blocks to xruns: up to 3 plays
    for attempt in 1 2 3; do
        "$PY" "$HOSTS_DIR/jack_record.py" hostcheck-qtractor Qtractor:Master/out_1 Qtractor:Master/out_2 6.5 "$OUT/played.wav" \
            || fail "recording Qtractor's output failed"
        [ "$attempt" -eq 1 ] && { xwd -silent -id "$EDITOR" | convert xwd:- "$OUT/editor-played.png"
                                  knob_crop "$EDITOR" "${DRIVE[@]}" "$OUT/knob-played.png"
                                  knob_crop "$EDITOR" "${TONE[@]}" "$OUT/tone-played.png"
                                  knob_crop "$EDITOR" "${LEVEL[@]}" "$OUT/level-played.png"; }
        if "$PY" "$HOSTS_DIR/compare.py" "$REF" "$OUT/played.wav" --align-window 48000:96000 --until 239000 \
                --fade-in "$PERIOD" --tolerance 1e-6 >"$OUT/played-compare.txt"; then
            ok "played through Qtractor (play $attempt), the output equals the VST3's from the first sample to the clip's end, Qtractor's fade-in divided out: $(tr '\n' ' ' <"$OUT/played-compare.txt")"
            break
        fi
        say "play $attempt: $(tr '\n' ' ' <"$OUT/played-compare.txt")"
        [ "$attempt" -lt 3 ] || fail "Qtractor's output differs from the VST3's in 3 plays"
    done
    for knob in knob:Drive tone:Tone level:Level; do
        n=$(pixels_differ "$OUT/${knob%:*}-loaded.png" "$OUT/${knob%:*}-played.png")
        [ "$n" -lt 500 ] && ok "the window showed the session's ${knob#*:} before playing ($n pixels of the knob changed once it played)" \
            || fail "before playing, the window showed another ${knob#*:} than the session's ($n pixels of the knob changed once it played: see editor-loaded.png, editor-played.png)"
    done
    "$PY" "$HOSTS_DIR/compare.py" "$REF" "$OUT/played.wav" --align-window 48000:96000 --until 239000 >"$OUT/played-compare-from-start.txt"
    say "from the start, as played (Qtractor's fade-in over its first $PERIOD samples included): $(cat "$OUT/played-compare-from-start.txt")"

    xdotool mousemove --window "$EDITOR" "${DRIVE[@]}" mousedown 1
    for _ in $(seq 1 20); do xdotool mousemove_relative -- 0 5; sleep 0.02; done
    xdotool mouseup 1
    sleep 0.5
    knob_crop "$EDITOR" "${DRIVE[@]}" "$OUT/knob-turned.png"
    xwd -silent -id "$EDITOR" | convert xwd:- "$OUT/editor-turned.png"
    qt_save
    cp "$SESSION" "$OUT/saved.qtr"
    saved=$(saved_param Drive)
    case "$saved" in
        8|"") fail "the saved session holds Drive '$saved' after the knob was turned" ;;
        *) ok "the saved session holds the turned Drive: $saved" ;;
    esac
    qt_quit && ok "Qtractor exited from its menu with status 0" || fail "Qtractor's exit status was not 0"
fi
if qt_start "$OUT/qtractor-2.log" && open_editor; then
    WHAT="opening the plug-in's window in the reopened session (which holds the plug-in's state)" modified_check
    xwd -silent -id "$EDITOR" | convert xwd:- "$OUT/editor-reopened.png"
    knob_crop "$EDITOR" "${DRIVE[@]}" "$OUT/knob-reopened.png"
    n=$(pixels_differ "$OUT/knob-turned.png" "$OUT/knob-reopened.png")
    [ "$n" -lt 500 ] && ok "reopened, the window shows the turned Drive ($n pixels of the knob differ)" \
        || fail "reopened, the window's Drive knob differs from the turned one ($n pixels)"

    # keys: B bypasses, A switches slots; each checked in the window and in the saved session
    PLUGIN=$(plugin_window "$EDITOR")
    drive_a=$(saved_param Drive)
    if key_check b PLUGIN_LED editor-key-b; then
        qt_save
        [ "$(saved_param Enabled)" = 0 ] && ok "B in the plug-in's window bypassed it: the LED went out, the session saves Enabled 0 (editor-key-b.png)" \
            || fail "B in the plug-in's window: the session saves Enabled '$(saved_param Enabled)', not 0"
    fi
    if key_check a PLUGIN_SLOTS editor-key-a; then
        qt_save
        [ "$(saved_param Drive)" != "$drive_a" ] && ok "A in the plug-in's window switched to slot B: the session saves Drive $(saved_param Drive) (slot A's: $drive_a) (editor-key-a.png)" \
            || fail "A in the plug-in's window: the session still saves slot A's Drive $drive_a"
    fi
    if key_check a PLUGIN_SLOTS editor-key-a-again; then
        qt_save
        [ "$(saved_param Drive)" = "$drive_a" ] && ok "A again: back in slot A, the session saves Drive $drive_a (editor-key-a-again.png)" \
            || fail "A again: the session saves Drive '$(saved_param Drive)', not slot A's $drive_a"
    fi
    if key_check b PLUGIN_LED editor-key-b-again; then
        qt_save
        [ "$(saved_param Enabled)" = 1 ] && ok "B again: the LED is lit, the session saves Enabled 1 (editor-key-b-again.png)" \
            || fail "B again: the session saves Enabled '$(saved_param Enabled)', not 1"
    fi
    qt_quit || fail "Qtractor's exit status was not 0"
fi

[ "$FAILS" -eq 0 ] && say "qtractor: all checks passed" || say "qtractor: $FAILS check(s) failed"
[ "$FAILS" -eq 0 ]
