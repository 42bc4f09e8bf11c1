#!/bin/bash
# Checks BRUNOLIX in headless Ardour 7 (ardour7-lua, dummy backend) from outside, as a session would use it.
#
#   scripts/hosts/ardour.sh [OUTDIR]                       the checks below, once
#   scripts/hosts/ardour.sh --runs N [--open] [--only KIND] [OUTDIR]
#       also runs one process per session N times: load, render (export), close; with --open: load,
#       play a second, close, no export; with --only, for that kind alone (lv2, vst3, acomp, none)
#   scripts/hosts/ardour.sh --reference OUT.wav [OUTDIR]   only renders the test signal through the
#       VST3 (Drive 8, Tone 3, Level -6, Limiter Safe) to OUT.wav: the other hosts' reference
#
# 1. Ardour finds the LV2 by its URI and the VST3 (after Ardour's own VST3 scanner has indexed it).
# 2. A session with one stereo track holding the plug-in, Drive 8, Tone 3, Level -6, Limiter Safe,
#    saved; reloaded in a new process, every parameter reads back as saved.
# 3. The test signal rendered through the reloaded session (export of the master bus, 32-bit float):
#    the LV2's render equals the VST3's; a track without plug-in renders the signal unchanged.
# 4. With --runs: that process N times for the LV2, the VST3, Ardour's own ACE Compressor (LV2) and
#    no plug-in; counts exit statuses, checks every render against the first, and keeps a backtrace
#    (gdb on the core) of the first few that crash.
#
# The runs are headless. JUCE, inside the plug-in, opens the display that DISPLAY names even there
# (a build from before it opened none without DISPLAY tried ":0.0", anybody's X server on a shared
# machine); so DISPLAY names a display number with no server behind it.
set -u -o pipefail
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

