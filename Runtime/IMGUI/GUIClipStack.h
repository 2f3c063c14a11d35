#pragma once

// The GUI clip stack: the nested clip areas a script pushed (scroll views,
// windows, groups) with their scroll offsets, the GUI matrix (GUI.matrix)
// and its inverse. It converts points and rectangles between clip-local and
// absolute (screen) coordinates, keeps the event's mouse position local to
// the top clip, tells whether the mouse lies inside it, and during a
// repaint sets the device's projection for the top clip and the clip
// texture's matrix with which the GUI shaders cut drawing off at the clip's
// edges (SetGUIClipRect).
//
// GUI coordinates are pixels, origin at the top left, y downwards. The
// stack lives from BeginOnEvent to EndOnEvent of one OnGUI (a balanced
// script leaves only the root entry); errors are logged and the operation
// skipped. Main thread only.

#include <vector>

#include "Runtime/Core/GameObjects/EngineUtility.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Core/Math/Vector2.h"

struct GUIClipEntry
{
    Rectf absoluteRect;    // absolute, cut by the parent's
    Rectf pushedRect;      // as pushed, in the parent's coordinates
    Vector2f scrollOffset; // reduced where the rect was cut at the parent's left or top
    Vector2f totalScrollOffset;
    Vector2f renderOffset;
};
static_assert(sizeof(GUIClipEntry) == 56, "a clip entry is 56 bytes of floats");

class GUIClipStack
{
public:
    GUIClipStack();

    // The start of an event for one behaviour or window: the mouse taken
    // from the event, the matrix reset, the stack reduced to the root entry
    // (which makes local and absolute coordinates coincide) and applied.
    void BeginOnEvent(Event& event);
    // The end: an unbalanced stack reported (unless the event is Ignore or
    // Used), the top removed, the event's mouse made absolute again.
    void EndOnEvent(Event& event);
    void Push(Event& event, const Rectf& pushedRect, Vector2f scrollOffset, Vector2f renderOffset, bool resetOffset);
    void Pop(Event& event);
    void Reapply(Event& event);
    // "Ignoring invalid matrix assinged to GUI.matrix - ..." for a matrix
    // that cannot be inverted; the previous one stays.
    void SetMatrix(Event& event, const Matrix4x4f& matrix);
    const Matrix4x4f& GetMatrix() const { return m_Matrix; }
    const Matrix4x4f& GetInverseMatrix() const { return m_InverseMatrix; }
    void Clear() { m_Entries.clear(); }

    Vector2f UnclipPoint(const Vector2f& point) const;
    Vector2f ClipPoint(const Vector2f& point) const;
    Rectf UnclipRect(const Rectf& rect) const;
    Rectf ClipRect(const Rectf& rect) const;

    Rectf GetTopRect() const;
    Rectf GetTopmostRect() const;
    const Rectf& GetVisibleRect() const { return m_VisibleRect; }
    const Vector2f& GetAbsoluteMousePosition() const { return m_AbsoluteMousePosition; }
    bool GetMouseInsideClip() const { return m_MouseInsideClip != 0; }
    size_t GetCount() const { return m_Entries.size(); }
    const GUIClipEntry* GetTop() const { return m_Entries.empty() ? nullptr : &m_Entries.back(); }

private:
    void Apply(Event& event, const GUIClipEntry& top, float scaleX, float scaleY);

    std::vector<GUIClipEntry> m_Entries;
    Matrix4x4f m_Matrix;
    Matrix4x4f m_InverseMatrix;
    Vector2f m_AbsoluteMousePosition = Vector2f(0, 0);
    Vector2f m_PreviousAbsoluteMousePosition = Vector2f(0, 0);
    Rectf m_VisibleRect;
    int m_MouseInsideClip = 0;
};

// x <= p.x < x + width and y <= p.y < y + height.
bool RectContains(const Rectf& rect, const Vector2f& point);

// Remembers the rect (local coordinates) and writes the clip texture's
// matrix: the rect maps onto texture coordinates 1/16 to 15/16 of the clip
// texture, outside it onto the transparent ring. An empty rect (width or
// height not above 0) maps every position onto the ring's corner.
void SetGUIClipRect(const Rectf& rect);
const Rectf& GetGUIClipRect();
// The matrix SetGUIClipRect wrote last (tests).
const Matrix4x4f& GetGUIClipMatrix();
