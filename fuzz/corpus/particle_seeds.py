#!/usr/bin/env python3
"""Types the seed inputs of fuzz_particle_system_read byte by byte from the
stored layout of a ParticleSystem (the Component's reference, the read-only
state, the sixteen module nodes), independently of the engine's writer, and
writes them under fuzz/corpus/fuzz_particle_system_read/. The first byte of
each input is the target's mode (bit 0 big-endian, bit 1 the tolerant
reader). Run again after changing a seed:  python3 fuzz/corpus/particle_seeds.py
"""

import math
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


class Out:
    def __init__(self, big):
        self.order = ">" if big else "<"
        self.data = b""

    def put(self, fmt, *values):
        self.data += struct.pack(self.order + fmt, *values)

    def byte(self, v):
        self.data += bytes([v])

    def align(self):
        self.data += b"\0" * (-len(self.data) % 4)

    def enabled(self, on):
        self.byte(1 if on else 0)
        self.align()

    def pptr(self):
        self.put("ii", 0, 0)

    def curve(self, keys):
        self.put("i", len(keys))
        for t, v in keys:
            self.put("ffff", t, v, 0.0, 0.0)
        self.put("ii", 2, 2)

    def minmax(self, scalar, state=0, max_keys=None, min_keys=None):
        self.put("f", scalar)
        self.curve(max_keys if max_keys is not None else [(0.0, 1.0), (1.0, 1.0)])
        self.curve(min_keys if min_keys is not None else [(0.0, 0.0), (1.0, 0.0)])
        self.put("h", state)
        self.align()

    def gradient(self):
        self.data += b"\xff" * 32  # eight colours, bytes in memory order
        for _ in range(2):
            self.put("HH", 0, 65535)
            self.put("6H", *([0] * 6))
        self.byte(2)
        self.byte(2)
        self.align()

    def colors(self, state=0):
        self.gradient()
        self.gradient()
        self.data += bytes([0, 0, 0, 255, 255, 255, 255, 255])
        self.put("h", state)
        self.align()


def system(big, rate_keys=None, burst_count=2, lifetime=1.0):
    o = Out(big)
    o.pptr()
    o.put("fffI", 5.0, 0.0, 1.0, 123)
    for b in (1, 0, 1, 1):
        o.byte(b)
    # InitialModule
    o.enabled(True)
    o.minmax(lifetime)
    o.minmax(5.0)
    o.colors()
    o.minmax(1.0)
    o.minmax(0.0)
    o.put("ffi", 0.0, 0.0, 1000)
    # ShapeModule
    o.enabled(True)
    o.put("i6fi", 4, 1.0, 25.0, 5.0, 1.0, 1.0, 1.0, 0)
    o.pptr()
    o.byte(0)
    o.align()
    # EmissionModule
    o.enabled(True)
    o.put("i", 0)
    o.minmax(10.0, 1 if rate_keys else 0, rate_keys)
    o.put("4H", 30, 5, 0, 0)
    o.put("4f", 0.5, 0.5, 0.0, 0.0)
    o.byte(burst_count)
    o.align()
    for _ in ("SizeModule", "RotationModule"):
        o.enabled(False)
        o.minmax(1.0)
    o.enabled(False)  # ColorModule
    o.colors()
    o.enabled(False)  # UVModule
    o.minmax(1.0)
    o.put("4if", 1, 1, 0, 0, 1.0)
    o.byte(1)
    o.align()
    o.enabled(False)  # VelocityModule
    for _ in range(3):
        o.minmax(0.0)
    o.byte(0)
    o.align()
    o.enabled(False)  # ForceModule
    for _ in range(3):
        o.minmax(0.0)
    o.byte(0)
    o.byte(0)
    o.align()
    o.enabled(False)  # ExternalForcesModule
    o.put("f", 1.0)
    o.enabled(False)  # ClampVelocityModule
    for _ in range(4):
        o.minmax(1.0)
    o.byte(0)
    o.byte(0)
    o.align()
    o.put("f", 1.0)
    for _ in ("SizeBySpeedModule", "RotationBySpeedModule"):
        o.enabled(False)
        o.minmax(1.0)
        o.put("ff", 0.0, 1.0)
    o.enabled(False)  # ColorBySpeedModule
    o.colors()
    o.put("ff", 0.0, 1.0)
    o.enabled(False)  # CollisionModule
    o.put("i", 0)
    for _ in range(6):
        o.pptr()
    o.put("5f", 0.0, 1.0, 0.0, 0.0, 0.01)
    o.put("Iif", 0xFFFFFFFF, 0, 0.5)
    o.byte(0)
    o.enabled(False)  # SubModule, straight after the messages flag
    for _ in range(6):
        o.pptr()
    return o.data


def write(name, mode, data):
    folder = os.path.join(HERE, "fuzz_particle_system_read")
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(bytes([mode]) + data)


write("system_le", 0, system(False))
write("system_be", 1, system(True))
# Not-a-number and infinite key times in the rate curve, a burst count of 200.
write("damaged_keys_le", 0, system(False, [(math.nan, 1.0), (math.inf, 2.0), (1.0, 3.0)], 200))
# A key count far past the bytes: the read stops at the end.
damaged = bytearray(system(False))
damaged[36:40] = struct.pack("<i", 0x7FFFFFF0)  # the start lifetime's key count
write("key_count_past_end_le", 0, bytes(damaged))
write("system_tolerant_le", 2, system(False, lifetime=0.01))
