/*
 * Reads text mesh, GUI text and GUI texture statements into per-object lists and later applies
 * them to the made components. Each statement is parsed into a local description first, and Append
 * stores it and adds the component only when all of it was valid. An entry's position in its list
 * equals the component's position among those of its class, and FillWrittenText relies on this to
 * find the settings by index.
 */
#include "Tools/DataFolderWriter/WrittenText.h"

#include "Runtime/Core/Objects/EngineNumbers.h"
#include "Runtime/IMGUI/GUIText.h"
#include "Runtime/IMGUI/GUITexture.h"
#include "Runtime/Text/TextMesh.h"
#include "Runtime/Textures/Texture.h"
#include "Tools/DataFolderWriter/GameDescription.h"

namespace
{
// Reads `count` consecutive integers, each within low and high. It stops at a missing or invalid
// word, and the values before that are already in `out`.
bool ParseInts(const std::vector<std::string>& w, size_t first, size_t count, int low, int high, int* out)
{
    for (size_t i = 0; i < count; ++i)
        if (first + i >= w.size() || !ParseInt(w[first + i], low, high, out[i]))
            return false;
    return true;
}

const char* const kTextMeshForm = "a text mesh is 'textmesh TEXT [anchor N] [alignment N] [charactersize X] "
                                  "[fontsize N] [fontstyle N] [color R G B A] [richtext 0|1]'";
const char* const kGUITextForm = "a GUI text is 'guitext TEXT [anchor N] [alignment N] [offset X Y] [fontsize N] "
                                 "[fontstyle N] [color R G B A] [pixelcorrect 0|1]'";
const char* const kGUITextureForm =
    "a GUI texture is 'guitexture TEXTURE [color R G B A] [inset X Y W H] [border L R T B]'";

// The options every text statement shares; false when the word is none.
template <class Description> bool SharedTextOption(const std::vector<std::string>& w, size_t& i, Description& out)
{
    const bool hasValue = i + 1 < w.size();
    // A known name with a missing or out-of-range value fails like an unknown word. 'anchor 9'
    // falls through every branch here and in the caller, and ends in the message that shows the
    // statement's form.
    if (w[i] == "anchor" && hasValue && ParseInt(w[i + 1], 0, 8, out.anchor))
        ++i;
    else if (w[i] == "alignment" && hasValue && ParseInt(w[i + 1], 0, 2, out.alignment))
        ++i;
    else if (w[i] == "fontsize" && hasValue && ParseInt(w[i + 1], 0, 500, out.fontSize))
        ++i;
    else if (w[i] == "fontstyle" && hasValue && ParseInt(w[i + 1], 0, 3, out.fontStyle))
        ++i;
    else if (w[i] == "color" && ParseBytes(w, i + 1, out.color))
        i += 4;
    else
        return false;
    return true;
}

// The text is the single word w[1], so the options start at word 2. The caller checks that this
// word exists.
std::string TextMeshStatement(const std::vector<std::string>& w, TextMeshDescription& out)
{
    out.text = w[1];
    for (size_t i = 2; i < w.size(); ++i)
    {
        int flag = 0;
        if (SharedTextOption(w, i, out))
            continue;
        if (w[i] == "charactersize" && i + 1 < w.size() && ParseFloat(w[i + 1], out.characterSize))
            ++i;
        else if (w[i] == "richtext" && i + 1 < w.size() && ParseInt(w[i + 1], 0, 1, flag))
        {
            out.richText = flag != 0;
            ++i;
        }
        else
            return kTextMeshForm;
    }
    return std::string();
}

std::string GUITextStatement(const std::vector<std::string>& w, GUITextDescription& out)
{
    out.text = w[1];
    for (size_t i = 2; i < w.size(); ++i)
    {
        int flag = 0;
        if (SharedTextOption(w, i, out))
            continue;
        // 'offset' takes two values, so i moves by two here and once more in the loop.
        if (w[i] == "offset" && ParseFloats(w, i + 1, 2, out.pixelOffset))
            i += 2;
        else if (w[i] == "pixelcorrect" && i + 1 < w.size() && ParseInt(w[i + 1], 0, 1, flag))
        {
            out.pixelCorrect = flag != 0;
            ++i;
        }
        else
            return kGUITextForm;
    }
    return std::string();
}

std::string GUITextureStatement(const std::vector<std::string>& w, const SceneDescription& scene,
                                GUITextureDescription& out)
{
    // The search does not stop at a match, so among assets of the same name the last one is used,
    // and the class check below looks at that one alone. `out.texture` must come in as -1 for a
    // missing name to be noticed.
    for (size_t a = 0; a < scene.sharedAssets.size(); ++a)
        if (scene.sharedAssets[a].name == w[1])
            out.texture = int(a);
    if (out.texture < 0 || scene.sharedAssets[size_t(out.texture)].classID != ClassID::Texture2D)
        return "the GUI texture's texture '" + w[1] + "' is no Texture2D asset of the scene";
    for (size_t i = 2; i < w.size(); ++i)
    {
        if (w[i] == "color" && ParseFloats(w, i + 1, 4, out.color))
            i += 4;
        else if (w[i] == "inset" && ParseFloats(w, i + 1, 4, out.inset))
            i += 4;
        else if (w[i] == "border" && ParseInts(w, i + 1, 4, 0, 10000, out.border))
            i += 4;
        else
            return kGUITextureForm;
    }
    return std::string();
}

// The descriptions of the class, one per component of it so far (plain
// components given earlier keep their defaults), then this one.
template <class Description>
void Append(std::vector<Description>& list, GameObjectDescription& object, int classID, const Description& desc)
{
    // The count must be taken before the new component is pushed, otherwise a default entry would
    // be put in front of this description. Components added by earlier statements are counted too,
    // and their entries already fill those places, so resize leaves them alone.
    size_t plain = 0;
    for (int id : object.components)
        plain += id == classID ? 1 : 0;
    list.resize(plain);
    list.push_back(desc);
    object.components.push_back(classID);
}
} // namespace

