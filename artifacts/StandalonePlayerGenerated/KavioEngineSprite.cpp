// The internal calls of Sprite, SpriteRenderer, Sprites.DataUtility.
//
// Instance calls resolve their receiver (class Sprite or SpriteRenderer); the
// DataUtility calls take the sprite as a required argument. A missing one
// raises NullReferenceException. The packing calls raise the engine's own
// exception when the sprite is not packed the way they read it. Rectangles,
// vectors and bounds are returned by value (the runtime's convention on
// x86-64). Main thread.

#include "Runtime/Core/Memory/MemoryLabels.h"
#include "Runtime/Meshes/Sprites/Sprite.h"
#include "Runtime/Meshes/Sprites/SpriteRenderer.h"
#include "Runtime/Textures/Texture2D.h"
#include "artifacts/StandalonePlayerGenerated/BindingFrame.h"
#include "artifacts/StandalonePlayerGenerated/BindingUnits.h"

// Everything of a unit lives in its own namespace: the units are compiled
// together in unity builds.
namespace KavioEngineSpriteBindings
{
using Scripting::GetReceiver;

const char kNotPacked[] = "Sprite is not packed.";

// Packed, but not with rectangle packing: the texture rectangle means nothing.
bool IsPackedTight(const Sprite& sprite)
{
    const uint32_t settings = sprite.GetRenderData().settingsRaw;
    return (settings & kSpritePacked) != 0 && (settings & kSpritePackingModeRect) == 0;
}

MonoObject* INTERNAL_CALL_Create(MonoObject* texture, const Rectf* rect, const Vector2f* pivot, float pixelsToUnits,
                                 int extrude, int meshType, const Vector4f* border)
{
    const int textureID = Scripting::GetReferenceArgument(texture);
    if (textureID == 0)
        return nullptr;
    Object* object = Object::Produce(ClassID::Sprite, 0, kMemSprites, kCreateObjectDefault);
    if (!object)
        return nullptr;
    Sprite* sprite = static_cast<Sprite*>(object);
    sprite->Reset();
    sprite->AwakeAfterLoad(AwakeFromLoadMode::kInstantiateOrCreate);
    Texture2D* source = static_cast<Texture2D*>(GetTexture2DFromInstanceID(textureID));
    sprite->Initialize(source, *rect, *pivot, pixelsToUnits, uint32_t(extrude), meshType, *border);
    sprite->AwakeAfterLoad(AwakeFromLoadMode::kInstantiateOrCreate);
    return Scripting::ScriptingWrapperFor(sprite);
}

AABB get_bounds(MonoObject* self)
{
    Sprite* sprite = GetReceiver<Sprite>(self);
    return sprite ? sprite->GetBounds() : AABB();
}

Rectf get_rect(MonoObject* self)
{
    Sprite* sprite = GetReceiver<Sprite>(self);
    return sprite ? sprite->GetRect() : Rectf();
}

Vector4f get_border(MonoObject* self)
{
    Sprite* sprite = GetReceiver<Sprite>(self);
    return sprite ? sprite->GetBorder() : Vector4f();
}

MonoObject* get_texture(MonoObject* self)
{
    Sprite* sprite = GetReceiver<Sprite>(self);
    return sprite ? Scripting::ScriptingWrapperFor(ResolveInstanceID(sprite->GetRenderData().texture.GetInstanceID()))
                  : nullptr;
}

bool get_packed(MonoObject* self)
{
    Sprite* sprite = GetReceiver<Sprite>(self);
    return sprite && sprite->IsPacked();
}

// The settings word of a packed sprite; an unpacked one raises "Sprite is
// not packed." (false, then).
bool PackedSettings(MonoObject* self, uint32_t& settings)
{
    Sprite* sprite = GetReceiver<Sprite>(self);
    if (!sprite)
        return false;
    if (!sprite->IsPacked())
    {
        Scripting::RaiseKavioException("%s", kNotPacked);
        return false;
    }
    settings = sprite->GetRenderData().settingsRaw;
    return true;
}

int get_packingMode(MonoObject* self)
{
    uint32_t settings = 0;
    return PackedSettings(self, settings) && (settings & kSpritePackingModeRect) != 0 ? 1 : 0;
}

int get_packingRotation(MonoObject* self)
{
    uint32_t settings = 0;
    return PackedSettings(self, settings) ? int((settings & kSpritePackingRotationMask) >> kSpritePackingRotationShift) : 0;
}

// The render data of a sprite that is not packed tightly; a tightly packed
// one raises "Sprite is not rectangle-packed. <what> is invalid." (null).
const SpriteRenderData* RectangleData(MonoObject* self, const char* what)
{
    Sprite* sprite = GetReceiver<Sprite>(self);
    if (!sprite)
        return nullptr;
    if (IsPackedTight(*sprite))
    {
        Scripting::RaiseKavioException("Sprite is not rectangle-packed. %s is invalid.", what);
        return nullptr;
    }
    return &sprite->GetRenderData();
}

Rectf get_textureRect(MonoObject* self)
{
    const SpriteRenderData* data = RectangleData(self, "TextureRect");
    return data ? data->textureRect : Rectf();
}

void Internal_GetTextureRectOffset(MonoObject* self, Vector2f* offset)
{
    if (const SpriteRenderData* data = RectangleData(self, "TextureRectOffset"))
        *offset = data->textureRectOffset;
}

// ---- SpriteRenderer -------------------------------------------------------------

MonoObject* GetSprite_INTERNAL(MonoObject* self)
{
    SpriteRenderer* renderer = GetReceiver<SpriteRenderer>(self);
    return renderer ? Scripting::ScriptingWrapperFor(ResolveInstanceID(renderer->GetSprite().GetInstanceID())) : nullptr;
}

void SetSprite_INTERNAL(MonoObject* self, MonoObject* sprite)
{
    const int instanceID = Scripting::GetReferenceArgument(sprite);
    if (SpriteRenderer* renderer = GetReceiver<SpriteRenderer>(self))
        renderer->SetSprite(PPtr<Sprite>(instanceID));
}

void SpriteRenderer_INTERNAL_get_color(MonoObject* self, ColorRGBA* value)
{
    if (SpriteRenderer* renderer = GetReceiver<SpriteRenderer>(self))
        *value = renderer->GetColor();
}

void SpriteRenderer_INTERNAL_set_color(MonoObject* self, const ColorRGBA* value)
{
    if (SpriteRenderer* renderer = GetReceiver<SpriteRenderer>(self))
        renderer->SetColor(*value);
}

// ---- Sprites.DataUtility ----------------------------------------------------------

Vector4f GetInnerUV(MonoObject* sprite)
{
    Sprite* value = GetReceiver<Sprite>(sprite);
    return value ? value->GetInnerUV() : Vector4f();
}

Vector4f GetOuterUV(MonoObject* sprite)
{
    Sprite* value = GetReceiver<Sprite>(sprite);
    return value ? value->GetOuterUV() : Vector4f();
}

Vector4f GetPadding(MonoObject* sprite)
{
    Sprite* value = GetReceiver<Sprite>(sprite);
    return value ? value->GetPadding() : Vector4f();
}

// The border is left, bottom, right, top.
void Internal_GetMinSize(MonoObject* sprite, Vector2f* size)
{
    if (Sprite* value = GetReceiver<Sprite>(sprite))
    {
        const Vector4f& border = value->GetBorder();
        *size = Vector2f(border.x + border.z, border.y + border.w);
    }
}

const char* const kNames[] = {
    "KavioEngine.Sprite::INTERNAL_CALL_Create",
    "KavioEngine.Sprite::get_bounds",
    "KavioEngine.Sprite::get_rect",
    "KavioEngine.Sprite::get_border",
    "KavioEngine.Sprite::get_texture",
    "KavioEngine.Sprite::get_packed",
    "KavioEngine.Sprite::get_packingMode",
    "KavioEngine.Sprite::get_packingRotation",
    "KavioEngine.Sprite::get_textureRect",
    "KavioEngine.Sprite::Internal_GetTextureRectOffset",
    "KavioEngine.SpriteRenderer::GetSprite_INTERNAL",
    "KavioEngine.SpriteRenderer::SetSprite_INTERNAL",
    "KavioEngine.SpriteRenderer::INTERNAL_get_color",
    "KavioEngine.SpriteRenderer::INTERNAL_set_color",
    "KavioEngine.Sprites.DataUtility::GetInnerUV",
    "KavioEngine.Sprites.DataUtility::GetOuterUV",
    "KavioEngine.Sprites.DataUtility::GetPadding",
    "KavioEngine.Sprites.DataUtility::Internal_GetMinSize",
    nullptr,
};

const void* const kFunctions[] = {
    reinterpret_cast<const void*>(&INTERNAL_CALL_Create),
    reinterpret_cast<const void*>(&get_bounds),
    reinterpret_cast<const void*>(&get_rect),
    reinterpret_cast<const void*>(&get_border),
    reinterpret_cast<const void*>(&get_texture),
    reinterpret_cast<const void*>(&get_packed),
    reinterpret_cast<const void*>(&get_packingMode),
    reinterpret_cast<const void*>(&get_packingRotation),
    reinterpret_cast<const void*>(&get_textureRect),
    reinterpret_cast<const void*>(&Internal_GetTextureRectOffset),
    reinterpret_cast<const void*>(&GetSprite_INTERNAL),
    reinterpret_cast<const void*>(&SetSprite_INTERNAL),
    reinterpret_cast<const void*>(&SpriteRenderer_INTERNAL_get_color),
    reinterpret_cast<const void*>(&SpriteRenderer_INTERNAL_set_color),
    reinterpret_cast<const void*>(&GetInnerUV),
    reinterpret_cast<const void*>(&GetOuterUV),
    reinterpret_cast<const void*>(&GetPadding),
    reinterpret_cast<const void*>(&Internal_GetMinSize),
    nullptr,
};

static_assert(sizeof(kNames) / sizeof(kNames[0]) == sizeof(kFunctions) / sizeof(kFunctions[0]),
              "each name pairs with one function");
} // namespace KavioEngineSpriteBindings

void RegisterBindingUnit_KavioEngineSprite()
{
    RegisterBindingUnit(KavioEngineSpriteBindings::kNames, KavioEngineSpriteBindings::kFunctions);
}
