#pragma once

// Copying engine objects for the managed Instantiate calls.
//
// Copying a game object, or a component that has a game object, copies that
// game object's whole hierarchy: every component of every game object below
// it. Any other object (an asset) is copied alone. Every copy is made before
// any data moves; then each source is written to memory and read back into
// its copy, and every reference that points into the copied set is turned to
// the matching copy, so references inside the hierarchy land on the copies
// while references to anything outside keep their target. The result's name
// gets "(Clone)" appended; the copies are awakened last, with mode 4, so a
// script's Awake sees its data (and, for InstantiateObject, the placement).
//
// Main thread only. Null when nothing could be copied.

#include <cstddef>
#include <utility>
#include <vector>

#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector3.h"

class Object;

// (source instance id, copy instance id) pairs kept sorted by source id. A
// pair whose source is already present is not added again.
class InstanceIDRemap
{
public:
    InstanceIDRemap() { m_Pairs.reserve(64); }
    void Insert(int sourceID, int copyID);
    // The copy of a source id; any other id (0 included) comes back as is.
    int Remap(int instanceID) const;
    bool Contains(int sourceID) const;
    const std::vector<std::pair<int, int>>& Pairs() const { return m_Pairs; }

private:
    std::vector<std::pair<int, int>> m_Pairs;
};

Object* CloneObject(Object& source);
// The copy's transform (that of the copy, or of its game object for a
// component) gets the world position, then the world rotation, before any
// copy is awakened.
Object* InstantiateObject(Object& source, const Vector3f& position, const Quaternionf& rotation);
