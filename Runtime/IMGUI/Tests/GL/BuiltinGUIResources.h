#pragma once

// The built-in resources the GUI looks up, made in the process for frame
// tests and benchmarks: the GUI shaders from the project's texts (the built-in
// resources writer's), and "Arial.ttf", a dynamic font embedding DejaVu Sans
// with the built-in font's size, line spacing and ascent (FreeType's).

#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "Runtime/Interfaces/BuiltinResourcesInterface.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/Tests/FreeTypeLayout.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TextureCreation.h"
#include "Tools/BuiltinResourcesWriter/BuiltinResourcesWriter.h"

// The built-in resources the GUI looks up: the GUI shaders from the
// project's texts, and "Arial.ttf", a dynamic font embedding DejaVu Sans
// with the built-in font's size, line spacing and ascent.
class BuiltinGUIResources : public BuiltinResourcesInterface
{
public:
    Object* Find(int classID, const char* name) override
    {
        if (classID == int(ClassID::Font) && std::string(name) == "Arial.ttf")
            return Font();
        if (classID != int(ClassID::Shader) || !*GetBuiltinShaderText(name))
            return nullptr;
        int& id = m_Shaders[name];
        if (Object* found = Object::FindByInstanceID(id))
            return found;
        Shader* shader =
            static_cast<Shader*>(Object::Produce(ClassID::Shader, 0, kMemBaseObject, kCreateObjectDefault));
        shader->Reset();
        shader->TextAsset::SetScript(GetBuiltinShaderText(name));
        shader->AwakeAfterLoad(AwakeFromLoadMode::kInstantiateOrCreate);
        id = shader->GetInstanceID();
        return shader;
    }
    ::Font* Font()
    {
        if (Object* found = Object::FindByInstanceID(m_Font))
            return static_cast<::Font*>(found);
        ::Font* font = static_cast<::Font*>(Object::Produce(ClassID::Font, 0, kMemFont, kCreateObjectDefault));
        std::ifstream file(freetypelayout::kFontFile, std::ios::binary);
        const std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        font->GetFontData().assign(bytes.data(), bytes.data() + bytes.size());
        font->SetConvertCase(kDynamicFont);
        font->SetFontNames({"DejaVu Sans"});
        font->SetFontSize(freetypelayout::kFontSize);
        freetypelayout::Layout metrics;
        freetypelayout::LayOut("", metrics);
        font->SetRawLineSpacing(metrics.height);
        font->SetAscent(metrics.ascent);
        font->SetTexture(PPtr<Texture>(NewTexture2D(AwakeFromLoadMode::kInstantiateOrCreate, kMemTexture)));
        font->AwakeAfterLoad(AwakeFromLoadMode::kDidLoadFromDisk);
        m_Font = font->GetInstanceID();
        return font;
    }

private:
    std::map<std::string, int> m_Shaders;
    int m_Font = 0;
};
