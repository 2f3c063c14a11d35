/*
 * Reads the statements for flare assets and for the halo, lens flare, projector and portal
 * components, and later copies what was read into the made objects. ReadEffectsStatement checks
 * where a line may stand and passes it to a helper for the open Flare asset or for the last game
 * object. Object statements set a flag in the object's effects settings and list a component
 * class; FillWrittenEffects applies settings only where component type and flag agree. Assets are
 * held as indices into the scene's shared assets until the Fill functions turn them into objects.
 */
#include "Tools/DataFolderWriter/WrittenEffects.h"

#include "Runtime/Lighting/Effects/Flare.h"
#include "Runtime/Lighting/Effects/Halo.h"
#include "Runtime/Lighting/Effects/OcclusionPortal.h"
#include "Runtime/Lighting/Effects/Projector.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Textures/Texture.h"
#include "Tools/DataFolderWriter/GameDescription.h"

namespace
{
// The classes a flare may take as its atlas.
bool IsTextureClass(int classID)
{
    return classID == int(ClassID::Texture2D) || classID == int(ClassID::RenderTexture) ||
           classID == int(ClassID::Cubemap);
}

// Reads w[1] without a length check of its own; ReadEffectsStatement has already refused a
// statement that is a bare keyword.
std::string AtlasLine(const std::vector<std::string>& w, FlareAssetDescription& flare, const SceneDescription& scene)
{
    flare.texture = FindSceneAsset(scene, w[1]);
    if (flare.texture < 0 || !IsTextureClass(scene.sharedAssets[size_t(flare.texture)].classID))
        return "the flare's atlas '" + w[1] + "' is no earlier texture asset of the scene";
    for (size_t i = 2; i < w.size(); ++i)
    {
        // The number is parsed in the condition and skipped only on success. A missing or
        // out-of-range layout therefore ends in the option error, which states the range.
        if (w[i] == "layout" && i + 1 < w.size() && ParseInt(w[i + 1], 0, 64, flare.layout))
            ++i;
        else if (w[i] == "nofog")
            flare.useFog = false;
        else
            return "unknown atlas option '" + w[i] + "' (layout 0-64, nofog)";
    }
    return std::string();
}

std::string ElementLine(const std::vector<std::string>& w, FlareAssetDescription& flare)
{
    // Starts from the description's defaults, which the option words then change. Eight words are
    // required: the keyword, image, position, size and four colour values, so options begin at
    // index 8.
    FlareElementDescription element;
    if (w.size() < 8 || !ParseInt(w[1], 0, 1 << 20, element.image) || !ParseFloat(w[2], element.position) ||
        !ParseFloat(w[3], element.size) || !ParseFloatWords(w, 4, 4, element.color))
        return "a flare element is 'element IMAGE POSITION SIZE R G B A' with its options";
    for (size_t i = 8; i < w.size(); ++i)
    {
        if (w[i] == "owncolor")
            element.useLightColor = false;
        else if (w[i] == "rotate")
            element.rotate = true;
        else if (w[i] == "nozoom")
            element.zoom = false;
        else if (w[i] == "nofade")
            element.fade = false;
        else
            return "unknown element option '" + w[i] + "' (owncolor, rotate, nozoom, nofade)";
    }
    // Added only once the whole line was accepted; elements keep the order of their statements.
    flare.elements.push_back(element);
    return std::string();
}

// Needs an open game object, since it takes the last one of the scene; the caller checks that.
// Each branch lists its component after its last check, so a refused line adds none.
std::string ObjectLine(const std::vector<std::string>& w, SceneDescription& scene)
{
    GameObjectDescription& object = scene.gameObjects.back();
    WrittenEffectsSettings& settings = object.effects;
    const std::string& keyword = w[0];
    if (keyword == "halo")
    {
        // The colour bytes are words 1 to 4 and the size is word 5, hence exactly six words.
        if (w.size() != 6 || !ParseByteWords(w, 1, settings.haloColor) || !ParseFloat(w[5], settings.haloSize))
            return "a halo is 'halo R G B A SIZE' (bytes and a size)";
        settings.hasHalo = true;
        object.components.push_back(int(ClassID::Halo));
        return std::string();
    }
    if (keyword == "lensflare")
    {
        settings.lensFlare = FindSceneAsset(scene, w[1]);
        // The index is tested before the subscript, because a name that is not found gives a
        // negative one.
        if (settings.lensFlare < 0 || scene.sharedAssets[size_t(settings.lensFlare)].classID != ClassID::Flare)
            return "the lens flare's flare '" + w[1] + "' is no Flare asset of the scene";
        for (size_t i = 2; i < w.size(); ++i)
        {
            // A keyword whose value does not parse falls through to the option error. For "color"
            // four values are skipped: with the keyword at index 2 they are words 3 to 6, i
            // becomes 6, and the loop goes on at 7.
            if (w[i] == "brightness" && i + 1 < w.size() && ParseFloat(w[i + 1], settings.flareBrightness))
                ++i;
            else if (w[i] == "fadespeed" && i + 1 < w.size() && ParseFloat(w[i + 1], settings.flareFadeSpeed))
                ++i;
            else if (w[i] == "color" && ParseFloatWords(w, i + 1, 4, settings.flareColor))
                i += 4;
            else if (w[i] == "directional")
                settings.flareDirectional = true;
            else
                return "unknown lens flare option '" + w[i] + "' (brightness X, color R G B A, fadespeed X, directional)";
        }
        settings.hasLensFlare = true;
        object.components.push_back(int(ClassID::LensFlare));
        return std::string();
    }
    if (keyword == "projector")
    {
        settings.projectorMaterial = FindSceneAsset(scene, w[1]);
        if (settings.projectorMaterial < 0 ||
            scene.sharedAssets[size_t(settings.projectorMaterial)].classID != ClassID::Material)
            return "the projector's material '" + w[1] + "' is no Material asset of the scene";
        for (size_t i = 2; i < w.size(); ++i)
        {
            // Maps the option word to the field its number goes into, so that five options share
            // one parsing branch; null means the word is none of them.
            float* number = w[i] == "orthographic" ? &settings.orthographicSize
                            : w[i] == "near"       ? &settings.nearPlane
                            : w[i] == "far"        ? &settings.farPlane
                            : w[i] == "fov"        ? &settings.fieldOfView
                            : w[i] == "aspect"     ? &settings.aspect
                                                   : nullptr;
            int mask = 0;
            if (number && i + 1 < w.size() && ParseFloat(w[i + 1], *number))
            {
                // Giving an orthographic size also switches the mode on. The "or" keeps it on when
                // later numbers such as "near" pass through this same line.
                settings.orthographic = settings.orthographic || w[i] == "orthographic";
                ++i;
            }
            else if (w[i] == "ignore" && i + 1 < w.size() && ParseInt(w[i + 1], 0, 0x7FFFFFFF, mask))
            {
                settings.ignoreLayers = uint32_t(mask);
                ++i;
            }
            else
                return "unknown projector option '" + w[i] +
                       "' (orthographic SIZE, near X, far X, fov DEGREES, aspect X, ignore MASK)";
        }
        settings.hasProjector = true;
        object.components.push_back(int(ClassID::Projector));
        return std::string();
    }
    // portal open|closed
    if (w.size() != 2 || (w[1] != "open" && w[1] != "closed"))
        return "a portal is 'portal open|closed'";
    // "portal" has no keyword test of its own; it is what remains after the branches above. A new
    // object keyword needs its branch before this point.
    settings.hasPortal = true;
    settings.portalOpen = w[1] == "open";
    object.components.push_back(int(ClassID::OcclusionPortal));
    return std::string();
}
} // namespace

