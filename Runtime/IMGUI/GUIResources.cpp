/*
 * Finds or builds the shared assets that GUI drawing needs: fonts, skins, three materials and the
 * clip texture with its global shader binding. They are remembered as instance ids and resolved on
 * each request, so an object destroyed elsewhere shows up as null instead of a stale pointer.
 * Making a material also makes sure the clip texture exists. Cleanup destroys the materials and
 * the texture made here, and merely forgets the fonts and skins, which it only borrowed.
 */
#include "Runtime/IMGUI/GUIResources.h"

#include "PlatformLayers/Windows/WinApi.h"
#include "Runtime/Core/Objects/PPtr.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/GfxDevice/TexEnv.h"
#include "Runtime/IMGUI/GUIUtility.h"
#include "Runtime/Interfaces/BuiltinResourcesInterface.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPropertyName.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TextureCreation.h"

namespace
{
constexpr int kClipTextureSize = 16;
constexpr int kFilterPoint = 0;
constexpr int kWrapClamp = 1;

struct GUIResources
{
    int defaultFont = 0;
    int builtinFont = 0;
    int skins[3] = {0, 0, 0};
    bool skinsLookedUp = false;
    int blit = 0, blend = 0, text = 0;
    int clipTexture = 0;
};
GUIResources s_Resources;

template <class T> T* Resolve(int id)
{
    return id != 0 ? PPtr<T>(id).Resolve() : nullptr;
}

Material* GetOrMakeMaterial(int& id, const char* shaderName)
{
    if (Material* material = Resolve<Material>(id))
        return material;
    // Drops a dead id first, so a failed shader lookup leaves 0 and the next request tries again.
    id = 0;
    Object* found = GetBuiltinResourcesInterface().Find(ClassID::Shader, shaderName);
    Shader* shader = found && found->IsDerivedFrom(ClassID::Shader) ? static_cast<Shader*>(found) : nullptr;
    if (!shader)
        return nullptr;
    Material* material = Material::CreateMaterial(shader, kGUIHideFlags);
    id = material ? material->GetInstanceID() : 0;
    // Called for each new material, but it returns early while the texture is alive, so the
    // materials share one.
    InitializeGUIClipTexture();
    return material;
}

// Skips an object that is already gone; the id becomes 0 either way.
void DestroyIfAlive(int& id)
{
    if (id != 0 && Object::FindByInstanceID(id))
        Object::DestroyByInstanceID(id);
    id = 0;
}
} // namespace

// A given font wins over the builtin one. If neither exists the id is 0 and GetGUIDefaultFont
// returns null.
void InitializeDefaultFont(Font* font)
{
    if (font)
    {
        s_Resources.defaultFont = font->GetInstanceID();
        return;
    }
    Object* builtin = GetBuiltinResourcesInterface().Find(ClassID::Font, "Arial.ttf");
    s_Resources.defaultFont = builtin ? builtin->GetInstanceID() : 0;
}

// Unlike GetBuiltinDefaultFont, this never looks the font up again: it stays null until
// InitializeDefaultFont has set a font that is still alive.
Font* GetGUIDefaultFont()
{
    return Resolve<Font>(s_Resources.defaultFont);
}

Font* GetBuiltinDefaultFont()
{
    if (Font* font = Resolve<Font>(s_Resources.builtinFont))
        return font;
    Object* found = GetBuiltinResourcesInterface().Find(ClassID::Font, "Arial.ttf");
    Font* font = found && found->IsDerivedFrom(ClassID::Font) ? static_cast<Font*>(found) : nullptr;
    // A failure is stored as 0, so each later call repeats the lookup and the log message.
    s_Resources.builtinFont = font ? font->GetInstanceID() : 0;
    if (!font)
        LogString("Couldn't load default font or font material!");
    return font;
}

