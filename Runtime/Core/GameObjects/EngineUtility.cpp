/*
 * Copies and frees the event record's command text, merges equal vertex positions through a hash
 * table, and converts or compares floats, colours and boxes. Copying, assigning and destroying an
 * event all go through SetCommandString, the one place that allocates or frees the text. The
 * remaining functions keep no state between calls.
 */
#include "Runtime/Core/GameObjects/EngineUtility.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "Runtime/Core/Memory/MemoryMacros.h"

// Event ----------------------------------------------------------------------

Event::Event()
    : type(11), mousePosition(0.0f, 0.0f), delta(0.0f, 0.0f), button(0), modifiers(0), pressure(0.0f), clickCount(0),
      character(0), keycode(0), commandString(nullptr)
{
}

Event::Event(const Event& other)
    : type(other.type), mousePosition(other.mousePosition), delta(other.delta), button(other.button),
      modifiers(other.modifiers), pressure(other.pressure), clickCount(other.clickCount), character(other.character),
      keycode(other.keycode), commandString(nullptr)
{
    // SetCommandString frees whatever commandString holds, so the initialiser list has to set it
    // to null first.
    SetCommandString(other.commandString);
}

Event& Event::operator=(const Event& other)
{
    // Spares a needless copy and free of the text; SetCommandString itself would survive being
    // given its own string.
    if (this == &other)
        return *this;
    type = other.type;
    mousePosition = other.mousePosition;
    delta = other.delta;
    button = other.button;
    modifiers = other.modifiers;
    pressure = other.pressure;
    clickCount = other.clickCount;
    character = other.character;
    keycode = other.keycode;
    SetCommandString(other.commandString);
    return *this;
}

Event::~Event()
{
    SetCommandString(nullptr);
}

void Event::SetCommandString(const char* name)
{
    // Copied before the old text is freed: `name` may be the old text itself.
    char* copy = nullptr;
    if (name)
    {
        const size_t length = std::strlen(name);
        // One byte more than strlen counts, for the terminating zero that the memcpy below brings
        // along.
        copy = static_cast<char*>(KAVIO_MALLOC(kMemDefault, length + 1));
        std::memcpy(copy, name, length + 1);
    }
    if (commandString)
        KAVIO_FREE(kMemDefault, commandString);
    commandString = copy;
}

// Welding --------------------------------------------------------------------

bool WeldVertices(dynamic_array<Vector3f>& positions, dynamic_array<uint16_t>& indices, dynamic_array<uint16_t>& remap)
{
    const size_t count = positions.size();
    // Exactly 65536 vertices still fit: their numbers run from 0 to 65535, the range of uint16_t.
    if (count > 65536)
        return false;
    // The smallest power of two not below count, so that `bucketCount - 1` can serve as a bit
    // mask: 5 vertices give 8 buckets and mask 7, no vertices give 1 bucket.
    size_t bucketCount = 1;
    while (bucketCount < count)
        bucketCount <<= 1;
    // Heads of the bucket chains and the next links, as unique-vertex numbers; -1 ends a chain.
    dynamic_array<int> heads;
    heads.resize_initialized(bucketCount, -1);
    dynamic_array<int> next;
    next.resize_initialized(count, -1);
    // Indexed by old vertex number and giving the unique one. It is also filled when nothing
    // merges, and then maps each vertex to itself.
    remap.resize_uninitialized(count);

    int unique = 0;
    for (size_t j = 0; j < count; ++j)
    {
        const Vector3f position = positions[j];
        uint32_t bits[3];
        std::memcpy(bits, &position, sizeof(bits));
        uint32_t h = (bits[1] * 11u + bits[0] - bits[2] * 17u) & 0x7FFFFFFFu;
        h = (((h ^ (h >> 10)) >> 12) ^ h) & uint32_t(bucketCount - 1);
        int found = -1;
        for (int u = heads[h]; u != -1; u = next[size_t(u)])
        {
            const Vector3f& candidate = positions[size_t(u)];
            // NaN equals nothing, itself included, so a vertex with a NaN component is never
            // merged.
            if (candidate.x == position.x && candidate.y == position.y && candidate.z == position.z)
            {
                found = u;
                break;
            }
        }
        if (found == -1)
        {
            found = unique++;
            // Compacts in place. `found` is never above j, so no position still to be read is
            // overwritten. Positions A, B, A, C become A, B, C with remap 0, 1, 0, 2.
            positions[size_t(found)] = position;
            next[size_t(found)] = heads[h];
            heads[h] = found;
        }
        remap[j] = uint16_t(found);
    }
    if (size_t(unique) == count)
        return false;
    positions.resize_uninitialized(size_t(unique));
    for (size_t i = 0; i < indices.size(); ++i)
    {
        // An index outside the vertex range is left as it is.
        if (indices[i] < count)
            indices[i] = remap[indices[i]];
    }
    return true;
}

