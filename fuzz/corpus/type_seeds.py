#!/usr/bin/env python3
"""Types the seed inputs of the fuzz targets byte by byte from the formats
(web streams, stored type trees, serialized files, the streamed layouts of
the serialization test classes), independently of the engine's writers, and
writes them under fuzz/corpus/<target>/. The written files are kept in the
repository; run this again after changing a seed:  python3 fuzz/corpus/type_seeds.py
"""

import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def be32(v):
    return struct.pack(">I", v & 0xFFFFFFFF)


def le32(v):
    return struct.pack("<I", v & 0xFFFFFFFF)


def cstr(text):
    return text.encode() + b"\0"


def pad4(data):
    return data + b"\0" * (-len(data) % 4)


def write(target, name, data):
    folder = os.path.join(HERE, target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


# --- web streams ------------------------------------------------------------

def directory(files):
    """A data region: u32 BE count, per entry name, offset, size; then the bytes."""
    head_size = 4 + sum(len(cstr(n)) + 8 for n, _ in files)
    out = be32(len(files))
    at = head_size
    for name, data in files:
        out += cstr(name) + be32(at) + be32(len(data))
        at += len(data)
    return out + b"".join(d for _, d in files)


def stream_header(signature, version, region_size, levels=None):
    """Header of a stream whose one level covers the whole data region."""
    fixed = cstr(signature) + be32(version) + cstr("3.x.x") + cstr("4.5.1f3")
    tail_fields = (1 if version >= 2 else 0) + (1 if version >= 3 else 0)
    levels = levels or [(region_size, region_size)]
    header_size = len(fixed) + 16 + 8 * len(levels) + 4 * tail_fields
    out = fixed + be32(header_size + region_size) + be32(header_size) + be32(1) + be32(len(levels))
    for compressed, uncompressed in levels:
        out += be32(compressed) + be32(uncompressed)
    if version >= 2:
        out += be32(header_size + region_size)
    if version >= 3:
        out += be32(0)
    assert len(out) == header_size
    return out


region = directory([("CAB-main", b"hello world!"), ("CAB-main.resS", b"\x01\x02\x03")])
for version in (1, 2, 3):
    write("fuzz_web_stream_header", "raw_v%d" % version, stream_header("KavioRaw", version, len(region)) + region)
write("fuzz_web_stream_header", "web_v2_two_levels",
      stream_header("KavioWeb", 2, 40, [(20, 30), (40, 60)]))
write("fuzz_web_stream_header", "truncated", stream_header("KavioRaw", 2, len(region))[:30])

# The decoder target: byte 0 chooses the mode; mode 0 takes a whole stream,
# modes 1 and 2 get a header put in front of the data region given.
write("fuzz_web_stream_decode", "mode0_raw_v2", b"\x00" + stream_header("KavioRaw", 2, len(region)) + region)
write("fuzz_web_stream_decode", "mode1_region", b"\x01" + region)
write("fuzz_web_stream_decode", "mode3_raw_v1_crc", b"\x03" + stream_header("KavioRaw", 1, len(region)) + region)
# An LZMA stand-alone stream: properties lc=3 lp=0 pb=2 (0x5D), a 64 KB
# dictionary, the uncompressed size, then compressed bytes (not valid ones:
# the decoder must refuse them cleanly).
lzma = bytes([0x5D]) + le32(0x10000) + struct.pack("<Q", len(region)) + b"\x00" * 16
write("fuzz_web_stream_decode", "mode2_lzma_region", b"\x02" + lzma)

# --- UTF-8 -------------------------------------------------------------------

write("fuzz_utf8", "ascii", b"\x00hello/world")
write("fuzz_utf8", "multibyte", b"\xff" + "h\u00e9\u20ac\U00010348".encode())
write("fuzz_utf8", "invalid", b"\x35" + b"\xc0\x80\xed\xa0\x80\xf8\x88\x80\x80\x80\xe2\x82")
write("fuzz_utf8", "surrogates", b"\xe0" + struct.pack("<6H", 0xD800, 0xDC00, 0xDBFF, 0x41, 0xDC00, 0xD800))

# --- stored type trees ---------------------------------------------------------

def node(fmt, swap, type_name, name, byte_size, index, is_array, version, meta, children):
    i32 = (lambda v: be32(v)) if swap else (lambda v: le32(v))
    out = cstr(type_name) + cstr(name) + i32(byte_size)
    if fmt == 2:
        out += i32(0)
    if fmt != 3:
        out += i32(index)
    out += i32(is_array) + i32(version)
    if fmt != 3:
        out += i32(meta)
    return out + i32(len(children)) + b"".join(c(fmt, swap) for c in children)


def N(type_name, name, byte_size, index, is_array=0, version=1, meta=0, children=()):
    return lambda fmt, swap: node(fmt, swap, type_name, name, byte_size, index, is_array, version, meta, children)


def string_node(name, index, meta=0x8000):
    return N("string", name, -1, index, meta=meta, children=(
        N("Array", "Array", -1, index + 1, is_array=1, meta=0x4001, children=(
            N("int", "size", 4, index + 2, meta=1), N("char", "data", 1, index + 3, meta=1))),))


def vector3(name, index):
    return N("Vector3f", name, 12, index, meta=0x200000, children=(
        N("float", "x", 4, index + 1, meta=0x200000), N("float", "y", 4, index + 2, meta=0x200000),
        N("float", "z", 4, index + 3, meta=0x200000)))


def math_values_tree(mask_version=2):
    """TestMathValues: a box, a float curve, a gradient and a layer mask."""
    keys = []
    index = 22
    for i in range(8):
        keys.append(N("ColorRGBA", "key%d" % i, 4, index, version=2,
                      children=(N("unsigned int", "rgba", 4, index + 1),)))
        index += 2
    for prefix in ("ctime", "atime"):
        for i in range(8):
            keys.append(N("UInt16", "%s%d" % (prefix, i), 2, index))
            index += 1
    keys.append(N("UInt8", "m_NumColorKeys", 1, index))
    keys.append(N("UInt8", "m_NumAlphaKeys", 1, index + 1, meta=0x4000))
    return N("TestMathValues", "Base", -1, 0, meta=0x8000, children=(
        N("AABB", "m_Bounds", 24, 1, children=(vector3("m_Center", 2), vector3("m_Extent", 6))),
        N("AnimationCurve", "m_Curve", -1, 10, version=2, children=(
            N("vector", "m_Curve", -1, 11, children=(
                N("Array", "Array", -1, 12, is_array=1, children=(
                    N("int", "size", 4, 13),
                    N("Keyframe", "data", 16, 14, children=(
                        N("float", "time", 4, 15), N("float", "value", 4, 16),
                        N("float", "inSlope", 4, 17), N("float", "outSlope", 4, 18))))),)),
            N("int", "m_PreInfinity", 4, 19), N("int", "m_PostInfinity", 4, 20))),
        N("GradientNEW", "m_Gradient", 66, 21, meta=0x8000, children=tuple(keys)),
        N("BitField", "m_Mask", 4, index + 2, version=mask_version,
          children=(N("unsigned int", "m_Bits", 4, index + 3, meta=0x400001),))))


def math_values_data(big):
    f = (lambda v: struct.pack(">f", v)) if big else (lambda v: struct.pack("<f", v))
    i32 = be32 if big else le32
    u16 = (lambda v: struct.pack(">H", v)) if big else (lambda v: struct.pack("<H", v))
    out = b"".join(f(v) for v in (1, 2, 3, 0.5, 0.25, -1))
    out += i32(2) + b"".join(f(v) for v in (0, 0, 0, 1, 1, 2, float("inf"), 0)) + i32(2) + i32(1)
    out += bytes([0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x80]) + b"\0" * 24
    out += u16(0) + u16(0x1234) + b"\0" * 12 + u16(0x0102) + u16(0xFFFF) + b"\0" * 12
    out += bytes([2, 1, 0, 0]) + i32(0x80000021)
    return out


def test_tree_class_tree():
    """TestTreeClass, as the type-tree tests type it."""
    return N("TestTreeClass", "Base", -1, 0, meta=0x8000, children=(
        N("int", "m_Count", 4, 1), N("bool", "m_Flag", 1, 2, meta=0x4000), string_node("m_Text", 3),
        N("vector", "m_Values", -1, 7, children=(N("Array", "Array", -1, 8, is_array=1, children=(
            N("int", "size", 4, 9), N("float", "data", 4, 10))),)),
        N("PPtr<Object>", "m_Target", 8, 20, children=(N("int", "m_FileID", 4, 21, meta=1),
                                                       N("int", "m_PathID", 4, 22, meta=1))),
        vector3("m_Offset", 23)))


for fmt_bits, fmt in ((0, 9), (2, 3), (3, 2)):
    for swap in (False, True):
        options = (1 if swap else 0) | (2 if swap else 0) | (fmt_bits << 2)
        write("fuzz_type_tree", "math_values_f%d_%s" % (fmt, "be" if swap else "le"),
              bytes([options]) + math_values_tree()(fmt, swap) + math_values_data(swap))
write("fuzz_type_tree", "mask_version1", bytes([0]) + math_values_tree(1)(9, False) + math_values_data(False))
write("fuzz_type_tree", "test_tree_class", bytes([0]) + test_tree_class_tree()(9, False) +
      le32(7) + b"\x01\0\0\0" + le32(2) + b"hi\0\0" + le32(1) + struct.pack("<f", 1.5) + le32(0) + le32(0) +
      struct.pack("<3f", 1, 2, 3))

# The tolerant-reader target: option bits 0 (data big-endian) and 1 (tree
# big-endian), a format 9 tree, the data.
write("fuzz_safe_binary_read", "test_tree_class", bytes([0]) + test_tree_class_tree()(9, False) +
      le32(7) + b"\x01\0\0\0" + le32(2) + b"hi\0\0" + le32(1) + struct.pack("<f", 1.5) + le32(0) + le32(0) +
      struct.pack("<3f", 1, 2, 3))
write("fuzz_safe_binary_read", "math_values_be", bytes([3]) + math_values_tree()(9, True) + math_values_data(True))

# --- streamed layouts --------------------------------------------------------

def all_fields(big):
    """TestAllFields: natural widths, aligned where the class aligns."""
    i32 = be32 if big else le32
    e = ">" if big else "<"
    out = b"\x01\0\0\0" + b"\xab" + b"\xfe" + struct.pack(e + "H", 0x1234) + struct.pack(e + "h", -3) + b"\0\0"
    out += i32(0x01020304) + i32(0xDEADBEEF) + struct.pack(e + "q", -5) + struct.pack(e + "Q", 0x0102030405060708)
    out += struct.pack(e + "f", 1.5) + struct.pack(e + "d", -2.0)
    out += i32(3) + pad4(b"abc")
    out += i32(2) + i32(1) + i32(0xFFFFFFFF)
    out += i32(2) + i32(2) + pad4(b"hi") + i32(0)
    out += i32(1) + i32(1) + pad4(b"a") + i32(7)
    out += i32(1) + i32(9) + i32(4) + b"xyz!"
    out += i32(42) + i32(0)
    out += struct.pack(e + "3f", 1, 2, -1)
    matrix = [1, 0, 0, 2, 0.5, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1]  # row by row
    out += struct.pack(e + "16f", *matrix)
    out += bytes([0x11, 0x22, 0x33, 0x44]) + struct.pack(e + "4f", 0.5, 0, 1, 2)
    return out


write("fuzz_streamed_binary_read", "all_fields_le", all_fields(False))
write("fuzz_streamed_binary_read", "all_fields_be", all_fields(True))

# --- serialized files ----------------------------------------------------------

def serialized_file(objects, tree=None, type_key=200, big=False, version="4.5.1f3"):
    """Format 9: 20-byte big-endian header, metadata, data from a 16-aligned offset.
    objects: (path id, class id, data bytes)."""
    i32 = be32 if big else le32
    i16 = (lambda v: struct.pack(">h", v)) if big else (lambda v: struct.pack("<h", v))
    meta = cstr(version) + i32(5)
    if tree is None:
        meta += i32(0)
    else:
        meta += i32(1) + i32(type_key) + tree(9, big)
    meta += i32(0)  # short path ids
    meta += i32(len(objects))
    at = 0
    for path_id, class_id, data in objects:
        meta += i32(path_id) + i32(at) + i32(len(data)) + i32(class_id) + i16(class_id) + i16(0)
        at += len(data)
    meta += i32(0) + cstr("")  # no external references, empty user information
    header_and_meta = 20 + len(meta)
    data_offset = header_and_meta + (-header_and_meta % 16)
    body = b"".join(d for _, _, d in objects)
    file_size = data_offset + len(body)
    header = be32(len(meta)) + be32(file_size) + be32(9) + be32(data_offset) + bytes([1 if big else 0, 0, 0, 0])
    return header + meta + b"\0" * (data_offset - header_and_meta) + body


probe_tree = N("StoredProbe", "Base", -1, 0, meta=0x8000, children=(
    N("int", "m_Value", 4, 1), string_node("m_Text", 2),
    N("PPtr<Object>", "m_Ref", 8, 6, children=(N("int", "m_FileID", 4, 7, meta=1),
                                               N("int", "m_PathID", 4, 8, meta=1)))))


def probe_data(value, text, ref_path, big=False):
    i32 = be32 if big else le32
    return i32(value) + i32(len(text)) + pad4(text.encode()) + i32(0) + i32(ref_path)


write("fuzz_serialized_file", "probes_with_tree",
      serialized_file([(1, 200, probe_data(5, "first", 2)), (2, 200, probe_data(-1, "", 1))], probe_tree))
write("fuzz_serialized_file", "probe_without_tree_be",
      serialized_file([(1, 200, probe_data(7, "abc", 0, True))], None, big=True))


def game_object(components, name, layer=0, tag=0, active=1):
    """GameObject: component list (class id, reference), layer, name, tag, active."""
    out = le32(len(components))
    for class_id, path_id in components:
        out += le32(class_id) + le32(0) + le32(path_id)
    return out + le32(layer) + le32(len(name)) + pad4(name.encode()) + struct.pack("<H", tag) + bytes([active])


def transform(game_object_path, children, father, position=(0, 0, 0)):
    """Transform: game object, rotation, position, scale, children, father."""
    out = le32(0) + le32(game_object_path)
    out += struct.pack("<4f", 0, 0, 0, 1) + struct.pack("<3f", *position) + struct.pack("<3f", 1, 1, 1)
    out += le32(len(children)) + b"".join(le32(0) + le32(c) for c in children)
    return out + le32(0) + le32(father)


# Scenes: a parent and a child game object with their transforms, then
# damaged variants the repair step must cope with.
scene = [(1, 1, game_object([(4, 2)], "Parent")), (2, 4, transform(1, [4], 0)),
         (3, 1, game_object([(4, 4)], "Child")), (4, 4, transform(3, [], 2, (1, 2, 3)))]
write("fuzz_scene_load", "parent_and_child", serialized_file(scene))
write("fuzz_serialized_file", "parent_and_child", serialized_file(scene))
# A child listed by a parent it does not name; a game object without a
# transform; a second entry under class id 4 naming a game object.
broken = [(1, 1, game_object([(4, 2), (4, 3)], "Twice")), (2, 4, transform(1, [4], 0)),
          (3, 1, game_object([], "NoTransform")), (4, 4, transform(3, [], 0))]
write("fuzz_scene_load", "inconsistent", serialized_file(broken))


# --- script fields ------------------------------------------------------------
# fuzz_script_fields: options byte, class byte (1 = Enemy: int health, float
# speed, a Transform reference, an array of Item {string label, int count}),
# then the instance's data.

def enemy(pack):
    out = pack("i", 7) + pack("f", 1.5) + pack("i", 0) + pack("i", 0)
    out += pack("i", 2)
    for label, count in (("abc", 3), ("", 9)):
        out += pack("i", len(label)) + pad4(label.encode()) + pack("i", count)
    return out


little = lambda fmt, v: struct.pack("<" + fmt, v)
big = lambda fmt, v: struct.pack(">" + fmt, v)
write("fuzz_script_fields", "enemy_le", bytes([0, 1]) + enemy(little))
write("fuzz_script_fields", "enemy_be", bytes([1, 1]) + enemy(big))
write("fuzz_script_fields", "enemy_tolerant", bytes([2, 1]) + enemy(little))


# --- meshes -------------------------------------------------------------------
# fuzz_mesh_read: a mode byte (bit 0 big-endian, bits 2-3 the reader), then a
# stored mesh of version 8: a quad of position, normal, colour and uv0 with
# two triangles, in one stream of stride 36.

def stored_quad(pack):
    u32 = lambda v: pack("I", v)
    f32 = lambda *vs: b"".join(pack("f", v) for v in vs)
    aabb = f32(0.5, 0.5, 0, 0.5, 0.5, 0)
    out = u32(4) + b"Quad"
    out += u32(1) + u32(0) + u32(6) + u32(0) + u32(0) + u32(4) + aabb
    out += u32(0) * 4 + u32(0) * 3 + bytes([0, 0, 1, 0, 0, 0, 0, 0])
    out += u32(12) + b"".join(pack("H", i) for i in (0, 2, 1, 2, 3, 1))
    out += u32(0)
    out += u32(0x0F) + u32(4) + u32(6)
    out += bytes([0, 0, 0, 3, 0, 12, 0, 3, 0, 24, 2, 1, 0, 28, 0, 2] + [0] * 8)
    out += u32(4) + u32(0x0F) + u32(0) + bytes([36, 0]) + pack("H", 0)
    out += (u32(0) + u32(0) + bytes([0, 0]) + pack("H", 0)) * 3
    block = b""
    for x, y in ((0, 0), (1, 0), (0, 1), (1, 1)):
        block += f32(x, y, 0) + f32(0, 0, 1) + bytes([255, 128, 0, 255]) + f32(x, y)
    out += u32(len(block)) + block
    out += (u32(0) + f32(0, 0) + u32(0) + bytes(4)) * 5 + (u32(0) + u32(0) + bytes(4)) * 6
    out += aabb + u32(0)
    return out


write("fuzz_mesh_read", "quad_le", bytes([0]) + stored_quad(little))
write("fuzz_mesh_read", "quad_be", bytes([1]) + stored_quad(big))
write("fuzz_mesh_read", "quad_tolerant_v7", bytes([0x14]) + stored_quad(little))


# --- light probes ------------------------------------------------------------
# fuzz_light_probes_read: a mode byte (bit 0 big-endian, bit 1 the tolerant
# reader), then a stored LightProbes: four probes at the corners of a unit
# tetrahedron, one tetrahedron and its four outer cells (cubic cells; the
# matrices are not a bake's, only in range), one hull ray per probe.

def stored_probes(pack):
    u32 = lambda v: pack("I", v & 0xFFFFFFFF)
    f32 = lambda *vs: b"".join(pack("f", v) for v in vs)
    out = u32(6) + b"Probes" + b"\0\0"
    out += u32(4) + f32(0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1)
    out += u32(4) + b"".join(f32(*[p + k / 32.0 for k in range(27)]) for p in range(4))
    cells = [(0, 1, 2, 3, 1, 2, 3, 4), (1, 3, 2, -1, 3, 4, 2, 0), (0, 2, 3, -1, 4, 3, 1, 0),
             (0, 3, 1, -1, 2, 4, 1, 0), (0, 1, 2, -1, 3, 2, 1, 0)]
    out += u32(len(cells))
    for c, words in enumerate(cells):
        out += b"".join(u32(w) for w in words)
        out += f32(*[(1.0 if r == k else 0.0) for r in range(3) for k in range(4)])
    out += u32(4) + f32(-1, -1, -1, 1, 0, 0, 0, 1, 0, 0, 0, 1)
    return out


write("fuzz_light_probes_read", "tetrahedron_le", bytes([0]) + stored_probes(little))
write("fuzz_light_probes_read", "tetrahedron_be", bytes([1]) + stored_probes(big))
write("fuzz_light_probes_read", "tetrahedron_tolerant", bytes([2]) + stored_probes(little))
