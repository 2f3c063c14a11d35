/*
 * Keeps type trees consistent when they are copied, compares, searches and prints them, and works
 * out how many bytes a node's stored data takes. The measurer flattens a subtree once into steps,
 * each a run of known bytes followed by at most one array, and keeps them per node. Measuring then
 * replays the steps against the reader, reading just the array counts. Positions that would leave
 * any real range saturate, so bad data shows up as a position past the end.
 */
#include "Runtime/Serialize/TypeTree.h"

#include <cstring>

#include "Runtime/Core/Utilities/Word.h"
#include "Runtime/Serialize/CachedBlockReader.h"
#include "Runtime/Serialize/SwapEndianBytes.h"

TypeTree::TypeTree(const TypeTree& other)
    : m_Children(other.m_Children), m_Father(nullptr), m_Type(other.m_Type), m_Name(other.m_Name),
      m_ByteSize(other.m_ByteSize), m_Index(other.m_Index), m_IsArray(other.m_IsArray), m_Version(other.m_Version),
      m_MetaFlag(other.m_MetaFlag), m_ByteOffset(other.m_ByteOffset), m_DirectPtr(other.m_DirectPtr)
{
    FixFathers();
}

TypeTree& TypeTree::operator=(const TypeTree& other)
{
    if (this == &other)
        return *this;
    TypeTreeList children(other.m_Children); // other may be one of our own descendants
    // The old children live on in the local list until return, so other stays readable below even
    // when it was one of them. m_Father is left alone, because this node keeps its place in its
    // own tree.
    m_Children.swap(children);
    m_Type = other.m_Type;
    m_Name = other.m_Name;
    m_ByteSize = other.m_ByteSize;
    m_Index = other.m_Index;
    m_IsArray = other.m_IsArray;
    m_Version = other.m_Version;
    m_MetaFlag = other.m_MetaFlag;
    m_ByteOffset = other.m_ByteOffset;
    m_DirectPtr = other.m_DirectPtr;
    FixFathers();
    return *this;
}

// Copied children arrive with a null m_Father, so each copy has to relink its subtree.
void TypeTree::FixFathers()
{
    for (TypeTree& child : m_Children)
    {
        child.m_Father = this;
        child.FixFathers();
    }
}

void TypeTree::Reset()
{
    m_Children.clear();
    m_Father = nullptr;
    m_Type.clear();
    m_Name.clear();
    m_ByteSize = -1;
    m_Index = -1;
    m_IsArray = 0;
    m_Version = 1;
    m_MetaFlag = 0;
    m_ByteOffset = -1;
    m_DirectPtr = nullptr;
}

TypeTree& TypeTree::AddChild()
{
    m_Children.emplace_back();
    TypeTree& child = m_Children.back();
    child.m_Father = this;
    return child;
}

// m_Index, m_IsArray, m_ByteOffset, m_DirectPtr and the meta flags other than kMetaAlignBytes take
// no part in the comparison; the order of the children does.
bool TypeTreesEqual(const TypeTree& a, const TypeTree& b)
{
    if (a.m_ByteSize != b.m_ByteSize || a.m_Name != b.m_Name || a.m_Type != b.m_Type || a.m_Version != b.m_Version)
        return false;
    if ((a.m_MetaFlag & kMetaAlignBytes) != (b.m_MetaFlag & kMetaAlignBytes))
        return false;
    if (a.m_Children.size() != b.m_Children.size())
        return false;
    auto j = b.m_Children.begin();
    for (auto i = a.m_Children.begin(); i != a.m_Children.end(); ++i, ++j)
        if (!TypeTreesEqual(*i, *j))
            return false;
    return true;
}

const TypeTree* FindNodeByPath(const TypeTree& root, const char* path)
{
    const TypeTree* node = &root;
    const char* component = path;
    while (true)
    {
        const char* dot = strchr(component, '.');
        // A component is not zero-terminated at a dot, so lengths are compared first: in "a.bc"
        // the first is 1 long, the next 2. The root's own name is not part of the path.
        size_t length = dot ? size_t(dot - component) : strlen(component);
        const TypeTree* hit = nullptr;
        for (const TypeTree& child : node->m_Children)
            if (child.m_Name.size() == length && memcmp(child.m_Name.data(), component, length) == 0)
            {
                hit = &child;
                break;
            }
        if (hit == nullptr)
            return nullptr;
        node = hit;
        if (dot == nullptr)
            return node;
        component = dot + 1;
    }
}

