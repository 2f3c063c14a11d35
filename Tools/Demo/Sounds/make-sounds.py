#!/usr/bin/env python3
# Writes the demo's sounds: mono 16-bit WAV files at 48 kHz holding one
# value throughout, so that every mixed sample of a looping source is that
# value times the source's gains (the end-to-end test works them out):
#   Music.wav  0.5 (16384 / 32768), 0.05 s
#   Steps.wav  0.25 (8192 / 32768), 0.05 s
#   python3 Tools/Demo/Sounds/make-sounds.py Tools/Demo/Sounds
import os
import struct
import sys
import wave


def write(path, value, seconds=0.05, rate=48000):
    with wave.open(path, 'wb') as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(rate)
        out.writeframes(struct.pack('<h', value) * int(seconds * rate))


folder = sys.argv[1]
write(os.path.join(folder, 'Music.wav'), 16384)
write(os.path.join(folder, 'Steps.wav'), 8192)
