/*
 * Creates the engine's small utility textures in code and hands them out by kind.
 * CreateBuiltinTextures makes the set once, filling pixel memory through per-texel callbacks and
 * uploading it, and records each texture in one static state. The getters read that state, so
 * before creation they give null or a default id. The neutral ids by dimension are copied from the
 * finished textures at the end, so they depend on the whole set being made first.
 */
#include "Runtime/Textures/BuiltinTextures.h"

#include <cmath>
#include <cstring>

#include "Runtime/Core/GameObjects/EngineUtility.h"
#include "Runtime/Core/Math/Random.h"
#include "Runtime/Core/Objects/PPtr.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/Texture3D.h"
#include "Runtime/Textures/TextureCreation.h"

namespace
{
// Hidden, not saved and not editable: run-time objects of the engine.
constexpr int kBuiltinHideFlags = 13;

// Everything this file keeps for the process, as it is at process start: the
// built-in textures and the neutral texture ids by dimension.
struct BuiltinTexturesState
{
    // Object references, so a texture destroyed elsewhere reads as null here;
    // CreateBuiltinTextures relies on that to tell whether the set is still alive.
    PPtr<Texture> textures[kBuiltinTextureKindCount];
    TextureID neutralByDimension[kTexDimAny + 1];
};
BuiltinTexturesState s_BuiltinTexturesState;

void ResetBuiltinTexturesState()
{
    // Drops the references and ids only; the textures themselves are not destroyed here.
    s_BuiltinTexturesState = BuiltinTexturesState();
}
const bool s_BuiltinTexturesStateResetRegistered = RegisterStateReset(ResetBuiltinTexturesState, kStateResetSubsystems);

// The colour is in the template arguments because the fill callback has no parameter to carry it:
// each colour becomes a function of its own.
template <uint8_t kR, uint8_t kG, uint8_t kB, uint8_t kA>
void SolidTexel(Texture2D*, uint8_t* texel, int, int, int, int)
{
    texel[0] = kR;
    texel[1] = kG;
    texel[2] = kB;
    texel[3] = kA;
}

void NeutralCubeTexel(Cubemap*, uint8_t* texel, const Vector3f&)
{
    std::memset(texel, 128, 4);
}

void NeutralVolumeTexel(Texture3D*, uint8_t* texel, int, int, int, int, int, int)
{
    std::memset(texel, 128, 4);
}

void RampTexel(Texture2D*, uint8_t* texel, int x, int, int, int)
{
    // The column number is the value itself, which needs a width of 256: column 0 gives 0 and
    // column 255 gives 255 in all four channels.
    std::memset(texel, x, 4);
}

// 1 at the centre falling with the squared distance to 0 at the radius.
void HaloTexel(Texture2D*, uint8_t* texel, int x, int y, int, int)
{
    // The centre is texel (32, 32) of the 64 x 64 texture. There the value is 255; at (48, 32) u
    // is 0.5, d is 0.25 and the value 191; at column 0 it is 0.
    const float u = (float(x) - 32.0f) / 32.0f, v = (float(y) - 32.0f) / 32.0f;
    const float d = std::min(u * u + v * v, 1.0f);
    *texel = uint8_t((1.0f - d) * 255.0f + 0.5f);
}

// 1 / (1 + 25 s), faded linearly to 0 over the last 36 percent.
float Attenuation(int x, int width)
{
    const float s = float(x) / float(width);
    if (s > 1.0f)
        return 0.0f;
    // Halfway, at x 512 of 1024, s is 0.5 and the result 1 / 13.5, about 0.074: 19 as a byte, 4854
    // in 16 bits.
    float f = 1.0f / (1.0f + 25.0f * s);
    // The fade factor is 1 at s = 0.64, so the curve has no jump there; at 0.82 it is 0.5 and at 1
    // it is 0.
    if (s >= 0.64f)
        f *= 1.0f - (s - 0.64f) / 0.36f;
    return f;
}

void Attenuation16Texel(Texture2D*, uint16_t* texel, int x, int, int width, int)
{
    *texel = uint16_t(Attenuation(x, width) * 65535.0f + 0.5f);
}

void Attenuation8Texel(Texture2D*, uint8_t* texel, int x, int, int width, int)
{
    *texel = uint8_t(Attenuation(x, width) * 255.0f + 0.5f);
}

// The 4 x 4 order of the cross-fade pattern (9: never lit by slices 0-7,
// always by slices 8-15).
const int kDitherPattern[4][4] = {{0, 9, 3, 9}, {9, 4, 9, 7}, {2, 9, 1, 9}, {9, 6, 9, 5}};

// Slices 0-7 light the texels of order below the slice; slice 15 - i those
// of order at least i.
void DitherTexel(Texture3D*, uint8_t* texel, int x, int y, int z, int, int, int)
{
    const int order = kDitherPattern[y][x];
    // Slices z and 15 - z are exact complements. Slice 3 lights orders 0-2, 3 texels of 16; slice
    // 12 lights order 3 and up, the other 13. Slice 0 is empty and slice 15 full.
    const bool lit = z < 8 ? order < z : order >= 15 - z;
    *texel = lit ? 255 : 0;
}

// Random rotations in row order: each angle from the low 23 bits of the
// next word of the generator seeded with 0, stored as (cos, -sin, sin, cos)
// mapped into 0-1.
void FillRandomRotations(Texture2D& texture)
{
    XorshiftRandom random;
    uint8_t* texel = texture.GetRawImageData();
    // Steps four bytes per texel, so the texture must have a four-byte format such as RGBA32.
    const int count = texture.GetDataWidth() * texture.GetDataHeight();
    for (int i = 0; i < count; ++i, texel += 4)
    {
        // The factor is about 2^-23, which brings the 23 bits into 0-1 before the scaling to a
        // full turn. Bits 0x400000 give 0.5, an angle of pi, and so about (0, 0.5, 0.5, 0) before
        // the conversion to bytes.
        const float angle = float(random.Next() & 0x7FFFFF) * 1.192093e-7f * 6.2831855f;
        const float c = std::cos(angle), s = std::sin(angle);
        texel[0] = NormalizedFloatToByte(c * 0.5f + 0.5f);
        texel[1] = NormalizedFloatToByte(0.5f - s * 0.5f);
        texel[2] = NormalizedFloatToByte(s * 0.5f + 0.5f);
        texel[3] = NormalizedFloatToByte(c * 0.5f + 0.5f);
    }
}

// Bits that may be combined; Make2D tests each on its own.
enum
{
    kNoMipMaps = 0,
    kMipMaps = 1,
    kClamp = 2
};

// A hidden 2D texture of the size and format, its data from `fill`.
Texture2D* Make2D(BuiltinTextureKind kind, int width, int height, TextureFormat format, int options,
                  void (*fill)(Texture2D&))
{
    Texture2D* texture = NewTexture2D(AwakeFromLoadMode::kInstantiateOrCreate, kMemTexture);
    texture->SetHideFlags(kBuiltinHideFlags);
    texture->InitTexture(width, height, format, (options & kMipMaps) ? Texture2D::kMipmapMask : 0);
    GLTextureSettings& settings = texture->GetSettings();
    settings.m_Aniso = 0;
    if (options & kClamp)
        settings.m_WrapMode = 1;
    // The order matters: InitTexture has to set up the pixel memory before it is filled, the
    // smaller levels are built from the filled one, and the upload comes last to take them all.
    fill(*texture);
    if (options & kMipMaps)
        texture->RebuildMipMaps();
    texture->UploadTexture(true);
    s_BuiltinTexturesState.textures[kind] = texture;
    return texture;
}

// Wraps a per-texel routine in the signature Make2D expects. The 16-bit attenuation routine has
// another texel type and goes through a lambda instead.
template <TexelFillRoutine kRoutine>
void Fill(Texture2D& texture)
{
    FillTexturePixels(texture, kRoutine);
}

// The 2D ones are made as Texture2D.
Texture2D* Resolve2D(BuiltinTextureKind kind)
{
    // The cast is unchecked: only kinds made by Make2D may be passed, not the neutral volume, the
    // neutral cube or the dither mask.
    return static_cast<Texture2D*>(static_cast<Texture*>(s_BuiltinTexturesState.textures[kind]));
}
} // namespace

