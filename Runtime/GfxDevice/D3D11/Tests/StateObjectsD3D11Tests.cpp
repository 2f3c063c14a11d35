// State objects on the Direct3D 11 layer's model: blend conversion and
// names, the combined depth-stencil object, the rasterizer key and the
// feature-level rules.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/GfxDevice/D3D11/StateObjectsD3D11.h"

namespace
{
// Checks the state cache against a recording device: device and context write their calls as text
// lines into one shared journal, and the tests compare those lines. A test describes a state, sets
// it and applies it, then calls Take, which also empties the journal, so the next check sees just
// the calls made since. The object numbers in the lines tell a new object from a reused one. The
// journal is declared first because the device and context are built on its address, and the state
// cache on theirs.
struct StateObjectsFixture : ::testing::Test
{
    D3D11Journal journal;
    ID3D11Device device{&journal};
    ID3D11DeviceContext context{&journal};
    StateObjectsD3D11 states{&device, &context};

    std::vector<std::string> Take()
    {
        std::vector<std::string> lines = journal.Lines();
        journal.Clear();
        return lines;
    }
};
using Lines = std::vector<std::string>;

// Factors, operation and mask are in the engine's numbering, not Direct3D's. The alpha operation
// is fixed to add, and alphaToMask keeps its default.
GfxBlendState Blend(int src, int dst, int srcA, int dstA, int op, uint32_t mask)
{
    GfxBlendState b;
    b.srcBlend = src;
    b.dstBlend = dst;
    b.srcBlendAlpha = srcA;
    b.dstBlendAlpha = dstA;
    b.blendOp = op;
    b.blendOpAlpha = kBlendOpAdd;
    b.renderTargetWriteMask = mask;
    return b;
}
} // namespace

TEST_F(StateObjectsFixture, BlendStates)
{
    // The create field is the first journal line expected. The name is built from the converted
    // colour factors, so 1 and 0 become 2 and 1 and give BlendState-2-1; a logic-op object gets
    // 0-0.
    struct Case
    {
        const char* what;
        GfxBlendState desc;
        bool logicCap;
        const char* create;
        const char* name;
    };
    // In the alpha row, colour factors 5 and 10 convert to 5 and 6, alpha factors 2 and 4 to 7 and
    // 8, and mask 8 to 1. One and zero with add leave the source unchanged, so the opaque row
    // expects blending disabled. Mask 6 stays 6 because its two bits, 4 and 2, swap places.
    const Case cases[] = {
        {"opaque", Blend(1, 0, 1, 0, 0, 15), false, "CreateBlendState a2c 0 enable 0 2 1 1 2 1 1 mask 15", "BlendState-2-1"},
        // source alpha, one minus source alpha; destination colour reads destination alpha for alpha
        {"alpha", Blend(5, 10, 2, 4, 0, 8), false, "CreateBlendState a2c 0 enable 1 5 6 1 7 8 1 mask 1", "BlendState-5-6"},
        {"logic without the cap", Blend(1, 0, 1, 0, kBlendOpLogicalClear + 3, 15), false,
         "CreateBlendState a2c 0 enable 0 2 1 1 2 1 1 mask 15", "BlendState-2-1"},
        {"logic with the cap", Blend(1, 0, 1, 0, kBlendOpLogicalClear + 3, 6), true,
         "CreateBlendState1 a2c 0 enable 0 logic 1 op 3 mask 6", "BlendState-0-0"},
    };
    for (const Case& c : cases)
    {
        // A new cache for each row, so no object made under another row's caps can be returned.
        StateObjectsD3D11 fresh(&device, &context);
        fresh.SetCaps(3, c.logicCap);
        const BlendStateD3D11* b = fresh.CreateBlendState(c.desc);
        ASSERT_NE(b->object, nullptr) << c.what;
        const Lines lines = Take();
        // One line for the creation and one for the debug name.
        ASSERT_EQ(lines.size(), 2u) << c.what;
        EXPECT_EQ(lines[0], c.create) << c.what;
        EXPECT_EQ(b->object->GetDebugName(), c.name) << c.what;
        // An equal description must return the same pointer and reach the device no more.
        EXPECT_EQ(fresh.CreateBlendState(c.desc), b) << c.what;
        EXPECT_EQ(Take(), Lines{}) << c.what;
    }
    // Alpha-to-coverage only from feature level 10.0.
    GfxBlendState a2m = Blend(1, 0, 1, 0, 0, 15);
    a2m.alphaToMask = 1;
    // Index 2 is feature level 9.3, where the request for alpha-to-coverage is dropped without
    // failing the creation.
    states.SetCaps(2, false);
    states.CreateBlendState(a2m);
    EXPECT_EQ(Take()[0], "CreateBlendState a2c 0 enable 0 2 1 1 2 1 1 mask 15");
    // No SetCaps here: the default caps already allow alpha-to-coverage.
    StateObjectsD3D11 level10(&device, &context);
    level10.CreateBlendState(a2m);
    EXPECT_EQ(Take()[0], "CreateBlendState a2c 1 enable 0 2 1 1 2 1 1 mask 15");
}

