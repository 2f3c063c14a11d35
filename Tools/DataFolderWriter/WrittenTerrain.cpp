/*
 * Builds a complete TerrainData from a small description: heights from a plane formula, splat
 * layers with alphamap textures made on the spot, and grass layers in the detail grid. Textures
 * are given by name and found through `names`, which must run parallel to `assets`. The steps run
 * in that order and stop at the first texture that cannot be resolved, so by then the terrain is
 * partly filled.
 */
#include "Tools/DataFolderWriter/WrittenTerrain.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Core/Utilities/Word.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TextureFormat.h"

namespace
{
const int kAlphamapSize = 16;
} // namespace

// Assets of other classes return true unchanged. When false comes back from the grass step, `made`
// can already hold alphamap textures, so the caller must not take it as empty.
bool FillWrittenTerrain(Object& asset, const WrittenTerrainSettings& settings, const std::vector<Object*>& assets,
                        const std::vector<std::string>& names, std::vector<Object*>& made, std::string& problem)
{
    TerrainData* terrain = dynamic_cast<TerrainData*>(&asset);
    if (!terrain)
        return true;
    Heightmap& heightmap = terrain->GetHeightmap();
    heightmap.SetResolution(settings.resolution);
    heightmap.SetSize(Vector3f(settings.size[0], settings.size[1], settings.size[2]));
    // The dimensions are read back after SetResolution because the heightmap may adjust the
    // requested value; the buffer and the loops must match what it really uses.
    const int w = heightmap.GetWidth(), h = heightmap.GetHeight();
    std::vector<float> heights(size_t(w) * size_t(h));
    // Rows run along z and samples within a row along x. Dividing by w - 1 makes the last sample
    // reach exactly 1: with 33 samples, base 0.25 and slopeX 0.5, x = 16 gives 0.25 + 0.5 * 0.5 =
    // 0.5 and x = 32 gives 0.75.
    for (int z = 0; z < h; ++z)
        for (int x = 0; x < w; ++x)
            heights[size_t(z) * size_t(w) + size_t(x)] =
                std::clamp(settings.base + settings.slopeX * float(x) / float(w - 1) +
                               settings.slopeZ * float(z) / float(h - 1),
                           0.0f, 1.0f);
    heightmap.SetHeights(0, 0, w, h, heights.data(), false);

    std::vector<SplatPrototype> prototypes;
    for (const WrittenTerrainSplat& splat : settings.splats)
    {
        // The position in `names` is used directly as the index into `assets`. If a name occurs
        // twice, the first one is taken.
        const auto found = std::find(names.begin(), names.end(), splat.texture);
        Texture2D* texture =
            found == names.end() ? nullptr : dynamic_cast<Texture2D*>(assets[size_t(found - names.begin())]);
        if (!texture)
        {
            problem = "a terrain's splat names no Texture2D of the scene: '" + splat.texture + "'";
            return false;
        }
        SplatPrototype prototype;
        prototype.texture = PPtr<Texture2D>(texture);
        prototype.tileSize = Vector2f(splat.tileSize[0], splat.tileSize[1]);
        prototypes.push_back(prototype);
    }
    std::vector<PPtr<Texture2D>> alphamaps;
    // One alphamap carries the weights of four layers in its four channels, so the count is
    // rounded up: no layers need no map, 1 to 4 need one, and 5 need two.
    for (size_t i = 0; i < (prototypes.size() + 3) / 4; ++i)
    {
        Texture2D* alpha = static_cast<Texture2D*>(Object::Produce(ClassID::Texture2D, 0, kMemTexture,
                                                                     kCreateObjectDefault));
        alpha->Reset();
        alpha->InitTexture(kAlphamapSize, kAlphamapSize, kTexFormatARGB32, Texture2D::kMipmapMask);
        alpha->GetSettings().m_WrapMode = 1;
        // ARGB bytes: the first texture weighs the first layer fully.
        uint8_t* data = alpha->GetRawImageData();
        // In ARGB order byte 1 is red, the channel of the first layer. Further maps are all zero,
        // so their layers start with no weight.
        const uint8_t texel[4] = {0, uint8_t(i == 0 ? 255 : 0), 0, 0};
        // The loop covers the complete image size and not just 16 x 16 texels, so the smaller mip
        // levels are filled too. As every texel is equal, no filtering is needed.
        for (int t = 0; t < alpha->GetCompleteImageSize() / 4; ++t)
            std::memcpy(data + 4 * t, texel, 4);
        alpha->SetName(Format("SplatAlpha %u", unsigned(i)).c_str());
        made.push_back(alpha);
        alphamaps.push_back(PPtr<Texture2D>(alpha));
    }
    terrain->GetSplatDatabase().SetStoredLayers(prototypes, alphamaps, kAlphamapSize, kAlphamapSize);

    DetailDatabase& details = terrain->GetDetailDatabase();
    details.SetWavingGrassAmount(settings.wavingGrassAmount);
    if (settings.detailResolution > 0)
        details.SetDetailResolution(settings.detailResolution, settings.detailPerPatch);
    // The prototypes are stored as they are: their meshes and atlas are made
    // by the player.
    std::vector<DetailPrototype>& stored = details.GetDetailPrototypes();
    stored.clear();
    for (const WrittenTerrainGrass& grass : settings.grass)
    {
        const auto found = std::find(names.begin(), names.end(), grass.texture);
        Texture2D* texture =
            found == names.end() ? nullptr : dynamic_cast<Texture2D*>(assets[size_t(found - names.begin())]);
        if (!texture)
        {
            problem = "a terrain's grass names no Texture2D of the scene: '" + grass.texture + "'";
            return false;
        }
        DetailPrototype prototype;
        prototype.prototypeTexture = PPtr<Texture2D>(texture);
        prototype.renderMode = 0;
        prototype.minWidth = prototype.maxWidth = grass.width;
        prototype.minHeight = prototype.maxHeight = grass.height;
        prototype.healthyColor = prototype.dryColor =
            ColorRGBA(grass.color[0] / 255.0f, grass.color[1] / 255.0f, grass.color[2] / 255.0f, 1.0f);
        stored.push_back(prototype);
    }
    // Counts are written after every prototype is stored. Each grass entry has added exactly one
    // prototype by now, so its index is also the layer number.
    for (size_t layer = 0; layer < settings.grass.size(); ++layer)
    {
        const std::vector<int>& texels = settings.grass[layer].texels;
        // The list is read in threes: 3, 5, 8 puts a count of 8 at x = 3, z = 5. An incomplete
        // group at the end is ignored.
        for (size_t t = 0; t + 2 < texels.size(); t += 3)
            details.SetLayers(texels[t], texels[t + 1], 1, 1, int(layer), &texels[t + 2]);
    }
    return true;
}
