// The shader runtime's pieces the parser uses: the platform filter of named
// sub-programs, the tag registry, the error list, the channel-binding check
// and the sub-program record.

#include <string>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Interfaces/GraphicsDeviceInterface.h"
#include "Runtime/Shaders/Language/Tests/ShaderLanguageTestSupport.h"
#include "Runtime/Shaders/ShaderChannelBindings.h"
#include "Runtime/Shaders/ShaderParseSubProgram.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Runtime/Shaders/SubProgramFilter.h"

namespace
{
// Adds nothing but a suite name; the reset around each test comes from the base. The tag test
// needs it, since it expects the first id to be 0.
class ShaderParseSupportTest : public ShaderLanguageTest
{
};
} // namespace

TEST_F(ShaderParseSupportTest, SubProgramsAreSkippedByPlatformName)
{
    struct Case
    {
        // An int rather than the enum, so that rows can also give kinds by bare number and try -1.
        int renderer;
        const char* name;
        bool skipped;
    };
    const Case cases[] = {
        {kGfxRendererOpenGL, "opengl ", false},
        {kGfxRendererOpenGL, "d3d9 ", true},
        {kGfxRendererD3D9, "d3d9 ", false},
        {kGfxRendererD3D9, "d3d11 ", true},
        {kGfxRendererD3D9, "opengl ", true},
        // "gles " and "glesdesktop " keep their trailing spaces: neither is
        // found in the other.
        {kGfxRendererOpenGLES20, "gles ", false},
        {kGfxRendererOpenGLES20, "gles", true},
        {kGfxRendererOpenGLES20, "glesdesktop ", true},
        {10, "glesdesktop ", false},
        {10, "gles ", true},
        {3, "ps3 ", false},
        {3, "d3d9 ", true},
        {6, "xbox360 ", false},
        {9, "flash ", false},
        {9, "opengl ", true},
        {12, "psp2 ", false},
        {13, "ps4 ", false},
        {13, "psp2 ", true},
        {14, "xboxone ", false},
        // Kinds without a platform text never skip.
        {kGfxRendererNull, "d3d9 ", false},
        {kGfxRendererOpenGLES30, "opengl ", false},
        {kGfxRendererOpenGLES30, "gles ", false},
        {5, "x", false},
        {7, "x", false},
        {15, "x", false},
        {-1, "x", false},
    };
    // All rows share this one assertion, so the renderer and name are added to tell which row
    // failed.
    for (const Case& c : cases)
        EXPECT_EQ(c.skipped, ShouldSkipSubProgram(c.renderer, c.name)) << c.renderer << " " << c.name;
    // An unnamed sub-program is never skipped.
    EXPECT_FALSE(ShouldSkipSubProgram(kGfxRendererOpenGL, nullptr));
}

// Below level 3 a program must be named "d3d11_9x "; at level 3 both that name and "d3d11 " are
// kept. The level is changed halfway with no other call between, so the filter has to read the
// caps each time it is asked.
TEST_F(ShaderParseSupportTest, Direct3D11BelowFeatureLevel3KeepsOnlyThe9xPrograms)
{
    GetGraphicsCaps().d3d11.featureLevel = 2;
    EXPECT_TRUE(ShouldSkipSubProgram(kGfxRendererD3D11, "d3d11 "));
    EXPECT_FALSE(ShouldSkipSubProgram(kGfxRendererD3D11, "d3d11_9x "));
    // The "_9x" ending alone is not enough; the platform part has to match too.
    EXPECT_TRUE(ShouldSkipSubProgram(kGfxRendererD3D11, "d3d9_9x "));
    GetGraphicsCaps().d3d11.featureLevel = 3;
    EXPECT_FALSE(ShouldSkipSubProgram(kGfxRendererD3D11, "d3d11 "));
    EXPECT_FALSE(ShouldSkipSubProgram(kGfxRendererD3D11, "d3d11_9x "));
    EXPECT_TRUE(ShouldSkipSubProgram(kGfxRendererD3D11, "d3d9 "));
}