TEST_F(StateObjectsFixture, DepthStencilObjectIsMadeOncePerKey)
{
    GfxDepthState depth;
    depth.depthWrite = 1;
    // A disabled compare becomes 8, always pass, while the depth test stays on, since Direct3D 11
    // writes no depth when the test is off.
    depth.depthFunc = kFuncDisabled;
    states.SetDepthState(states.CreateDepthState(depth));
    states.ApplyDepthStencilState();
    EXPECT_EQ(Take(), (Lines{"CreateDepthStencilState depth 1 write 1 func 8 stencil 0 0 0 front 0 0 0 0 back 0 0 0 0",
                             "SetDebugName #1 DepthStencilState-1-8", "OMSetDepthStencilState #1 0"}));
    // Nothing was set since the last apply, so not even a bind is expected.
    states.ApplyDepthStencilState();
    EXPECT_EQ(Take(), Lines{});

    GfxStencilState stencil;
    stencil.stencilEnable = 1;
    // The read mask shows up as 15 below, next to the untouched write mask of 255. Each face is
    // printed as fail, depth-fail, pass and compare: front pass 2 becomes 3, back fail 7 becomes
    // 8.
    stencil.readMask = 0x0F;
    stencil.stencilFuncFront = 3;   // equal
    stencil.stencilPassOpFront = 2; // replace
    stencil.stencilFailOpBack = 7;  // decrement-wrap
    // The reference value goes along with the bind call and is no part of the object's key.
    states.SetStencilState(states.CreateStencilState(stencil), 5);
    states.ApplyDepthStencilState();
    EXPECT_EQ(Take(), (Lines{"CreateDepthStencilState depth 1 write 1 func 8 stencil 1 15 255 front 1 1 3 3 back 8 1 1 8",
                             "SetDebugName #2 DepthStencilState-1-8", "OMSetDepthStencilState #2 5"}));
    // Only the reference changes: the object is reused.
    states.SetStencilState(states.CreateStencilState(stencil), 6);
    states.ApplyDepthStencilState();
    EXPECT_EQ(Take(), Lines{"OMSetDepthStencilState #2 6"});
    // Back to no stencil: the first object again.
    states.SetStencilState(nullptr, 6);
    states.ApplyDepthStencilState();
    EXPECT_EQ(Take(), Lines{"OMSetDepthStencilState #1 6"});
    EXPECT_EQ(states.GetDepthStencilObjectCount(), 2u);
}

