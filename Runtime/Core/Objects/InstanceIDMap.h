#pragma once

// The instance-id map: every registered live object by its instance id.
//
// A dense hash map with empty key -1 and deleted key -2 (so neither can ever be
// an instance id), Robert Jenkins' 32-bit integer mix as hash, the library's
// own growth (more than half full) and shrink (below a fifth, on the next
// insertion) limits, created with 131072 buckets so that large scene loads do
// not rehash repeatedly.
//
// Access rules are those of the object registry (BaseObject.h): writes under
// the object-registry lock; unlocked reads on the main thread only.

#include <cstdint>
#include <sparsehash/dense_hash_map>

class Object;

struct InstanceIDHashFunctor
{
    size_t operator()(int key) const
    {
        uint32_t a = uint32_t(key);
        a = (a + 0x7ed55d16u) + (a << 12);
        a = (a ^ 0xc761c23cu) ^ (a >> 19);
        a = (a + 0x165667b1u) + (a << 5);
        a = (a + 0xd3a2646cu) ^ (a << 9);
        a = (a + 0xfd7046c5u) + (a << 3);
        a = (a ^ 0xb55a4f09u) ^ (a >> 16);
        return a;
    }
};

typedef google::dense_hash_map<int, Object*, InstanceIDHashFunctor> InstanceIDMap;

enum
{
    kInstanceIDMapEmptyKey = -1,
    kInstanceIDMapDeletedKey = -2,
    kInstanceIDMapInitialBuckets = 0x20000
};
