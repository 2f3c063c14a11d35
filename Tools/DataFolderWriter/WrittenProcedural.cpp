/*
 * Stores a text package in a SubstanceArchive and builds a ProceduralMaterial from it, with one
 * input per declared input and one new ProceduralTexture per declared output. FillWrittenArchive
 * must run first, because the material is filled from the bytes it finds in the archive. The
 * package is parsed before the material is changed, so a missing archive or an unreadable package
 * leaves the material as it was.
 */
#include "Tools/DataFolderWriter/WrittenProcedural.h"

#include <cstdlib>
#include <sstream>

#include "Runtime/Textures/Procedural/ProceduralMaterial.h"
#include "Runtime/Textures/Procedural/ProceduralTexture.h"
#include "Runtime/Textures/Procedural/SubstanceArchive.h"

namespace
{
struct PackageInput
{
    uint32_t identifier = 0;
    int type = 0;
    std::string name;
    // Numbers missing at the end of the line stay 0: "input 7 0 tint 0.5" gives 0.5, 0, 0, 0.
    float defaults[4] = {0, 0, 0, 0};
};

// The package's input and output statements; false when it is not a package.
bool ReadPackage(const std::string& text, std::vector<PackageInput>& inputs, std::vector<uint32_t>& outputs)
{
    std::istringstream lines(text);
    std::string line;
    // The first line must match exactly; even a trailing blank makes the package unreadable.
    if (!std::getline(lines, line) || line != "procedural-package 1")
        return false;
    while (std::getline(lines, line))
    {
        std::istringstream words(line);
        std::string keyword;
        // Blank lines and comments are passed over, and so, further down, is any unknown keyword.
        if (!(words >> keyword) || keyword[0] == '#')
            continue;
        if (keyword == "input")
        {
            PackageInput input;
            if (!(words >> input.identifier >> input.type >> input.name))
                return false;
            for (float& value : input.defaults)
                if (!(words >> value))
                    break;
            inputs.push_back(input);
        }
        else if (keyword == "output")
        {
            uint32_t identifier = 0;
            if (!(words >> identifier))
                return false;
            outputs.push_back(identifier);
        }
    }
    return true;
}

// The material's m_Hash, which names its output-cache folder: two FNV-1a
// hashes of its name and its package, so that two materials of one game
// never share a folder.
void FillHash(uint8_t hash[16], const std::string& name, const std::vector<uint8_t>& package)
{
    for (int half = 0; half < 2; ++half)
    {
        // The halves start from values that differ in one bit, so the same bytes give two
        // different hashes.
        uint64_t h = 14695981039346656037ull ^ uint64_t(half);
        auto add = [&h](uint8_t byte) { h = (h ^ byte) * 1099511628211ull; };
        for (char c : name)
            add(uint8_t(c));
        // The zero byte marks where the name ends: without it, name "ab" with package "c" would
        // hash the same as "a" with "bc".
        add(0);
        for (uint8_t byte : package)
            add(byte);
        // Lowest byte first, by shifts, so the result doesn't depend on the machine's byte order;
        // the second half fills bytes 8 to 15.
        for (int i = 0; i < 8; ++i)
            hash[half * 8 + i] = uint8_t(h >> (8 * i));
    }
}
} // namespace

void FillWrittenArchive(SubstanceArchive& archive, const std::string& package)
{
    archive.GetPackageData().assign(package.begin(), package.end());
}

bool FillWrittenProceduralMaterial(ProceduralMaterial& material, const ProceduralMaterialAssetDescription& description,
                                   const std::vector<Object*>& assets, const std::vector<std::string>& names,
                                   std::vector<Object*>& textures, std::string& problem)
{
    SubstanceArchive* archive = nullptr;
    // Takes the first asset that has the name and is a SubstanceArchive; one of another class with
    // the same name doesn't end the search. The names run parallel to the assets.
    for (size_t i = 0; i < assets.size() && i < names.size() && !archive; ++i)
        if (names[i] == description.archive)
            archive = dynamic_cast<SubstanceArchive*>(assets[i]);
    if (!archive)
    {
        problem = "no SubstanceArchive asset of the scene is named '" + description.archive + "'";
        return false;
    }
    const std::vector<uint8_t>& data = archive->GetPackageData();
    std::vector<PackageInput> inputs;
    std::vector<uint32_t> outputs;
    if (!ReadPackage(std::string(data.begin(), data.end()), inputs, outputs))
    {
        problem = "the archive '" + description.archive + "' holds no readable package";
        return false;
    }

    material.m_SubstancePackage = PPtr<SubstanceArchive>(archive);
    material.m_PrototypeName = material.GetName();
    material.m_LoadingBehavior = description.loadingBehavior;
    material.m_Flags = description.readable ? uint32_t(kProceduralReadable) : 0u;
    FillHash(material.m_Hash, material.GetName(), data);
    material.m_Inputs.clear();
    for (const PackageInput& declared : inputs)
    {
        SubstanceInput input;
        input.name = input.label = declared.name;
        input.internalType = declared.type;
        // Only a declared type of 5 becomes 8, any other becomes 1; internalType keeps the
        // declared number.
        input.type = declared.type == 5 ? 8 : 1;
        input.internalIdentifier = declared.identifier;
        for (int c = 0; c < 4; ++c)
            input.value.scalar[c] = declared.defaults[c];
        // The package doesn't say which output an input affects, so each input is listed as
        // altering all of them.
        input.alteredTexturesUID.insert(outputs.begin(), outputs.end());
        material.m_Inputs.push_back(input);
    }
    material.m_TextureRefs.clear();
    for (uint32_t identifier : outputs)
    {
        ProceduralTexture* texture = static_cast<ProceduralTexture*>(
            Object::Produce(ClassID::ProceduralTexture, 0, kMemTexture, kCreateObjectDefault));
        if (!texture)
        {
            // Textures made before the failure stay in both the material's list and the caller's.
            problem = "no ProceduralTexture could be made";
            return false;
        }
        // Comes before the setters, which would otherwise be undone by the defaults.
        texture->Reset();
        // Output 12 of a material named "Brick" becomes "Brick_12".
        texture->SetName((std::string(material.GetName()) + "_" + std::to_string(identifier)).c_str());
        texture->GetSubstanceMaterialPPtr() = PPtr<ProceduralMaterial>(&material);
        // The identifier goes into the upper 32 bits, so 3 becomes 0x300000000; it must be widened
        // before the shift, as a 32-bit value can't be shifted by 32.
        texture->SetSubstanceTextureUID(uint64_t(identifier) << 32);
        texture->SetFormat(description.format);
        texture->SetMipmaps(1);
        // The output's own alpha channel, not a grey source's.
        texture->SetAlphaSourceIsGrayscale(false);
        material.m_TextureRefs.push_back(PPtr<ProceduralTexture>(texture));
        // Hands the new texture to the caller, beside the material's own reference to it.
        textures.push_back(texture);
    }
    return true;
}