Object* GetBuiltinSkin(int index)
{
    if (!s_Resources.skinsLookedUp)
    {
        s_Resources.skins[0] = s_Resources.skins[1] = s_Resources.skins[2] = 0;
        s_Resources.skinsLookedUp = true;
    }
    // Looked up again whenever the remembered skin no longer resolves, whichever index was asked
    // for.
    if (!Resolve<Object>(s_Resources.skins[0]))
    {
        Object* skin = GetBuiltinResourcesInterface().Find(ClassID::MonoBehaviour, "GameSkin/GameSkin.guiskin");
        s_Resources.skins[0] = skin ? skin->GetInstanceID() : 0;
    }
    if (index < 0 || index > 2)
        return nullptr;
    return Resolve<Object>(s_Resources.skins[index]);
}

Object* GetDefaultSkin()
{
    return GetBuiltinSkin(0);
}

Material* GetGUIBlitMaterial()
{
    return GetOrMakeMaterial(s_Resources.blit, "Internal-GUITextureBlit.shader");
}

Material* GetGUIBlendMaterial()
{
    return GetOrMakeMaterial(s_Resources.blend, "Internal-GUITextureClip.shader");
}

Material* GetGUITextMaterial()
{
    return GetOrMakeMaterial(s_Resources.text, "Internal-GUITextureClipText.shader");
}

void InitializeGUIClipTexture()
{
    if (Resolve<Texture2D>(s_Resources.clipTexture))
        return;
    Texture2D* texture = NewTexture2D(AwakeFromLoadMode::kInstantiateOrCreate, kMemTexture);
    if (!texture)
        return;
    texture->SetHideFlags(kGUIHideFlags);
    // On failure the half-made texture is destroyed and no id is stored, so a later call starts
    // over.
    if (!texture->InitTexture(kClipTextureSize, kClipTextureSize, kTexFormatAlpha8, 0, 1))
    {
        Object::DestroyByInstanceID(texture->GetInstanceID());
        return;
    }
    uint8_t* texels = texture->GetRawImageData();
    for (int y = 0; y < kClipTextureSize; ++y)
        for (int x = 0; x < kClipTextureSize; ++x)
        {
            // The outermost texels are 0 and the inner 14 by 14 are 255. With one byte per texel,
            // (0, 5) is index 80 and gets 0, while (1, 5) is index 81 and gets 255.
            const bool ring = x == 0 || y == 0 || x == kClipTextureSize - 1 || y == kClipTextureSize - 1;
            texels[y * kClipTextureSize + x] = ring ? 0 : 255;
        }
    // Point filtering keeps the step from 255 to 0 hard instead of blending it. Clamping makes
    // coordinates beyond the texture repeat the zero border, so everything outside reads as 0.
    texture->SetFilterMode(kFilterPoint);
    texture->SetWrapMode(kWrapClamp);
    texture->Apply(false, false);
    s_Resources.clipTexture = texture->GetInstanceID();

    // Bound as a global property, so shaders can sample it by name without each material setting
    // it.
    PropertySheet& globals = GetGlobalProperties();
    const ShaderPropertyName clip("_GUIClipTexture");
    globals.SetTexture(clip, texture);
    TexEnv& env = globals.GetOrCreateTexEnv(clip);
    // Eye-linear generation derives the texture coordinates from the eye-space position rather
    // than from mesh coordinates. The named matrix then maps them, which is why the identity flag
    // is cleared.
    env.m_MatrixName = ShaderPropertyName("_GUIClipTextureMatrix").m_ID;
    env.m_IdentityMatrix = false;
    env.m_TexGen = kTexGenEyeLinear;
}

Texture2D* GetGUIClipTexture()
{
    return Resolve<Texture2D>(s_Resources.clipTexture);
}

// Windows reports the caret's blink time in milliseconds, so 500 gives 2 per second. The zero case
// avoids a division by zero, and the huge value that means no blinking comes out close to 0.
float GetCursorFlashSpeed()
{
    const UINT blink = GetCaretBlinkTime();
    return blink == 0 ? 0.0f : 1000.0f / float(blink);
}

void CleanupGUIResources()
{
    DestroyIfAlive(s_Resources.blit);
    DestroyIfAlive(s_Resources.blend);
    DestroyIfAlive(s_Resources.text);
    DestroyIfAlive(s_Resources.clipTexture);
    // Resets the font and skin ids too, so later requests start from nothing.
    s_Resources = GUIResources();
}
