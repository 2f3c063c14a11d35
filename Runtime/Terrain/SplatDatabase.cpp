/*
 * Stores how strongly each ground layer covers a terrain, four layers to a texture, and bakes all
 * layers into one base map; it also makes the materials that draw the layers or the base map.
 * Changing layers or resolutions through the setters bakes at once, while painting weights or
 * loading only marks the base map dirty for RecalculateBasemapIfDirty. The material half reads the
 * layer half through the terrain data on request and keeps its materials until the template
 * changes. The base map and the materials are owned here and deleted through remembered instance
 * IDs.
 */
#include "Runtime/Terrain/SplatDatabase.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Core/Objects/BaseObject.h"
#include "Runtime/Core/Objects/EngineNumbers.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Core/Utilities/Word.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TextureCreation.h"
#include "Runtime/Textures/TextureFormat.h"

namespace
{
// Objects the terrain makes for itself: hidden and not saved.
const int kTerrainHideFlags = 13;
// Clamping keeps texture filtering at one edge of the terrain from picking up the opposite edge.
const int kClampWrapMode = 1;

// Gives null for ID 0, for an ID without an object and for an object of another type; the cast
// relies on that type check.
Texture2D* ResolveTextureThreadSafe(int instanceID)
{
    if (instanceID == 0)
        return nullptr;
    Object* object = InstanceIDToObjectThreadSafe(instanceID);
    return object && object->IsDerivedFrom(ClassID::Texture2D) ? static_cast<Texture2D*>(object) : nullptr;
}

int ClampResolution(int resolution)
{
    return std::clamp(resolution, int(kMinimumSplatResolution), int(kMaximumSplatResolution));
}

// A float to a 32-bit fixed-point value, saturating where the float leaves
// the range (tiny tiles make huge steps) or is not a number.
uint32_t ToFixed(double value)
{
    if (!(value == value))
        return 0;
    if (value >= 2147483647.0)
        return 2147483647u;
    if (value <= -2147483648.0)
        return uint32_t(int32_t(-2147483647 - 1));
    // The step through int32_t makes a negative value wrap in two's complement, which the
    // samplers' masks rely on: -65536 masked for a 4 texel row (0x3FFFF) is 0x30000, texel 3. A
    // negative double cast straight to an unsigned type would be undefined.
    return uint32_t(int32_t(value));
}

// Rounds to nearest, so 0.5 becomes 128. The negated comparison sends not-a-number to 0.
uint8_t ToByte(float value)
{
    if (!(value > 0.0f))
        return 0;
    if (value >= 1.0f)
        return 255;
    return uint8_t(value * 255.0f + 0.5f);
}

// Walks one layer's texture during the bake in 16.16 fixed point: the upper 16 bits of x and y are
// the texel, the lower ones the fraction. x restarts on every base map row, y advances once per
// row, and rowOffset caches the start of the current texel row.
struct Sampler
{
    std::vector<ColorRGBA32> pixels;
    uint32_t xMask = 0, yMask = 0, xStep = 0, yStep = 0, xStart = 0, x = 0, y = 0;
    uint32_t rowWidth = 0, rowOffset = 0;
};
} // namespace

SplatDatabase::SplatDatabase(TerrainData* owner) : m_Owner(owner) {}

namespace
{
// Deletes an object the terrain made, unless it is gone already (a mass
// destruction may have reached it first).
template <class T>
void DeleteOwned(T*& object, int& instanceID)
{
    // The pointer is only compared with what its ID finds now, never followed, so a stale one does
    // no harm. Both are cleared afterwards, which makes a second call do nothing.
    if (object && instanceID != 0 && InstanceIDToObject(instanceID) == object)
        Object::Delete(object);
    object = nullptr;
    instanceID = 0;
}
} // namespace

// Only the base map goes with the database; the alpha textures are left alone.
SplatDatabase::~SplatDatabase()
{
    DeleteOwned(m_BaseMap, m_BaseMapID);
}

int SplatDatabase::ContextID() const
{
    return m_Owner ? m_Owner->GetInstanceID() : 0;
}