RUNS=0
MODE=render
REFERENCE=""
if [ "${1:-}" = "--reference" ]; then REFERENCE="$2"; shift 2; fi
if [ "${1:-}" = "--runs" ]; then RUNS="$2"; shift 2; fi
if [ "${1:-}" = "--open" ]; then MODE=open; shift; fi
RUN_KINDS="lv2 vst3 acomp none"
if [ "${1:-}" = "--only" ]; then RUN_KINDS="$2"; shift 2; fi
case " lv2 vst3 acomp none " in *" $RUN_KINDS "*) ;; *) die "--only takes lv2, vst3, acomp or none" ;; esac
begin_check "${1:-/tmp/brunolix-hosts/ardour}"
headless
mkdir -p "$HOME/.config/ardour7/export"
cp "$HOSTS_DIR"/ardour-export/* "$HOME/.config/ardour7/export/"

LUA="$HOSTS_DIR/ardour.lua"
SETTINGS="Drive=8,Tone=3,Level=-6,Limiter Mode=1"
"$PY" "$HOSTS_DIR/make_signal.py" "$OUT/signal.wav"

# Ardour reads VST3s from the index its scanner writes; the GUI runs the scanner itself.
LD_LIBRARY_PATH=/usr/lib/ardour7 /usr/lib/ardour7/ardour-vst3-scanner -f "$HOME/.vst3/BRUNOLIX.vst3" \
    >"$OUT/vst3-scan.log" 2>&1 || fail "Ardour's VST3 scanner failed (see vst3-scan.log)"

params() { grep -E '^(plugin|param) ' "$1"; }

# render KIND DEST LOG: load, render, close, in the folder of LOG (where a core lands); the export to DEST
render() {
    local kind="$1" dest="$2" log="$3"
    rm -rf "$OUT/export-$kind"; mkdir -p "$OUT/export-$kind"
    ( cd "$(dirname "$log")" && exec timeout 300 ardour7-lua "$LUA" "${4:-render}" "$OUT/$kind" "$kind" \
        "$OUT/export-$kind/$kind.wav" >"$log" 2>&1 )
    local rc=$?
    mv "$OUT/export-$kind/$kind.wav" "$dest" 2>/dev/null
    return $rc
}

KINDS="lv2 vst3 acomp none"
[ -n "$REFERENCE" ] && KINDS=vst3
for kind in $KINDS; do
    settings="$SETTINGS"; [ "$kind" = lv2 ] || [ "$kind" = vst3 ] || settings=""
    timeout 300 ardour7-lua "$LUA" create "$OUT/$kind" "$kind" "$kind" "$settings" >"$OUT/$kind-create.log" 2>&1 \
        || fail "$kind: creating the session failed (exit $?, see $kind-create.log)"
    grep -q '^done' "$OUT/$kind-create.log" || fail "$kind: the create script did not finish"
    "$PY" "$HOSTS_DIR/ardour_inject.py" "$OUT/$kind" "$kind" "$OUT/signal.wav"
    render "$kind" "$OUT/$kind.wav" "$OUT/$kind-render.log"
    rc=$?
    say "$kind: render exit status $rc"
    if [ "$rc" -ne 0 ]; then
        if grep -q '^exported' "$OUT/$kind-render.log"; then
            # Ardour 7.3's own export teardown corrupts its heap now and then, with no plug-in as
            # well: --runs counts it. The render itself is whole.
            say "note: $kind: Ardour aborted while closing the session after the render (exit $rc)"
        else
            fail "$kind: the load-render-close process exited $rc before the render was done (see $kind-render.log)"
        fi
    fi
    [ -f "$OUT/$kind.wav" ] || fail "$kind: no render"
    if [ "$kind" = lv2 ] || [ "$kind" = vst3 ]; then
        params "$OUT/$kind-create.log" >"$OUT/$kind-create.params"
        params "$OUT/$kind-render.log" >"$OUT/$kind-reload.params"
        if diff "$OUT/$kind-create.params" "$OUT/$kind-reload.params" >"$OUT/$kind-params.diff"; then
            say "$kind: all $(grep -c '^param' "$OUT/$kind-reload.params") parameters read back as saved"
        else
            fail "$kind: parameters differ after reload (see $kind-params.diff)"
        fi
        for want in "Drive = 8" "Tone = 3" "Level = -6" "Limiter Mode = 1" "Enabled = 1"; do
            grep -qx "param $want" "$OUT/$kind-reload.params" || fail "$kind: reloaded session lacks '$want'"
        done
    fi
done
if [ -n "$REFERENCE" ]; then
    [ -f "$OUT/vst3.wav" ] && cp "$OUT/vst3.wav" "$REFERENCE" || fail "no VST3 render"
    [ "$FAILS" -eq 0 ]
    exit
fi
say "LV2 against VST3 (same settings):"
"$PY" "$HOSTS_DIR/compare.py" "$OUT/vst3.wav" "$OUT/lv2.wav" --lag 0 --tolerance 1e-6 || fail "LV2 render differs from the VST3's"
say "no plug-in against the signal:"
"$PY" "$HOSTS_DIR/compare.py" "$OUT/signal.wav" "$OUT/none.wav" --lag 0 --tolerance 0 || fail "Ardour's render path changes the signal"
say "LV2 against the signal (must differ: the pedal is on):"
"$PY" "$HOSTS_DIR/compare.py" "$OUT/signal.wav" "$OUT/lv2.wav" --lag 0 | tee "$OUT/lv2-vs-signal.txt" >&2
grep -q 'max_abs_diff=0 ' "$OUT/lv2-vs-signal.txt" && fail "the LV2 left the signal unchanged"

if [ "$RUNS" -gt 0 ]; then
    ulimit -c unlimited   # the kernel's pattern here is a plain "core" in the process's folder
    for kind in $RUN_KINDS; do
        dir="$OUT/runs-$MODE-$kind"; mkdir -p "$dir"
        ok=0; crashed=0; other=0; missing=0; differ=0; kept=0
        for i in $(seq 1 "$RUNS"); do
            rm -f "$dir"/core* "$dir/render.wav"
            render "$kind" "$dir/render.wav" "$dir/run-$i.log" "$MODE"
            rc=$?
            if [ "$rc" -eq 0 ]; then ok=$((ok + 1)); rm -f "$dir/run-$i.log"
            elif [ "$rc" -ge 128 ] || [ "$rc" -eq 124 ]; then crashed=$((crashed + 1))
            else other=$((other + 1)); fi
            if [ "$MODE" = render ]; then
                if [ ! -f "$dir/render.wav" ]; then
                    missing=$((missing + 1))
                elif ! "$PY" "$HOSTS_DIR/compare.py" "$OUT/$kind.wav" "$dir/render.wav" --lag 0 --tolerance 0 >/dev/null; then
                    differ=$((differ + 1)); cp "$dir/render.wav" "$dir/differs-$i.wav"
                fi
            fi
            core=$(ls "$dir"/core* 2>/dev/null | head -1)
            if [ "$rc" -ne 0 ] && [ -n "$core" ] && [ "$kept" -lt 3 ]; then
                gdb -batch -ex "echo crashing thread:\\n" -ex bt -ex "thread apply all bt" /usr/lib/ardour7/luasession "$core" 2>/dev/null \
                    | grep -v '^\[New LWP' >"$dir/run-$i.bt"
                kept=$((kept + 1))
            fi
            rm -f "$dir"/core*
        done
        line="$MODE $kind runs=$RUNS exit0=$ok crashed=$crashed other_exit=$other"
        [ "$MODE" = render ] && line="$line render_missing=$missing render_differs=$differ"
        say "$line"
        echo "$line" >>"$OUT/runs.txt"
    done
fi

[ "$FAILS" -eq 0 ] && say "ardour: all checks passed" || say "ardour: $FAILS check(s) failed"
[ "$FAILS" -eq 0 ]