// ReadTextStatement treats whatever is not 'textmesh' or 'guitext' as a GUI texture, so this list
// and its branches must change together.
bool IsTextStatement(const std::string& keyword)
{
    return keyword == "textmesh" || keyword == "guitext" || keyword == "guitexture";
}

// Works on the last game object, so the scene must already have one. When a reason is returned,
// the object has gained neither a component nor a description.
std::string ReadTextStatement(const std::vector<std::string>& w, SceneDescription& scene)
{
    GameObjectDescription& object = scene.gameObjects.back();
    WrittenTextSettings& settings = object.text;
    if (w[0] == "textmesh")
    {
        TextMeshDescription desc;
        if (w.size() < 2)
            return kTextMeshForm;
        // The problem string lives just for this test; an empty one means the whole statement was
        // read.
        if (const std::string problem = TextMeshStatement(w, desc); !problem.empty())
            return problem;
        Append(settings.textMeshes, object, int(ClassID::TextMesh), desc);
    }
    else if (w[0] == "guitext")
    {
        GUITextDescription desc;
        if (w.size() < 2)
            return kGUITextForm;
        if (const std::string problem = GUITextStatement(w, desc); !problem.empty())
            return problem;
        Append(settings.guiTexts, object, int(ClassID::GUIText), desc);
    }
    else
    {
        GUITextureDescription desc;
        if (w.size() < 2)
            return kGUITextureForm;
        if (const std::string problem = GUITextureStatement(w, scene, desc); !problem.empty())
            return problem;
        Append(settings.guiTextures, object, int(ClassID::GUITexture), desc);
    }
    return std::string();
}

// `index` counts only components of the same class: on an object with a TextMesh and a GUIText
// both have index 0, and the type of the component decides which list is used.
void FillWrittenText(Object& component, const WrittenTextSettings& settings, int index,
                     const std::vector<Object*>& assets)
{
    if (index < 0)
        return;
    const size_t i = size_t(index);
    if (TextMesh* text = dynamic_cast<TextMesh*>(&component))
    {
        // A component added plainly after the last statement of its class has no entry. It is left
        // with the values it was made with.
        if (i >= settings.textMeshes.size())
            return;
        const TextMeshDescription& desc = settings.textMeshes[i];
        text->SetText(desc.text);
        text->SetAnchor(desc.anchor);
        text->SetAlignment(desc.alignment);
        text->SetCharacterSize(desc.characterSize);
        text->SetFontSize(desc.fontSize);
        text->SetFontStyle(desc.fontStyle);
        text->SetColor(ColorRGBA32(desc.color[0], desc.color[1], desc.color[2], desc.color[3]));
        text->SetRichText(desc.richText);
    }
    else if (GUIText* gui = dynamic_cast<GUIText*>(&component))
    {
        if (i >= settings.guiTexts.size())
            return;
        const GUITextDescription& desc = settings.guiTexts[i];
        gui->SetText(desc.text);
        gui->SetAnchor(desc.anchor);
        gui->SetAlignment(desc.alignment);
        gui->SetPixelOffset(Vector2f(desc.pixelOffset[0], desc.pixelOffset[1]));
        gui->SetFontSize(desc.fontSize);
        gui->SetFontStyle(desc.fontStyle);
        gui->SetColor(ColorRGBA32(desc.color[0], desc.color[1], desc.color[2], desc.color[3]));
        gui->SetPixelCorrect(desc.pixelCorrect);
    }
    else if (GUITexture* texture = dynamic_cast<GUITexture*>(&component))
    {
        if (i >= settings.guiTextures.size())
            return;
        const GUITextureDescription& desc = settings.guiTextures[i];
        // The index is resolved against the made assets, whose order must match the scene's shared
        // assets. The cast accepts any Texture, though the statement itself admits just Texture2D
        // assets.
        if (desc.texture >= 0 && size_t(desc.texture) < assets.size())
            texture->SetTexture(dynamic_cast<Texture*>(assets[size_t(desc.texture)]));
        const float* c = desc.color;
        // This tint is held as floats, unlike the byte colours of the two text classes, so it is
        // passed on without scaling.
        texture->SetColor(ColorRGBA(c[0], c[1], c[2], c[3]));
        const float* r = desc.inset;
        texture->SetPixelInset(Rectf(r[0], r[1], r[2], r[3]));
        texture->SetBorders(desc.border[0], desc.border[1], desc.border[2], desc.border[3]);
    }
}

// The answer comes from the text mesh descriptions, which 'textmesh' statements fill. The caller
// is expected to ask only when the description names no material.
const char* BuiltinRendererMaterial(const GameObjectDescription& object)
{
    return object.text.textMeshes.empty() ? nullptr : "Arial.ttf";
}
