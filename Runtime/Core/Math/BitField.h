#pragma once

#include <cstdint>

// A layer mask: bit n stands for layer n. Plain data; its stored form is one
// 4-byte word "m_Bits" (the serialization layer describes it).
struct BitField
{
    uint32_t m_Bits = 0;

    constexpr BitField() = default;
    constexpr explicit BitField(uint32_t bits) : m_Bits(bits) {}
    bool operator==(const BitField& o) const { return m_Bits == o.m_Bits; }
};
