#pragma once

// Small routines several subsystems share: the native input and GUI event
// record, welding of duplicate vertex positions, float-to-integer and colour
// conversions, and two bounding-box tests of the terrain collider. All are
// pure (callable from any thread) except where noted; none reports errors.
// ASCII lower-casing is Word.h's ToLower.

#include <cstdint>

#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Memory/dynamic_array.h"

// The native event behind the managed event class. A new event has type 11
// and every other field 0; copies own a duplicate of the command name.
struct Event
{
    int type;
    Vector2f mousePosition;
    Vector2f delta;
    int button;
    int modifiers;
    float pressure;
    int clickCount;
    uint16_t character;
    uint16_t keycode;
    char* commandString;

    Event();
    Event(const Event& other);
    Event& operator=(const Event& other);
    ~Event();
    // Replaces the command name with a copy of `name` (null clears it).
    void SetCommandString(const char* name);
};

// Merges vertices whose three position components compare equal; true when
// at least one vertex was merged (positions shrunk, indices rewritten). At
// most 65536 vertices (16-bit indices); with more nothing is changed.
bool WeldVertices(dynamic_array<Vector3f>& positions, dynamic_array<uint16_t>& indices, dynamic_array<uint16_t>& remap);

// x + 0.5 truncated toward zero: -1.7 gives -1, 2.5 gives 3.
int TruncateFloatPlusHalf(float x);
// The pointer to the lesser value; a on equality.
const float* FloatMinPtr(const float* a, const float* b);
// Clamped to [0, 1], times 255, plus 0.5, truncated.
uint8_t NormalizedFloatToByte(float value);
void ColorRGBAfToRGBA32(const ColorRGBA& in, ColorRGBA32& out);
float AbsFloat(float value);
// |a - b| < epsilon.
bool ApproximatelyEqual(float a, float b, float epsilon);

// True when the box (min and max corners) overlaps any of the boxes; touching
// counts as overlapping.
bool BoundsOverlapAny(const Vector3f& min, const Vector3f& max, const AABB* boxes, int count);
// One 32-bit word followed by two points.
struct PointPairRecord
{
    uint32_t word;
    Vector3f a;
    Vector3f b;
};
static_assert(sizeof(PointPairRecord) == 28, "PointPairRecord layout");
// Empty bounds (min +infinity, max -infinity) for no records.
MinMaxBounds MinMaxBoundsOfPointPairs(const PointPairRecord* records, int count);
