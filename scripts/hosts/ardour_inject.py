#!/usr/bin/python3
"""Puts the test signal on the track of an Ardour session made by ardour.lua.

usage: ardour_inject.py SESSION_DIR NAME SIGNAL.wav

Headless Ardour has no import, so this does what the import would leave behind: the signal as two
mono files in the session's audio folder, one source each, a whole-file region and a region on the
track's playlist at 0 (fades off, so the render starts and ends with the signal itself), and the
session range over it.
"""
import os
import sys
import time
import xml.etree.ElementTree as ET

import soundfile as sf

SUPERCLOCK_PER_SECOND = 282240000


def main():
    session_dir, name, wav = sys.argv[1:4]
    data, rate = sf.read(wav, dtype="float32", always_2d=True)
    frames, channels = data.shape
    audio = os.path.join(session_dir, "interchange", name, "audiofiles")
    files = []
    for c in range(channels):
        fname = f"signal-{c}.wav"
        sf.write(os.path.join(audio, fname), data[:, c], rate, subtype="FLOAT")
        files.append(fname)

    path = os.path.join(session_dir, name + ".ardour")
    tree = ET.parse(path)
    root = tree.getroot()
    counter = int(root.get("id-counter"))
    next_id = [counter + 1000]

    def new_id():
        next_id[0] += 1
        return str(next_id[0])

    sc = SUPERCLOCK_PER_SECOND // rate
    length = f"a{frames * sc}@a0"
    stamp = str(int(time.time()))

    sources = root.find("Sources")
    source_ids = []
    for fname in files:
        sid = new_id()
        source_ids.append(sid)
        ET.SubElement(sources, "Source", {
            "name": fname, "type": "audio", "flags": "", "id": sid, "timestamp": stamp,
            "natural-position": "a0", "captured-for": "", "channel": "0", "origin": "", "gain": "1"})

    def region(rname, whole):
        attrs = {
            "name": rname, "muted": "0", "opaque": "1", "locked": "0", "video-locked": "0",
            "automatic": "1" if whole else "0", "whole-file": "1" if whole else "0", "import": "0",
            "external": "0", "sync-marked": "0", "left-of-split": "0", "right-of-split": "0",
            "hidden": "0", "position-locked": "0", "valid-transients": "0", "start": "a0",
            "length": length, "sync-position": "a0", "ancestral-start": "a0",
            "ancestral-length": "a0@a0", "stretch": "1", "shift": "1", "layering-index": "0",
            "tags": "", "contents": "0", "envelope-active": "0", "default-fade-in": "0",
            "default-fade-out": "0", "fade-in-active": "0", "fade-out-active": "0",
            "scale-amplitude": "1", "id": new_id(), "type": "audio", "first-edit": "nothing",
            "channels": str(channels)}
        for c, sid in enumerate(source_ids):
            attrs[f"source-{c}"] = sid
            attrs[f"master-source-{c}"] = sid
        return attrs

    ET.SubElement(root.find("Regions"), "Region", region("signal", True))
    track = next(r for r in root.find("Routes") if r.get("name") == "Test")
    playlist = next(p for p in root.find("Playlists") if p.get("id") == track.get("audio-playlist"))
    ET.SubElement(playlist, "Region", region("signal.1", False))

    locations = root.find("Locations")
    for loc in list(locations):
        if "IsSessionRange" in loc.get("flags", ""):
            locations.remove(loc)
    ET.SubElement(locations, "Location", {
        "id": new_id(), "name": "session", "start": "a0", "end": f"a{frames * sc}",
        "flags": "IsSessionRange", "locked": "0", "timestamp": stamp, "cue": "0"})

    root.set("id-counter", str(next_id[0] + 1))
    tree.write(path, encoding="UTF-8", xml_declaration=True)


if __name__ == "__main__":
    main()
