/*
 * Turns the sprite, line, band, trail and trailcolor statements of a scene description into plain
 * settings, and later copies those settings onto engine objects. Reading writes to the last shared
 * asset or the last game object of the scene, so a statement applies to whatever was added most
 * recently. Textures and sprites are kept as indices into the scene's asset list, and the filling
 * functions use the same indices on the list of made objects, so both lists must keep the same
 * order.
 */
#include "Tools/DataFolderWriter/WrittenSprites.h"

#include "Runtime/Core/GameObjects/EngineUtility.h"
#include "Runtime/Meshes/Renderers/LineRenderer.h"
#include "Runtime/Meshes/Renderers/TrailRenderer.h"
#include "Runtime/Meshes/Sprites/SpriteRenderer.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tools/DataFolderWriter/GameDescription.h"

namespace
{
// Reads the values of a Sprite asset into the last shared asset, which the caller must already
// have added. Fields are written as they parse, and options that are left out keep the defaults of
// the description.
std::string SpriteAsset(const std::vector<std::string>& w, SceneDescription& scene)
{
    SpriteAssetDescription& sprite = scene.sharedAssets.back().sprite;
    sprite.texture = FindSceneAsset(scene, w[1]);
    // The list holds just the assets read so far, so a texture described further down is not
    // found. The negative index is tested first because it must not reach the subscript.
    if (sprite.texture < 0 || scene.sharedAssets[size_t(sprite.texture)].classID != ClassID::Texture2D)
        return "the sprite's texture '" + w[1] + "' is no earlier Texture2D asset of the scene";
    if (!ParseFloatWords(w, 2, 4, sprite.rect))
        return "a sprite is 'sprite TEXTURE X Y W H [pivot PX PY] [ppu N] [tight] [extrude N]'";
    // Words 0 to 5 are the keyword, the texture and the four rect numbers, so options start at
    // word 6. Each branch skips its own values and the loop steps over the option name: 'pivot 0
    // 1' at word 6 moves i to 8, then to 9.
    for (size_t i = 6; i < w.size(); ++i)
    {
        if (w[i] == "pivot" && ParseFloatWords(w, i + 1, 2, sprite.pivot))
            i += 2;
        else if (w[i] == "ppu" && i + 1 < w.size() && ParseFloat(w[i + 1], sprite.pixelsToUnits) &&
                 sprite.pixelsToUnits > 0.0f)
            ++i;
        else if (w[i] == "tight")
            sprite.tight = true;
        else if (w[i] == "extrude" && i + 1 < w.size() && ParseInt(w[i + 1], 0, 32, sprite.extrude))
            ++i;
        else
            return "unknown sprite option '" + w[i] + "' (pivot PX PY, ppu N above 0, tight, extrude 0-32)";
    }
    return std::string();
}

// Reads a statement given inside a game object into that object's renderer settings. No component
// is added here; the settings take effect when FillWrittenRenderer meets a renderer of the
// matching kind.
std::string RendererStatement(const std::vector<std::string>& w, SceneDescription& scene)
{
    GameObjectDescription& object = scene.gameObjects.back();
    WrittenRendererSettings& settings = object.renderers;
    const std::string& keyword = w[0];
    if (keyword == "sprite")
    {
        settings.sprite = FindSceneAsset(scene, w[1]);
        if (settings.sprite < 0 || scene.sharedAssets[size_t(settings.sprite)].classID != ClassID::Sprite)
            return "the sprite '" + w[1] + "' is no Sprite asset of the scene";
        if (w.size() == 2)
            return std::string();
        // The exact size of 7 counts 'sprite', the asset, 'tint' and four floats, so words after a
        // complete tint are refused.
        if (w.size() == 7 && w[2] == "tint" && ParseFloatWords(w, 3, 4, settings.tint))
            return std::string();
        return "a sprite renderer is 'sprite ASSET [tint R G B A]'";
    }
    if (keyword == "line")
    {
        settings.hasLine = true;
        if ((w.size() - 1) % 3 != 0)
            return "'line' lists points, three numbers each";
        for (size_t i = 1; i < w.size(); ++i)
        {
            float value = 0.0f;
            if (!ParseFloat(w[i], value))
                return "'line' lists numbers";
            // Points are appended and the list is not cleared, so a second 'line' in the same
            // object continues the first one.
            settings.linePoints.push_back(value);
        }
        return std::string();
    }
    if (keyword == "band")
    {
        // A band alone also marks the line as described, so its widths and space are applied even
        // when no points were listed.
        settings.hasLine = true;
        if (!ParseFloatWords(w, 1, 2, settings.lineWidths))
            return "a band is 'band START END [colors R G B A R G B A] [local]'";
        for (size_t i = 3; i < w.size(); ++i)
        {
            // The start colour takes the four words after 'colors' and the end colour the next
            // four. With 'colors' at word 3 these are words 4 to 7 and 8 to 11, and i goes to 11
            // before the loop moves it to 12.
            if (w[i] == "colors" && ParseByteWords(w, i + 1, settings.lineColors[0]) &&
                ParseByteWords(w, i + 5, settings.lineColors[1]))
            {
                settings.lineColorsGiven = true;
                i += 8;
            }
            else if (w[i] == "local")
                settings.lineLocal = true;
            else
                return "a band is 'band START END [colors R G B A R G B A] [local]'";
        }
        return std::string();
    }
    if (keyword == "trail")
    {
        settings.hasTrail = true;
        if (!ParseFloatWords(w, 1, 1, &settings.trailTime) || !ParseFloatWords(w, 2, 2, settings.trailWidths))
            return "a trail is 'trail TIME START END [distance D] [autodestruct]'";
        for (size_t i = 4; i < w.size(); ++i)
        {
            if (w[i] == "distance" && ParseFloatWords(w, i + 1, 1, &settings.trailDistance))
                ++i;
            else if (w[i] == "autodestruct")
                settings.trailAutodestruct = true;
            else
                return "a trail is 'trail TIME START END [distance D] [autodestruct]'";
        }
        return std::string();
    }
    // trailcolor I R G B A
    int index = 0;
    // This is the fall-through for the one keyword left. The index is parsed before it is used as
    // a subscript, and its range of 0 to 4 matches the five entries of trailColors.
    if (w.size() != 6 || !ParseInt(w[1], 0, 4, index) || !ParseByteWords(w, 2, settings.trailColors[index]))
        return "a trail colour is 'trailcolor I R G B A', I from 0 to 4, bytes 0 to 255";
    // The flag is what makes the entry count: entries without it are not sent to the renderer.
    settings.trailColorGiven[index] = true;
    return std::string();
}
} // namespace

