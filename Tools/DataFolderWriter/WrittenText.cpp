#include "Tools/DataFolderWriter/WrittenText.h"

#include "Runtime/Core/Objects/EngineNumbers.h"
#include "Runtime/Text/TextMesh.h"
#include "Tools/DataFolderWriter/GameDescription.h"

namespace
{
bool ParseBytes(const std::vector<std::string>& w, size_t first, unsigned char out[4])
{
    for (int c = 0; c < 4; ++c)
    {
        int value = 0;
        if (first + size_t(c) >= w.size() || !ParseInt(w[first + size_t(c)], 0, 255, value))
            return false;
        out[c] = static_cast<unsigned char>(value);
    }
    return true;
}

const char* const kTextMeshForm = "a text mesh is 'textmesh TEXT [anchor N] [alignment N] [charactersize X] "
                                  "[fontsize N] [fontstyle N] [color R G B A] [richtext 0|1]'";

std::string TextMeshStatement(const std::vector<std::string>& w, TextMeshDescription& out)
{
    out.text = w[1];
    for (size_t i = 2; i < w.size(); ++i)
    {
        const bool hasValue = i + 1 < w.size();
        int flag = 0;
        if (w[i] == "anchor" && hasValue && ParseInt(w[i + 1], 0, 8, out.anchor))
            ++i;
        else if (w[i] == "alignment" && hasValue && ParseInt(w[i + 1], 0, 2, out.alignment))
            ++i;
        else if (w[i] == "charactersize" && hasValue && ParseFloat(w[i + 1], out.characterSize))
            ++i;
        else if (w[i] == "fontsize" && hasValue && ParseInt(w[i + 1], 0, 500, out.fontSize))
            ++i;
        else if (w[i] == "fontstyle" && hasValue && ParseInt(w[i + 1], 0, 3, out.fontStyle))
            ++i;
        else if (w[i] == "color" && ParseBytes(w, i + 1, out.color))
            i += 4;
        else if (w[i] == "richtext" && hasValue && ParseInt(w[i + 1], 0, 1, flag))
        {
            out.richText = flag != 0;
            ++i;
        }
        else
            return kTextMeshForm;
    }
    return std::string();
}
} // namespace

bool IsTextStatement(const std::string& keyword)
{
    return keyword == "textmesh";
}

std::string ReadTextStatement(const std::vector<std::string>& w, GameObjectDescription& object)
{
    if (w.size() < 2)
        return kTextMeshForm;
    TextMeshDescription textMesh;
    if (const std::string problem = TextMeshStatement(w, textMesh); !problem.empty())
        return problem;
    // Text meshes given earlier as plain components keep their defaults.
    size_t plain = 0;
    for (int classID : object.components)
        plain += classID == int(ClassID::TextMesh) ? 1 : 0;
    object.text.textMeshes.resize(plain);
    object.text.textMeshes.push_back(textMesh);
    object.components.push_back(int(ClassID::TextMesh));
    return std::string();
}

void FillWrittenText(Object& component, const WrittenTextSettings& settings, int index)
{
    TextMesh* text = dynamic_cast<TextMesh*>(&component);
    if (!text || index < 0 || size_t(index) >= settings.textMeshes.size())
        return;
    const TextMeshDescription& desc = settings.textMeshes[size_t(index)];
    text->SetText(desc.text);
    text->SetAnchor(desc.anchor);
    text->SetAlignment(desc.alignment);
    text->SetCharacterSize(desc.characterSize);
    text->SetFontSize(desc.fontSize);
    text->SetFontStyle(desc.fontStyle);
    text->SetColor(ColorRGBA32(desc.color[0], desc.color[1], desc.color[2], desc.color[3]));
    text->SetRichText(desc.richText);
}

const char* BuiltinRendererMaterial(const GameObjectDescription& object)
{
    return object.text.textMeshes.empty() ? nullptr : "Arial.ttf";
}