// True only when this call made the textures, which tells InitializeBuiltinTextures to bind them.
bool CreateBuiltinTextures()
{
    BuiltinTexturesState& state = s_BuiltinTexturesState;
    // The white texture stands for the whole set: while it is alive nothing is made again.
    if (state.textures[kBuiltinWhite])
        return false;
    // Made before and destroyed since (the shut-down destroys every object):
    // made anew.
    state = BuiltinTexturesState();

    const GraphicsCaps& caps = GetGraphicsCaps();
    Make2D(kBuiltinFlatNormal, 4, 4, kTexFormatRGBA32, kNoMipMaps, Fill<SolidTexel<127, 127, 255, 127>>);
    Make2D(kBuiltinWhite, 4, 4, kTexFormatRGBA32, kNoMipMaps, Fill<SolidTexel<255, 255, 255, 255>>);
    Make2D(kBuiltinBlack, 4, 4, kTexFormatRGBA32, kNoMipMaps, Fill<SolidTexel<0, 0, 0, 0>>);
    Make2D(kBuiltinRandomRotations, 16, 16, kTexFormatRGBA32, kNoMipMaps, FillRandomRotations);
    Make2D(kBuiltinRed, 4, 4, kTexFormatRGBA32, kMipMaps, Fill<SolidTexel<255, 0, 0, 0>>);
    Make2D(kBuiltinGrey, 4, 4, kTexFormatRGBA32, kNoMipMaps, Fill<SolidTexel<127, 127, 127, 127>>);
    Make2D(kBuiltinGrayscaleRamp, 256, 2, kTexFormatRGBA32, kClamp, Fill<RampTexel>);
    Make2D(kBuiltinHaloFalloff, 64, 64, kTexFormatAlpha8, kClamp, Fill<HaloTexel>);
    // The 16-bit format keeps far finer steps in the curve's dark tail; without it the same curve
    // is stored in 8 bits.
    if (caps.supportsTextureFormat[kTexFormatAlphaLum16])
        Make2D(kBuiltinAttenuation, 1024, 1, kTexFormatAlphaLum16, kClamp,
               [](Texture2D& texture) { FillTexturePixels(texture, Attenuation16Texel); });
    else
        Make2D(kBuiltinAttenuation, 1024, 1, kTexFormatAlpha8, kClamp, Fill<Attenuation8Texel>);
    Make2D(kBuiltinNeutral2D, 16, 16, kTexFormatRGBA32, kNoMipMaps, Fill<SolidTexel<128, 128, 128, 128>>);

    // Without 3D textures the neutral volume and the dither mask stay null, and the 3D entry of
    // the neutral ids is a default TextureID.
    if (caps.has3DTextures)
    {
        Texture3D* volume = NewTexture3D(AwakeFromLoadMode::kInstantiateOrCreate, kMemTexture);
        volume->SetHideFlags(kBuiltinHideFlags);
        volume->InitTexture(1, 1, 1, kTexFormatRGBA32, false);
        FillTexturePixels(*volume, NeutralVolumeTexel);
        volume->UploadTexture(true);
        state.textures[kBuiltinNeutralVolume] = volume;
    }

    Cubemap* cube = NewCubemap(AwakeFromLoadMode::kInstantiateOrCreate, kMemTexture);
    cube->SetHideFlags(kBuiltinHideFlags);
    cube->InitTexture(1, 1, kTexFormatRGBA32, 0);
    FillTexturePixels(*cube, NeutralCubeTexel);
    cube->UploadTexture(true);
    state.textures[kBuiltinNeutralCube] = cube;

    if (caps.has3DTextures)
    {
        Texture3D* dither = NewTexture3D(AwakeFromLoadMode::kInstantiateOrCreate, kMemTexture);
        dither->SetHideFlags(kBuiltinHideFlags);
        // The size is tied to DitherTexel, which indexes its 4 x 4 pattern directly with x and y
        // and expects slices 0-15.
        dither->InitTexture(4, 4, 16, kTexFormatAlpha8, false);
        GLTextureSettings& settings = dither->GetSettings();
        settings.m_FilterMode = 0;
        settings.m_Aniso = 0;
        FillTexturePixels(*dither, DitherTexel);
        dither->UploadTexture(true);
        state.textures[kBuiltinDitherMask] = dither;
    }

    const auto idOf = [](BuiltinTextureKind kind) {
        const Texture* texture = GetBuiltinTexture(kind);
        return texture ? texture->GetTextureID() : TextureID();
    };
    state.neutralByDimension[kTexDim2D] = idOf(kBuiltinNeutral2D);
    state.neutralByDimension[kTexDim3D] = idOf(kBuiltinNeutralVolume);
    state.neutralByDimension[kTexDimCube] = idOf(kBuiltinNeutralCube);
    // "Any" falls back to the 2D texture. Dimensions not set here keep a default TextureID.
    state.neutralByDimension[kTexDimAny] = idOf(kBuiltinNeutral2D);
    return true;
}

Texture* GetBuiltinTexture(BuiltinTextureKind kind)
{
    // A kind out of range gives null, just like a texture not made or since destroyed, so callers
    // have one case to test.
    if (kind < 0 || kind >= kBuiltinTextureKindCount)
        return nullptr;
    return s_BuiltinTexturesState.textures[kind];
}

Texture2D* GetBuiltinWhiteTexture()
{
    return Resolve2D(kBuiltinWhite);
}

Texture2D* GetBuiltinBlackTexture()
{
    return Resolve2D(kBuiltinBlack);
}

Texture2D* GetBuiltinAttenuationTexture()
{
    return Resolve2D(kBuiltinAttenuation);
}

Texture2D* GetBuiltinHaloTexture()
{
    return Resolve2D(kBuiltinHaloFalloff);
}

TextureID GetBuiltinBlackTextureID()
{
    const Texture2D* black = GetBuiltinBlackTexture();
    return black ? black->GetTextureID() : TextureID();
}

TextureID GetBuiltinTextureIDForDimension(int dimension)
{
    // kTexDimAny itself is a valid index: the array has one element more than its value.
    if (dimension < 0 || dimension > kTexDimAny)
        return TextureID();
    return s_BuiltinTexturesState.neutralByDimension[dimension];
}
