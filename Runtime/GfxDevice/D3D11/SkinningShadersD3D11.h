#pragma once

// The Direct3D 11 device's skinning vertex programs, written as bytecode with
// the shader bytecode builder. One program a channel combination, bone class
// and bones-per-vertex count; 60 in all. Each reads "POSITION" and, as its
// combination has them, "NORMAL" and "TANGENT" from stream 0, and from the
// second stream "BONEINDEX" (one bone) or "BLENDWEIGHT" and "BLENDINDICES"
// (two or four bones). Bones are the constant buffer at slot 0 ("cbBones"):
// three float4 rows a bone, the array sized by the class. It writes
// "POSITION" (xyz), "TEXCOORD" 0 (the skinned, normalised normal, zero when
// absent) and "TEXCOORD" 1 (the skinned, normalised tangent with the source
// w, zero when absent), for stream output; no pixel stage follows.
// Programs for feature level 10.0 and above: no level-9 chunk.

#include <cstddef>
#include <cstdint>
#include <vector>

constexpr int kSkinningChannelCombinations = 4; // position; +normal; +normal+tangent; +tangent
constexpr int kSkinningBoneClasses = 5;         // 32, 64, 128, 512, 1024 bones
constexpr int kSkinningShaderCount = 60;

// The size of a bone class's bone array.
int GetSkinningClassBoneCount(int boneClass);
// combination x 15 + class x 3 + (0, 1, 2 for 1, 2, 4 bones); -1 for values
// outside the table.
int GetSkinningShaderIndex(int combination, int boneClass, int bonesPerVertex);
// The container of a table entry, built on first use and kept for the
// process; empty for an index outside the table.
const std::vector<uint8_t>& GetSkinningShader(int index);
// Builds one program.
std::vector<uint8_t> BuildSkinningShader(int combination, int boneClass, int bonesPerVertex);
