#!/usr/bin/python3
"""Writes a Qtractor session: one stereo audio track holding the signal as a clip, BRUNOLIX in its
plug-in chain with the given control values (by LV2 port name), nothing else.

usage: qtractor_session.py OUT.qtr SIGNAL.wav "Drive=8,Tone=3,Level=-6,Limiter Mode=1"

The form is the one Qtractor 0.9.31 itself saves; the plug-in's own state chunk is left out, so the
plug-in starts from the port values alone.
"""
import sys
from xml.sax.saxutils import escape

import soundfile as sf

URI = "https://www.orvanta.com/plugins/brunolix"
# LV2 port index and default of each input control, as the plug-in's Turtle declares them
PORTS = [
    ("Free Wheeling", 7, 0), ("Enabled", 8, 1), ("Input", 9, 0), ("Output", 10, 0),
    ("Drive", 11, 5), ("Tone", 12, 5), ("Bite", 13, 0), ("Level", 14, 0),
    ("Limiter Mode", 15, 0), ("Channel Mode (ignored in mono)", 16, 0), ("HPF", 17, 10),
    ("LPF", 18, 20000), ("Filters Placement", 19, 0), ("Phase Flip", 20, 0),
    ("Delay (ms)", 21, 0), ("Global Mix", 22, 100),
]

TEMPLATE = """<!DOCTYPE qtractorSession>
<session name="{name}" version="Qtractor 0.9.31">
 <properties>
  <directory>{directory}</directory>
  <description>BRUNOLIX host check</description>
  <sample-rate>{rate}</sample-rate>
  <tempo>120</tempo>
  <ticks-per-beat>960</ticks-per-beat>
  <beats-per-bar>4</beats-per-bar>
  <beat-divisor>2</beat-divisor>
 </properties>
 <state>
  <loop-start>0</loop-start>
  <loop-end>0</loop-end>
  <punch-in>0</punch-in>
  <punch-out>0</punch-out>
 </state>
 <files>
  <audio-list>
   <file name="signal.wav">{signal}</file>
  </audio-list>
  <midi-list/>
 </files>
 <devices>
  <audio-engine>
   <audio-control>
    <transport-mode>duplex</transport-mode>
    <timebase>1</timebase>
   </audio-control>
   <audio-bus name="Master" mode="duplex">
    <monitor>0</monitor>
    <channels>2</channels>
    <auto-connect>1</auto-connect>
    <input-gain>1</input-gain>
    <input-panning>0</input-panning>
    <input-controllers/>
    <input-plugins/>
    <input-connects/>
    <output-gain>1</output-gain>
    <output-panning>0</output-panning>
    <output-controllers/>
    <output-plugins/>
    <output-connects/>
   </audio-bus>
  </audio-engine>
 </devices>
 <tracks>
  <track name="signal" type="audio">
   <properties>
    <input-bus>Master</input-bus>
    <output-bus>Master</output-bus>
   </properties>
   <state>
    <mute>0</mute>
    <solo>0</solo>
    <record>0</record>
    <monitor>0</monitor>
    <gain>1</gain>
    <panning>0</panning>
   </state>
   <controllers/>
   <clips>
    <clip name="signal">
     <properties>
      <name>signal</name>
      <start>0</start>
      <offset>0</offset>
      <length>{frames}</length>
      <gain>1</gain>
      <panning>0</panning>
      <fade-in type="InQuad">0</fade-in>
      <fade-out type="OutQuad">0</fade-out>
     </properties>
     <audio-clip>
      <filename>{signal}</filename>
      <time-stretch>1</time-stretch>
      <pitch-shift>1</pitch-shift>
      <wsola-time-stretch>1</wsola-time-stretch>
      <wsola-quick-seek>0</wsola-quick-seek>
     </audio-clip>
    </clip>
   </clips>
   <plugins>
    <plugin type="LV2">
     <filename>{uri}</filename>
     <index>0</index>
     <label>BRUNOLIX</label>
     <preset></preset>
     <direct-access-param>-1</direct-access-param>
     <activated>1</activated>
     <params>
{params}
     </params>
     <controllers/>
    </plugin>
   </plugins>
  </track>
 </tracks>
</session>
"""


def main():
    out, signal, settings = sys.argv[1:4]
    wanted = {}
    for item in filter(None, (s.strip() for s in settings.split(","))):
        key, value = item.split("=", 1)
        wanted[key.strip()] = float(value)
    names = {name for name, _, _ in PORTS}
    unknown = set(wanted) - names
    if unknown:
        sys.exit(f"unknown controls: {', '.join(sorted(unknown))}")
    info = sf.info(signal)
    params = "\n".join(
        f'      <param name="{escape(name)}" index="{index}">{wanted.get(name, default):g}</param>'
        for name, index, default in PORTS)
    directory = out.rsplit("/", 1)[0]
    name = out.rsplit("/", 1)[1].rsplit(".", 1)[0]
    with open(out, "w") as f:
        f.write(TEMPLATE.format(name=name, directory=escape(directory), rate=info.samplerate,
                                signal=escape(signal), frames=info.frames, uri=URI, params=params))


if __name__ == "__main__":
    main()
