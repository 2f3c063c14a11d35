#!/usr/bin/env python3
"""Types the seed inputs of the animation blob fuzz target byte by byte from
the stored layouts (a blob size word, then a value constant, a value array,
a skeleton, a skeleton pose and a human pose), in both byte orders, and writes
them under fuzz/corpus/fuzz_animation_blobs/. The written files are kept in
the repository; run this again after changing a seed:
    python3 fuzz/corpus/animation_seeds.py
"""

import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def seed(order):
    u32 = lambda v: struct.pack(order + "I", v & 0xFFFFFFFF)
    i32 = lambda v: struct.pack(order + "i", v)
    f32s = lambda *vs: b"".join(struct.pack(order + "f", v) for v in vs)
    identity = f32s(0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1)
    hand = identity + u32(20) + f32s(*([0.0] * 20)) + f32s(0, 0, 0, 0)
    out = u32(1024)                                          # blob size
    out += u32(2) + u32(0x1234) + u32(0) + u32(1) + u32(0)   # value constant: a float
    out += u32(0x5678) + u32(0) + u32(7) + u32(0)            # and a quaternion
    out += u32(1) + b"\x01\0\0\0"                            # values: one bool, padding
    out += u32(0) + u32(1) + f32s(2.5) + u32(0)              # no int, a float, no position
    out += u32(1) + f32s(0, 0, 0, 1) + u32(0)                # a quaternion, no scale
    out += u32(2) + i32(-1) + i32(-1) + i32(0) + i32(-1)     # skeleton: two nodes
    out += u32(2) + u32(0) + u32(0xABC) + u32(0)             # their ids, no axes
    out += u32(2) + identity + identity                      # pose
    out += identity + f32s(*([0.0] * 8))                     # human pose: root, look-at
    out += u32(4) + (identity + f32s(0, 0)) * 4              # goals
    out += hand + hand + u32(52) + f32s(*([0.0] * 52))       # hands, muscles
    return out


def main():
    folder = os.path.join(HERE, "fuzz_animation_blobs")
    os.makedirs(folder, exist_ok=True)
    for name, order in (("blobs_le", "<"), ("blobs_be", ">")):
        with open(os.path.join(folder, name), "wb") as f:
            f.write(seed(order))


if __name__ == "__main__":
    main()
