#pragma once

// The fields of a Light component and of a scene's RenderSettings that the
// data-folder writer stores, given by the game description's "light",
// "ambient", "fog" and "skybox" statements. Each is applied through the
// component's or manager's own setters, so the stored form is the engine's.

#include <string>
#include <vector>

class Object;

struct LightComponentDescription
{
    int type = 2; // 0 spot, 1 directional, 2 point, 3 area
    float color[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float intensity = 1.0f;
    float range = 10.0f;
    float spotAngle = 30.0f;
    int renderMode = 0;
    int shadows = 0; // 0 none, 1 hard, 2 soft
    bool drawHalo = false;
    std::string flareName; // a Flare asset of the scene (empty: none)
    int flare = -1;        // its index, found by the description
};

struct RenderSettingsDescription
{
    bool given = false; // false: the class's defaults
    float ambient[4] = {0.2f, 0.2f, 0.2f, 1.0f};
    bool fog = false;
    int fogMode = 3;
    float fogColor[4] = {0.5f, 0.5f, 0.5f, 1.0f};
    float fogDensity = 0.01f;
    float fogStart = 0.0f;
    float fogEnd = 300.0f;
    int skyboxMaterial = -1; // index into the scene's shared assets; -1: none
    float haloStrength = 0.5f;
    float flareStrength = 1.0f;
    float flareFadeSpeed = 3.0f;
};

// light TYPE [color R G B A] [intensity X] [range X] [spotangle DEGREES]
//            [rendermode auto|important|notimportant] [halo] [flare FLARE]
// TYPE: spot, directional, point or area. Empty when used, else the reason.
std::string ParseLightStatement(const std::vector<std::string>& words, LightComponentDescription& out);

// ambient R G B A | fog on|off [mode N] [color R G B A] [density X] [start X]
// [end X] | effects [halostrength X] [flarestrength X] [flarefadespeed X].
// ("skybox ASSET" names an asset and is read by the description.)
std::string ParseRenderSettingsStatement(const std::vector<std::string>& words, RenderSettingsDescription& out);

// The description's fields through the Light's setters (the object is a
// Light, reset); its flare is one of the scene's assets.
void ApplyWrittenLight(Object& light, const LightComponentDescription& description,
                       const std::vector<Object*>& assets);
// The description's fields through the RenderSettings' setters; the skybox
// material is the asset object (null for none).
void ApplyWrittenRenderSettings(Object& settings, const RenderSettingsDescription& description, Object* skybox);
