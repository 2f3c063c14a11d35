/*
 * Turns text and its settings into meshes and keeps the results in one process-wide list, so that
 * equal requests share one layout. Get normalises its arguments, scans the list and, on a miss,
 * makes an entry whose Generate runs the layout, fills the mesh and stores bounds and cursor
 * positions. The anchor, caret and hit queries work from those stored results, while RenderRaw
 * copies the mesh to the device. Hits and draws stamp the entry with the current frame, and the
 * garbage collection drops entries whose stamp is too old.
 */
#include "Runtime/Text/TextMeshGenerator.h"

// A look-up is a linear scan, cheap comparisons first (font, anchor, the
// floats) and the text last. An entry owns its mesh (hidden, never saved)
// by instance id, so that a mesh destroyed by someone else is made anew
// instead of touched.

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Objects/PPtr.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Interfaces/TimeInterface.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/TextLayout.h"

namespace
{
constexpr int kHideAndDontSave = 13;

struct TextMeshCache
{
    // Owning raw pointers: an entry leaves the list only through GarbageCollectTextMeshes or
    // FlushTextMeshCache, which delete it.
    std::vector<TextMeshGenerator*> entries;
    // Kept as an id, not a pointer, so that a font destroyed since is noticed when the id no
    // longer resolves.
    int defaultFontInstanceID = 0;
};
TextMeshCache s_Cache;

// Before the objects go (the entries' meshes are objects).
void ResetTextMeshCache()
{
    // The flush must come first: assigning a fresh cache over a filled list would lose the
    // pointers without deleting the entries or their meshes.
    FlushTextMeshCache();
    s_Cache = TextMeshCache();
}
const bool s_TextMeshCacheResetRegistered = RegisterStateReset(ResetTextMeshCache, kStateResetSubsystems + 3);

int CurrentFrame()
{
    return GetTimeInterface().GetFrameCount();
}

// Halves go up, also below zero: 2.5 gives 3 and -2.5 gives -2.
float RoundIf(bool round, float value)
{
    return round ? std::floor(value + 0.5f) : value;
}
} // namespace

int AlignmentFromAnchor(int anchor)
{
    // The second modulo keeps negative anchors in 0-2, since C++ gives -1 % 3 as -1: anchor -1
    // becomes 2, anchor 7 becomes 1.
    return ((anchor % 3) + 3) % 3;
}

Font* GetDefaultFont()
{
    if (s_Cache.defaultFontInstanceID != 0)
        if (Font* font = PPtr<Font>(s_Cache.defaultFontInstanceID).Resolve())
            return font;
    Font* font = GetBuiltinFont();
    // When no font is found 0 is stored, so the next call looks again instead of remembering the
    // failure.
    s_Cache.defaultFontInstanceID = font ? font->GetInstanceID() : 0;
    return font;
}

TextMeshGenerator::~TextMeshGenerator()
{
    if (Object* mesh = Object::FindByInstanceID(m_MeshInstanceID))
        Object::DestroyByInstanceID(mesh->GetInstanceID());
}

Mesh* TextMeshGenerator::GetMesh() const
{
    Object* mesh = Object::FindByInstanceID(m_MeshInstanceID);
    // The type is checked before the cast; an id that names no mesh gives null, and Generate then
    // makes a new one.
    return mesh && mesh->IsDerivedFrom(ClassID::Mesh) ? static_cast<Mesh*>(mesh) : nullptr;
}

bool TextMeshGenerator::Matches(int fontID, int anchor, int alignment, float wrapWidth, float tabSize,
                                float lineSpacing, const UTF16String& text, int fontSize, int fontStyle,
                                bool richText, bool pixelCorrect, ColorRGBA32 color) const
{
    if (m_FontInstanceID != fontID)
        return false;
    // A look-up with kTextAnchorAny skips the alignment too, so it can return an entry laid out
    // for another anchor and alignment.
    if (anchor != kTextAnchorAny && (m_Anchor != anchor || m_Alignment != alignment))
        return false;
    // The floats are compared exactly: the slightest difference in width, tab size or spacing gets
    // an entry of its own.
    if (m_WrapWidth != wrapWidth || m_TabSize != tabSize || m_LineSpacing != lineSpacing)
        return false;
    if (m_FontSize != fontSize || m_FontStyle != fontStyle || m_RichText != richText ||
        m_PixelCorrect != pixelCorrect || m_Color != color)
        return false;
    return m_Text == text;
}

