#pragma once

// Compiled Direct3D 11 programs get their fog by patching their bytecode:
// the vertex (or domain) program also writes its clip-space depth to a new
// output o14.x, and the pixel program reads it as v14.x and blends its
// colour towards the fog colour of constant buffer 11 ("KavioFogPatchCB":
// the colour, then the parameters). Also here: the program text's letter
// pairs and the level-9 partial-precision strip.
//
// Every walk over tokens checks each length against its chunk: an
// instruction of length zero, or one reaching past the chunk, makes the
// patch fail instead of looping or reading outside.

#include <cstddef>
#include <cstdint>
#include <vector>

enum FogPatchStage
{
    kFogPatchVertex,
    kFogPatchPixel,
    kFogPatchDomain
};

// A signature chunk (header included) with the "FOG" element at register 14
// appended; false when an element already uses a register above 13 or the
// chunk is damaged.
bool AddFogSignatureElement(const uint8_t* chunk, size_t chunkSize, bool inputSignature, std::vector<uint8_t>& out);
// The "SHDR"/"SHEX" chunk (header included) with the fog declarations,
// redirected output and tail for the mode (1-3).
bool PatchShaderChunkForFog(const uint8_t* chunk, size_t chunkSize, FogPatchStage stage, int fogMode,
                            std::vector<uint8_t>& out);
// The whole container; unchanged on failure.
bool PatchContainerForFog(std::vector<uint8_t>& container, FogPatchStage stage, int fogMode);

// Clears the partial-precision flag of every destination in the "Aon9"
// chunk and refreshes the checksum when something changed. False when the
// chunk's walk meets a damaged length.
bool StripPartialPrecision(std::vector<uint8_t>& container);

// Program text: the prefix (by feature level), then letter pairs. `level`
// 3 level 9, 4 shader model 4, 5 shader model 5, 0 unrecognised.
void DecodeProgramText(const char* text, int featureLevelIndex, std::vector<uint8_t>& out, int& level);
