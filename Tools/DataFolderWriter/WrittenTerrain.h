#pragma once

// What the data-folder writer stores of a TerrainData asset (156): a square
// heightmap of `resolution` samples (adjusted as the heightmap adjusts it)
// over `size` (x and z the world extent, y the full height), its normalized
// heights by the formula base + slopeX x u + slopeZ x v (u, v from 0 to 1
// across the terrain, clamped to 0 .. 1), and its splat layers, each a
// texture asset of the scene with its tile size; the alphamap textures are
// made here (16 x 16, every texel's weight on the first layer) and stored
// beside the asset.

#include <string>
#include <vector>

class Object;

struct WrittenTerrainSplat
{
    std::string texture; // an asset of the scene
    float tileSize[2] = {15.0f, 15.0f};
};

struct WrittenTerrainSettings
{
    int resolution = 33;
    float size[3] = {32.0f, 16.0f, 32.0f};
    float base = 0.0f;
    float slopeX = 0.0f;
    float slopeZ = 0.0f;
    std::vector<WrittenTerrainSplat> splats;
};

// Fills a TerrainData from the settings; the alphamap textures it makes go
// to `made` (to be stored with the assets). False with `problem` set when a
// splat names no texture of the scene.
bool FillWrittenTerrain(Object& asset, const WrittenTerrainSettings& settings, const std::vector<Object*>& assets,
                        const std::vector<std::string>& names, std::vector<Object*>& made, std::string& problem);