TextMeshGenerator* TextMeshGenerator::Get(const UTF16String& text, Font* font, int anchor, int alignment,
                                          float wrapWidth, float tabSize, float lineSpacing, bool richText,
                                          bool pixelCorrect, ColorRGBA32 color, int fontSize, int fontStyle)
{
    if (!font)
        font = GetDefaultFont();
    if (!font)
        return nullptr;
    bool overrideRefused = false;
    // A font that isn't dynamic has its overrides zeroed before the scan, so a request for size 20
    // shares the entry of the same text at size 0.
    if (!font->IsDynamic() && (fontSize != 0 || fontStyle != 0))
    {
        fontSize = 0;
        fontStyle = 0;
        overrideRefused = true;
    }
    // Resolved before the scan, so that asking for "from anchor" with anchor 4 and asking for
    // alignment 1 with anchor 4 find the same entry.
    if (alignment == kTextAlignmentFromAnchor)
        alignment = AlignmentFromAnchor(anchor);

    const int fontID = font->GetInstanceID();
    for (TextMeshGenerator* entry : s_Cache.entries)
    {
        if (entry->Matches(fontID, anchor, alignment, wrapWidth, tabSize, lineSpacing, text, fontSize, fontStyle,
                           richText, pixelCorrect, color))
        {
            entry->m_LastUsedFrame = CurrentFrame();
            return entry;
        }
    }
    // Warned only on a miss: text that stays cached and is asked for every frame doesn't repeat
    // the message.
    if (overrideRefused)
        WarningString("Font size and style overrides are only supported for dynamic fonts.");

    TextMeshGenerator* entry = KAVIO_NEW(TextMeshGenerator, kMemFont);
    entry->m_Text = text;
    entry->m_FontInstanceID = fontID;
    // "Any" is a look-up wildcard and is never stored; the entry takes the upper left anchor, 0,
    // which GetTextOffset can place.
    entry->m_Anchor = anchor == kTextAnchorAny ? 0 : anchor;
    entry->m_Alignment = alignment;
    entry->m_WrapWidth = wrapWidth;
    entry->m_TabSize = tabSize;
    entry->m_LineSpacing = lineSpacing;
    entry->m_FontSize = fontSize;
    entry->m_FontStyle = fontStyle;
    entry->m_RichText = richText;
    entry->m_PixelCorrect = pixelCorrect;
    entry->m_Color = color;
    entry->m_LastUsedFrame = CurrentFrame();
    // The entry joins the list only once it is laid out, so a cache flush during Generate can't
    // delete the entry being built.
    entry->Generate(*font);
    s_Cache.entries.push_back(entry);
    return entry;
}

