#pragma once

// The text-mesh cache. Text drawn every frame (TextMesh, GUIText, the labels
// of the immediate-mode GUI) is laid out once per distinct text and settings
// into a mesh kept in one process-wide cache, with the per-character cursor
// positions that text fields need for the caret and mouse hits.
//
// Entries are made by TextMeshGenerator::Get and refreshed by every hit and
// draw (their last-used frame is the time manager's frame count). The frame
// routine drops entries unused for more than 5 frames
// (GarbageCollectTextMeshes); a font texture rebuild and the engine's
// clean-up drop them all (FlushTextMeshCache). A caller must not keep an
// entry across frames without asking Get again.
//
// Main thread only; no lock.

#include <vector>

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Memory/dynamic_array.h"
#include "Runtime/Text/UTF16String.h"

class Font;
class Mesh;
class VertexChannelBindings;

// Anchor 9 of a look-up: any anchor.
enum
{
    kTextAnchorAny = 9,
    kTextAlignmentFromAnchor = 3
};

// Anchors 0, 3, 6 left; 1, 4, 7 centre; 2, 5, 8 right.
int AlignmentFromAnchor(int anchor);

class TextMeshGenerator
{
public:
    // The entry of the text and settings, laid out on a miss. A null font is
    // the built-in one; null only when there is no font at all.
    static TextMeshGenerator* Get(const UTF16String& text, Font* font, int anchor, int alignment, float wrapWidth,
                                  float tabSize, float lineSpacing, bool richText, bool pixelCorrect,
                                  ColorRGBA32 color, int fontSize, int fontStyle);

    ~TextMeshGenerator();
    TextMeshGenerator(const TextMeshGenerator&) = delete;
    TextMeshGenerator& operator=(const TextMeshGenerator&) = delete;

    // Where the text's origin goes inside the rectangle, by anchor.
    Vector2f GetTextOffset(const Rectf& rectangle) const;
    Vector2f GetCursorPosition(const Rectf& rectangle, int index) const;
    int GetCursorIndexAtPosition(const Rectf& rectangle, const Vector2f& point) const;
    // Copies the mesh into the device's dynamic buffer and draws it.
    void RenderRaw(const VertexChannelBindings& channels);

    Mesh* GetMesh() const;
    // The bounds' width and height.
    Vector2f GetSize() const { return Vector2f(m_Bounds.width, m_Bounds.height); }
    const Rectf& GetBounds() const { return m_Bounds; }
    const dynamic_array<Vector2f>& GetCursorPositions() const { return m_CursorPositions; }
    const UTF16String& GetText() const { return m_Text; }
    int GetFontInstanceID() const { return m_FontInstanceID; }
    int GetAnchor() const { return m_Anchor; }
    int GetAlignment() const { return m_Alignment; }
    float GetWrapWidth() const { return m_WrapWidth; }
    float GetTabSize() const { return m_TabSize; }
    float GetLineSpacing() const { return m_LineSpacing; }
    int GetFontSize() const { return m_FontSize; }
    int GetFontStyle() const { return m_FontStyle; }
    bool GetRichText() const { return m_RichText; }
    bool GetPixelCorrect() const { return m_PixelCorrect; }
    ColorRGBA32 GetColor() const { return m_Color; }
    int GetLastUsedFrame() const { return m_LastUsedFrame; }

    // Made only by Get (through the allocator, hence public).
    TextMeshGenerator() = default;

private:
    bool Matches(int fontID, int anchor, int alignment, float wrapWidth, float tabSize, float lineSpacing,
                 const UTF16String& text, int fontSize, int fontStyle, bool richText, bool pixelCorrect,
                 ColorRGBA32 color) const;
    void Generate(Font& font);

    UTF16String m_Text;
    int m_FontInstanceID = 0;
    int m_Anchor = 0;
    int m_Alignment = 0;
    float m_WrapWidth = 0;
    float m_TabSize = 4;
    float m_LineSpacing = 1;
    int m_FontSize = 0;
    int m_FontStyle = 0;
    bool m_RichText = false;
    bool m_PixelCorrect = false;
    ColorRGBA32 m_Color;
    Rectf m_Bounds;
    int m_MeshInstanceID = 0;
    dynamic_array<Vector2f> m_CursorPositions;
    int m_LastUsedFrame = 0;
};

// Frees the entries whose last use is more than `frames` frames ago (the
// frame routine passes 5); the others keep their order.
void GarbageCollectTextMeshes(int frames = 5);
// Destroys every entry.
void FlushTextMeshCache();
// The number of entries (tests).
size_t GetTextMeshCacheSize();
// The built-in font "Arial.ttf", looked up once and remembered.
Font* GetDefaultFont();