void SplatDatabase::FillAlphamap(Texture2D& texture, const ColorRGBA& color)
{
    uint8_t* data = texture.GetRawImageData();
    if (!data || texture.GetTextureFormat() != kTexFormatARGB32)
    {
        ErrorString("Unable to retrieve image reference");
        return;
    }
    // The format stores alpha first. The colour (1, 0, 0, 0) becomes the bytes 0, 255, 0, 0,
    // meaning full weight for the texture's first layer.
    const uint8_t argb[4] = {ToByte(color.a), ToByte(color.r), ToByte(color.g), ToByte(color.b)};
    const size_t texels = size_t(texture.GetDataWidth()) * size_t(texture.GetDataHeight());
    for (size_t i = 0; i < texels; ++i)
        std::memcpy(data + 4 * i, argb, 4);
    // The loop fills only the largest level; the smaller ones are derived from it, so this has to
    // come before the upload.
    texture.RebuildMipMaps();
    texture.UploadTexture(false);
}

Texture2D* SplatDatabase::CreateAlphamapTexture(const ColorRGBA& color)
{
    Texture2D* texture = NewTexture2D(AwakeFromLoadMode::kDefault, kMemTexture);
    if (!texture)
        return nullptr;
    // A texture that cannot be initialized is still returned, unfilled and unnamed, so the
    // caller's slot refers to it.
    if (!texture->InitTexture(m_AlphamapResolution, m_AlphamapResolution, kTexFormatARGB32, Texture2D::kMipmapMask))
        return texture;
    texture->GetSettings().m_WrapMode = kClampWrapMode;
    FillAlphamap(*texture, color);
    texture->SetName(Format("SplatAlpha %u", unsigned(m_AlphaTextures.size())).c_str());
    return texture;
}

void SplatDatabase::AwakeFromLoad(int awakeMode)
{
    // Nothing is created during the threaded part of a load; that is left to an awake call without
    // this flag.
    if (awakeMode & int(AwakeFromLoadMode::kDidLoadThreaded))
        return;
    // Rounds up to whole textures: 4 layers need one, 5 need two.
    const size_t needed = (m_Splats.size() + 3) / 4;
    if (m_AlphaTextures.size() < needed)
        m_AlphaTextures.resize(needed);
    for (size_t i = 0; i < needed; ++i)
    {
        if (m_AlphaTextures[i].GetInstanceID() != 0 && m_AlphaTextures[i].Resolve())
            continue;
        // The first texture starts with its red channel full and the others empty, so layer 0
        // covers the whole terrain and the weights add up to one.
        Texture2D* texture = CreateAlphamapTexture(i == 0 ? ColorRGBA(1, 0, 0, 0) : ColorRGBA(0, 0, 0, 0));
        m_AlphaTextures[i] = PPtr<Texture2D>(texture ? texture->GetInstanceID() : 0);
    }
    m_BaseMapDirty = true;
}

// Brings the number of weight textures in line with the layers before replacing the layer list,
// and bakes last because the bake reads both. Textures that remain keep their painted weights.
void SplatDatabase::SetSplatPrototypes(const std::vector<SplatPrototype>& prototypes)
{
    const size_t textures = (prototypes.size() + 3) / 4;
    while (m_AlphaTextures.size() < textures)
    {
        Texture2D* texture =
            CreateAlphamapTexture(m_AlphaTextures.empty() ? ColorRGBA(1, 0, 0, 0) : ColorRGBA(0, 0, 0, 0));
        m_AlphaTextures.push_back(PPtr<Texture2D>(texture ? texture->GetInstanceID() : 0));
    }
    if (m_AlphaTextures.size() > textures)
    {
        // Shrinking the list would only drop the references, so the surplus textures are deleted
        // first. Going from 5 layers to 4 removes the second texture.
        for (size_t i = textures; i < m_AlphaTextures.size(); ++i)
            if (Texture2D* texture = m_AlphaTextures[i].Resolve())
                Object::Delete(texture);
        m_AlphaTextures.resize(textures);
    }
    m_Splats = prototypes;
    RecalculateBasemap(true);
}