void TextMeshGenerator::Generate(Font& font)
{
    const int length = m_Text.GetLength();
    // Room for four vertices per UTF-16 unit and four spare: 5 units give 24. The layout is told
    // this capacity below.
    dynamic_array<TextVertex> vertices(size_t(length) * 4 + 4, kMemDynamicArray);

    TextLayoutInput input;
    // Borrowed, not copied: m_Text must stay unchanged until the layout is done with it.
    input.text = UTF16String::Borrow(m_Text.GetText(), length);
    input.font = &font;
    input.color = m_Color;
    input.fontSize = m_FontSize;
    input.fontStyle = m_FontStyle;
    input.extentsWidth = m_WrapWidth;
    input.extentsHeight = FLT_MAX;
    input.richText = m_RichText;
    input.lineSpacing = m_LineSpacing;
    input.alignment = m_Alignment;
    // Clamped before the cast because converting a float outside int's range is undefined. The
    // upper limit is the largest float below 2^31; 2147483647 itself would round up to 2^31.
    input.tabSize = int(std::clamp(m_TabSize, -2147483648.0f, 2147483520.0f));
    input.pixelCorrect = m_PixelCorrect;
    input.scale = 1;
    input.deviceColorOrder = true;
    input.vertices = vertices.data();
    input.vertexCapacity = int(vertices.size());

    TextLayout layout(input);
    layout.Prepare();
    layout.Generate();
    m_Bounds = layout.GetBounds();

    Mesh* mesh = GetMesh();
    if (!mesh)
    {
        mesh = static_cast<Mesh*>(Object::Produce(ClassID::Mesh, 0, kMemBaseObject, kCreateObjectDefault));
        mesh->Reset();
        mesh->AwakeAfterLoad(AwakeFromLoadMode::kInstantiateOrCreate);
        mesh->SetHideFlags(kHideAndDontSave);
        mesh->MarkDynamic();
        // From here on the mesh is reached through this id; the destructor uses it to destroy the
        // mesh with the entry.
        m_MeshInstanceID = mesh->GetInstanceID();
    }
    else
        mesh->Clear(false);

    // The count comes from the layout, not from the buffer's size, which is only an upper limit.
    const uint32_t vertexCount = uint32_t(layout.GetVertexCount());
    const uint32_t channels = kVertexBit | kColorBit | kTexCoord0Bit;
    mesh->ResizeVertices(vertexCount, channels, kVertexStreamsDefault, kVertexChannelsDefault);
    // The layout wrote the device's colour order; the mesh is told so by
    // turning the colours back and letting it swizzle them itself.
    const bool swizzled = GetGraphicsCaps().needsToSwizzleVertexColors;
    const StridedData positions = mesh->GetVertexBegin();
    const StridedData colors = mesh->GetColorBegin();
    const StridedData uvs = mesh->GetUvBegin(0);
    // Copies field by field through the mesh's strided pointers, so this loop doesn't depend on
    // how the mesh interleaves its channels.
    for (uint32_t v = 0; v < vertexCount && positions.pointer; ++v)
    {
        const TextVertex& vertex = vertices[v];
        ColorRGBA32 color = vertex.color;
        if (swizzled)
            std::swap(color.r, color.b);
        std::memcpy(positions.At(v), &vertex.position, sizeof(Vector3f));
        std::memcpy(colors.At(v), &color, sizeof(ColorRGBA32));
        std::memcpy(uvs.At(v), &vertex.uv, sizeof(Vector2f));
    }
    // Must follow the loop, which left the colours in plain RGBA order.
    mesh->SwizzleVertexColorsIfNeeded();

    const int materials = layout.GetMaterialCount();
    // One submesh per material of the layout. A material without indices keeps its empty submesh,
    // so submesh m still belongs to material m.
    mesh->SetSubMeshCount(unsigned(materials));
    for (int m = 0; m < materials; ++m)
    {
        const dynamic_array<uint16_t>& indices = layout.GetIndices(m);
        if (!indices.empty())
            mesh->SetIndices(indices.data(), unsigned(indices.size()), unsigned(m), kTopologyTriangles,
                             kSetIndices16Bit);
    }
    AABB bounds;
    // The text is flat, so the box has no depth: both corners lie at z 0.
    bounds.SetFromMinMax(Vector3f(m_Bounds.x, m_Bounds.y, 0),
                         Vector3f(m_Bounds.x + m_Bounds.width, m_Bounds.y + m_Bounds.height, 0));
    mesh->SetBounds(bounds);
    mesh->SetChannelsDirty(channels, true);

    // Copied out because the layout, a local object, is gone when this returns.
    m_CursorPositions.assign(layout.GetCursorPositions().begin(), layout.GetCursorPositions().end());
}

Vector2f TextMeshGenerator::GetTextOffset(const Rectf& r) const
{
    // Only the height is subtracted. Horizontally the offset is the rectangle's left edge, middle
    // or right edge, whatever the text's width. With anchor 4, rectangle (10, 20, 100, 50) and
    // text height 20 it is x = 10 + 50 = 60 and y = 20 + 15 = 35.
    const float h = m_Bounds.height;
    Vector2f offset;
    switch (m_Anchor)
    {
    case 0: offset = Vector2f(r.x, r.y); break;
    case 1: offset = Vector2f(r.x + r.width * 0.5f, r.y); break;
    case 2: offset = Vector2f(r.x + r.width, r.y); break;
    case 3: offset = Vector2f(r.x, r.y + (r.height - h) * 0.5f); break;
    case 4: offset = Vector2f(r.x + r.width * 0.5f, r.y + (r.height - h) * 0.5f); break;
    case 5: offset = Vector2f(r.x + r.width, r.y + (r.height - h) * 0.5f); break;
    case 6: offset = Vector2f(r.x, r.y + r.height - h); break;
    case 7: offset = Vector2f((r.x + (r.x + r.width)) * 0.5f, r.y + r.height - h); break;
    case 8: offset = Vector2f(r.x + r.width, r.y + r.height - h); break;
    default: offset = Vector2f(0, 0); break;
    }
    // Pixel-correct text is moved by whole units only, so the offset adds no fraction to the
    // laid-out positions.
    return Vector2f(RoundIf(m_PixelCorrect, offset.x), RoundIf(m_PixelCorrect, offset.y));
}

Vector2f TextMeshGenerator::GetCursorPosition(const Rectf& rectangle, int index) const
{
    if (m_CursorPositions.empty())
        return GetTextOffset(rectangle);
    // Limited by both the text's length and the stored positions: with 3 characters and 4
    // positions, index 9 becomes 3 and -1 becomes 0.
    index = std::clamp(index, 0, std::min(m_Text.GetLength(), int(m_CursorPositions.size()) - 1));
    return m_CursorPositions[size_t(index)] + GetTextOffset(rectangle);
}

