/*
 * Turns the words of the light, ambient, fog and effects statements into description structs, and
 * later hands those structs to the engine objects. Both parsers return an empty string on success
 * and otherwise the message to show, and they write into the caller's struct as they read, so
 * fields read before a bad word keep their new values. The two apply functions do no parsing: they
 * push the fields through the object's setters, and expect the flare index and the skybox object
 * to have been looked up by then.
 */
#include "Tools/DataFolderWriter/WrittenLights.h"

#include <cstdlib>

#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Shaders/Material.h"

namespace
{
// strtof stops at the first character it cannot use, so the word counts only if that stop is its
// end: "1.5" passes, "1.5x" does not. An empty word would also stop at its end, hence the separate
// test. On failure the value is untouched.
bool ParseNumber(const std::string& word, float& value)
{
    char* end = nullptr;
    const float parsed = std::strtof(word.c_str(), &end);
    if (word.empty() || end != word.c_str() + word.size())
        return false;
    value = parsed;
    return true;
}

// Four numbers from words[i + 1] on; i moves past them.
bool ParseColor(const std::vector<std::string>& words, size_t& i, float color[4])
{
    // With "color" at index 2 the numbers are words 3 to 6, so at least seven words are needed. On
    // success i rests on the fourth number, and the caller's loop step moves to the next option.
    if (i + 4 >= words.size())
        return false;
    for (int c = 0; c < 4; ++c)
        if (!ParseNumber(words[++i], color[c]))
            return false;
    return true;
}

// The position in the list is the number that gets stored, so the order of the names at each call
// matters: "point" is third among the light types and gives 2. An unlisted word gives -1.
int IndexOf(const std::string& word, std::initializer_list<const char*> names)
{
    int index = 0;
    for (const char* name : names)
    {
        if (word == name)
            return index;
        ++index;
    }
    return -1;
}
} // namespace

std::string ParseLightStatement(const std::vector<std::string>& w, LightComponentDescription& out)
{
    if (w.size() < 2)
        return "a light is 'light spot|directional|point|area' with its options";
    out.type = IndexOf(w[1], {"spot", "directional", "point", "area"});
    if (out.type < 0)
        return "a light's type is spot, directional, point or area";
    for (size_t i = 2; i < w.size(); ++i)
    {
        const std::string& option = w[i];
        // An option that needs a value but ends the line matches none of its branches and is
        // reported as unknown: "light point range" ends in the last else.
        const bool hasValue = i + 1 < w.size();
        if (option == "color")
        {
            if (!ParseColor(w, i, out.color))
                return "a light's colour is four numbers";
        }
        else if ((option == "intensity" || option == "range" || option == "spotangle") && hasValue)
        {
            float& field = option == "intensity" ? out.intensity : option == "range" ? out.range : out.spotAngle;
            if (!ParseNumber(w[++i], field))
                return "a light's " + option + " is a number";
        }
        else if (option == "halo")
            out.drawHalo = true;
        else if (option == "flare" && hasValue)
            out.flareName = w[++i];
        else if (option == "rendermode" && hasValue)
        {
            out.renderMode = IndexOf(w[++i], {"auto", "important", "notimportant"});
            if (out.renderMode < 0)
                return "a light's render mode is auto, important or notimportant";
        }
        else if (option == "shadows" && hasValue)
        {
            out.shadows = IndexOf(w[++i], {"none", "hard", "soft"});
            if (out.shadows < 0)
                return "a light's shadows are none, hard or soft";
        }
        else
            return "unknown light option '" + option + "'";
    }
    return std::string();
}

