/*
 * Keeps nested clip areas for one GUI event and turns the top one into a local mouse position and,
 * in a repaint, into device matrices. BeginOnEvent stores the absolute mouse and lays down the
 * root entry; Push, Pop, SetMatrix and Reapply then all end in Apply, which derives everything
 * anew from the stored mouse, the matrix pair and the top entry. EndOnEvent puts the absolute
 * mouse back into the event. The rect and matrix of the clip texture are file-wide state, so the
 * last SetGUIClipRect call counts for every stack.
 */
#include "Runtime/IMGUI/GUIClipStack.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Camera/DeviceViewHelpers.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/ScreenManager.h"
#include "Runtime/Textures/RenderTexture.h"

namespace
{
constexpr int kEventRepaintType = 7;
constexpr int kEventScrollWheelType = 6;
constexpr int kEventIgnoreType = 11;
constexpr int kEventUsedType = 12;

Rectf s_GUIClipRect;
Matrix4x4f s_GUIClipMatrix = Matrix4x4f::identity;

// The scroll offset cancels the rect's origin: ClipPoint computes p - 10000 + 10000 = p under the
// identity matrix.
const GUIClipEntry kRootEntry = {Rectf(-10000, -10000, 40000, 40000), Rectf(-10000, -10000, 40000, 40000),
                                 Vector2f(10000, 10000), Vector2f(0, 0), Vector2f(0, 0)};

Vector2f Transform2D(const Matrix4x4f& matrix, const Vector2f& p)
{
    Vector3f out;
    // Falls back to the plain product, without the perspective divide, when the divide reports
    // failure.
    if (!matrix.PerspectiveMultiplyPoint3(Vector3f(p.x, p.y, 0), out))
        out = matrix.MultiplyPoint3(Vector3f(p.x, p.y, 0));
    return Vector2f(out.x, out.y);
}

// To the nearest integer, halves away from zero.
float RoundAway(float v)
{
    return std::round(v);
}
} // namespace

bool RectContains(const Rectf& rect, const Vector2f& point)
{
    // The right and bottom edges are outside, so a point on the border of two adjacent rects lies
    // in one of them only, and an empty rect contains nothing.
    return rect.x <= point.x && point.x < rect.x + rect.width && rect.y <= point.y && point.y < rect.y + rect.height;
}

void SetGUIClipRect(const Rectf& rect)
{
    s_GUIClipRect = rect;
    Matrix4x4f m = Matrix4x4f::identity;
    // Row 2 yields a constant 1, whatever the position's z.
    m.Get(2, 2) = 0;
    m.Get(2, 3) = 1;
    if (rect.width > 0 && rect.height > 0)
    {
        // 0.875 is the 14/16 between the two borders. For x 100 and width 200 the scale is
        // 0.004375 and the translation 0.0625 - 0.4375 = -0.375, so 100 maps to 0.0625 and 300 to
        // 0.9375.
        const float sx = 0.875f / rect.width, sy = 0.875f / rect.height;
        m.Get(0, 0) = sx;
        m.Get(1, 1) = sy;
        m.Get(0, 3) = 0.0625f - rect.x * sx;
        m.Get(1, 3) = 0.0625f - rect.y * sy;
    }
    else
    {
        // An infinite scale would give a NaN translation at x 0: every
        // position goes to texture coordinate (0, 0), on the transparent
        // ring, instead.
        m.Get(0, 0) = 0;
        m.Get(1, 1) = 0;
        m.Get(0, 3) = 0;
        m.Get(1, 3) = 0;
    }
    s_GUIClipMatrix = m;
    // Without a device the matrix is only remembered.
    if (IsGfxDevice())
        GetGfxDevice().GetBuiltinParamValues().SetMatrixParam(kShaderMatGUIClip, m);
}

const Rectf& GetGUIClipRect()
{
    return s_GUIClipRect;
}

const Matrix4x4f& GetGUIClipMatrix()
{
    return s_GUIClipMatrix;
}

GUIClipStack::GUIClipStack() : m_Matrix(Matrix4x4f::identity), m_InverseMatrix(Matrix4x4f::identity) {}

void GUIClipStack::BeginOnEvent(Event& event)
{
    // The event must carry the absolute mouse position here; Apply overwrites it with the local
    // one below.
    m_AbsoluteMousePosition = event.mousePosition;
    m_PreviousAbsoluteMousePosition =
        Vector2f(event.mousePosition.x - event.delta.x, event.mousePosition.y - event.delta.y);
    m_Matrix = Matrix4x4f::identity;
    m_InverseMatrix = Matrix4x4f::identity;
    m_Entries.clear();
    m_Entries.push_back(kRootEntry);
    float scaleX = 1, scaleY = 1;
    if (event.type == kEventRepaintType && IsGfxDevice())
    {
        const int stereo = GetGfxDevice().GetStereoMode();
        if (stereo == 2)
            scaleX = 0.5f;
        if (stereo == 4)
            scaleY = 0.5f;
    }
    Apply(event, m_Entries.back(), scaleX, scaleY);
}