namespace
{
// Positions saturate here: far beyond any real range, far from overflowing.
const size_t kBeyondAnyRange = SIZE_MAX / 4;

void Advance(size_t& position, UInt64 n)
{
    // Comparing with the room left, not with the sum, keeps the test itself from overflowing; a
    // saturated position stays saturated.
    if (position >= kBeyondAnyRange || n >= kBeyondAnyRange - position)
        position = kBeyondAnyRange;
    else
        position += size_t(n);
}
}

namespace
{
// Entry p is the length of a run that starts at phase p, its position modulo 4 from the alignment
// origin. Padding depends on the start, so all four lengths are kept.
typedef UInt64 RunBytes[4];

void AddBytes(RunBytes& run, UInt64 n)
{
    for (UInt64& bytes : run)
        bytes = bytes >= kBeyondAnyRange || n >= kBeyondAnyRange - bytes ? UInt64(kBeyondAnyRange) : bytes + n;
}

// Pads each entry to the next multiple of 4: a run of 2 bytes from phase 1 ends at 3, takes 1 more
// and becomes 3; from phase 0 it becomes 4.
void AddAlignment(RunBytes& run)
{
    for (UInt64 phase = 0; phase < 4; ++phase)
        if (run[phase] < kBeyondAnyRange)
            run[phase] += (4 - ((phase + run[phase]) & 3)) & 3;
}

bool IsMeasuredAsOneSize(const TypeTree& node)
{
    return node.m_ByteSize != -1 && (node.m_MetaFlag & kMetaAnyChildAligns) == 0;
}

// Position relative to the alignment origin, modulo 4.
size_t PhaseOf(const CachedBlockReader& reader, size_t position)
{
    return (4 - (reader.AlignedPosition(position) - position)) & 3;
}
} // namespace

const StoredNodeMeasurer::Shape& StoredNodeMeasurer::ShapeOf(const TypeTree& node)
{
    // Shapes are kept by node address, so the tree must neither change nor go away while the
    // measurer is in use.
    auto found = m_Shapes.find(&node);
    if (found != m_Shapes.end())
        return found->second;
    Shape shape;
    Step current {{0, 0, 0, 0}, nullptr};
    // Iterative walk of the node's subtree, arrays not entered.
    struct Pending
    {
        const TypeTree* node;
        TypeTree::const_iterator next;
    };
    auto enter = [&](const TypeTree& at, std::vector<Pending>& stack) {
        if (IsMeasuredAsOneSize(at))
            AddBytes(current.bytes, UInt64(UInt32(at.m_ByteSize)));
        else if (at.m_IsArray && !at.m_Children.empty())
        {
            // An array ends the current step, since its length is known only from the data;
            // alignment after it falls into the next step. An array node without children does not
            // come here, as MeasureArray needs an element node.
            current.array = &at;
            shape.push_back(current);
            current = Step {{0, 0, 0, 0}, nullptr};
        }
        else
        {
            stack.push_back(Pending {&at, at.m_Children.begin()});
            return;
        }
        if (at.m_MetaFlag & kMetaAlignBytes)
            AddAlignment(current.bytes);
    };
    std::vector<Pending> stack;
    enter(node, stack);
    while (!stack.empty())
    {
        Pending& top = stack.back();
        if (top.next == top.node->m_Children.end())
        {
            const TypeTree* done = top.node;
            stack.pop_back();
            if (done->m_MetaFlag & kMetaAlignBytes)
                AddAlignment(current.bytes);
            continue;
        }
        // The iterator moves on before enter is called, whose push_back may move the stack's
        // storage and leave top dangling.
        const TypeTree& child = *top.next++;
        enter(child, stack);
    }
    shape.push_back(current);
    return m_Shapes.emplace(&node, std::move(shape)).first->second;
}

void StoredNodeMeasurer::MeasureShape(const Shape& shape, CachedBlockReader& reader, size_t& position, bool bigEndian)
{
    for (const Step& step : shape)
    {
        if (position >= kBeyondAnyRange)
            return;
        // The phase is taken from the real position, as an array before this step can end at any
        // phase.
        Advance(position, step.bytes[PhaseOf(reader, position)]);
        if (!step.array)
            continue;
        if (position >= reader.GetRangeEnd())
        {
            Advance(position, 1); // no count can be stored here
            return;
        }
        MeasureArray(*step.array, reader, position, bigEndian);
    }
}