std::string ParseRenderSettingsStatement(const std::vector<std::string>& w, RenderSettingsDescription& out)
{
    // Set before any word is checked, so it stays true even when the statement is refused.
    out.given = true;
    if (w[0] == "effects")
    {
        // Options come as name and value pairs, so the loop steps by two. A bare "effects" is
        // accepted and changes nothing.
        for (size_t i = 1; i < w.size(); i += 2)
        {
            float* field = w[i] == "halostrength"     ? &out.haloStrength
                           : w[i] == "flarestrength"  ? &out.flareStrength
                           : w[i] == "flarefadespeed" ? &out.flareFadeSpeed
                                                      : nullptr;
            // The null test has to come first, as the last test writes through the pointer.
            if (!field || i + 1 >= w.size() || !ParseNumber(w[i + 1], *field))
                return "the effects are 'effects [halostrength X] [flarestrength X] [flarefadespeed X]'";
        }
        return std::string();
    }
    if (w[0] == "ambient")
    {
        // ParseColor starts at the word after i, so 0 points it at the first word behind the
        // keyword. The exact size test refuses extra words.
        size_t i = 0;
        if (w.size() != 5 || !ParseColor(w, i, out.ambient))
            return "the ambient light is 'ambient R G B A'";
        return std::string();
    }
    // Reached for any keyword other than effects and ambient.
    if (w.size() < 2 || (w[1] != "on" && w[1] != "off"))
        return "fog is 'fog on|off' with its options";
    out.fog = w[1] == "on";
    for (size_t i = 2; i < w.size(); ++i)
    {
        const std::string& option = w[i];
        const bool hasValue = i + 1 < w.size();
        if (option == "color")
        {
            if (!ParseColor(w, i, out.fogColor))
                return "the fog's colour is four numbers";
        }
        else if (option == "mode" && hasValue)
        {
            const std::string& word = w[++i];
            // The length test keeps out words such as "12", whose first digit alone would pass.
            // For "2" the stored mode is '2' - '0' = 2.
            if (word.size() != 1 || word[0] < '0' || word[0] > '3')
                return "the fog's mode is 0 (none), 1 (linear), 2 (exponential) or 3 (exponential squared)";
            out.fogMode = word[0] - '0';
        }
        else if ((option == "density" || option == "start" || option == "end") && hasValue)
        {
            float& field = option == "density" ? out.fogDensity : option == "start" ? out.fogStart : out.fogEnd;
            if (!ParseNumber(w[++i], field))
                return "the fog's " + option + " is a number";
        }
        else
            return "unknown fog option '" + option + "'";
    }
    return std::string();
}

void ApplyWrittenLight(Object& object, const LightComponentDescription& d, const std::vector<Object*>& assets)
{
    // The cast is unchecked: the caller must pass a Light.
    Light& light = static_cast<Light&>(object);
    light.SetType(d.type);
    light.SetColor(ColorRGBA(d.color[0], d.color[1], d.color[2], d.color[3]));
    light.SetIntensity(d.intensity);
    light.SetRange(d.range);
    light.SetSpotAngle(d.spotAngle);
    light.SetRenderMode(d.renderMode);
    light.SetShadowType(d.shadows);
    light.SetDrawHalo(d.drawHalo);
    // An index of -1, one beyond the list or an empty slot leaves the light's flare as it was. The
    // light is given the asset's instance ID, not a pointer.
    if (d.flare >= 0 && size_t(d.flare) < assets.size() && assets[size_t(d.flare)])
        light.SetFlare(assets[size_t(d.flare)]->GetInstanceID());
}

void ApplyWrittenRenderSettings(Object& object, const RenderSettingsDescription& d, Object* skybox)
{
    RenderSettings& settings = static_cast<RenderSettings&>(object);
    settings.SetAmbientLight(ColorRGBA(d.ambient[0], d.ambient[1], d.ambient[2], d.ambient[3]));
    settings.SetUseFog(d.fog);
    settings.SetFogMode(d.fogMode);
    settings.SetFogColor(ColorRGBA(d.fogColor[0], d.fogColor[1], d.fogColor[2], d.fogColor[3]));
    settings.SetFogDensity(d.fogDensity);
    settings.SetLinearFogStart(d.fogStart);
    settings.SetLinearFogEnd(d.fogEnd);
    settings.SetHaloStrength(d.haloStrength);
    settings.SetFlareStrength(d.flareStrength);
    settings.SetFlareFadeSpeed(d.flareFadeSpeed);
    // The class is checked before the cast, so an object that is no Material is stored as no
    // skybox, just like null.
    settings.SetSkyboxMaterial(skybox && skybox->IsDerivedFrom(int(ClassID::Material)) ? static_cast<Material*>(skybox)
                                                                                          : nullptr);
}