void GUIClipStack::EndOnEvent(Event& event)
{
    if (event.type != kEventIgnoreType && event.type != kEventUsedType)
    {
        // Exactly the root entry should be left at this point.
        if (m_Entries.empty())
            ErrorString("GUI Error: You are popping more GUIClips than you are pushing. Make sure they are balanced)");
        else if (m_Entries.size() > 1)
            ErrorString("GUI Error: You are pushing more GUIClips than you are popping. Make sure they are balanced)");
    }
    if (!m_Entries.empty())
        m_Entries.pop_back();
    // Undoes what Apply wrote, so that the next BeginOnEvent can again read absolute values from
    // the same event.
    event.mousePosition = m_AbsoluteMousePosition;
    event.delta = Vector2f(m_AbsoluteMousePosition.x - m_PreviousAbsoluteMousePosition.x,
                           m_AbsoluteMousePosition.y - m_PreviousAbsoluteMousePosition.y);
}

// Cuts the new rect by its parent while keeping local positions in place. With a parent from 100
// to 300, an unscrolled push at -30 of width 100 spans 70 to 170; the cut moves left to 100 and
// the scroll to -30, so local 0 still means absolute 70 and the width becomes 70.
void GUIClipStack::Push(Event& event, const Rectf& r, Vector2f s, Vector2f o, bool reset)
{
    if (m_Entries.empty())
    {
        ErrorString("GUIClip pushing empty stack not allowed.");
        return;
    }
    const GUIClipEntry& parent = m_Entries.back();
    const Rectf& P = parent.absoluteRect;
    float left = P.x + r.x + parent.scrollOffset.x;
    // Taken before left is moved, or the cut would push the right edge outwards.
    float right = left + r.width;
    float top = P.y + r.y + parent.scrollOffset.y;
    float bottom = top + r.height;
    if (left < P.x)
    {
        s.x += left - P.x;
        left = P.x;
    }
    if (top < P.y)
    {
        s.y += top - P.y;
        top = P.y;
    }
    // The outer max keeps the size from going negative when the rect lies wholly beyond the
    // parent: left 350 against a parent ending at 300 gives width 0.
    right = std::max(std::min(right, P.x + P.width), left);
    bottom = std::max(std::min(bottom, P.y + P.height), top);
    GUIClipEntry entry;
    entry.absoluteRect = Rectf(left, top, right - left, bottom - top);
    entry.pushedRect = r;
    entry.scrollOffset = s;
    entry.totalScrollOffset = Vector2f(parent.totalScrollOffset.x + s.x, parent.totalScrollOffset.y + s.y);
    // A reset starts from this clip's own content origin, so without scroll and extra offset Apply
    // places the clip at 0, 0 of the target; otherwise the parent's offset is carried on.
    entry.renderOffset = reset ? Vector2f(left + s.x + o.x, top + s.y + o.y)
                               : Vector2f(parent.renderOffset.x + o.x, parent.renderOffset.y + o.y);
    // May reallocate the vector, after which parent and P are dangling; everything needed from
    // them is read above.
    m_Entries.push_back(entry);
    Apply(event, m_Entries.back(), 1, 1);
}

void GUIClipStack::Pop(Event& event)
{
    if (m_Entries.size() <= 1)
    {
        ErrorString("Invalid GUIClip stack popping");
        return;
    }
    // The root is never popped here, so there is always an entry to apply.
    m_Entries.pop_back();
    Apply(event, m_Entries.back(), 1, 1);
}

void GUIClipStack::Reapply(Event& event)
{
    if (!m_Entries.empty())
        Apply(event, m_Entries.back(), 1, 1);
}

void GUIClipStack::SetMatrix(Event& event, const Matrix4x4f& matrix)
{
    // Inverted into a local first, so a failure leaves m_Matrix and m_InverseMatrix a matching
    // pair.
    Matrix4x4f inverse;
    if (!InvertMatrix4x4Full(matrix.GetPtr(), inverse.GetPtr()))
    {
        ErrorString("Ignoring invalid matrix assinged to GUI.matrix - the matrix needs to be invertible. Did you "
                    "scale by 0 on Z-axis?");
        return;
    }
    m_Matrix = matrix;
    m_InverseMatrix = inverse;
    if (!m_Entries.empty())
        Apply(event, m_Entries.back(), 1, 1);
}

Vector2f GUIClipStack::UnclipPoint(const Vector2f& point) const
{
    if (m_Entries.empty())
        return Vector2f(0, 0);
    const GUIClipEntry& t = m_Entries.back();
    const Vector2f p = Transform2D(m_Matrix, point);
    return Vector2f(p.x + t.scrollOffset.x + t.absoluteRect.x, p.y + t.scrollOffset.y + t.absoluteRect.y);
}

Vector2f GUIClipStack::ClipPoint(const Vector2f& point) const
{
    if (m_Entries.empty())
        return Vector2f(0, 0);
    const GUIClipEntry& t = m_Entries.back();
    // The inverse goes first because the clip rects are stored in the space before the GUI matrix;
    // only then can the clip's origin and scroll be taken off.
    const Vector2f p = Transform2D(m_InverseMatrix, point);
    return Vector2f(p.x - t.scrollOffset.x - t.absoluteRect.x, p.y - t.scrollOffset.y - t.absoluteRect.y);
}

