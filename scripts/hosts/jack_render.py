#!/usr/bin/python3
"""Plays a WAV file into a JACK client's inputs and records its outputs, in step with the server.

usage: jack_render.py SERVER CLIENT IN.wav OUT.wav

Two clients of our own: a player connected to CLIENT:audio_in_1/2 and a recorder connected from
CLIENT:audio_out_1/2. Both start on the same cycle once every connection is made, so the recording
lags the signal by the plug-in's latency and at most one period; compare.py finds that lag.
Records the signal's length plus one second, then exits.
"""
import sys
import threading

import jack
import numpy as np
import soundfile as sf


def main():
    server, client_name, in_path, out_path = sys.argv[1:5]
    signal, rate = sf.read(in_path, dtype="float32", always_2d=True)
    player = jack.Client("hostcheck_player", servername=server, no_start_server=True)
    recorder = jack.Client("hostcheck_recorder", servername=server, no_start_server=True)
    if player.samplerate != rate:
        sys.exit(f"server runs at {player.samplerate} Hz, the signal is {rate} Hz")
    outs = [player.outports.register(f"out_{c + 1}") for c in range(2)]
    ins = [recorder.inports.register(f"in_{c + 1}") for c in range(2)]
    total = len(signal) + rate
    recorded = np.zeros((total, 2), dtype=np.float32)
    state = {"started": False, "play": 0, "rec": 0}
    done = threading.Event()

    @player.set_process_callback
    def play(frames):
        for c, port in enumerate(outs):
            buf = port.get_array()
            buf[:] = 0
            if state["started"]:
                start = state["play"]
                chunk = signal[start:start + frames, c]
                buf[:len(chunk)] = chunk
        if state["started"]:
            state["play"] += frames

    @recorder.set_process_callback
    def record(frames):
        if not state["started"] or done.is_set():
            return
        start = state["rec"]
        n = min(frames, total - start)
        for c, port in enumerate(ins):
            recorded[start:start + n, c] = port.get_array()[:n]
        state["rec"] += n
        if state["rec"] >= total:
            done.set()

    with player, recorder:
        for c in range(2):
            player.connect(outs[c], f"{client_name}:audio_in_{c + 1}")
            recorder.connect(f"{client_name}:audio_out_{c + 1}", ins[c])
        state["started"] = True
        if not done.wait(timeout=len(signal) / rate * 4 + 10):
            sys.exit("the recording did not finish in time")
    sf.write(out_path, recorded, rate, subtype="FLOAT")


if __name__ == "__main__":
    main()