// A keyword added here also needs a branch in RendererStatement, otherwise it would be read there
// as a trail colour.
bool IsSpriteStatement(const std::string& keyword)
{
    return keyword == "sprite" || keyword == "line" || keyword == "band" || keyword == "trail" ||
           keyword == "trailcolor";
}

std::string ReadSpriteStatement(const std::vector<std::string>& w, SceneDescription& scene, int openClass,
                                bool inObject)
{
    // The functions called below use w[1] without a test of their own, so this check must come
    // first.
    if (w.size() < 2)
        return "'" + w[0] + "' needs its values";
    // 'sprite' has two meanings. It describes the asset when a Sprite asset is open and no game
    // object is; inside an object it picks the sprite to draw.
    if (w[0] == "sprite" && openClass == ClassID::Sprite && !inObject)
        return SpriteAsset(w, scene);
    if (!inObject)
        return "'" + w[0] + "' belongs to a game object (or, 'sprite', to a Sprite asset)";
    return RendererStatement(w, scene);
}

// Objects of other classes return true untouched, so a caller may pass any made asset. The texture
// must have been made before the sprite, because its index is looked up in `assets`.
bool FillWrittenSprite(Object& asset, const SpriteAssetDescription& description, const std::vector<Object*>& assets,
                       std::string& error)
{
    if (!asset.IsDerivedFrom(ClassID::Sprite))
        return true;
    Texture2D* texture = nullptr;
    // The bounds test covers both the default of -1 and an index whose asset has not been made
    // yet; either one ends in the error below.
    if (description.texture >= 0 && size_t(description.texture) < assets.size())
        texture = dynamic_cast<Texture2D*>(assets[size_t(description.texture)]);
    if (!texture)
    {
        error = "its texture is no Texture2D";
        return false;
    }
    const float* r = description.rect;
    static_cast<Sprite&>(asset).Initialize(
        texture, Rectf(r[0], r[1], r[2], r[3]), Vector2f(description.pivot[0], description.pivot[1]),
        description.pixelsToUnits, uint32_t(description.extrude), description.tight ? 1 : 0, Vector4f());
    return true;
}