TEST_F(StateObjectsFixture, RasterStates)
{
    states.ApplyRasterState(); // no description: nothing
    EXPECT_EQ(Take(), Lines{});

    GfxRasterState off;
    off.cullMode = CullMode::kCullOff;
    states.SetRasterState(states.CreateRasterState(off));
    states.ApplyRasterState();
    EXPECT_EQ(Take(), (Lines{"CreateRasterizerState fill 3 cull 1 ccw 0 bias 0 clamp 0 slope 0 clip 1 scissor 0 ms 1 aa 0",
                             "SetDebugName #1 RasterizerState-0-3", "RSSetState #1"}));
    // With cull off the winding flags do not reach the key.
    RasterFlagsD3D11 flags;
    // Changed flags cause another bind, yet the lookup ends at the same object.
    flags.revertBackfacing = 1;
    states.SetRasterFlags(flags);
    states.ApplyRasterState();
    EXPECT_EQ(Take(), Lines{"RSSetState #1"});
    EXPECT_EQ(states.GetRasterObjectCount(), 1u);

    // Back culling: counter-clockwise exactly when (flip == revert) equals projection-flipped.
    GfxRasterState back;
    back.cullMode = CullMode::kCullBack;
    back.depthBias = 5;
    back.slopeScaledDepthBias = 2;
    states.SetRasterState(states.CreateRasterState(back));
    // Start from default flags, or the revertBackfacing set above would turn the winding around.
    flags = RasterFlagsD3D11();
    flags.wireframe = true;
    flags.scissor = true;
    states.SetRasterFlags(flags); // flip 0 == revert 0, projection not flipped: clockwise
    states.ApplyRasterState();
    EXPECT_EQ(Take(), (Lines{"CreateRasterizerState fill 2 cull 3 ccw 0 bias 5 clamp 0 slope 2 clip 1 scissor 1 ms 1 aa 0",
                             "SetDebugName #2 RasterizerState-0-2", "RSSetState #2"}));
    // Flip still equals revert, and the projection is now flipped too, so both sides agree and ccw
    // becomes 1. Winding is part of the key when culling is on, hence a new object.
    flags.projectionFlipped = true;
    states.SetRasterFlags(flags);
    states.ApplyRasterState();
    EXPECT_EQ(Take()[0], "CreateRasterizerState fill 2 cull 3 ccw 1 bias 5 clamp 0 slope 2 clip 1 scissor 1 ms 1 aa 0");

    // Feature level 9.3: no constant bias, the slope bias stays.
    StateObjectsD3D11 level93(&device, &context);
    // The same description as above with bias 5 must give bias 0 here, while slope 2 is kept.
    level93.SetCaps(2, false);
    level93.SetRasterState(level93.CreateRasterState(back));
    level93.ApplyRasterState();
    EXPECT_EQ(Take()[0], "CreateRasterizerState fill 3 cull 3 ccw 0 bias 0 clamp 0 slope 2 clip 1 scissor 0 ms 1 aa 0");
}

TEST_F(StateObjectsFixture, FailedCreationAppliesTheDefaultState)
{
    // Two failures, one for each Apply below: the device objects are made there, not in
    // CreateDepthState or CreateRasterState.
    device.FailNextCreations(2);
    states.SetDepthState(states.CreateDepthState(GfxDepthState()));
    states.ApplyDepthStencilState();
    GfxRasterState r;
    states.SetRasterState(states.CreateRasterState(r));
    states.ApplyRasterState();
    const Lines lines = Take();
    // Two lines for each state, the attempt and the bind. There is no naming line because there is
    // no object to name, and #0 stands for a null object, which Direct3D 11 takes as its default
    // state.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[1], "OMSetDepthStencilState #0 0");
    EXPECT_EQ(lines[3], "RSSetState #0");
    EXPECT_EQ(context.GetDepthStencilState(), nullptr);
}

TEST(StateConversionsD3D11, Tables)
{
    // Entry 0, the disabled function, maps to always (8); the others keep their number.
    const uint32_t compare[9] = {8, 1, 2, 3, 4, 5, 6, 7, 8};
    for (int f = 0; f < 9; ++f)
        EXPECT_EQ(ConvertCompareFunctionD3D11(f), compare[f]) << f;
    for (int op = 0; op < 8; ++op)
        EXPECT_EQ(ConvertStencilOpD3D11(op), uint32_t(op + 1));
    const uint32_t color[11] = {1, 2, 9, 3, 10, 5, 4, 7, 8, 11, 6};
    // Differs from the colour table at 2, 3, 4 and 6: Direct3D 11 refuses colour factors in the
    // alpha slots, so each is replaced by its alpha counterpart, for example 9 (destination
    // colour) by 7 (destination alpha).
    const uint32_t alpha[11] = {1, 2, 7, 5, 8, 5, 6, 7, 8, 11, 6};
    for (int f = 0; f < 11; ++f)
    {
        EXPECT_EQ(ConvertBlendFactorD3D11(f, false), color[f]) << f;
        EXPECT_EQ(ConvertBlendFactorD3D11(f, true), alpha[f]) << f;
    }
    // Operations 0 to 4 map to 1 to 5; anything above, logic operations included, falls back to
    // add (1).
    for (int op = 0; op <= 20; ++op)
        EXPECT_EQ(ConvertBlendOpD3D11(op), op <= 4 ? uint32_t(op + 1) : 1u) << op;
    // The four channel bits run in the opposite order in Direct3D, where red is 1 and alpha is 8;
    // a full mask is the same both ways.
    EXPECT_EQ(ConvertColorWriteMaskD3D11(8), 1);
    EXPECT_EQ(ConvertColorWriteMaskD3D11(4), 2);
    EXPECT_EQ(ConvertColorWriteMaskD3D11(2), 4);
    EXPECT_EQ(ConvertColorWriteMaskD3D11(1), 8);
    EXPECT_EQ(ConvertColorWriteMaskD3D11(15), 15);
}
