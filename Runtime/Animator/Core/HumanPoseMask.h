#pragma once

// HumanPoseMask: 64 bits of humanoid body parts (bit 0 the root, 1-52 the
// muscles, 53-56 the IK goals, 57 the left hand, 58 the right hand), bit n
// in word0 below 32, else in word1. Stored as "word0" then "word1" by the
// controller's layers.

#include "Runtime/Serialize/SerializationTypes.h"

struct HumanPoseMask
{
    UInt32 word0 = 0;
    UInt32 word1 = 0;

    bool Test(int bit) const { return bit < 32 ? (word0 >> bit) & 1u : (word1 >> (bit - 32)) & 1u; }
    void Set(int bit, bool on = true)
    {
        UInt32& word = bit < 32 ? word0 : word1;
        const UInt32 flag = 1u << (bit % 32);
        word = on ? word | flag : word & ~flag;
    }
    bool operator==(const HumanPoseMask& other) const { return word0 == other.word0 && word1 == other.word1; }

    static const char* GetTypeString() { return "HumanPoseMask"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(word0, "word0");
        transfer.Transfer(word1, "word1");
    }
};