// Takes the data as it was stored and neither creates textures nor bakes. AwakeFromLoad can fill
// the missing textures afterwards.
void SplatDatabase::SetStoredLayers(const std::vector<SplatPrototype>& prototypes,
                                    const std::vector<PPtr<Texture2D>>& alphamaps, int alphamapResolution,
                                    int baseMapResolution)
{
    m_Splats = prototypes;
    m_AlphaTextures = alphamaps;
    m_AlphamapResolution = ClampResolution(alphamapResolution);
    m_BaseMapResolution = ClampResolution(baseMapResolution);
    m_BaseMapDirty = true;
}

// Painted weights do not survive: every texture is resized and refilled, which leaves layer 0
// covering everything.
void SplatDatabase::SetAlphamapResolution(int resolution)
{
    m_AlphamapResolution = ClampResolution(resolution);
    for (size_t i = 0; i < m_AlphaTextures.size(); ++i)
    {
        Texture2D* texture = m_AlphaTextures[i].Resolve();
        if (!texture)
            continue;
        texture->Resize(m_AlphamapResolution, m_AlphamapResolution, kTexFormatARGB32, Texture2D::kMipmapMask);
        FillAlphamap(*texture, i == 0 ? ColorRGBA(1, 0, 0, 0) : ColorRGBA(0, 0, 0, 0));
    }
    RecalculateBasemap(true);
}

void SplatDatabase::SetBaseMapResolution(int resolution)
{
    m_BaseMapResolution = ClampResolution(resolution);
    RecalculateBasemap(true);
}

Texture2D* SplatDatabase::GetAlphaTexture(int index) const
{
    if (index < 0 || size_t(index) >= m_AlphaTextures.size())
        return nullptr;
    return m_AlphaTextures[size_t(index)].Resolve();
}

// Writes n weights per pixel, pixel after pixel along a row. With 5 layers, layer 4 of pixel 2
// lands at 2 * 5 + 4 = 14, read from the red channel of the second texture. The caller provides
// width * height * n floats.
void SplatDatabase::GetAlphamaps(int x, int y, int width, int height, float* out) const
{
    const int n = GetDepth();
    if (width <= 0 || height <= 0 || n == 0)
        return;
    std::vector<ColorRGBA> colors(size_t(width) * size_t(height));
    for (int k = 0; k < int(m_AlphaTextures.size()); ++k)
    {
        // The last texture may be partly used: 5 layers take four channels of the first and one of
        // the second.
        const int channels = std::min(4, n - 4 * k);
        if (channels <= 0)
            break;
        Texture2D* texture = GetAlphaTexture(k);
        // The buffer is shared by all textures, so after a failed read it can hold the previous
        // texture's pixels; the flag makes such weights 0 instead.
        const bool read = texture && texture->GetPixels(x, y, width, height, 0, colors.data(), 0);
        if (!texture)
            ErrorStringObject(Format("splatdatabase alphamap %d is null", k), ContextID());
        for (int row = 0; row < height; ++row)
            for (int column = 0; column < width; ++column)
            {
                const ColorRGBA& c = colors[size_t(row) * size_t(width) + size_t(column)];
                const float values[4] = {c.r, c.g, c.b, c.a};
                for (int j = 0; j < channels; ++j)
                    out[(size_t(row) * size_t(width) + size_t(column)) * size_t(n) + size_t(4 * k + j)] =
                        read ? values[j] : 0.0f;
            }
    }
}

