// Reads arbitrary text as a procedural preset into a material whose inputs
// cover every engine type, then writes the preset back.

#include <cstddef>
#include <cstdint>
#include <string>

#include "Runtime/Textures/Procedural/ProceduralMaterialCore.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzProcess();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Built anew for each input, so values set by one preset can't carry over into the next run.
    ProceduralMaterialCore material;
    const char* names[] = {"f1", "f2", "f3", "f4", "i1", "img", "$randomseed", "$outputsize", "i3", "i4", "e", "x"};
    const int types[] = {0, 1, 2, 3, 4, 5, 4, 8, 9, 10, 4, 17};
    // The tables pair by index and the bound comes from types, so names needs an entry for each:
    // index 7 gives "$outputsize" internal type 8 and identifier 7.
    for (size_t i = 0; i < sizeof types / sizeof types[0]; ++i)
    {
        SubstanceInput input;
        input.name = names[i];
        input.internalType = types[i];
        input.internalIdentifier = uint32_t(i);
        // Shares internal type 4 with "i1" and "$randomseed"; its listed values 2 and 5 leave
        // gaps.
        if (input.name == "e")
        {
            input.type = 7;
            input.enumValues = {{2, "two"}, {5, "five"}};
        }
        if (input.name == "i1")
        {
            input.flags |= kSubstanceInputHasRange;
            input.minimum = -3;
            input.maximum = 3;
        }
        material.m_Inputs.push_back(input);
    }
    // The explicit size matters: the input has no terminator and may hold zero bytes.
    material.ApplyPresetText(std::string(reinterpret_cast<const char*>(data), size));
    material.GetPresetText();
    return 0;
}
