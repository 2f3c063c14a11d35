/*
 * Generates vertex programs that skin positions, and optionally normals and tangents, on the GPU,
 * written instruction by instruction through the bytecode builder. A program is chosen by channel
 * combination, bone-count class and bones per vertex, which GetSkinningShaderIndex folds into one
 * table index. GetSkinningShader splits that index again and builds the container on first
 * request. Inside a program, r0 holds bone row addresses, r1 to r3 the blended matrix rows and r4
 * the position, so the blend must be emitted before anything that reads those rows.
 */
#include "Runtime/GfxDevice/D3D11/SkinningShadersD3D11.h"

#include <array>
#include <cstdlib>

#include "Runtime/GfxDevice/D3D11/ShaderBytecodeBuilder.h"

namespace
{
// Shader Model 4 opcodes.
constexpr uint32_t kOpDp3 = 16, kOpDp4 = 17, kOpImad = 35, kOpMad = 50, kOpMov = 54, kOpMul = 56, kOpRet = 62,
                   kOpRsq = 68;
// A swizzle packs two bits per component, x lowest: 0xE4 picks x, y, z, w in order, and 0x55 picks
// y four times.
constexpr uint32_t kSwizzleXYZW = 0xE4;
constexpr uint32_t kReplicate[4] = {0x00, 0x55, 0xAA, 0xFF};

// dst.xyz = normalize(rows x src.xyz) through the temporary t.
void SkinDirection(ShaderBytecodeBuilder* b, int source, int output, int t)
{
    // Reads the blended rows in r1 to r3. Since dp3 ignores the fourth column, translation does
    // not affect directions.
    for (int row = 0; row < 3; ++row)
    {
        BeginInstruction(b, kOpDp3, false);
        AddDestination(b, 'r', t, 1u << row);
        AddSource(b, 'r', 1 + row, kSwizzleXYZW, false);
        AddSource(b, 'v', source, kSwizzleXYZW, false);
    }
    // The squared length goes into t.w, leaving the xyz result intact. For (0, 3, 4), w becomes
    // 25, then 0.2 after rsq, and the output is (0, 0.6, 0.8).
    BeginInstruction(b, kOpDp3, false);
    AddDestination(b, 'r', t, 0x8);
    AddSource(b, 'r', t, kSwizzleXYZW, false);
    AddSource(b, 'r', t, kSwizzleXYZW, false);
    BeginInstruction(b, kOpRsq, false);
    AddDestination(b, 'r', t, 0x8);
    AddSource(b, 'r', t, 0xFF, false);
    BeginInstruction(b, kOpMul, false);
    AddDestination(b, 'o', output, 0x7);
    AddSource(b, 'r', t, kSwizzleXYZW, false);
    AddSource(b, 'r', t, 0xFF, false);
}

void ZeroOutput(ShaderBytecodeBuilder* b, int output, uint32_t mask)
{
    BeginInstruction(b, kOpMov, false);
    AddDestination(b, 'o', output, mask);
    AddImmediateVector(b, 0.0f, 0.0f, 0.0f, 0.0f);
}
} // namespace

int GetSkinningClassBoneCount(int boneClass)
{
    static const int kBones[kSkinningBoneClasses] = {32, 64, 128, 512, 1024};
    return boneClass >= 0 && boneClass < kSkinningBoneClasses ? kBones[boneClass] : 0;
}

// Bones per vertex 1, 2 and 4 map to 0, 1 and 2, and 15 is five classes times three. Combination
// 2, class 3 and four bones give 30 + 9 + 2 = 41. Unsupported arguments give -1.
int GetSkinningShaderIndex(int combination, int boneClass, int bonesPerVertex)
{
    if (combination < 0 || combination >= kSkinningChannelCombinations || boneClass < 0 ||
        boneClass >= kSkinningBoneClasses)
        return -1;
    int bones;
    switch (bonesPerVertex)
    {
    case 1:
        bones = 0;
        break;
    case 2:
        bones = 1;
        break;
    case 4:
        bones = 2;
        break;
    default:
        return -1;
    }
    return combination * 15 + boneClass * 3 + bones;
}

