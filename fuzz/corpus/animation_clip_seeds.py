#!/usr/bin/env python3
"""Types the seed inputs of the animation clip fuzz target byte by byte from
the clip's stored layout: a legacy clip (a quaternion, a vector, a float and an
object-reference curve, two events, the default compiled constant) and a
compiled clip (a key stream, a dense and a constant part, a value descriptor,
two bindings), in both byte orders, under fuzz/corpus/fuzz_animation_clip_read/.
The written files are kept in the repository; run this again after changing a
seed:
    python3 fuzz/corpus/animation_clip_seeds.py
"""

import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def writers(order):
    u32 = lambda v: struct.pack(order + "I", v & 0xFFFFFFFF)
    i32 = lambda v: struct.pack(order + "i", v)
    u16 = lambda v: struct.pack(order + "H", v)
    f32s = lambda *vs: b"".join(struct.pack(order + "f", v) for v in vs)

    def text(s):
        data = s.encode()
        return u32(len(data)) + data + b"\0" * (-len(data) % 4)

    return u32, i32, u16, f32s, text


def muscle_constant(order, clip=None, first_index=-1, deltas=b"", delta_count=0, flags=None):
    u32, i32, u16, f32s, text = writers(order)
    identity = f32s(0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1)
    hand = identity + u32(20) + f32s(*([0.0] * 20)) + f32s(0, 0, 0, 0)
    pose = identity + f32s(*([0.0] * 8)) + u32(4) + (identity + f32s(0, 0)) * 4 + hand + hand
    pose += u32(52) + f32s(*([0.0] * 52))
    if clip is None:
        clip = u32(0) + u32(0) + i32(0) + u32(0) + f32s(0, 0) + u32(0) + u32(0) + u32(0)
    index = u32(134) + i32(first_index) + i32(-1) * 133
    flags = flags or bytes([0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0])
    return (pose + identity * 5 + f32s(0, 0, 0, 0) + clip + f32s(0, 1, 0, 0, 0, 0) + index + u32(delta_count) +
            deltas + flags)


def legacy(order):
    u32, i32, u16, f32s, text = writers(order)
    ref = lambda i: i32(i) + i32(0)
    curve = lambda keys, n, pre, post: u32(n) + keys + i32(pre) + i32(post)
    rotation = f32s(0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0) + f32s(1, 0, 0.6, 0, 0.8, 0, 0.1, 0, -0.1, 0, 0.2, 0, -0.2)
    position = f32s(0, 0, 0, 0, 0, 0, 0, 0, 0, 0) + f32s(2, 1, 2, 3, 0.5, 1, 1.5, 0.5, 1, 1.5)
    floats = f32s(0.5, 1, 0, 0) + f32s(1.5, 3, 2, 2)
    event = lambda t, f, d, o, fp, ip, opt: (f32s(t) + text(f) + text(d) + ref(o) + f32s(fp) + i32(ip) + i32(opt))
    return (text("Door") + i32(1) + bytes([0, 1, 0, 0]) +
            u32(1) + curve(rotation, 2, 2, 2) + text("Hinge") + u32(0) +
            u32(1) + curve(position, 2, 2, 1) + text("Hinge") + u32(0) +
            u32(1) + curve(floats, 2, 0, 2) + text("m_Intensity") + text("Lamp") + i32(108) + ref(0) +
            u32(1) + u32(2) + f32s(0) + ref(7) + f32s(1) + ref(9) + text("m_Sprite") + text("Sign") + i32(212) +
            ref(0) + f32s(30) + i32(2) + f32s(1, 2, 3, 4, 5, 6) + u32(0) + muscle_constant(order) + u32(0) + u32(0) +
            u32(2) + event(0.25, "Open", "door", 5, 1.5, 3, 0) + event(1.5, "Close", "", 0, 0, -1, 2))


def compiled(order):
    u32, i32, u16, f32s, text = writers(order)
    ref = lambda i: i32(i) + i32(0)
    stream = (f32s(0) + u32(2) + u32(0) + f32s(0, 0, 2, 1) + u32(1) + f32s(0, 0, 0, 5) +
              f32s(0.5) + u32(1) + u32(0) + f32s(0, 0, 0, 2) + f32s(float("inf")) + u32(0))
    value = lambda i: u32(0x11111111 * (i + 1)) + u32(7) + u32(1) + u32(i)
    clip = (u32(21) + stream + u32(2) + i32(2) + u32(1) + f32s(30, 0) + u32(2) + f32s(0.25, 0.75) +
            u32(1) + f32s(9.5) + u32(4) + value(0) + value(1) + value(2) + value(3))
    constant = muscle_constant(order, clip, 3, f32s(0, 1, 5, 5, 0.25, 0.75, 9.5, 9.5), 4,
                               bytes([0, 1, 0, 0, 0, 0, 0, 1, 0, 1, 0, 0]))
    bindings = (u32(2) + u32(0xAABBCCDD) + u32(1) + ref(0) + u16(4) + bytes([0, 0]) +
                u32(0) + u32(0x12345678) + ref(3) + u16(114) + bytes([24, 1]) + u32(1) + ref(7))
    return (text("Walk") + i32(2) + bytes([0, 1, 0, 0]) + u32(0) * 6 + f32s(60) + i32(0) + f32s(0, 0, 0, 0, 0, 0) +
            u32(1024) + constant + bindings + u32(0))


def main():
    folder = os.path.join(HERE, "fuzz_animation_clip_read")
    os.makedirs(folder, exist_ok=True)
    for name, order in (("le", "<"), ("be", ">")):
        with open(os.path.join(folder, "legacy_" + name), "wb") as f:
            f.write(legacy(order))
        with open(os.path.join(folder, "compiled_" + name), "wb") as f:
            f.write(compiled(order))


if __name__ == "__main__":
    main()
