#pragma once

// What the data-folder writer stores of sprites, lines and trails: a Sprite
// asset made by the engine's own set-up from a texture of the scene, and the
// settings of a game object's SpriteRenderer, LineRenderer and
// TrailRenderer. The description statements (GameDescription.h):
//
//   sprite TEXTURE X Y W H [pivot PX PY] [ppu N] [tight] [extrude N]
//                                   after "asset Sprite NAME": its texture (an earlier
//                                   asset), rect in pixels, pivot (0..1, default the
//                                   centre), pixels per unit (100), a tight mesh
//   sprite ASSET [tint R G B A]     in an object: its SpriteRenderer's sprite and tint
//                                   (floats, default 1 1 1 1)
//   line X Y Z ...                  in an object: its LineRenderer's points
//   band START END [colors R G B A R G B A] [local]
//                                   the line's widths, colours (bytes) and local space
//   trail TIME START END [distance D] [autodestruct]
//                                   in an object: its TrailRenderer's lifetime, widths,
//                                   minimum vertex distance and autodestruction
//   trailcolor I R G B A            entry I (0-4) of the trail's colour table

#include <string>
#include <vector>

class Object;
struct SceneDescription;

struct SpriteAssetDescription
{
    int texture = -1; // an earlier asset of the scene
    float rect[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float pivot[2] = {0.5f, 0.5f};
    float pixelsToUnits = 100.0f;
    bool tight = false;
    int extrude = 0;
};

struct WrittenRendererSettings
{
    int sprite = -1; // an asset of the scene
    float tint[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    bool hasLine = false;
    std::vector<float> linePoints; // x y z per point
    float lineWidths[2] = {1.0f, 1.0f};
    bool lineColorsGiven = false;
    unsigned char lineColors[2][4] = {{255, 255, 255, 255}, {255, 255, 255, 255}};
    bool lineLocal = false;
    bool hasTrail = false;
    float trailTime = 5.0f;
    float trailWidths[2] = {1.0f, 1.0f};
    float trailDistance = 0.1f;
    bool trailAutodestruct = false;
    bool trailColorGiven[5] = {false, false, false, false, false};
    unsigned char trailColors[5][4] = {};
};

// Whether the keyword is one of the statements above.
bool IsSpriteStatement(const std::string& keyword);
// Reads one: `openClass` is the class of the asset the lines after an asset
// line add to (-1: none), `inObject` whether a game object is open. Empty
// when used, else the reason.
std::string ReadSpriteStatement(const std::vector<std::string>& w, SceneDescription& scene, int openClass,
                                bool inObject);

// A made Sprite asset from its description (`assets`: the scene's assets
// made so far). False, with the reason in `error`, when its texture is no
// texture.
bool FillWrittenSprite(Object& asset, const SpriteAssetDescription& description, const std::vector<Object*>& assets,
                       std::string& error);
// A made component: the settings of its kind (nothing for other classes).
void FillWrittenRenderer(Object& component, const WrittenRendererSettings& settings,
                         const std::vector<Object*>& assets);
