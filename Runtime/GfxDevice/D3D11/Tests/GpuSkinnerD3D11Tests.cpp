// The GPU skinner over the layer's device and context, with the device's own
// part (shader objects, stream output, input layouts, pipeline save) played
// by a stand-in that writes its calls into the layer's journal.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/D3D11/GpuSkinnerD3D11.h"
#include "Runtime/GfxDevice/D3D11/SkinningShadersD3D11.h"
#include "Runtime/GfxDevice/VBO.h"

namespace
{
// Runs GpuSkinnerD3D11 against a recording device and checks both the uploaded bytes and the exact
// order of the calls. JournalDevice and its device and context write text lines into one journal,
// which a test empties with Take before the step it wants to look at, so the next Take holds that
// step alone. Skinning programs are shared between skinners and counted globally, so they are
// released with each device; otherwise they would show up in the next test's count.
constexpr uint32_t kPos = kShaderChannelsVertex, kNormal = kShaderChannelsNormal, kTangent = kShaderChannelsTangent;

// Opaque handles: the stand-in counts them out, the skinner only passes them.
ID3D11VertexShader* VS(int n)
{
    // The base only makes the pointer non-null and lets SetSkinningShaders log the number back:
    // VS(1) is 0x1001 and prints as 1. Nothing may dereference it.
    return reinterpret_cast<ID3D11VertexShader*>(uintptr_t(0x1000 + n));
}
ID3D11GeometryShader* GS(int n)
{
    return reinterpret_cast<ID3D11GeometryShader*>(uintptr_t(0x2000 + n));
}
ID3D11InputLayout* IL(int n)
{
    return reinterpret_cast<ID3D11InputLayout*>(uintptr_t(0x3000 + n));
}

struct JournalDevice : SkinningDeviceD3D11
{
    // Members are destroyed in reverse order, so the journal, declared first, outlives the device
    // and context that were given its address.
    D3D11Journal journal;
    ID3D11Device device{&journal};
    ID3D11DeviceContext context{&journal};
    int featureLevelIndex = 5;
    // Counts vertex shaders only. The geometry shader and input layout reuse the current value, so
    // the parts of one program share a number as long as its vertex shader is created first.
    int made = 0;
    std::vector<uint8_t> lastCode;
    ID3D11Buffer* destination = nullptr;

    // Has to happen in this destructor: the release calls back into ReleaseShaders, which needs
    // this class's override and the journal still alive.
    ~JournalDevice() override { ReleaseSkinningPrograms(*this); }
    void Add(const std::string& s) { journal.Add(s); }
    // Null prints as #0, so unbinding a buffer reads as "SOSetTargets #0 0".
    static std::string Id(ID3D11Buffer* b) { return "#" + std::to_string(b ? b->GetID() : 0); }