// Numbers and colours ----------------------------------------------------------

int TruncateFloatPlusHalf(float x)
{
    // Values outside int's range saturate and NaN gives 0, where the plain
    // conversion would be undefined.
    const float shifted = x + 0.5f;
    if (!(shifted == shifted))
        return 0;
    // The bound is 2^31 because INT32_MAX itself has no exact float.
    if (shifted >= 2147483648.0f)
        return INT32_MAX;
    if (shifted <= -2147483648.0f)
        return INT32_MIN;
    return int(shifted);
}

const float* FloatMinPtr(const float* a, const float* b)
{
    // With a NaN on either side the comparison is false and `a` is returned.
    return *b < *a ? b : a;
}

uint8_t NormalizedFloatToByte(float value)
{
    // NaN compares false both ways and lands on 0.
    const float clamped = value > 1.0f ? 1.0f : (value >= 0.0f ? value : 0.0f);
    // 0.5 gives 127.5 + 0.5 = 128; 1.0 gives 255.5, cut to 255, so the byte cannot overflow.
    return uint8_t(int(clamped * 255.0f + 0.5f));
}

void ColorRGBAfToRGBA32(const ColorRGBA& in, ColorRGBA32& out)
{
    out.r = NormalizedFloatToByte(in.r);
    out.g = NormalizedFloatToByte(in.g);
    out.b = NormalizedFloatToByte(in.b);
    out.a = NormalizedFloatToByte(in.a);
}

float AbsFloat(float value)
{
    return std::fabs(value);
}

bool ApproximatelyEqual(float a, float b, float epsilon)
{
    // Strictly less: an epsilon of 0 rejects even equal values, and NaN gives false.
    return std::fabs(a - b) < epsilon;
}

// Bounds ------------------------------------------------------------------------

bool BoundsOverlapAny(const Vector3f& min, const Vector3f& max, const AABB* boxes, int count)
{
    const Vector3f center = (min + max) * 0.5f;
    // The absolute value lets a caller pass the corners swapped on an axis.
    const Vector3f extent((std::fabs(max.x - min.x)) * 0.5f, (std::fabs(max.y - min.y)) * 0.5f,
                          (std::fabs(max.z - min.z)) * 0.5f);
    for (int i = 0; boxes && i < count; ++i)
    {
        const AABB& box = boxes[i];
        // Centre distance against summed half sizes, per axis: spans 0..2 and 2..4 have centres 1
        // and 3 and half sizes 1 and 1, and 2 <= 2 counts as overlap.
        if (std::fabs(center.x - box.m_Center.x) <= extent.x + box.m_Extent.x &&
            std::fabs(center.y - box.m_Center.y) <= extent.y + box.m_Extent.y &&
            std::fabs(center.z - box.m_Center.z) <= extent.z + box.m_Extent.z)
            return true;
    }
    return false;
}

MinMaxBounds MinMaxBoundsOfPointPairs(const PointPairRecord* records, int count)
{
    MinMaxBounds bounds;
    // A null array is treated like an empty one.
    for (int i = 0; records && i < count; ++i)
    {
        bounds.Encapsulate(records[i].a);
        bounds.Encapsulate(records[i].b);
    }
    return bounds;
}