// Expects the layout GetAlphamaps produces and stores the weights without normalizing them. The
// base map is only marked dirty, so a series of edits can share one bake.
void SplatDatabase::SetAlphamaps(int x, int y, int width, int height, const float* in)
{
    const int n = GetDepth();
    if (width <= 0 || height <= 0 || n == 0)
        return;
    std::vector<ColorRGBA> colors(size_t(width) * size_t(height));
    for (int k = 0; k < int(m_AlphaTextures.size()); ++k)
    {
        const int channels = std::min(4, n - 4 * k);
        if (channels <= 0)
            break;
        // Clears what the previous texture left in the buffer, so channels without a layer are
        // written as 0.
        std::fill(colors.begin(), colors.end(), ColorRGBA(0, 0, 0, 0));
        for (int row = 0; row < height; ++row)
            for (int column = 0; column < width; ++column)
            {
                ColorRGBA& c = colors[size_t(row) * size_t(width) + size_t(column)];
                float* values[4] = {&c.r, &c.g, &c.b, &c.a};
                for (int j = 0; j < channels; ++j)
                    *values[j] = in[(size_t(row) * size_t(width) + size_t(column)) * size_t(n) + size_t(4 * k + j)];
            }
        Texture2D* texture = GetAlphaTexture(k);
        if (!texture)
        {
            ErrorStringObject(Format("splatdatabase alphamap %d is null", k), ContextID());
            continue;
        }
        // Mip levels and the upload follow only when the pixels were really written.
        if (texture->SetPixels(x, y, width, height, int(colors.size()), colors.data(), 0, 0))
        {
            texture->RebuildMipMaps();
            texture->UploadTexture(false);
        }
    }
    m_BaseMapDirty = true;
}

// Works in two passes. The first settles the resolution, the second unpacks every matching texture
// into bytes, n per pixel. A texture that is missing or of another size is reported and its layers
// keep weight 0, so one bad texture does not stop the bake.
void SplatDatabase::CollectAlphamapWeights(std::vector<uint8_t>& weights)
{
    const int n = GetDepth();
    for (int k = 0; k < int(m_AlphaTextures.size()); ++k)
    {
        Texture2D* texture = ResolveTextureThreadSafe(m_AlphaTextures[size_t(k)].GetInstanceID());
        if (!texture)
        {
            ErrorStringObject(Format("splatdatabase alphamap %d is null", k), ContextID());
            continue;
        }
        if (texture->GetDataWidth() != m_AlphamapResolution)
        {
            if (k == 0)
            {
                WarningStringObject(Format("splatdatabase alphamap %d texture size doesn't match alphamap resolution "
                                           "setting: please resave the terrain asset.",
                                           0),
                                    ContextID());
                // The first texture's size wins over the stored setting. This must happen before
                // the buffer is sized below, and RecalculateBasemap reads the resolution only
                // after this function for the same reason.
                m_AlphamapResolution = ClampResolution(texture->GetDataWidth());
            }
            else
                ErrorStringObject(
                    Format("splatdatabase alphamap %d texture size doesn't match to other alphamap textures.", k),
                    ContextID());
        }
    }
    const size_t a = size_t(m_AlphamapResolution);
    weights.assign(a * a * size_t(n), 0);
    std::vector<ColorRGBA32> pixels;
    for (int k = 0; k < int(m_AlphaTextures.size()); ++k)
    {
        const int channels = std::min(4, n - 4 * k);
        if (channels <= 0)
            break;
        Texture2D* texture = ResolveTextureThreadSafe(m_AlphaTextures[size_t(k)].GetInstanceID());
        pixels.resize(a * a);
        const bool valid = texture && size_t(texture->GetDataWidth()) == a && size_t(texture->GetDataHeight()) == a &&
                           texture->GetPixels32(0, pixels.data());
        if (!valid)
        {
            ErrorStringObject(Format("splatdatabase alphamap %d is invalid", k), ContextID());
            continue;
        }
        for (size_t p = 0; p < a * a; ++p)
        {
            const uint8_t bytes[4] = {pixels[p].r, pixels[p].g, pixels[p].b, pixels[p].a};
            for (int j = 0; j < channels; ++j)
                weights[p * size_t(n) + size_t(4 * k + j)] = bytes[j];
        }
    }
}