bool IsEffectsStatement(const std::string& keyword)
{
    return keyword == "atlas" || keyword == "element" || keyword == "halo" || keyword == "lensflare" ||
           keyword == "projector" || keyword == "portal";
}

std::string ReadEffectsStatement(const std::vector<std::string>& w, SceneDescription& scene, int openClass,
                                 bool inObject)
{
    // The helpers use w[1] unchecked and depend on this test.
    if (w.size() < 2)
        return "'" + w[0] + "' needs its values";
    const bool assetLine = w[0] == "atlas" || w[0] == "element";
    if (assetLine)
    {
        // Atlas and element lines extend the last shared asset, so they are accepted only while
        // that asset is an open Flare and no game object is open.
        if (inObject || openClass != int(ClassID::Flare) || scene.sharedAssets.empty())
            return "'" + w[0] + "' belongs to a Flare asset";
        FlareAssetDescription& flare = scene.sharedAssets.back().flare;
        return w[0] == "atlas" ? AtlasLine(w, flare, scene) : ElementLine(w, flare);
    }
    if (!inObject)
        return "'" + w[0] + "' belongs to a game object";
    return ObjectLine(w, scene);
}

// The cast makes this a no-op for assets of other classes, so it can be called on any of them.
void FillWrittenFlare(Object& asset, const FlareAssetDescription& description, const std::vector<Object*>& assets)
{
    Flare* flare = dynamic_cast<Flare*>(&asset);
    if (!flare)
        return;
    // Without an "atlas" line, or with an index outside the list, the flare's texture is left as
    // it is.
    if (description.texture >= 0 && size_t(description.texture) < assets.size())
        flare->SetTexture(dynamic_cast<Texture*>(assets[size_t(description.texture)]));
    flare->SetTextureLayout(description.layout);
    flare->SetUseFog(description.useFog);
    std::vector<FlareElement>& elements = flare->GetElements();
    // Existing elements are dropped first, so filling the same flare twice does not double them.
    elements.clear();
    for (const FlareElementDescription& d : description.elements)
    {
        FlareElement e;
        e.m_ImageIndex = uint32_t(d.image);
        e.m_Position = d.position;
        e.m_Size = d.size;
        e.m_Color = ColorRGBA(d.color[0], d.color[1], d.color[2], d.color[3]);
        e.m_UseLightColor = d.useLightColor;
        e.m_Rotate = d.rotate;
        e.m_Zoom = d.zoom;
        e.m_Fade = d.fade;
        elements.push_back(e);
    }
}