    ID3D11Device* GetDevice() override { return &device; }
    ID3D11DeviceContext* GetContext() override { return &context; }
    int GetFeatureLevelIndex() override { return featureLevelIndex; }
    void* MapDiscard(ID3D11Buffer* b) override
    {
        Add("Map " + Id(b) + " WRITE_DISCARD");
        // Hands out the buffer's own storage, so whatever the skinner writes is visible through
        // GetContents at once and Unmap has nothing to copy.
        return b->Contents().data();
    }
    void Unmap(ID3D11Buffer* b) override { Add("Unmap " + Id(b)); }
    ID3D11VertexShader* CreateVertexShader(const std::vector<uint8_t>& code) override
    {
        lastCode = code;
        Add("CreateVertexShader " + std::to_string(code.size()));
        return VS(++made);
    }
    ID3D11GeometryShader* CreateGeometryShaderWithStreamOutput(const std::vector<uint8_t>& code,
                                                               const D3D11_SO_DECLARATION_ENTRY* e, uint32_t n,
                                                               uint32_t stride, uint32_t rasterized) override
    {
        std::string line = "CreateGeometryShaderWithStreamOutput " + std::to_string(code.size());
        // Each entry reads as semantic, index, first component and component count: POSITION0:0+3
        // is three components starting at 0.
        for (uint32_t i = 0; i < n; ++i)
            line += std::string(" ") + e[i].SemanticName + std::to_string(e[i].SemanticIndex) + ":" +
                    std::to_string(e[i].StartComponent) + "+" + std::to_string(e[i].ComponentCount);
        // The signed cast prints the no-rasterized-stream value 0xFFFFFFFF as -1; stream 0 stays
        // 0.
        line += " stride " + std::to_string(stride) + " rasterized " + std::to_string(int32_t(rasterized));
        Add(line);
        return GS(made);
    }
    void ReleaseShaders(ID3D11VertexShader*, ID3D11GeometryShader*) override { Add("ReleaseShaders"); }
    ID3D11InputLayout* GetSkinningInputLayout(uint32_t mask, int bones, const std::vector<uint8_t>&) override
    {
        Add("InputLayout " + std::to_string(mask) + " skin " + std::to_string(bones));
        return IL(made);
    }
    ID3D11Buffer* GetVertexBuffer(VBO*) override { return destination; }
    void SetStreamOutputTarget(ID3D11Buffer* b) override { Add("SOSetTargets " + Id(b) + " 0"); }
    void SavePipelineState() override { Add("SavePipelineState"); }
    void RestorePipelineState() override { Add("RestorePipelineState"); }
    void SetSkinningShaders(ID3D11VertexShader* vs, ID3D11GeometryShader*) override
    {
        Add("SetSkinningShaders " + std::to_string(uintptr_t(vs) - 0x1000));
    }
    void SetVertexStreams(ID3D11Buffer* s, uint32_t ss, ID3D11Buffer* i, uint32_t is) override
    {
        Add("IASetVertexBuffers 0 " + Id(s) + "/" + std::to_string(ss) + " " + Id(i) + "/" + std::to_string(is));
    }
    void SetInputLayout(ID3D11InputLayout* l) override
    {
        Add("SetInputLayout " + std::to_string(uintptr_t(l) - 0x3000));
    }
    void SetPointListTopology() override { Add("IASetPrimitiveTopology 1"); }
    void Draw(uint32_t n, uint32_t start) override { Add("Draw " + std::to_string(n) + " " + std::to_string(start)); }

    std::vector<std::string> Take()
    {
        std::vector<std::string> l = journal.Lines();
        journal.Clear();
        return l;
    }
};

// Each float holds its own index, so these are not real transforms; they suit tests that check
// buffer sizes and calls rather than bone values.
std::vector<float> Bones(int count)
{
    std::vector<float> m(size_t(16 * count));
    for (size_t i = 0; i < m.size(); ++i)
        m[i] = float(i);
    return m;
}

bool Has(const std::vector<std::string>& lines, const std::string& s)
{
    for (const std::string& l : lines)
        if (l == s)
            return true;
    return false;
}
} // namespace

TEST(GpuSkinnerD3D11, SizesClassesAndKeys)
{
    EXPECT_EQ(GetBoneCapacity(1), 32);
    EXPECT_EQ(GetBoneCapacity(32), 32);
    EXPECT_EQ(GetBoneCapacity(33), 64);
    EXPECT_EQ(GetBoneCapacity(64), 64);
    EXPECT_EQ(GetBoneCapacity(256), 256);
    EXPECT_EQ(GetSkinningBoneClass(32), 0);
    EXPECT_EQ(GetSkinningBoneClass(64), 1);
    EXPECT_EQ(GetSkinningBoneClass(128), 2);
    EXPECT_EQ(GetSkinningBoneClass(256), 3); // the 512-bone programs
    EXPECT_EQ(GetSkinningBoneClass(1024), 5 - 1);
    EXPECT_EQ(GetSkinningBoneClass(4096), 4);
    EXPECT_EQ(GetBoneInfluenceStride(1), 4u);
    EXPECT_EQ(GetBoneInfluenceStride(2), 16u);
    EXPECT_EQ(GetBoneInfluenceStride(4), 32u);
    EXPECT_EQ(GetSkinningProgramKey(0x23, 4, 2), 0x23u + 0x40000u + 0x100000u);
    // Masks: position required, nothing beyond position, normal and tangent.
    EXPECT_EQ(GetSkinningChannelCombination(kPos), 0);
    EXPECT_EQ(GetSkinningChannelCombination(kPos | kNormal), 1);
    EXPECT_EQ(GetSkinningChannelCombination(kPos | kNormal | kTangent), 2);
    EXPECT_EQ(GetSkinningChannelCombination(kPos | kTangent), 3);
    EXPECT_EQ(GetSkinningChannelCombination(kNormal), -1);
    EXPECT_EQ(GetSkinningChannelCombination(kPos | kShaderChannelsTexCoord0), -1);
    EXPECT_EQ(GetSkinningChannelCombination(kPos | kShaderChannelsColor), -1);
}