// Binary search over the cursor positions, which relies on their being in reading order: rows by
// growing y, then x within a row. The rectangle's offset is taken off the point first, so the
// comparison is in the text's own space.
int TextMeshGenerator::GetCursorIndexAtPosition(const Rectf& rectangle, const Vector2f& point) const
{
    const Vector2f p = point - GetTextOffset(rectangle);
    const Font* font = PPtr<Font>(m_FontInstanceID).Resolve();
    const float h = RoundIf(m_PixelCorrect, font ? font->GetLineSpacing(m_FontSize) : 0.0f);
    const int count = int(m_CursorPositions.size());
    int lo = 0, hi = count - 1;
    while (lo <= hi)
    {
        const int mid = lo + (hi - lo) / 2;
        const Vector2f c = m_CursorPositions[size_t(mid)];
        // A position's row covers c.y up to, but not including, c.y + h. A point below it
        // continues in the later half, one above it in the earlier half.
        if (p.y - h >= c.y)
        {
            lo = mid + 1;
            continue;
        }
        if (p.y < c.y)
        {
            hi = mid - 1;
            continue;
        }
        const Vector2f next = m_CursorPositions[size_t(std::min(mid + 1, count - 1))];
        const Vector2f previous = m_CursorPositions[size_t(std::max(mid - 1, 0))];
        // A neighbour on another row counts as very far away, so the first and last positions of a
        // row also take the points beyond them.
        const float nextX = next.y == c.y ? next.x : 10000.0f;
        const float previousX = previous.y == c.y ? previous.x : -10000.0f;
        // Each position owns the span between the midpoints to its neighbours. With x at 0, 10 and
        // 20, position 1 owns 5 to 15: a point at 14 gives 1, at 16 gives 2.
        if (p.x > (c.x + nextX) * 0.5f)
            lo = mid + 1;
        else if (p.x < (c.x + previousX) * 0.5f)
            hi = mid - 1;
        else
            return mid;
    }
    // No position claimed the point: hi is the last one before it. It is -1 when the point
    // precedes them all or there are none, which gives 0.
    return hi >= 0 ? hi : 0;
}

void TextMeshGenerator::RenderRaw(const VertexChannelBindings& channels)
{
    // Stamped before the early returns, so a request that draws nothing still keeps the entry from
    // being collected.
    m_LastUsedFrame = CurrentFrame();
    Mesh* mesh = GetMesh();
    if (!mesh || !IsGfxDevice())
        return;
    const uint32_t vertexCount = mesh->GetVertexCount();
    const uint32_t indexCount = mesh->GetIndexBufferSize();
    const uint8_t* vertexData = mesh->GetVertexData().GetDataPtr();
    // The vertices are copied below as one block, which is right only if stream 0 has exactly
    // TextVertex's stride; any other layout isn't drawn.
    if (vertexCount == 0 || indexCount == 0 || !vertexData ||
        mesh->GetVertexData().GetStream(0).stride != sizeof(TextVertex))
        return;
    DynamicVBO& buffer = GetGfxDevice().GetDynamicVBO();
    void* vertices = nullptr;
    void* indices = nullptr;
    if (!buffer.GetChunk(kVertexBit | kColorBit | kTexCoord0Bit, int(vertexCount), int(indexCount),
                         DynamicVBO::kDrawIndexedTriangles, &vertices, &indices))
        return;
    std::memcpy(vertices, vertexData, size_t(vertexCount) * sizeof(TextVertex));
    std::memcpy(indices, mesh->GetIndexBuffer().data(), size_t(indexCount) * sizeof(uint16_t));
    // The chunk is released with the counts actually written before it is drawn.
    buffer.ReleaseChunk(int(vertexCount), int(indexCount));
    buffer.DrawChunk(channels);
}

void GarbageCollectTextMeshes(int frames)
{
    const int frame = CurrentFrame();
    std::vector<TextMeshGenerator*>& entries = s_Cache.entries;
    // Walks backwards so that erasing entry i moves only entries already looked at.
    for (size_t i = entries.size(); i-- > 0;)
    {
        // With frames 5, an entry last used in frame 100 survives frame 105 and goes in frame 106.
        if (frame - entries[i]->GetLastUsedFrame() > frames)
        {
            KAVIO_DELETE(entries[i], kMemFont);
            entries.erase(entries.begin() + std::ptrdiff_t(i));
        }
    }
}

// Pointers that Get returned earlier dangle after this call; the next Get lays the text out again.
void FlushTextMeshCache()
{
    // Taken out first: destroying a mesh may reach back here.
    std::vector<TextMeshGenerator*> entries;
    entries.swap(s_Cache.entries);
    for (TextMeshGenerator* entry : entries)
        KAVIO_DELETE(entry, kMemFont);
}

size_t GetTextMeshCacheSize()
{
    return s_Cache.entries.size();
}
