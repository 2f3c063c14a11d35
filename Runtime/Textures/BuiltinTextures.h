#pragma once

// The built-in textures shaders expect to exist though nobody assigned them:
// white, black, red, grey, a flat normal map, a grayscale ramp, the light
// attenuation curve, the halo falloff, random rotations for soft shadows,
// the dither pattern of level-of-detail cross-fades and the neutral texture
// of each dimension. They are made once, when the graphics device is ready,
// as hidden run-time objects that are never saved, and bound to the
// device's built-in texture environments ("white", "bump", ...), through
// which texture properties falling back to a default name find them.
//
// Main thread only.

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class Texture;
class Texture2D;

// Which built-in texture (also the order they are made in).
enum BuiltinTextureKind : int
{
    kBuiltinFlatNormal = 0,
    kBuiltinWhite,
    kBuiltinBlack,
    kBuiltinRandomRotations,
    kBuiltinRed,
    kBuiltinGrey,
    kBuiltinGrayscaleRamp,
    kBuiltinHaloFalloff,
    kBuiltinAttenuation,
    kBuiltinNeutral2D,
    kBuiltinNeutralVolume, // only with volume-texture support
    kBuiltinNeutralCube,
    kBuiltinDitherMask, // a volume: only with volume-texture support
    kBuiltinTextureKindCount
};

// Makes every built-in texture once, fills the neutral texture table and
// binds the device's built-in texture environments; nothing while they
// exist. Defined in the builtin_textures library (the binding is the shader
// layer's), which callers of this function link.
void InitializeBuiltinTextures();
// The binding step alone: each built-in environment to its texture (none for
// one that was not made), with its texel-size vector.
void BindBuiltinTextureEnvironments();

// The making step of InitializeBuiltinTextures (textures library): true when
// the textures were made now, false while they exist.
bool CreateBuiltinTextures();

// Null before the textures are made (and for those the device cannot have).
Texture* GetBuiltinTexture(BuiltinTextureKind kind);
Texture2D* GetBuiltinWhiteTexture();
Texture2D* GetBuiltinBlackTexture();
Texture2D* GetBuiltinAttenuationTexture();
Texture2D* GetBuiltinHaloTexture();
// The black texture's id (none before it is made).
TextureID GetBuiltinBlackTextureID();

// The neutral texture of a texture dimension: 2 the neutral 2D texture, 3
// the neutral volume, 4 the neutral cube map, 5 (any) the neutral 2D texture
// again; no texture (id 0) for the others and while none is made.
TextureID GetBuiltinTextureIDForDimension(int dimension);