std::vector<uint8_t> BuildSkinningShader(int combination, int boneClass, int bonesPerVertex)
{
    if (GetSkinningShaderIndex(combination, boneClass, bonesPerVertex) < 0)
        return {};
    const bool normals = combination == 1 || combination == 2;
    const bool tangents = combination == 2 || combination == 3;
    // One bit per bone, used as a component mask: 1, 3 or 15 for one, two or four bones.
    const uint32_t boneMask = (1u << bonesPerVertex) - 1;

    ShaderBytecodeBuilder* b = CreateBuilder(4, 0, kShaderProgramVertex);
    b->noLevel9 = true;
    // Each bone takes three vectors, the rows of a 3x4 matrix, so the 1024-bone class declares
    // 3072.
    DeclareIndexedConstantBuffer(b, 0, 3 * GetSkinningClassBoneCount(boneClass));
    // Input registers are handed out without gaps. Combination 3 with two bones gets position 0,
    // tangent 1, weights 2 and indices 3.
    int reg = 0;
    const int position = reg++;
    AddInput(b, "POSITION", 0, position, 0x7);
    const int normal = normals ? reg++ : -1;
    if (normals)
        AddInput(b, "NORMAL", 0, normal, 0x7);
    const int tangent = tangents ? reg++ : -1;
    if (tangents)
        AddInput(b, "TANGENT", 0, tangent, 0xF);
    int weights = -1, indices;
    if (bonesPerVertex == 1)
    {
        indices = reg++;
        AddTypedInput(b, "BONEINDEX", 0, indices, 0x1, 1);
    }
    else
    {
        weights = reg++;
        AddInput(b, "BLENDWEIGHT", 0, weights, boneMask);
        indices = reg++;
        AddTypedInput(b, "BLENDINDICES", 0, indices, boneMask, 1);
    }
    AddOutput(b, "POSITION", 0, 0, 0x7);
    AddOutput(b, "TEXCOORD", 0, 1, 0x7);
    AddOutput(b, "TEXCOORD", 1, 2, 0xF);

    // r0: the first row of each bone (index x 3).
    BeginInstruction(b, kOpImad, false);
    // Bone 5 gives 15, so its rows are vectors 15, 16 and 17. The multiply-add with zero serves as
    // a plain integer multiply.
    AddDestination(b, 'r', 0, boneMask);
    AddSource(b, 'v', indices, bonesPerVertex == 1 ? 0x00 : bonesPerVertex == 2 ? 0x04 : kSwizzleXYZW, false);
    AddImmediateIntVector(b, 3, 3, 3, 3);
    AddImmediateIntVector(b, 0, 0, 0, 0);
    // r1-r3: the weighted sum of the bones' rows.
    for (int bone = 0; bone < bonesPerVertex; ++bone)
        for (int row = 0; row < 3; ++row)
        {
            // The first bone's mul or mov overwrites the row register, so it needs no clearing;
            // later bones use mad with the row itself as the addend. Weights are used as supplied,
            // so they should sum to 1. A single bone has no weight input and its rows are copied.
            if (bonesPerVertex == 1)
                BeginInstruction(b, kOpMov, false);
            else
                BeginInstruction(b, bone == 0 ? kOpMul : kOpMad, false);
            AddDestination(b, 'r', 1 + row, 0xF);
            AddIndexedConstantSource(b, 0, 0, bone, row, kSwizzleXYZW);
            if (bonesPerVertex > 1)
                AddSource(b, 'v', weights, kReplicate[bone], false);
            if (bone > 0)
                AddSource(b, 'r', 1 + row, kSwizzleXYZW, false);
        }
    // Position: rows x (xyz, 1).
    BeginInstruction(b, kOpMov, false);
    // The position input has no w, so a 1 is supplied in r4.w; dp4 then adds the translation held
    // in each row's fourth component.
    AddDestination(b, 'r', 4, 0x7);
    AddSource(b, 'v', position, kSwizzleXYZW, false);
    BeginInstruction(b, kOpMov, false);
    AddDestination(b, 'r', 4, 0x8);
    AddImmediateScalar(b, 1.0f);
    for (int row = 0; row < 3; ++row)
    {
        BeginInstruction(b, kOpDp4, false);
        AddDestination(b, 'o', 0, 1u << row);
        AddSource(b, 'r', 1 + row, kSwizzleXYZW, false);
        AddSource(b, 'r', 4, kSwizzleXYZW, false);
    }
    // The program declares the same three outputs for every combination, so an absent channel is
    // written as zeros instead of being left unset.
    if (normals)
        SkinDirection(b, normal, 1, 5);
    else
        ZeroOutput(b, 1, 0x7);
    if (tangents)
    {
        SkinDirection(b, tangent, 2, 6);
        // SkinDirection writes xyz alone; the tangent's w passes through unskinned.
        BeginInstruction(b, kOpMov, false);
        AddDestination(b, 'o', 2, 0x8);
        AddSource(b, 'v', tangent, 0xFF, false);
    }
    else
        ZeroOutput(b, 2, 0xF);
    BeginInstruction(b, kOpRet, false);

    size_t size = 0;
    uint8_t* bytes = FinishContainer(b, size);
    // The bytes are a separate malloc block, so they outlive the builder. If allocation failed,
    // the pointer is null with size 0, giving an empty vector, and free accepts null.
    DestroyBuilder(b);
    std::vector<uint8_t> out(bytes, bytes + size);
    std::free(bytes);
    return out;
}

const std::vector<uint8_t>& GetSkinningShader(int index)
{
    static std::array<std::vector<uint8_t>, kSkinningShaderCount> table;
    static const std::vector<uint8_t> none;
    if (index < 0 || index >= kSkinningShaderCount)
        return none;
    // The array never moves its entries, so returned references stay valid. An entry left empty by
    // a failed build is tried again on the next call.
    std::vector<uint8_t>& entry = table[size_t(index)];
    if (entry.empty())
    {
        static const int kBones[3] = {1, 2, 4};
        // This reverses GetSkinningShaderIndex: 41 gives combination 2, class 11 / 3 = 3 and slot
        // 2, meaning four bones.
        entry = BuildSkinningShader(index / 15, index % 15 / 3, kBones[index % 3]);
    }
    return entry;
}