Rectf GUIClipStack::UnclipRect(const Rectf& r) const
{
    if (m_Entries.empty())
        return Rectf();
    const GUIClipEntry& t = m_Entries.back();
    // Only moves the rect: the GUI matrix is not applied and the size stays.
    return Rectf(r.x + t.scrollOffset.x + t.absoluteRect.x, r.y + t.scrollOffset.y + t.absoluteRect.y, r.width,
                 r.height);
}

Rectf GUIClipStack::ClipRect(const Rectf& r) const
{
    if (m_Entries.empty())
        return Rectf();
    const GUIClipEntry& t = m_Entries.back();
    return Rectf(r.x - t.totalScrollOffset.x - t.absoluteRect.x, r.y - t.totalScrollOffset.y - t.absoluteRect.y,
                 r.width, r.height);
}

Rectf GUIClipStack::GetTopRect() const
{
    return m_Entries.empty() ? Rectf() : m_Entries.back().pushedRect;
}

Rectf GUIClipStack::GetTopmostRect() const
{
    return m_Entries.empty() ? Rectf() : m_Entries.back().absoluteRect;
}

void GUIClipStack::Apply(Event& event, const GUIClipEntry& t, float scaleX, float scaleY)
{
    if (!m_Entries.empty())
    {
        event.mousePosition = ClipPoint(m_AbsoluteMousePosition);
        // Tested in the space of absoluteRect, hence with the inverse matrix alone and not with
        // the local position just computed.
        m_MouseInsideClip = RectContains(t.absoluteRect, Transform2D(m_InverseMatrix, m_AbsoluteMousePosition)) ? 1 : 0;
        // A wheel event's delta is left as it came. For others it is the difference of two
        // converted points, so the matrix counts: at a GUI scale of 2, a move of 10 pixels becomes
        // 5.
        if (event.type != kEventScrollWheelType)
        {
            const Vector2f previous = ClipPoint(m_PreviousAbsoluteMousePosition);
            event.delta = Vector2f(event.mousePosition.x - previous.x, event.mousePosition.y - previous.y);
        }
    }
    // The part of the content that shows, in local coordinates: scroll -30 and width 70 give 30 to
    // 100.
    m_VisibleRect = Rectf(-t.scrollOffset.x, -t.scrollOffset.y, t.absoluteRect.width, t.absoluteRect.height);
    if (event.type != kEventRepaintType || !IsGfxDevice())
        return;

    GfxDevice& device = GetGfxDevice();
    const float w = RoundAway(std::max(t.absoluteRect.width, 0.0f));
    const float h = RoundAway(std::max(t.absoluteRect.height, 0.0f));
    const float x = RoundAway(t.absoluteRect.x - t.renderOffset.x);
    const float y = RoundAway(t.absoluteRect.y - t.renderOffset.y);
    float W, H;
    // An active render texture takes precedence over the screen. With neither, or with an empty
    // target, the device keeps its earlier state.
    if (RenderTexture* active = RenderTexture::GetActive())
    {
        W = float(active->GetDataWidth());
        H = float(active->GetDataHeight());
    }
    else if (IsScreenManagerCreated())
    {
        W = float(GetScreenManager().GetWidth());
        H = float(GetScreenManager().GetHeight());
    }
    else
        return;
    if (W <= 0 || H <= 0)
        return;
    // The viewport covers the whole target while the projection below spans only the clip's size,
    // so w / W shrinks the content to match. The clip size then cancels out: under the identity
    // matrix, local v lands on pixel v + scroll + x, for example 30 - 30 + 100 = 100.
    const Vector3f scale(w / W * scaleX, h / H * scaleY, 1);
    const Vector3f q = m_Matrix.MultiplyPoint3(Vector3f(x, y, 0));
    Matrix4x4f M, step;
    M.SetTranslate(Vector3f(q.x * scale.x, q.y * scale.y, 0));
    M *= step.SetScale(scale);
    SetViewportFromRect(Rectf(0, 0, W, H));
    Vector3f d = m_Matrix.MultiplyPoint3(Vector3f(-t.scrollOffset.x, -t.scrollOffset.y, 0));
    d = Vector3f(d.x * scale.x, d.y * scale.y, d.z * scale.z);
    Matrix4x4f projection;
    // The larger y is passed as the bottom, which makes y run downwards.
    projection.SetOrtho(d.x, d.x + RoundAway(t.absoluteRect.width), d.y + RoundAway(t.absoluteRect.height), d.y, -1,
                        100);
    Matrix4x4f product = M;
    product *= m_Matrix;
    projection *= product;
    ApplyHalfTexelOffset(device, false, projection);
    device.SetProjectionMatrix(projection);
    // The view stays identity because the GUI matrix is already part of the projection.
    device.SetViewMatrix(Matrix4x4f::identity.GetPtr());
    SetGUIClipRect(m_VisibleRect);
}
