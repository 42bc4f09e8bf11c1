# Shared by the host check scripts: where the bundles are, a fresh home for each host, bounded waits.
# Sourced, not run.

HOSTS_DIR="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
REPO_DIR="$(cd "$HOSTS_DIR/../.." && pwd)"
# The bundles under test; BRUNOLIX_ARTEFACTS points at another build's artefacts folder.
ARTEFACTS="${BRUNOLIX_ARTEFACTS:-$REPO_DIR/build/BRUNOLIX_artefacts/Release}"
LV2_BUNDLE="$ARTEFACTS/LV2/BRUNOLIX.lv2"
VST3_BUNDLE="$ARTEFACTS/VST3/BRUNOLIX.vst3"
PLUGIN_URI="https://www.orvanta.com/plugins/brunolix"
PY=/usr/bin/python3

say() { printf '%s\n' "$*" >&2; }
die() { say "error: $*"; exit 2; }

need_bundles() {
    [ -f "$LV2_BUNDLE/manifest.ttl" ] || die "no LV2 bundle at $LV2_BUNDLE (build it first, see README.md)"
    [ -d "$VST3_BUNDLE/Contents" ] || die "no VST3 bundle at $VST3_BUNDLE"
}

# fresh_home DIR: makes DIR a home holding only links to the two bundles, and points HOME, the XDG
# folders and the plug-in paths at it, so nothing of this machine's own settings or plug-ins leaks in.
fresh_home() {
    local home="$1"
    rm -rf "$home"
    mkdir -p "$home/.lv2" "$home/.vst3" "$home/.config" "$home/.cache" "$home/.local/share" "$home/tmp"
    ln -s "$LV2_BUNDLE" "$home/.lv2/BRUNOLIX.lv2"
    ln -s "$VST3_BUNDLE" "$home/.vst3/BRUNOLIX.vst3"
    export HOME="$home"
    export XDG_CONFIG_HOME="$home/.config" XDG_CACHE_HOME="$home/.cache" XDG_DATA_HOME="$home/.local/share"
    # the system's own LV2 folder stays on the path: the hosts' own plug-ins (and the control plug-ins) live there
    # no desktop session of this machine: a script that wants a display starts its own
    unset DISPLAY WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS XAUTHORITY
    export LV2_PATH="$home/.lv2:/usr/lib/lv2"
    export VST3_PATH="$home/.vst3"
    unset LADSPA_PATH DSSI_PATH VST_PATH LXVST_PATH
}

# begin_check DIR: every check's start: the bundles built, DIR made afresh and the output folder (OUT,
# the working folder), a fresh home inside it, and the count of failed checks.
begin_check() {
    need_bundles
    rm -rf "$1"; mkdir -p "$1"; OUT="$(cd "$1" && pwd)"
    fresh_home "$OUT/home"
    cd "$OUT"
    FAILS=0
}
fail() { say "FAIL: $*"; FAILS=$((FAILS + 1)); }
ok() { say "ok: $*"; }
note() { say "note: $*"; }

# render_reference: the test signal (OUT/signal.wav) and, as REF, the VST3's render of it in Ardour at
# the checks' settings: what every host's render is held to.
render_reference() {
    "$PY" "$HOSTS_DIR/make_signal.py" "$OUT/signal.wav"
    REF="$OUT/vst3-reference.wav"
    "$HOSTS_DIR/ardour.sh" --reference "$REF" "$OUT/ardour-reference" >"$OUT/reference.log" 2>&1 \
        || fail "no VST3 reference render (see reference.log)"
}

# wait_until SECONDS COMMAND...: polls COMMAND every 0.1 s until it succeeds; fails after SECONDS.
wait_until() {
    local limit="$1"; shift
    local end=$((SECONDS + limit))
    until "$@"; do
        [ "$SECONDS" -lt "$end" ] || return 1
        sleep 0.1
    done
}