// Ids are given out from 0 in order of first use, which is why the exact numbers depend on the
// order of these lines. Asking again in another case returns the old id and leaves the stored
// spelling as it was.
TEST_F(ShaderParseSupportTest, TagRegistryIgnoresCaseAndKeepsTheFirstSpelling)
{
    EXPECT_EQ(0, GetShaderTagID("Queue"));
    EXPECT_EQ(1, GetShaderTagID("Transparent"));
    EXPECT_EQ(0, GetShaderTagID("QUEUE"));
    EXPECT_EQ(0, GetShaderTagID("queue"));
    EXPECT_EQ(2, GetShaderTagID("LightMode"));
    EXPECT_STREQ("Queue", GetShaderTagName(0));
    EXPECT_STREQ("LightMode", GetShaderTagName(2));
    // The id just past the last one and a negative id both give the placeholder, not a null
    // pointer.
    EXPECT_STREQ("<unknown tag>", GetShaderTagName(3));
    EXPECT_STREQ("<unknown tag>", GetShaderTagName(-1));
    // Letters only fold A-Z: these are other texts.
    EXPECT_EQ(3, GetShaderTagID("Queue "));
    EXPECT_EQ(4, GetShaderTagID(""));
    ClearShaderTags();
    EXPECT_STREQ("<unknown tag>", GetShaderTagName(0));
    // Numbering starts again after a clear, so id 0 now belongs to another tag. An id kept from
    // before the clear must not be used any more.
    EXPECT_EQ(0, GetShaderTagID("light"));
}

TEST_F(ShaderParseSupportTest, ErrorListDropsDuplicatesAndTellsErrorsFromWarnings)
{
    ShaderErrors errors;
    EXPECT_FALSE(errors.HasErrors());
    errors.Add("later", 5, true);
    // Same text, line and severity as the entry before, so the list stays at two after the next
    // call.
    errors.Add("later", 5, true);
    // The last argument marks the entry as kept, which lets it outlive RemoveNonKept below.
    errors.Add("earlier", 5, true, true);
    EXPECT_EQ(2u, errors.GetErrors().size());
    EXPECT_FALSE(errors.HasErrors());
    errors.Add("broken", 9, false);
    // The same text on another line is not a duplicate; both appear in the dump.
    errors.Add("broken", 2, false);
    EXPECT_TRUE(errors.HasErrors());
    // Errors first, then by line, then by message.
    EXPECT_EQ("broken @2\nbroken @9\nwarning: earlier @5\nwarning: later @5\n", DumpErrors(errors));
    const ShaderError& first = *errors.GetErrors().begin();
    EXPECT_EQ(-1, first.code);
    EXPECT_EQ("", first.file);
    EXPECT_EQ("", first.messageDetails);
    errors.RemoveNonKept();
    EXPECT_EQ("warning: earlier @5\n", DumpErrors(errors));
    // The two errors were not marked as kept, so they went too and the list no longer reports any.
    EXPECT_FALSE(errors.HasErrors());
}

TEST_F(ShaderParseSupportTest, ChannelBindingValidation)
{
    // Rows: sources 0-5 (vertex, normal, colour, uv0, uv1, tangent); the
    // allowed targets of each.
    for (int source = 0; source < kShaderChannelCount; ++source)
    {
        for (int target = 0; target < kVertexCompCount; ++target)
        {
            bool expected;
            // Target 0 and targets from 13 up take any source. In the scanner tests 13 is the
            // number of ATTR0, while 1, 2 and 3 are vertex, colour and normal and 4 to 12 are
            // texture coordinates. Sources number normal and colour the other way round, so source
            // 1 goes to target 3 and source 2 to target 2.
            if (target == 0 || target >= 13)
                expected = true;
            else if (source == 0)
                expected = target == 1;
            else if (source == 1)
                expected = target == 3;
            else if (source == 2)
                expected = target == 2;
            else
                expected = target >= 4 && target <= 12;
            // A fresh list for each pair, so that a message can come from this pair alone.
            ShaderErrors errors;
            // The 7 is a line number that must come back as "@7" in the message.
            EXPECT_EQ(expected, IsValidChannelBinding(source, target, errors, 7)) << source << " " << target;
            if (expected)
                EXPECT_TRUE(errors.IsEmpty());
            else
                EXPECT_EQ("Invalid channel binding (" + std::to_string(source) + " to " + std::to_string(target) +
                              ") @7\n",
                          DumpErrors(errors));
        }
    }
    // An unknown channel name (-1) goes only to the targets that take any.
    ShaderErrors errors;
    EXPECT_TRUE(IsValidChannelBinding(-1, 20, errors, 1));
    EXPECT_FALSE(IsValidChannelBinding(-1, 1, errors, 1));
    EXPECT_EQ("Invalid channel binding (-1 to 1) @1\n", DumpErrors(errors));
}