// Picks the settings by the real type of the component. A sprite renderer takes its tint in any
// case, while line and trail renderers are left as they are when no statement described them.
void FillWrittenRenderer(Object& component, const WrittenRendererSettings& settings, const std::vector<Object*>& assets)
{
    if (SpriteRenderer* sprite = dynamic_cast<SpriteRenderer*>(&component))
    {
        // The reference is stored by instance ID, so the entry at this index must be a made
        // object.
        if (settings.sprite >= 0 && size_t(settings.sprite) < assets.size())
            sprite->SetSprite(PPtr<Sprite>(assets[size_t(settings.sprite)]->GetInstanceID()));
        const float* t = settings.tint;
        sprite->SetColor(ColorRGBA(t[0], t[1], t[2], t[3]));
    }
    else if (LineRenderer* line = dynamic_cast<LineRenderer*>(&component))
    {
        if (!settings.hasLine)
            return;
        if (!settings.linePoints.empty())
        {
            // The vertex count is set before the positions, since each position is addressed by
            // its index. Six stored numbers give two vertices, filled from offsets 0 and 3.
            line->SetVertexCount(int(settings.linePoints.size() / 3));
            for (size_t i = 0; i + 2 < settings.linePoints.size(); i += 3)
                line->SetPosition(int(i / 3), Vector3f(settings.linePoints[i], settings.linePoints[i + 1],
                                                       settings.linePoints[i + 2]));
        }
        line->SetWidth(settings.lineWidths[0], settings.lineWidths[1]);
        // The colour bytes are scaled to floats from 0 to 1, so 51 becomes 0.2. Without a 'colors'
        // option the renderer keeps its own colours.
        if (settings.lineColorsGiven)
        {
            const unsigned char(*c)[4] = settings.lineColors;
            line->SetColors(ColorRGBA(c[0][0] / 255.0f, c[0][1] / 255.0f, c[0][2] / 255.0f, c[0][3] / 255.0f),
                            ColorRGBA(c[1][0] / 255.0f, c[1][1] / 255.0f, c[1][2] / 255.0f, c[1][3] / 255.0f));
        }
        line->SetUseWorldSpace(!settings.lineLocal);
    }
    else if (TrailRenderer* trail = dynamic_cast<TrailRenderer*>(&component))
    {
        if (!settings.hasTrail)
            return;
        trail->SetTime(settings.trailTime);
        trail->SetStartWidth(settings.trailWidths[0]);
        trail->SetEndWidth(settings.trailWidths[1]);
        trail->SetMinVertexDistance(settings.trailDistance);
        trail->SetAutodestruct(settings.trailAutodestruct);
        // Entries are set one by one, so a description may give entries 0 and 4 and leave the
        // three between at the component's own values.
        for (int i = 0; i < 5; ++i)
            if (settings.trailColorGiven[i])
            {
                const unsigned char* c = settings.trailColors[i];
                trail->SetColor(i, ColorRGBA32(c[0], c[1], c[2], c[3]));
            }
    }
}
