// The internal calls of Cursor.
//
// The cursor asks its textures through CursorTexture; a script's Texture2D is
// seen through one adapter per texture, kept for the life of the process (the
// cursor keeps pointers to what it was given), which finds the texture by its
// instance id at every question.

#include "artifacts/StandalonePlayerGenerated/BindingFrame.h"
#include "artifacts/StandalonePlayerGenerated/BindingUnits.h"

#include <algorithm>
#include <map>
#include <memory>

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Platform/Windows/Cursor.h"
#include "Runtime/Textures/Texture2D.h"

// Everything of a unit lives in its own namespace: the units are compiled
// together in unity builds.
namespace KavioEngineCursorBindings
{
namespace
{
class Texture2DCursorSource : public CursorTexture
{
public:
    explicit Texture2DCursorSource(int instanceID) : m_InstanceID(instanceID) {}

    int GetCursorInstanceID() const override { return m_InstanceID; }
    int GetCursorTextureID() const override
    {
        const Texture2D* texture = Find();
        return texture ? texture->GetTextureID().m_ID : 0;
    }
    int GetCursorTextureWidth() const override
    {
        const Texture2D* texture = Find();
        return texture ? texture->GetDataWidth() : 0;
    }
    int GetCursorTextureHeight() const override
    {
        const Texture2D* texture = Find();
        return texture ? texture->GetDataHeight() : 0;
    }
    bool BlitCursorImage(int width, int height, uint8_t* rgba) const override
    {
        const Texture2D* texture = Find();
        if (!texture || !texture->IsReadable() || width <= 0 || height <= 0)
            return false;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                const ColorRGBA color = texture->GetPixelBilinear(0, (float(x) + 0.5f) / float(width),
                                                                  (float(y) + 0.5f) / float(height));
                uint8_t* texel = rgba + (size_t(y) * size_t(width) + size_t(x)) * 4;
                for (int c = 0; c < 4; ++c)
                    texel[c] = uint8_t(std::clamp(color[c], 0.0f, 1.0f) * 255.0f + 0.5f);
            }
        return true;
    }

private:
    const Texture2D* Find() const
    {
        Object* object = ResolveInstanceID(m_InstanceID);
        return object && object->IsDerivedFrom(int(ClassID::Texture2D)) ? static_cast<Texture2D*>(object) : nullptr;
    }

    int m_InstanceID;
};

const CursorTexture* CursorSourceFor(const Texture2D* texture)
{
    static std::map<int, std::unique_ptr<Texture2DCursorSource>> s_Sources;
    if (!texture)
        return nullptr;
    std::unique_ptr<Texture2DCursorSource>& source = s_Sources[texture->GetInstanceID()];
    if (!source)
        source = std::make_unique<Texture2DCursorSource>(texture->GetInstanceID());
    return source.get();
}

void INTERNAL_CALL_SetCursor(MonoObject* texture, const Vector2f* hotspot, int mode)
{
    const Texture2D* cursorTexture = Scripting::GetObjectArgument<Texture2D>(texture);
    SetCursorFromTexture(CursorSourceFor(cursorTexture), hotspot ? hotspot->x : 0.0f, hotspot ? hotspot->y : 0.0f,
                         CursorMode(mode));
}
} // namespace

const char* const kNames[] = {
    "KavioEngine.Cursor::INTERNAL_CALL_SetCursor",
    nullptr,
};

const void* const kFunctions[] = {
    reinterpret_cast<const void*>(&INTERNAL_CALL_SetCursor),
    nullptr,
};

static_assert(sizeof(kNames) / sizeof(kNames[0]) == sizeof(kFunctions) / sizeof(kFunctions[0]),
              "each name pairs with one function");
} // namespace KavioEngineCursorBindings

void RegisterBindingUnit_KavioEngineCursor()
{
    RegisterBindingUnit(KavioEngineCursorBindings::kNames, KavioEngineCursorBindings::kFunctions);
}
