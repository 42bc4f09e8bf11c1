#!/usr/bin/python3
"""Starts the JACK transport at 0 and records two ports of a running JACK client.

usage: jack_record.py SERVER PORT_1 PORT_2 SECONDS OUT.wav

For a host that follows the JACK transport (Qtractor): locates to 0, starts the transport, records
SECONDS from the given output ports in step with the server, stops the transport, writes OUT.wav
(32-bit float). The recording starts on the cycle the transport is asked to roll, so the host's
own start-up shows as a lag that compare.py finds.
"""
import sys
import threading

import jack
import numpy as np
import soundfile as sf


def main():
    server, port_1, port_2, seconds, out_path = sys.argv[1:6]
    client = jack.Client("hostcheck_recorder", servername=server, no_start_server=True)
    rate = client.samplerate
    total = int(float(seconds) * rate)
    ins = [client.inports.register(f"in_{c + 1}") for c in range(2)]
    recorded = np.zeros((total, 2), dtype=np.float32)
    state = {"on": False, "at": 0}
    done = threading.Event()

    @client.set_process_callback
    def process(frames):
        if not state["on"] or done.is_set():
            return
        start = state["at"]
        n = min(frames, total - start)
        for c, port in enumerate(ins):
            recorded[start:start + n, c] = port.get_array()[:n]
        state["at"] += n
        if state["at"] >= total:
            done.set()

    with client:
        client.connect(port_1, ins[0])
        client.connect(port_2, ins[1])
        client.transport_stop()
        client.transport_locate(0)
        state["on"] = True
        client.transport_start()
        finished = done.wait(timeout=float(seconds) * 4 + 10)
        client.transport_stop()
        if not finished:
            sys.exit("the recording did not finish in time")
    sf.write(out_path, recorded, rate, subtype="FLOAT")


if __name__ == "__main__":
    main()