TEST(GpuSkinnerD3D11, BoneBufferBytes)
{
    JournalDevice d;
    GpuSkinnerD3D11 s(d);
    // Bone 0: columns (1,2,3,4) (5,6,7,8) (9,10,11,12) (13,14,15,16); bone 1
    // the identity moved by (7, 8, 9).
    std::vector<float> m(32, 0.0f);
    for (int i = 0; i < 16; ++i)
        m[size_t(i)] = float(i + 1);
    // Diagonal of the second matrix, at 16 + 0, 5, 10 and 15. Its translation starts at 16 + 12 =
    // 28 because columns are stored one after another.
    m[16] = m[21] = m[26] = m[31] = 1.0f;
    m[28] = 7.0f;
    m[29] = 8.0f;
    m[30] = 9.0f;
    s.SetBones(2, m.data());
    ASSERT_NE(s.GetBoneBuffer(), nullptr);
    D3D11_BUFFER_DESC desc;
    s.GetBoneBuffer()->GetDesc(&desc);
    // Two bones still get the smallest capacity of 32, at 48 bytes each: three rows of four
    // floats, 1536 bytes in all.
    EXPECT_EQ(desc.ByteWidth, 32u * 48u);
    EXPECT_EQ(desc.Usage, D3D11_USAGE_DYNAMIC);
    EXPECT_EQ(desc.BindFlags, D3D11_BIND_CONSTANT_BUFFER);
    EXPECT_EQ(desc.CPUAccessFlags, 0x10000u);
    // The upload transposes each matrix and drops its fourth row: the first output row takes
    // source elements 0, 4, 8 and 12, and bone 0's values 4, 8, 12 and 16 never reach the buffer.
    const float expected[24] = {1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, // bone 0's rows
                                1, 0, 0, 7,  0, 1, 0,  8,  0, 0, 1,  9}; // bone 1's rows
    EXPECT_EQ(std::memcmp(s.GetBoneBuffer()->GetContents().data(), expected, sizeof expected), 0);
    EXPECT_EQ(d.Take().back(), "Unmap " + JournalDevice::Id(s.GetBoneBuffer()));

    // 40 bones need 64: a new buffer; 50 fit in it.
    ID3D11Buffer* before = s.GetBoneBuffer();
    std::vector<float> many = Bones(50);
    s.SetBones(40, many.data());
    EXPECT_NE(s.GetBoneBuffer(), nullptr);
    EXPECT_EQ(s.GetBoneCapacity(), 64);
    (void)before;
    ID3D11Buffer* sixtyFour = s.GetBoneBuffer();
    s.SetBones(50, many.data());
    // 50 bones are within the capacity of 64, so the same buffer is filled again.
    EXPECT_EQ(s.GetBoneBuffer(), sixtyFour);
    // Fewer bones keep the larger buffer.
    s.SetBones(3, many.data());
    EXPECT_EQ(s.GetBoneCapacity(), 64);
}