// Before the merge the state holds 0 to 1 and 3 to 4, and the block holds 4 to 4 and 2 to 2.
// Target 4 is in both and the block wins; target 1 is in the state alone and survives.
TEST_F(ShaderParseSupportTest, ChannelBindingsMergeByTarget)
{
    ShaderChannelBindings state;
    state.Bind(0, 1);
    state.Bind(3, 4);
    ShaderChannelBindings block;
    block.Bind(4, 4);
    block.Bind(2, 2);
    block.Bind(-1, 5); // nothing to bind
    block.Bind(1, 29); // no such input
    state.Merge(block);
    EXPECT_EQ(0, state.sources[1]);
    EXPECT_EQ(2, state.sources[2]);
    EXPECT_EQ(4, state.sources[4]);
    // Binding source -1 left the entry untouched and, as the mask below shows, set no bit for
    // target 5.
    EXPECT_EQ(-1, state.sources[5]);
    EXPECT_EQ((1u << 1) | (1u << 2) | (1u << 4), state.targetMask);
    // The masks are OR-ed: channel 3 stays although its input was rebound.
    EXPECT_EQ((1u << 0) | (1u << 2) | (1u << 3) | (1u << 4), state.sourceMask);
}

TEST_F(ShaderParseSupportTest, SubProgramRecord)
{
    ShaderParseSubProgram record;
    EXPECT_EQ("", record.source);
    EXPECT_EQ(0u, record.keywordMask);
    EXPECT_EQ(0u, record.channels.targetMask);
    // Checks for at least this much because reserve may allocate more than it was asked for.
    EXPECT_GE(record.values.capacity(), 8u);
    EXPECT_GE(record.matrices.capacity(), 4u);
    EXPECT_GE(record.textures.capacity(), 4u);
    EXPECT_TRUE(record.constantBuffers.empty() && record.constantBufferBindings.empty() && record.buffers.empty());
    record.AddBuffer(3, "_Particles");
    record.AddBuffer(0, "_Indices");
    // Fatal, since the lines below index both entries.
    ASSERT_EQ(2u, record.buffers.size());
    // Buffers keep the order in which they were added: index 3 stays ahead of index 0.
    EXPECT_EQ(3, record.buffers[0].index);
    EXPECT_EQ("_Particles", record.buffers[0].name);
    EXPECT_EQ(0, record.buffers[1].index);
    EXPECT_EQ("_Indices", record.buffers[1].name);
    // Parameters before a constant buffer are the record's, after it the
    // buffer's.
    record.AddValue(ShaderParseSubProgram::kValueFloat, 0, 4, "_A");
    record.AddConstantBuffer("cb", 32);
    record.AddValue(ShaderParseSubProgram::kValueInt, 1, 1, "_B");
    record.AddMatrix(2, 4, "_M");
    // Just _A was added before the buffer, so the record keeps one value and no matrix, while _B
    // and _M are found in the buffer.
    EXPECT_EQ(1u, record.values.size());
    EXPECT_TRUE(record.matrices.empty());
    EXPECT_EQ(1u, record.constantBuffers[0].values.size());
    EXPECT_EQ(1u, record.constantBuffers[0].matrices.size());
}