void StoredNodeMeasurer::MeasureArray(const TypeTree& array, CachedBlockReader& reader, size_t& position, bool bigEndian)
{
    SInt32 count = 0;
    reader.SetPosition(position);
    reader.Read(count);
    if (bigEndian)
        SwapEndianBytes(count);
    const TypeTree& element = array.m_Children.back();
    size_t dataStart = position;
    Advance(dataStart, 4);
    const size_t rangeEnd = reader.GetRangeEnd();
    const size_t remaining = rangeEnd > dataStart ? rangeEnd - dataStart : 0;
    // Elements of varying size are measured one by one, so a count larger than the bytes left is
    // refused before looping: with 10 bytes left, a count of 11 saturates the position. Fixed-size
    // elements need just one multiplication, which fits in 64 bits.
    if (count < 0 || (count > 0 && UInt64(count) > remaining && !element.IsFixedSize()))
    {
        position = kBeyondAnyRange;
        return;
    }
    position = dataStart;
    if (element.IsFixedSize())
    {
        Advance(position, UInt64(UInt32(element.m_ByteSize)) * UInt64(count));
        return;
    }
    // Nested arrays may add shapes while this reference is in use, so m_Shapes must keep
    // references valid on insertion.
    const Shape& shape = ShapeOf(element);
    for (SInt32 i = 0; i < count && position <= rangeEnd; ++i)
    {
        const size_t before = position;
        MeasureShape(shape, reader, position, bigEndian);
        if (position == before)
            break; // the element occupies nothing at this phase: nor will the rest
    }
}

void StoredNodeMeasurer::Measure(const TypeTree& node, CachedBlockReader& reader, size_t& position, bool bigEndian)
{
    if (position >= reader.GetRangeEnd())
    {
        // Nothing of this node can be stored: any length puts the position
        // past the end, which the next read reports.
        if (node.m_ByteSize != 0 || !node.m_Children.empty())
            Advance(position, node.m_ByteSize > 0 ? UInt64(node.m_ByteSize) : 1);
        return;
    }
    if (IsMeasuredAsOneSize(node))
    {
        Advance(position, UInt64(UInt32(node.m_ByteSize)));
        if ((node.m_MetaFlag & kMetaAlignBytes) && position < kBeyondAnyRange)
            position = reader.AlignedPosition(position);
        return;
    }
    MeasureShape(ShapeOf(node), reader, position, bigEndian);
}

size_t MinimumStoredSize(const TypeTree& node)
{
    // An array needs at least its 4-byte count. Padding is not added, so the result is a lower
    // bound: an int beside an array in a node of size -1 gives 4 + 4 = 8.
    if (node.m_IsArray)
        return 4;
    if (node.m_ByteSize != -1)
        return size_t(UInt32(node.m_ByteSize));
    size_t sum = 0;
    for (const TypeTree& child : node.m_Children)
    {
        const size_t part = MinimumStoredSize(child);
        sum = part >= kBeyondAnyRange - sum ? kBeyondAnyRange : sum + part;
    }
    return sum;
}

size_t StoredNodeMeasurer::MinimumSize(const TypeTree& node)
{
    auto found = m_MinimumSizes.find(&node);
    if (found != m_MinimumSizes.end())
        return found->second;
    const size_t size = MinimumStoredSize(node);
    m_MinimumSizes.emplace(&node, size);
    return size;
}

// The shapes found are dropped on return; for many nodes of one tree, a single StoredNodeMeasurer
// reuses them.
void MeasureStoredNode(const TypeTree& node, CachedBlockReader& reader, size_t& position, bool bigEndian)
{
    StoredNodeMeasurer measurer;
    measurer.Measure(node, reader, position, bigEndian);
}

namespace
{
void AppendNode(const TypeTree& node, int depth, std::string& out)
{
    out.append(size_t(depth) * 2, ' ');
    out += Format("%s %s // ByteSize %d, Index %d, IsArray %d, Version %d, MetaFlag 0x%x\n", node.m_Type.c_str(),
                  node.m_Name.c_str(), node.m_ByteSize, node.m_Index, node.m_IsArray, node.m_Version, node.m_MetaFlag);
    for (const TypeTree& child : node.m_Children)
        AppendNode(child, depth + 1, out);
}
}

std::string TypeTreeToString(const TypeTree& root)
{
    std::string out;
    AppendNode(root, 0, out);
    return out;
}