void FillWrittenEffects(Object& component, const WrittenEffectsSettings& s, const std::vector<Object*>& assets)
{
    // Gives null for an unset or out-of-range index; the dynamic_casts below pass null on and also
    // turn an object of the wrong class into null.
    auto asset = [&](int index) { return index >= 0 && size_t(index) < assets.size() ? assets[size_t(index)] : nullptr; };
    // Both the type and the flag must match. A component whose statement was never read keeps its
    // own values instead of receiving the settings' defaults.
    if (Halo* halo = dynamic_cast<Halo*>(&component); halo && s.hasHalo)
    {
        halo->SetColor(PackedColorRGBA(s.haloColor[0], s.haloColor[1], s.haloColor[2], s.haloColor[3]));
        halo->SetSize(s.haloSize);
    }
    else if (LensFlare* flare = dynamic_cast<LensFlare*>(&component); flare && s.hasLensFlare)
    {
        flare->SetFlare(dynamic_cast<Flare*>(asset(s.lensFlare)));
        flare->SetBrightness(s.flareBrightness);
        flare->SetColor(ColorRGBA(s.flareColor[0], s.flareColor[1], s.flareColor[2], s.flareColor[3]));
        flare->SetFadeSpeed(s.flareFadeSpeed);
        flare->SetDirectional(s.flareDirectional);
    }
    else if (Projector* projector = dynamic_cast<Projector*>(&component); projector && s.hasProjector)
    {
        projector->SetMaterial(dynamic_cast<Material*>(asset(s.projectorMaterial)));
        projector->SetOrthographic(s.orthographic);
        projector->SetOrthographicSize(s.orthographicSize);
        projector->SetNearClipPlane(s.nearPlane);
        projector->SetFarClipPlane(s.farPlane);
        projector->SetFieldOfView(s.fieldOfView);
        projector->SetAspectRatio(s.aspect);
        projector->SetIgnoreLayers(s.ignoreLayers);
    }
    else if (OcclusionPortal* portal = dynamic_cast<OcclusionPortal*>(&component); portal && s.hasPortal)
        portal->SetOpen(s.portalOpen);
}