// Sets up one sampler per layer, gathers the weights, then sums weighted texels for each base map
// pixel without filtering. The texture object is reused when it exists. The dirty flag is cleared
// only at the end, so a return for want of a texture or its pixels leaves the work pending.
// Without upload, the caller still has to call UploadBasemap.
void SplatDatabase::RecalculateBasemap(bool upload)
{
    const int R = m_BaseMapResolution;
    if (!m_BaseMap)
    {
        m_BaseMap = NewTexture2D(AwakeFromLoadMode::kDefault, kMemTexture);
        if (!m_BaseMap)
            return;
        m_BaseMapID = m_BaseMap->GetInstanceID();
        m_BaseMap->SetHideFlags(kTerrainHideFlags);
        m_BaseMap->InitTexture(R, R, kTexFormatRGBA32, Texture2D::kMipmapMask);
    }
    else if (m_BaseMap->GetDataWidth() != R || m_BaseMap->GetDataHeight() != R ||
             m_BaseMap->GetTextureFormat() != kTexFormatRGBA32 || !m_BaseMap->HasMipMap())
        m_BaseMap->Resize(R, R, kTexFormatRGBA32, Texture2D::kMipmapMask);
    uint8_t* out = m_BaseMap->GetRawImageData();
    if (!out)
        return;

    const int n = GetDepth();
    const Vector3f S = m_Owner ? m_Owner->GetHeightmap().GetSize() : Vector3f(1, 1, 1);
    std::vector<Sampler> samplers(static_cast<size_t>(n));
    bool anyColorSpace = false;
    for (int i = 0; i < n; ++i)
    {
        const SplatPrototype& prototype = m_Splats[size_t(i)];
        Sampler& sampler = samplers[size_t(i)];
        Texture2D* texture = ResolveTextureThreadSafe(prototype.texture.GetInstanceID());
        if (!texture || texture->GetDataWidth() <= 0 || texture->GetDataHeight() <= 0)
        {
            ErrorStringObject(Format("Terrain splat %d is null.", i), ContextID());
            // A single white texel stands in for a missing layer. Its steps and masks stay 0, so
            // every lookup lands on texel 0.
            sampler.pixels.assign(1, ColorRGBA32(255, 255, 255, 255));
            sampler.rowWidth = 1;
            continue;
        }
        if (texture->GetStoredColorSpace() != 0)
            anyColorSpace = true;
        const float tx = S.x / prototype.tileSize.x;
        const float tz = S.z / prototype.tileSize.y;
        // The number of base map pixels one tile covers, at least 1 because the ratio below
        // divides by it. ToFixed serves here only as a saturating conversion to an integer.
        const int px = std::max(1, int(ToFixed(double(float(R) / tx))));
        const int pz = std::max(1, int(ToFixed(double(float(R) / tz))));
        const int W = texture->GetDataWidth(), H = texture->GetDataHeight();
        // Texels per base map pixel; half its base 2 logarithm is the mip level at which the two
        // are about equally dense. A terrain of 2000 with tiles of 20 repeats 100 times, so on a
        // 1024 base map a tile covers 10 pixels: a 512 x 512 texture gives 262144 / 100 = 2621 and
        // level 5, which is 16 x 16.
        const long long ratio = (long long)W * H / ((long long)px * pz);
        int level = ratio > 0 ? int(0.5 * std::log(double(ratio)) / std::log(2.0)) : 0;
        level = std::clamp(level, 0, std::max(0, texture->CountDataMipmaps() - 1));
        const int w = std::max(W >> level, 1), h = std::max(H >> level, 1);
        sampler.pixels.assign(size_t(w) * size_t(h), ColorRGBA32(0, 0, 0, 0));
        if (!texture->GetPixels32(level, sampler.pixels.data()))
        {
            std::fill(sampler.pixels.begin(), sampler.pixels.end(), ColorRGBA32(0, 0, 0, 0));
            ErrorStringObject("Failed to get pixels of splat texture", ContextID());
        }
        // For a power of two size the mask wraps a position back into the tile: 16 texels give
        // 0xFFFFF, so position 16.0 becomes 0.
        sampler.xMask = uint32_t(w) * 65536u - 1u;
        sampler.yMask = uint32_t(h) * 65536u - 1u;
        // Texels to advance per base map pixel. For 16 texels, 100 repeats and 1024 pixels that is
        // 1.5625, or 102400 in fixed point.
        sampler.xStep = ToFixed(double(float(w) * tx / float(R) * 65536.0f));
        sampler.yStep = ToFixed(double(float(h) * tz / float(R) * 65536.0f));
        // The terrain size cancels out, leaving the offset as a share of a tile: 5 in a tile of 20
        // moves a 16 texel row by 4 texels.
        sampler.xStart = ToFixed(double(float(w) * (tx * prototype.tileOffset.x / S.x) * 65536.0f));
        // Half a step places the sample at the centre of the base map pixel; x gets the same shift
        // at the start of each row.
        sampler.y = (sampler.yStep / 2u + ToFixed(double(float(h) * (tz * prototype.tileOffset.y / S.z) * 65536.0f))) &
                    sampler.yMask;
        sampler.rowWidth = uint32_t(w);
    }
    m_BaseMap->SetStoredColorSpaceNoApply(anyColorSpace ? 1 : 0);

    std::vector<uint8_t> weights;
    CollectAlphamapWeights(weights);
    const uint32_t A = uint32_t(m_AlphamapResolution);

    // Without layers the base map is plain white and the weight buffer is empty, so the loop must
    // not run.
    if (n == 0)
        std::memset(out, 255, size_t(R) * size_t(R) * 4);
    else
    {
        // Weight map pixels per base map pixel in 16.16. The division rounds down, which keeps the
        // last index inside: with 512 over 1024, row 1023 reads weight row 511.
        const uint32_t a = uint32_t((uint64_t(A) * 65536u) / uint32_t(R));
        for (int r = 0; r < R; ++r)
        {
            const uint32_t ya = (uint32_t(r) * a) >> 16;
            for (Sampler& s : samplers)
            {
                s.x = (s.xStep / 2u + s.xStart) & s.xMask;
                s.rowOffset = (s.y >> 16) * s.rowWidth;
            }
            for (int c = 0; c < R; ++c)
            {
                const uint32_t xa = (uint32_t(c) * a) >> 16;
                const uint8_t* w = &weights[(size_t(ya) * A + xa) * size_t(n)];
                uint32_t sum = 0;
                for (int i = 0; i < n; ++i)
                {
                    Sampler& s = samplers[size_t(i)];
                    // The limit keeps the lookup inside the pixel array even where a mask does not
                    // wrap exactly at the texture's size.
                    const size_t at = std::min(size_t((s.x >> 16) + s.rowOffset), s.pixels.size() - 1);
                    const ColorRGBA32& texel = s.pixels[at];
                    const uint32_t weight = w[i];
                    // Red and blue in one multiply, green in another.
                    const uint32_t rb = ((uint32_t(texel.r) | (uint32_t(texel.b) << 16)) * weight >> 8) & 0x00FF00FFu;
                    // The product is shifted by 8 rather than divided by 255, so a texel of 255 at
                    // full weight gives 254.
                    const uint32_t g = ((uint32_t(texel.g) * weight) >> 8) & 0xFFu;
                    // Channels are added inside one word without saturation. The weights at a
                    // point must not total more than 256, or one channel carries into the next.
                    sum += rb + (g << 8);
                    s.x = (s.x + s.xStep) & s.xMask;
                }
                // Red sits in the lowest byte, which is the first byte of the pixel on a
                // little-endian machine. Alpha stays 0 when layers are blended.
                std::memcpy(out + (size_t(r) * size_t(R) + size_t(c)) * 4, &sum, 4);
            }
            for (Sampler& s : samplers)
                s.y = (s.y + s.yStep) & s.yMask;
        }
    }
    m_BaseMap->RebuildMipMaps();
    if (upload)
        UploadBasemap();
    m_BaseMapDirty = false;
}

