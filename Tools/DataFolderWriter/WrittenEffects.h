#pragma once

// What the data-folder writer stores of the scene effects: a Flare asset's
// atlas and elements, and a game object's Halo, LensFlare, Projector and
// OcclusionPortal components, each filled through the component's own
// setters. The description statements (GameDescription.h):
//
//   atlas TEXTURE [layout N] [nofog]
//                                   after "asset Flare NAME": its atlas (an earlier texture
//                                   asset), texture layout (0 by default), fog off
//   element IMAGE POSITION SIZE R G B A [owncolor] [rotate] [nozoom] [nofade]
//                                   after it: one sprite of the flare, in order (by default
//                                   it takes the source's colour, zooms and fades)
//   halo R G B A SIZE               in an object: a Halo of that colour (bytes) and size
//   lensflare FLARE [brightness X] [color R G B A] [fadespeed X] [directional]
//                                   in an object: a LensFlare with a Flare asset
//   projector MATERIAL [orthographic SIZE] [near X] [far X] [fov DEGREES] [aspect X]
//             [ignore MASK]         in an object: a Projector drawing the material
//   portal open|closed              in an object: an OcclusionPortal
//
// The light statement's "halo" and "flare FLARE" options (WrittenLights.h)
// give a Light its halo and flare.

#include <cstdint>
#include <string>
#include <vector>

class Object;
struct SceneDescription;

struct FlareElementDescription
{
    int image = 0;
    float position = 0.0f;
    float size = 0.5f;
    float color[4] = {1.0f, 1.0f, 1.0f, 0.0f};
    bool useLightColor = true;
    bool rotate = false;
    bool zoom = true;
    bool fade = true;
};

struct FlareAssetDescription
{
    int texture = -1; // an earlier asset of the scene
    int layout = 0;
    bool useFog = true;
    std::vector<FlareElementDescription> elements;
};

struct WrittenEffectsSettings
{
    bool hasHalo = false;
    unsigned char haloColor[4] = {128, 128, 128, 255};
    float haloSize = 5.0f;
    bool hasLensFlare = false;
    int lensFlare = -1; // a Flare asset
    float flareBrightness = 1.0f;
    float flareColor[4] = {1.0f, 1.0f, 1.0f, 0.0f};
    float flareFadeSpeed = 3.0f;
    bool flareDirectional = false;
    bool hasProjector = false;
    int projectorMaterial = -1;
    bool orthographic = false;
    float orthographicSize = 10.0f;
    float nearPlane = 0.1f;
    float farPlane = 100.0f;
    float fieldOfView = 60.0f;
    float aspect = 1.0f;
    uint32_t ignoreLayers = 0;
    bool hasPortal = false;
    bool portalOpen = true;
};

bool IsEffectsStatement(const std::string& keyword);
// Reads one: `openClass` is the class of the asset the lines after an asset
// line add to (-1: none), `inObject` whether a game object is open (its
// components get the statement's class). Empty when used, else the reason.
std::string ReadEffectsStatement(const std::vector<std::string>& w, SceneDescription& scene, int openClass,
                                 bool inObject);

// A made Flare asset from its description (other assets are left alone).
void FillWrittenFlare(Object& asset, const FlareAssetDescription& description, const std::vector<Object*>& assets);
// A made component: the settings of its kind (nothing for other classes).
void FillWrittenEffects(Object& component, const WrittenEffectsSettings& settings, const std::vector<Object*>& assets);