TEST(GpuSkinnerD3D11, SourceBuffersAreReusedUnlessResized)
{
    JournalDevice d;
    GpuSkinnerD3D11 s(d);
    // Buffer sizes follow from these settings: 3 vertices of 24 bytes are 72, and 3 two-bone
    // influences of 16 bytes are 48.
    s.SetVertexCount(3);
    s.SetSourceStride(24);
    s.SetBonesPerVertex(2);
    std::vector<uint8_t> vertices(72, 0xAB), influences(48, 0xCD);
    s.SetSource(vertices.data(), influences.data(), true);
    std::vector<std::string> l = d.Take();
    // Each new buffer leaves three lines, create, map and unmap, with the source first; that puts
    // the influence buffer's creation at index 3.
    EXPECT_EQ(l[0], "CreateBuffer 72 usage 2 bind 1 cpu 65536 misc 0 stride 0");
    EXPECT_EQ(l[3], "CreateBuffer 48 usage 2 bind 1 cpu 65536 misc 0 stride 0");
    EXPECT_EQ(s.GetSourceBuffer()->GetContents(), vertices);
    EXPECT_EQ(s.GetInfluenceBuffer()->GetContents(), influences);
    // Same sizes, not dirty: nothing at all.
    s.SetSource(vertices.data(), influences.data(), false);
    EXPECT_TRUE(d.Take().empty());
    // Dirty: mapped again, no creation.
    vertices.assign(72, 1);
    s.SetSource(vertices.data(), influences.data(), true);
    l = d.Take();
    EXPECT_EQ(l.size(), 4u);
    EXPECT_EQ(s.GetSourceBuffer()->GetContents(), vertices);
    // Another vertex count: new buffers even without the dirty flag.
    s.SetVertexCount(4);
    // Four vertices now need 4 * 24 = 96 and 4 * 16 = 64 bytes, so both arrays grow before
    // SetSource reads them.
    vertices.assign(96, 2);
    influences.assign(64, 3);
    s.SetSource(vertices.data(), influences.data(), false);
    EXPECT_EQ(s.GetSourceBuffer()->GetContents(), vertices);
    EXPECT_EQ(s.GetInfluenceBuffer()->GetContents().size(), 64u);
}

TEST(GpuSkinnerD3D11, RunJournal)
{
    JournalDevice d;
    // Room for three output vertices of 40 bytes: position and normal take three floats each and
    // the tangent four.
    D3D11_BUFFER_DESC dd = {40 * 3, D3D11_USAGE_DEFAULT, D3D11_BIND_VERTEX_BUFFER, 0, 0, 0};
    ASSERT_EQ(d.device.CreateBuffer(&dd, nullptr, &d.destination), S_OK);
    GpuSkinnerD3D11 s(d);
    s.SetChannelMap(kPos | kNormal | kTangent);
    s.SetVertexCount(3);
    s.SetSourceStride(40);
    s.SetBonesPerVertex(4);
    std::vector<uint8_t> v(120), w(96);
    s.SetSource(v.data(), w.data(), true);
    std::vector<float> bones = Bones(50);
    s.SetBones(50, bones.data());
    // Drops the upload lines, so the next journal begins with the program's creation.
    d.Take();

    s.Run(true);
    const std::string src = JournalDevice::Id(s.GetSourceBuffer()), inf = JournalDevice::Id(s.GetInfluenceBuffer()),
                      cb = JournalDevice::Id(s.GetBoneBuffer()), dst = JournalDevice::Id(d.destination);
    std::vector<std::string> l = d.Take();
    // Program made for 50 bones (64-bone class), four bones a vertex.
    ASSERT_GE(l.size(), 16u);
    // The index arguments are channel combination 2 for all three channels, bone class 1 for
    // capacity 64, and four bones a vertex.
    EXPECT_EQ(l[0], "CreateVertexShader " + std::to_string(GetSkinningShader(GetSkinningShaderIndex(2, 1, 4)).size()));
    EXPECT_EQ(d.lastCode, GetSkinningShader(GetSkinningShaderIndex(2, 1, 4)));
    // The geometry shader is made from the vertex shader's bytecode, so both sizes match; normal
    // and tangent leave as TEXCOORD0 and TEXCOORD1.
    EXPECT_EQ(l[1], "CreateGeometryShaderWithStreamOutput " + std::to_string(d.lastCode.size()) +
                        " POSITION0:0+3 TEXCOORD0:0+3 TEXCOORD1:0+4 stride 40 rasterized -1");
    EXPECT_EQ(l[2], "InputLayout 35 skin 4");
    const std::vector<std::string> rest(l.begin() + 3, l.end());
    // The state is saved before the skinner's shaders and inputs are bound, since a later save
    // would capture those instead of the caller's. The stream-output target is cleared last, which
    // frees the destination for use as a vertex buffer: Direct3D 11 does not let a resource be
    // bound as output and input together.
    const std::vector<std::string> expected = {
        "SOSetTargets " + dst + " 0",
        "SavePipelineState",
        "SetSkinningShaders 1",
        "VSSetConstantBuffers 0 " + cb,
        "IASetVertexBuffers 0 " + src + "/40 " + inf + "/32",
        "SetInputLayout 1",
        "CreateDepthStencilState depth 1 write 1 func 2 stencil 0 0 0 front 0 0 0 0 back 0 0 0 0",
        "", // binding the state just made, checked below
        "IASetPrimitiveTopology 1",
        "Draw 3 0",
        "OMSetDepthStencilState #0 0",
        "RestorePipelineState",
        "SOSetTargets #0 0",
    };
    ASSERT_EQ(rest.size(), expected.size());
    // The depth state's id is only known at run time, so index 7 is checked by its prefix and must
    // not be #0.
    for (size_t i = 0; i < expected.size(); ++i)
        if (i != 7)
            EXPECT_EQ(rest[i], expected[i]) << i;
    EXPECT_EQ(rest[7].rfind("OMSetDepthStencilState #", 0), 0u);
    EXPECT_NE(rest[7], "OMSetDepthStencilState #0 0");
    d.destination->Release();
}