// Returns true when a bake was attempted in this call.
bool SplatDatabase::RecalculateBasemapIfDirty()
{
    if (!m_BaseMapDirty)
        return false;
    RecalculateBasemap(true);
    return true;
}

// With no base map yet, the bake creates one and calls back here. It does so only once the texture
// exists, so the two functions cannot call each other endlessly.
void SplatDatabase::UploadBasemap()
{
    if (!m_BaseMap)
    {
        RecalculateBasemap(true);
        return;
    }
    m_BaseMap->SetHideFlags(kTerrainHideFlags);
    m_BaseMap->GetSettings().m_WrapMode = kClampWrapMode;
    m_BaseMap->AwakeAfterLoad(AwakeFromLoadMode::kDefault);
}

// ---- SplatMaterials ---------------------------------------------------------------

SplatMaterials::SplatMaterials(PPtr<TerrainData> terrainData) : m_TerrainData(terrainData) {}

SplatMaterials::~SplatMaterials()
{
    Cleanup();
}

// Deletes the materials but only forgets the shaders and the template, which are not owned here.
// With the base map shader null, the next UpdateShaders looks everything up again.
void SplatMaterials::Cleanup()
{
    for (int d = 0; d < kMaxPasses; ++d)
        DeleteOwned(m_Materials[d], m_MaterialIDs[d]);
    DeleteOwned(m_BasemapMaterial, m_BasemapMaterialID);
    m_BasemapShader = m_FirstPassShader = m_AddPassShader = nullptr;
    m_Template = nullptr;
}