# start_xvfb DISPLAYNUM LOGDIR: a private X server with a window manager; waits until it answers.
start_xvfb() {
    local num="$1" logs="$2"
    export DISPLAY=":$num"
    Xvfb "$DISPLAY" -screen 0 1280x1024x24 -nolisten tcp >"$logs/xvfb.log" 2>&1 &
    XVFB_PID=$!
    wait_until 20 xdpyinfo -display "$DISPLAY" >/dev/null 2>&1 || die "Xvfb $DISPLAY did not start"
    openbox >"$logs/openbox.log" 2>&1 &
    WM_PID=$!
    wait_until 20 sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"' \
        || die "openbox did not start"
}

# start_jackd NAME LOGDIR: a private JACK server on the dummy driver (48 kHz, 512); waits until it takes clients.
start_jackd() {
    export JACK_DEFAULT_SERVER="$1" JACK_NO_START_SERVER=1
    jackd --no-realtime -n "$1" -d dummy -r 48000 -p 512 >"$2/jackd.log" 2>&1 &
    JACKD_PID=$!
    wait_until 20 jack_lsp -s "$1" >/dev/null 2>&1 || die "jackd $1 did not start"
}

# stop_pid PID [SECONDS]: asks the process to end, waits for it, kills it only when it does not.
stop_pid() {
    local pid="$1" limit="${2:-10}"
    [ -n "$pid" ] || return 0
    kill -TERM "$pid" 2>/dev/null || return 0
    wait_until "$limit" sh -c "! kill -0 $pid 2>/dev/null" || kill -KILL "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null || true
}

# shot WINDOW OUT.png: a screenshot of one window (or "root") as PNG.
shot() {
    xwd -silent ${1:+$( [ "$1" = root ] && echo -root || echo -id "$1")} | convert xwd:- "$2"
}

# free_display [FROM]: a display number from FROM (default 90) on with neither a server socket nor a
# lock file.
free_display() {
    local n="${1:-90}"
    while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
    echo "$n"
}

# private_shm "$@": runs the calling script again in a mount namespace of its own with a private
# /dev/shm, so that its JACK server and clients share nothing with any other JACK server of this
# user on the machine (JACK keeps its registry and semaphores there, one per user). Needs root;
# without it the script goes on unisolated, and says so.
private_shm() {
    if [ -z "${HOSTCHECK_PRIVATE_SHM:-}" ]; then
        if [ "$(id -u)" -eq 0 ] && command -v unshare >/dev/null; then
            HOSTCHECK_PRIVATE_SHM=1 exec unshare --mount --propagation private bash "$0" "$@"
        fi
        say "note: not root, so JACK runs in the machine's shared /dev/shm"
        return
    fi
    mount -t tmpfs -o size=512m,mode=1777 tmpfs /dev/shm || die "cannot mount a private /dev/shm"
}

# headless: no X server for the plug-in to find. JUCE, in the plug-in, opens the display that
# DISPLAY names even when no window is shown (and none without DISPLAY, which jalv.sh checks; a
# build from before that tried ":0.0", someone else's server on a shared machine); a display number
# with no server behind it keeps any build to itself.
# The number comes from far above those that Xvfb servers here take, so that no server of these
# scripts starts there (and later goes away) under a plug-in that found it.
headless() {
    export DISPLAY=":$(free_display 7000)"
}

# gui_click_button WINDOW DX DY: clicks at DX, DY from the window's bottom-right corner.
gui_click_from_corner() {
    local w="$1" dx="$2" dy="$3" width height
    eval "$(xdotool getwindowgeometry --shell "$w")"
    xdotool mousemove --window "$w" $((WIDTH - dx)) $((HEIGHT - dy)) click 1
}

# window_of TITLE_REGEX [SECONDS]: waits for a visible window whose title matches; prints its id.
window_of() {
    local title="$1" limit="${2:-30}" id=""
    wait_until "$limit" sh -c "xdotool search --onlyvisible --name '$title' >/dev/null 2>&1" || return 1
    xdotool search --onlyvisible --name "$title" | head -1
}

