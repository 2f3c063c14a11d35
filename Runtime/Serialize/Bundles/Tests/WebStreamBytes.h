#pragma once

// A tiny byte script for typing web-stream fixtures by hand from the layout
// (big-endian u32s, NUL-terminated strings, raw bytes), independent of the
// writer.

#include <cstdint>
#include <string>
#include <vector>

struct Bytes
{
    std::vector<uint8_t> b;
    Bytes& str(const std::string& s)
    {
        b.insert(b.end(), s.begin(), s.end());
        b.push_back(0);
        return *this;
    }
    Bytes& u32(uint32_t v)
    {
        for (int shift = 24; shift >= 0; shift -= 8)
            b.push_back(uint8_t(v >> shift));
        return *this;
    }
    Bytes& raw(const std::string& s)
    {
        b.insert(b.end(), s.begin(), s.end());
        return *this;
    }
    Bytes& raw(const std::vector<uint8_t>& v)
    {
        b.insert(b.end(), v.begin(), v.end());
        return *this;
    }
    Bytes& fill(size_t n, uint8_t v)
    {
        b.insert(b.end(), n, v);
        return *this;
    }
    size_t size() const { return b.size(); }
    const uint8_t* data() const { return b.data(); }
};

// "KavioRaw" version 3 holding two files, typed field by field:
//   data region = directory (4 + "a.txt\0"(6) + 8 + "b\0"(2) + 8 = 28 bytes),
//   then "hello" (offset 28, 5 bytes) and "xyz" (offset 33, 3 bytes): 36 bytes.
//   Header: 9 + 4 + "p1\0"(3) + "e1\0"(3) = E = 19; then stream size, header
//   size, required 1, level count 2, two levels, complete file size and
//   directory size: 19 + 16 + 16 + 8 = 59 = H.
inline Bytes HandTypedRawStream()
{
    Bytes s;
    s.str("KavioRaw").u32(3).str("p1").str("e1");
    s.u32(59 + 36).u32(59).u32(1).u32(2);
    s.u32(33).u32(33);     // level 0: directory and "hello"
    s.u32(36).u32(36);     // level 1: everything
    s.u32(59 + 36).u32(28); // complete file size, directory size
    s.u32(2).str("a.txt").u32(28).u32(5).str("b").u32(33).u32(3);
    s.raw("hello").raw("xyz");
    return s;
}
