// The rendering unit's TrailRenderer and LineRenderer calls.
//
// Every call resolves its receiver (class TrailRenderer or LineRenderer; a
// missing one raises NullReferenceException and the call returns at once).
// The trail's values are plain fields read at its next update; the line's
// setters go through the renderer, which queues it for its per-frame update
// and flags its bounds. A negative vertex count or a position index outside
// the line is logged by the renderer, never raised. Main thread.

#include "Runtime/Meshes/Renderers/LineRenderer.h"
#include "Runtime/Meshes/Renderers/TrailRenderer.h"
#include "artifacts/StandalonePlayerGenerated/GraphicsUnit.h"

namespace KavioEngineGraphicsBindings
{
using Scripting::GetReceiver;

#define TRAIL_GETTER(name, type, expression)                                                                           \
    type TrailRenderer_##name(MonoObject* self)                                                                        \
    {                                                                                                                  \
        TrailRenderer* trail = GetReceiver<TrailRenderer>(self);                                                       \
        return trail ? type(expression) : type();                                                                      \
    }
#define TRAIL_SETTER(name, type, statement)                                                                            \
    void TrailRenderer_##name(MonoObject* self, type value)                                                            \
    {                                                                                                                  \
        if (TrailRenderer* trail = GetReceiver<TrailRenderer>(self))                                                   \
            statement;                                                                                                 \
    }

TRAIL_GETTER(get_time, float, trail->GetTime())
TRAIL_SETTER(set_time, float, trail->SetTime(value))
TRAIL_GETTER(get_startWidth, float, trail->GetStartWidth())
TRAIL_SETTER(set_startWidth, float, trail->SetStartWidth(value))
TRAIL_GETTER(get_endWidth, float, trail->GetEndWidth())
TRAIL_SETTER(set_endWidth, float, trail->SetEndWidth(value))
TRAIL_GETTER(get_autodestruct, bool, trail->GetAutodestruct())
TRAIL_SETTER(set_autodestruct, bool, trail->SetAutodestruct(value))

#undef TRAIL_GETTER
#undef TRAIL_SETTER

bool LineRenderer_get_useWorldSpace(MonoObject* self)
{
    LineRenderer* line = GetReceiver<LineRenderer>(self);
    return line && line->GetUseWorldSpace();
}

void LineRenderer_set_useWorldSpace(MonoObject* self, bool value)
{
    if (LineRenderer* line = GetReceiver<LineRenderer>(self))
        line->SetUseWorldSpace(value);
}

void LineRenderer_INTERNAL_CALL_SetWidth(MonoObject* self, float start, float end)
{
    if (LineRenderer* line = GetReceiver<LineRenderer>(self))
        line->SetWidth(start, end);
}

void LineRenderer_INTERNAL_CALL_SetColors(MonoObject* self, const ColorRGBA* start, const ColorRGBA* end)
{
    if (LineRenderer* line = GetReceiver<LineRenderer>(self))
        line->SetColors(*start, *end);
}

void LineRenderer_INTERNAL_CALL_SetVertexCount(MonoObject* self, int count)
{
    LineRenderer* line = GetReceiver<LineRenderer>(self);
    if (line && !line->SetVertexCount(count))
        Scripting::RaiseArgumentException("LineRenderer.SetVertexCount: not enough memory for %d positions", count);
}

void LineRenderer_INTERNAL_CALL_SetPosition(MonoObject* self, int index, const Vector3f* position)
{
    if (LineRenderer* line = GetReceiver<LineRenderer>(self))
        line->SetPosition(index, *position);
}
} // namespace KavioEngineGraphicsBindings
