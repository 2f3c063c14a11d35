#pragma once

// What the data-folder writer stores of a TerrainData asset (156): a square
// heightmap of `resolution` samples (adjusted as the heightmap adjusts it)
// over `size` (x and z the world extent, y the full height), its normalized
// heights by the formula base + slopeX x u + slopeZ x v (u, v from 0 to 1
// across the terrain, clamped to 0 .. 1), and its splat layers, each a
// texture asset of the scene with its tile size; the alphamap textures are
// made here (16 x 16, every texel's weight on the first layer) and stored
// beside the asset. Grass layers (texture prototypes drawn as billboards)
// go into the detail grid with their counts.

#include <string>
#include <vector>

class Object;

struct WrittenTerrainSplat
{
    std::string texture; // an asset of the scene
    float tileSize[2] = {15.0f, 15.0f};
};

// A grass texture drawn as billboards of one size and one colour (healthy
// = dry), with the counts of the detail texels (x, z) that hold it.
struct WrittenTerrainGrass
{
    std::string texture; // an asset of the scene
    float width = 1.0f;
    float height = 1.0f;
    int color[3] = {255, 255, 255};
    std::vector<int> texels; // x, z, count per texel
};

struct WrittenTerrainSettings
{
    int resolution = 33;
    float size[3] = {32.0f, 16.0f, 32.0f};
    float base = 0.0f;
    float slopeX = 0.0f;
    float slopeZ = 0.0f;
    std::vector<WrittenTerrainSplat> splats;
    // The detail grid (resolution, texels per patch) and its grass layers.
    int detailResolution = 0;
    int detailPerPatch = 8;
    float wavingGrassAmount = 0.5f;
    std::vector<WrittenTerrainGrass> grass;
};

// Fills a TerrainData from the settings; the alphamap textures it makes go
// to `made` (to be stored with the assets). False with `problem` set when a
// splat names no texture of the scene.
bool FillWrittenTerrain(Object& asset, const WrittenTerrainSettings& settings, const std::vector<Object*>& assets,
                        const std::vector<std::string>& names, std::vector<Object*>& made, std::string& problem);
