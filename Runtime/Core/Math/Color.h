#pragma once

#include <cstdint>
#include <cstring>

// Float colour, channels nominally 0..1. Plain data.
struct ColorRGBA
{
    float r, g, b, a;

    constexpr ColorRGBA() : r(0.0f), g(0.0f), b(0.0f), a(0.0f) {}
    constexpr ColorRGBA(float inR, float inG, float inB, float inA = 1.0f) : r(inR), g(inG), b(inB), a(inA) {}

    float& operator[](int i) { return (&r)[i]; }
    const float& operator[](int i) const { return (&r)[i]; }
    constexpr ColorRGBA operator+(const ColorRGBA& o) const { return ColorRGBA(r + o.r, g + o.g, b + o.b, a + o.a); }
    constexpr ColorRGBA operator-(const ColorRGBA& o) const { return ColorRGBA(r - o.r, g - o.g, b - o.b, a - o.a); }
    constexpr ColorRGBA operator*(float s) const { return ColorRGBA(r * s, g * s, b * s, a * s); }
    constexpr bool operator==(const ColorRGBA& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
    constexpr bool operator!=(const ColorRGBA& o) const { return !(*this == o); }
};

// Colour as four unsigned bytes r, g, b, a in that memory order. Stored data
// keeps it as one 32-bit word whose bytes are r, g, b, a in memory order on
// either byte order; GetUInt32 reads the word on this (little-endian) machine,
// so r is its lowest byte.
struct PackedColorRGBA
{
    uint8_t r, g, b, a;

    constexpr PackedColorRGBA() : r(0), g(0), b(0), a(0) {}
    constexpr PackedColorRGBA(uint8_t inR, uint8_t inG, uint8_t inB, uint8_t inA = 255) : r(inR), g(inG), b(inB), a(inA) {}
    static PackedColorRGBA FromUInt32(uint32_t word)
    {
        PackedColorRGBA c;
        std::memcpy(static_cast<void*>(&c), &word, 4);
        return c;
    }

    uint32_t GetUInt32() const
    {
        uint32_t word;
        std::memcpy(&word, this, 4);
        return word;
    }
    uint8_t& operator[](int i) { return (&r)[i]; }
    const uint8_t& operator[](int i) const { return (&r)[i]; }
    constexpr bool operator==(const PackedColorRGBA& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
    constexpr bool operator!=(const PackedColorRGBA& o) const { return !(*this == o); }
};

static_assert(sizeof(PackedColorRGBA) == 4, "packed colour is four bytes");
static_assert(sizeof(ColorRGBA) == 16, "float colour is four floats");

typedef PackedColorRGBA ColorRGBA32;