// A found base map shader is the sign that the lookup has been done for this template. Shaders
// come first from the template and its dependencies, then by built-in name, and at last from the
// plain diffuse shader. A new template runs Cleanup first, since the existing materials were made
// with the old shaders.
void SplatMaterials::UpdateShaders(Material* templateMaterial)
{
    if (m_BasemapShader && templateMaterial == m_Template)
        return;
    if (templateMaterial != m_Template)
    {
        Cleanup();
        m_Template = templateMaterial;
    }
    if (templateMaterial)
    {
        m_FirstPassShader = templateMaterial->GetShader();
        if (m_FirstPassShader)
        {
            m_AddPassShader = m_FirstPassShader->GetDependency("AddPassShader");
            m_BasemapShader = m_FirstPassShader->GetDependency("BaseMapShader");
        }
    }
    ScriptMapper* mapper = GetScriptMapper();
    if (!m_BasemapShader && mapper)
        m_BasemapShader = mapper->FindShader("Diffuse");
    if (!m_FirstPassShader && mapper)
        m_FirstPassShader = mapper->FindShader("Hidden/TerrainEngine/Splatmap/Lightmap-FirstPass");
    if (!m_AddPassShader && mapper)
        m_AddPassShader = mapper->FindShader("Hidden/TerrainEngine/Splatmap/Lightmap-AddPass");
    if (!m_FirstPassShader || !m_AddPassShader)
    {
        Shader* diffuse = mapper ? mapper->FindShader("Diffuse") : nullptr;
        if (!m_FirstPassShader)
            m_FirstPassShader = diffuse;
        if (!m_AddPassShader)
            m_AddPassShader = diffuse;
        ErrorString("Unable to find shaders used for the terrain engine. Please include Nature/Terrain/Diffuse shader "
                    "in Graphics settings.");
    }
}

// The channel picks the slot within a pass, 0 to 3, and splatIndex the layer of the whole terrain:
// layer 5 is channel 1 of the second pass.
void SplatMaterials::SetSplatTextureProperties(Material& material, int channel, int splatIndex, TerrainData& data)
{
    static const char* const kSplats[4] = {"_Splat0", "_Splat1", "_Splat2", "_Splat3"};
    static const char* const kNormals[4] = {"_Normal0", "_Normal1", "_Normal2", "_Normal3"};
    const ShaderPropertyName splat(kSplats[channel]);
    const ShaderPropertyName normal(kNormals[channel]);
    const SplatDatabase& splats = data.GetSplatDatabase();
    // Reached for a terrain without layers, where slot 0 is still set up; clearing it keeps a
    // texture copied from the template from showing.
    if (splatIndex >= splats.GetDepth())
    {
        if (material.HasProperty(splat))
            material.SetTexture(splat, nullptr);
        if (material.HasProperty(normal))
            material.SetTexture(normal, nullptr);
        return;
    }
    const SplatPrototype& prototype = splats.GetSplatPrototypes()[size_t(splatIndex)];
    const Vector3f S = data.GetHeightmap().GetSize();
    if (material.HasProperty(splat))
    {
        // Repeats across the terrain, as in the base map bake, so both views line up. Tiles of 20
        // on a terrain of 2000 repeat 100 times, and an offset of 5 becomes 0.25 of a repeat.
        const Vector2f scale(S.x / prototype.tileSize.x, S.z / prototype.tileSize.y);
        material.SetTexture(splat, prototype.texture.Resolve());
        material.SetTextureScale(splat, scale);
        material.SetTextureOffset(splat,
                                  Vector2f(prototype.tileOffset.x / S.x * scale.x, prototype.tileOffset.y / S.z * scale.y));
    }
    if (material.HasProperty(normal))
        material.SetTexture(normal, prototype.normalMap.Resolve());
}