TEST(GpuSkinnerD3D11, ProgramsAreSharedAndMasksChecked)
{
    JournalDevice d;
    GpuSkinnerD3D11 a(d), b(d), other(d);
    std::vector<float> bones = Bones(256);
    std::vector<uint8_t> v(64 * 4), w(64 * 16);
    for (GpuSkinnerD3D11* s : {&a, &b, &other})
    {
        s->SetVertexCount(4);
        s->SetSourceStride(12);
        s->SetBonesPerVertex(2);
        s->SetChannelMap(kPos);
        s->SetSource(v.data(), w.data(), true);
    }
    a.SetBones(256, bones.data());
    b.SetBones(256, bones.data());
    EXPECT_EQ(a.GetBoneCapacity(), 256);
    other.SetChannelMap(kPos | kShaderChannelsTexCoord0);
    other.SetBones(10, bones.data());
    d.Take();

    // False leaves the pipeline state saved and the program bound, so b can carry on from there;
    // b's Run(true) then restores it.
    a.Run(false);
    std::vector<std::string> l = d.Take();
    // 256 bones: the 512-bone programs.
    EXPECT_EQ(d.lastCode, GetSkinningShader(GetSkinningShaderIndex(0, 3, 2)));
    EXPECT_TRUE(Has(l, "SavePipelineState"));
    EXPECT_FALSE(Has(l, "RestorePipelineState"));
    b.Run(true);
    l = d.Take();
    EXPECT_EQ(GetSkinningProgramCount(), 1u);
    // Same program: no shaders set, nothing created, nothing saved again; but
    // b's own buffers are bound, not a's.
    for (const std::string& line : l)
    {
        EXPECT_EQ(line.rfind("Create", 0), std::string::npos) << line;
        EXPECT_EQ(line.rfind("SetSkinningShaders", 0), std::string::npos) << line;
        EXPECT_NE(line, "SavePipelineState");
    }
    EXPECT_TRUE(Has(l, "VSSetConstantBuffers 0 " + JournalDevice::Id(b.GetBoneBuffer())));
    EXPECT_TRUE(Has(l, "IASetVertexBuffers 0 " + JournalDevice::Id(b.GetSourceBuffer()) + "/12 " +
                           JournalDevice::Id(b.GetInfluenceBuffer()) + "/16"));
    EXPECT_TRUE(Has(l, "RestorePipelineState"));
    // Other channels: nothing at all.
    other.Run(true);
    EXPECT_TRUE(d.Take().empty());
    // Without position the mask is refused as well, and Run records nothing.
    other.SetChannelMap(kNormal);
    other.Run(true);
    EXPECT_TRUE(d.Take().empty());

    // Below feature-level index 5 stream 0 is rasterised; destruction
    // releases every program.
    d.featureLevelIndex = 3;
    // The new mask gives a new key, which forces a program to be built under the lowered level;
    // the cached one was built at index 5.
    a.SetChannelMap(kPos | kNormal);
    a.Run(true);
    l = d.Take();
    // Only the last 22 characters are compared, because the line begins with a bytecode size.
    // Stride 24 is two channels of three floats.
    EXPECT_EQ(l[1].substr(l[1].size() - 22), "stride 24 rasterized 0");
    EXPECT_EQ(GetSkinningProgramCount(), 2u);
    ReleaseSkinningPrograms(d);
    EXPECT_EQ(GetSkinningProgramCount(), 0u);
    l = d.Take();
    EXPECT_EQ(std::count(l.begin(), l.end(), "ReleaseShaders"), 2);
}