# knob_crop WINDOW X Y OUT.png: a 90 x 90 screenshot around one knob of a window.
knob_crop() {
    xwd -silent -id "$1" | convert xwd:- -crop "90x90+$(($2 - 45))+$(($3 - 45))" +repage "$4"
}

# crop WINDOW X Y W H OUT.png: a screenshot of the W x H part of a window whose top left is X, Y.
crop() {
    xwd -silent -id "$1" | convert xwd:- -crop "$4x$5+$2+$3" +repage "$6"
}

# plugin_window WINDOW: the plug-in's own X window inside a host's WINDOW, the innermost one.
plugin_window() {
    xwininfo -tree -id "$1" | awk '/^ +0x[0-9a-f]+ / {depth = match($0, /[^ ]/); if (depth > best) {best = depth; id = $1}} END {if (id) print id; else exit 1}'
}

# Places in the plug-in's own window: its bare background, where a click gives it the keyboard;
# the bypass LED and the slot buttons, as x y width height.
PLUGIN_BACKGROUND=(140 480)
PLUGIN_LED=(241 368 30 30)
PLUGIN_SLOTS=(382 16 96 32)

# press_in_plugin WINDOW PLUGIN KEY: raises the host's WINDOW, clicks on the bare background of the
# plug-in's window PLUGIN, as a user gives it the keyboard, waits until the X server has given
# PLUGIN the focus, and presses KEY there.
press_in_plugin() {
    xdotool windowactivate --sync "$1" >/dev/null 2>&1
    xdotool mousemove --window "$2" "${PLUGIN_BACKGROUND[@]}" click 1
    wait_until 5 focus_is "$2" || {
        say "the plug-in's window did not take the focus on a click (focus: $(printf '0x%x' "$(xdotool getwindowfocus -f)"))"
        return 1
    }
    xdotool key "$3"
}
focus_is() { [ "$(printf '0x%x' "$(xdotool getwindowfocus -f 2>/dev/null)")" = "$(printf '0x%x' "$1")" ]; }

# settled_change WINDOW BEFORE.png AFTER.png X Y W H: whether that part of WINDOW differs from
# BEFORE.png and looked the same in the last two calls (so an animation has ended); AFTER.png holds
# the last look. Made for wait_until.
settled_change() {
    local win="$1" before="$2" after="$3" last="${3%.png}-last.png"
    shift 3
    [ -f "$after" ] && mv "$after" "$last"
    crop "$win" "$@" "$after"
    [ "$(pixels_differ "$before" "$after")" -gt 20 ] && [ -f "$last" ] && [ "$(pixels_differ "$last" "$after")" -eq 0 ]
}

# key_shown WINDOW PLUGIN KEY NAME X Y W H: presses KEY in the plug-in's window PLUGIN (in the
# host's WINDOW) and waits until the part X Y W H of it has changed and settled; WINDOW as NAME.png
# (in $OUT). Fails, saying so, when the focus or the change never comes.
key_shown() {
    local win="$1" plugin="$2" key="$3" name="$4" changed=0
    shift 4
    rm -f "$OUT/$name-part.png" "$OUT/$name-part-last.png"
    crop "$plugin" "$@" "$OUT/$name-before-part.png"
    press_in_plugin "$win" "$plugin" "$key" || return 1
    wait_until 5 settled_change "$plugin" "$OUT/$name-before-part.png" "$OUT/$name-part.png" "$@" && changed=1
    xwd -silent -id "$win" | convert xwd:- "$OUT/$name.png"
    [ "$changed" -eq 1 ] || { say "the key $key in the plug-in's window changed nothing there (see $name.png)"; return 1; }
}

# pixels_differ A.png B.png: how many pixels differ.
pixels_differ() {
    compare -metric AE "$1" "$2" null: 2>&1 | cut -d' ' -f1
}