// Makes or refreshes one material per four layers. Only the first passCount entries of the
// returned array are current; later ones may be null or left from a time with more layers. Without
// terrain data the count is 0.
Material** SplatMaterials::GetSplatMaterials(Material* templateMaterial, int& passCount)
{
    passCount = 0;
    TerrainData* data = m_TerrainData.Resolve();
    UpdateShaders(templateMaterial);
    if (!data)
        return m_Materials;
    SplatDatabase& splats = data->GetSplatDatabase();
    const int n = splats.GetDepth();
    // At least one round, so that a terrain without layers still gets a first-pass material;
    // layers beyond kMaxPasses * 4 are not drawn.
    const int N = std::min(std::max(n, 1), int(kMaxPasses) * 4);
    const ShaderPropertyName mainTex("_MainTex");
    const ShaderPropertyName control("_Control");
    for (int i = 0; i < N; ++i)
    {
        const int d = i / 4;
        const int j = i % 4;
        if (j == 0)
        {
            if (!m_Materials[d])
            {
                Shader* shader = d == 0 ? m_FirstPassShader : m_AddPassShader;
                m_Materials[d] = Material::CreateMaterial(shader, kTerrainHideFlags);
                m_MaterialIDs[d] = m_Materials[d] ? m_Materials[d]->GetInstanceID() : 0;
                // Each further pass is queued one later than its shader asks for, so that passes
                // with the same base queue draw in order.
                if (m_Materials[d])
                    m_Materials[d]->SetCustomRenderQueue(m_Materials[d]->GetActualRenderQueue() + d);
            }
            Material* material = m_Materials[d];
            if (!material)
                return m_Materials;
            // The copy may overwrite textures set by an earlier call, so it has to come before the
            // base map, control and layer textures are assigned.
            if (templateMaterial)
                material->CopyPropertiesFromMaterial(*templateMaterial);
            if (material->HasProperty(mainTex))
                material->SetTexture(mainTex, splats.GetBasemap());
            passCount = d + 1;
            // A shader not tagged for four layers gets the base map as its main texture and
            // nothing more. The pass is already counted, so the caller draws it.
            if (material->GetTag("SplatCount", false, "") != "4")
                return m_Materials;
        }
        Material* material = m_Materials[d];
        if (j == 0 && material->HasProperty(control))
            material->SetTexture(control, n > 0 ? splats.GetAlphaTexture(d) : nullptr);
        SetSplatTextureProperties(*material, j, i, *data);
    }
    return m_Materials;
}

Material* SplatMaterials::GetBasemapMaterial(Material* templateMaterial)
{
    UpdateShaders(templateMaterial);
    TerrainData* data = m_TerrainData.Resolve();
    Texture2D* basemap = data ? data->GetSplatDatabase().GetBasemap() : nullptr;
    const ShaderPropertyName mainTex("_MainTex");
    // A material without its main texture is thrown away and made anew below, with the current
    // base map.
    if (m_BasemapMaterial && !m_BasemapMaterial->GetTexture(mainTex))
        DeleteOwned(m_BasemapMaterial, m_BasemapMaterialID);
    if (!m_BasemapMaterial)
    {
        m_BasemapMaterial = Material::CreateMaterial(m_BasemapShader, kTerrainHideFlags);
        m_BasemapMaterialID = m_BasemapMaterial ? m_BasemapMaterial->GetInstanceID() : 0;
        if (m_BasemapMaterial)
            m_BasemapMaterial->SetTexture(mainTex, basemap);
    }
    if (m_BasemapMaterial && templateMaterial)
    {
        // The copy can replace the main texture with the template's, so the base map is set again
        // after it.
        m_BasemapMaterial->CopyPropertiesFromMaterial(*templateMaterial);
        m_BasemapMaterial->SetTexture(mainTex, basemap);
    }
    return m_BasemapMaterial;
}
