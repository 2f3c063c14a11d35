// The stored forms of Texture2D and Cubemap: fixtures typed byte by byte in
// both byte orders (the 16- and 32-bit texel words of big-endian files
// swapped on reading), the type tree's field names and types, and stored
// data whose byte count disagrees with the texture's size, which is not
// kept.

#include <gtest/gtest.h>

#include "Runtime/Serialize/Tests/HandTypedBytes.h"
#include "Runtime/Serialize/Tests/SerializeTestUtilities.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/Tests/TextureTestDevice.h"

namespace
{
using namespace HandTypedBytes;

// Assembles the stored bytes of a texture by hand, reads them into an object and compares the
// fields, the texels and often the bytes written back. Fields supplies the part shared by the
// streams, so a test adds only the name in front and the byte count, texels and, for a cube,
// source references behind it. Tests of inconsistent data go on to awaken or upload the object and
// then look at the device's recorded calls and the log. The log is cleared before a step whose
// messages matter.
class TextureLayoutTest : public TextureObjectTest
{
};

// The Texture2D fields after the name, up to the image data's byte count.
Bytes Fields(int width, int height, int imageSize, int format, bool mips, int imageCount, bool big)
{
    // The order here is the order on disk, 52 bytes in total, and must change together with the
    // serialized layout. imageSize and imageCount are written as given and not worked out from the
    // width, height and format, which lets a caller store values that contradict each other. The
    // second value after the flags is the texture dimension, 2.
    return Join({I32(width, big), I32(height, big), I32(imageSize, big), I32(format, big),
                 Bytes {uint8_t(mips), 1, 0, 0}, // m_MipMap, m_IsReadable, m_ReadAllowed, alignment
                 I32(imageCount, big), I32(2, big),
                 // m_TextureSettings: filter 2, aniso 3, mip bias 0.5, wrap 1
                 I32(2, big), I32(3, big), F32(0.5f, big), I32(1, big),
                 I32(6, big),  // m_LightmapFormat
                 I32(1, big)}); // m_ColorSpace
}

TEST_F(TextureLayoutTest, Texture2DHandTypedInBothByteOrders)
{
    for (bool big : {false, true})
    {
        // RGB565, 2 x 1, no mips: two 16-bit texel words 0x1234 and 0xABCD.
        const Bytes bytes = Join({Text("Tile", big), Fields(2, 1, 4, kTexFormatRGB565, false, 1, big), U32(4, big),
                                  U16(0x1234, big), U16(0xABCD, big)});
        // In order: the name (a 4-byte length and 4 characters), four ints, three flags with one
        // alignment byte, image count and dimension, the sampler settings, lightmap format and
        // colour space, the byte count, and the texels. That makes 68 bytes.
        ASSERT_EQ(bytes.size(), 8u + 16u + 4u + 8u + 16u + 8u + 4u + 4u);
        Texture2D texture(kMemTexture, kCreateObjectDefault);
        // The byte order is a template argument, so the run-time flag has to pick between two
        // instantiations. The result is the offset where reading stopped; a field read with the
        // wrong width would move it off the end.
        const size_t end = big ? ReadFromBytes<true>(bytes, texture) : ReadFromBytes<false>(bytes, texture);
        EXPECT_EQ(end, bytes.size()) << big;
        EXPECT_STREQ(texture.GetName(), "Tile");
        EXPECT_EQ(texture.GetDataWidth(), 2);
        EXPECT_EQ(texture.GetDataHeight(), 1);
        EXPECT_EQ(texture.GetTextureFormat(), kTexFormatRGB565);
        // The flag bytes are 0, 1, 0, so reading them shifted by one place would break at least
        // one of these three checks.
        EXPECT_FALSE(texture.HasMipMap());
        EXPECT_TRUE(texture.IsReadable());
        EXPECT_FALSE(texture.GetReadAllowed());
        EXPECT_EQ(texture.GetImageCount(), 1);
        EXPECT_EQ(texture.GetDimension(), 2);
        EXPECT_EQ(texture.GetFilterMode(), 2);
        EXPECT_EQ(texture.GetAnisoLevel(), 3);
        EXPECT_EQ(texture.GetMipBias(), 0.5f);
        EXPECT_EQ(texture.GetWrapMode(), 1);
        EXPECT_EQ(texture.GetUsageMode(), 6);
        EXPECT_EQ(texture.GetStoredColorSpace(), 1);
        // The texels as this machine's words, whichever order the file had.
        ASSERT_NE(texture.GetRawImageData(), nullptr);
        const uint8_t* data = texture.GetRawImageData();
        // The words are put together low byte first, so memory must hold 0x34 then 0x12 for either
        // file order. If the big-endian texels were left unswapped, this would give 0x3412.
        EXPECT_EQ(data[0] | (data[1] << 8), 0x1234) << big;
        EXPECT_EQ(data[2] | (data[3] << 8), 0xABCD) << big;
        // Writing must undo the swap made on reading: the texels are held in machine order, so the
        // big-endian writer has to turn them round again to reproduce the typed bytes.
        if (!big)
            EXPECT_EQ(WriteToBytes(texture), bytes) << "written as typed";
        else
            EXPECT_EQ(WriteToBytesInOrder<true>(texture), bytes) << "written back big-endian as typed";
    }
}

TEST_F(TextureLayoutTest, FloatTexelsSwapAsWholeWordsAndByteTexelsNotAtAll)
{
    for (bool big : {false, true})
    {
        // ARGBFloat 1 x 1: four 32-bit floats.
        const Bytes floats = Join({Text("F", big), Fields(1, 1, 16, kTexFormatARGBFloat, false, 1, big), U32(16, big),
                                   Floats({1.0f, 0.25f, -2.0f, 8.0f}, big)});
        Texture2D texture(kMemTexture, kCreateObjectDefault);
        big ? ReadFromBytes<true>(floats, texture) : ReadFromBytes<false>(floats, texture);
        ASSERT_NE(texture.GetRawImageData(), nullptr);
        float values[4];
        // Copied out because the image data is a plain byte pointer; reading floats through it
        // directly would break the aliasing rules.
        std::memcpy(values, texture.GetRawImageData(), 16);
        // 0.25 is the word 0x3E800000. Swapping it as two 16-bit halves would leave 0x00003E80, a
        // value close to zero, so this check tells a 32-bit swap from a 16-bit one.
        EXPECT_EQ(values[1], 0.25f) << big;
        EXPECT_EQ(values[2], -2.0f) << big;

        // RGBA32: bytes stay in file order.
        const Bytes rgba = Join({Text("B", big), Fields(1, 1, 4, kTexFormatRGBA32, false, 1, big), U32(4, big),
                                 Bytes {1, 2, 3, 4}});
        Texture2D bytesTexture(kMemTexture, kCreateObjectDefault);
        big ? ReadFromBytes<true>(rgba, bytesTexture) : ReadFromBytes<false>(rgba, bytesTexture);
        ASSERT_NE(bytesTexture.GetRawImageData(), nullptr);
        // A 32-bit swap of the big-endian file would put 4 first and 1 last.
        EXPECT_EQ(bytesTexture.GetRawImageData()[0], 1) << big;
        EXPECT_EQ(bytesTexture.GetRawImageData()[3], 4) << big;
    }
}

TEST_F(TextureLayoutTest, StoredDataThatDisagreesWithTheSizeIsNotKept)
{
    struct Case
    {
        const char* what;
        int width, height, imageSize, format, imageCount;
        // Used twice: as the stored count and as the number of filler bytes that follow it.
        uint32_t byteCount;
    };
    // Each stores its byte count of data after the count.
    const Case cases[] = {
        {"image size above the level's", 2, 1, 8, kTexFormatAlpha8, 1, 8},
        {"data count below size x images", 2, 1, 8, kTexFormatRGBA32, 2, 8},
        {"size of a larger texture", 64, 64, 8, kTexFormatRGBA32, 1, 8},
        {"invalid format", 2, 1, 8, 15, 1, 8},
        {"format without a layout", 2, 1, 0, kTexFormatReserved40, 1, 0},
        {"negative width", -2, 1, 8, kTexFormatRGBA32, 1, 8},
        {"width at the end of the range", 0x7FFFFFFF, 1, 8, kTexFormatDXT1, 1, 8},
    };
    // Some of the sums: 2 x 1 Alpha8 takes 2 bytes, not 8; two images of 2 x 1 RGBA32 take 16
    // bytes, but 8 are stored; 64 x 64 RGBA32 takes 16384. The last width would overflow a 32-bit
    // int if 3 were added to round it up to whole blocks, so the size check has to cope with that.
    for (const Case& c : cases)
    {
        const Bytes bytes = Join({Text("Bad", false), Fields(c.width, c.height, c.imageSize, c.format, false,
                                                             c.imageCount, false),
                                  U32(c.byteCount, false), Bytes(c.byteCount, 0x55)});
        Texture2D* texture = Make<Texture2D>();
        texture->SetName("Bad");
        // Data that is refused is still consumed to its end; otherwise whatever follows it in a
        // stream would be read from the wrong offset.
        EXPECT_EQ(ReadFromBytes<false>(bytes, *texture), bytes.size()) << c.what;
        EXPECT_EQ(texture->GetRawImageData(), nullptr) << c.what;
        // The image count falls to 0 although the stream said 1 or 2, so the object does not claim
        // images it has no bytes for.
        EXPECT_EQ(texture->GetImageCount(), 0) << c.what;
        // Cleared so that the message checked below comes from the awakening and not from the
        // read.
        TextureTestLog::Clear();
        texture->AwakeAfterLoad(AwakeFromLoadMode::kDidLoadFromDisk);
        EXPECT_EQ(TextureTestLog::Only(), "No Texture memory available to upload") << c.what;
        EXPECT_TRUE(Device().Calls("upload2d").empty()) << c.what;
        TextureTestLog::Clear();
        // A read without data gives opaque white and logs the texture's name.
        EXPECT_TRUE(texture->GetPixel(0, 0, 0) == ColorRGBA(1, 1, 1, 1));
        EXPECT_EQ(TextureTestLog::Only(), "Texture 'Bad' has no data") << c.what;
    }

    // No image: nothing to upload, whatever the image size says.
    const Bytes noImage = Join({Text("None", false), Fields(4, 4, 64, kTexFormatRGBA32, false, 0, false),
                                U32(0, false)});
    // Unlike the cases above, a stored image count of 0 is a legitimate empty texture, so
    // awakening it must log nothing at all.
    Texture2D* empty = Make<Texture2D>();
    EXPECT_EQ(ReadFromBytes<false>(noImage, *empty), noImage.size());
    TextureTestLog::Clear();
    empty->AwakeAfterLoad(AwakeFromLoadMode::kDidLoadFromDisk);
    EXPECT_TRUE(Device().Calls("upload2d").empty());
    EXPECT_TRUE(TextureTestLog::Messages().empty());

    // A matching texture read from disk uploads when awakened.
    const Bytes good = Join({Text("Good", false), Fields(2, 1, 8, kTexFormatRGBA32, false, 1, false), U32(8, false),
                             Bytes(8, 0x55)});
    Texture2D* texture = Make<Texture2D>();
    ReadFromBytes<false>(good, *texture);
    texture->AwakeAfterLoad(AwakeFromLoadMode::kDidLoadFromDisk);
    // The device's calls are not cleared anywhere in this test, so a count of one also shows that
    // none of the earlier textures was uploaded.
    ASSERT_EQ(Device().Calls("upload2d").size(), 1u);
    EXPECT_EQ(Device().Calls("upload2d")[0].data, Bytes(8, 0x55));
}

TEST_F(TextureLayoutTest, CubemapHandTypedInBothByteOrders)
{
    for (bool big : {false, true})
    {
        // Six 1 x 1 Alpha8 faces (one byte each, padded to 4), then the six
        // source textures as (file id, path id).
        Bytes references = U32(6, big);
        // Each pair of zeros is a reference to no object, 8 bytes long, so the six add 48 bytes
        // after their count.
        for (int i = 0; i < 6; ++i)
            references = Join({references, I32(0, big), I32(0, big)});
        // The byte count is 6, without the two zero bytes after the texels. Those bring the
        // references back to a 4-byte boundary; a reader that did not skip them would take the
        // reference count from the wrong place.
        const Bytes bytes = Join({Text("Sky", big), Fields(1, 1, 1, kTexFormatAlpha8, false, 6, big), U32(6, big),
                                  Bytes {1, 2, 3, 4, 5, 6, 0, 0}, references});
        Cubemap cube(kMemTexture, kCreateObjectDefault);
        const size_t end = big ? ReadFromBytes<true>(bytes, cube) : ReadFromBytes<false>(bytes, cube);
        EXPECT_EQ(end, bytes.size()) << big;
        EXPECT_EQ(cube.GetImageCount(), 6);
        ASSERT_NE(cube.GetRawImageData(), nullptr);
        // Faces lie one after another, each one complete image size (here 1 byte) apart, so face 5
        // is the sixth byte.
        EXPECT_EQ(cube.GetRawImageData(5)[0], 6);
        EXPECT_EQ(cube.GetSourceTextures().size(), 6u);
        if (!big)
        {
            EXPECT_EQ(WriteToBytes(cube), bytes) << "written as typed";
        }
    }
}

TEST_F(TextureLayoutTest, AStoredCubeThatIsNotSixSquareFacesStaysOffTheDevice)
{
    // Two faces of 2 x 1: consistent data, but no cube.
    const Bytes bytes = Join({Text("Odd", false), Fields(2, 1, 8, kTexFormatRGBA32, false, 2, false), U32(16, false),
                              Bytes(16, 0), U32(0, false)});
    Cubemap* cube = Make<Cubemap>();
    ReadFromBytes<false>(bytes, *cube);
    // Two images of 2 x 1 RGBA32 make exactly the 16 bytes stored, so the read keeps them. It is
    // the upload that has to refuse the shape.
    ASSERT_NE(cube->GetRawImageData(), nullptr);
    cube->UploadTexture(true);
    // The logged text is the failed condition itself; here both halves of it hold, with 2 against
    // 1 for the edges and 2 images instead of 6.
    EXPECT_EQ(TextureTestLog::Count("GetGLWidth() != GetGLHeight() || m_ImageCount != 6"), 1);
    EXPECT_TRUE(Device().Calls("uploadcube").empty());
    EXPECT_EQ(cube->GetWrapMode(), 1) << "as stored";
}

TEST_F(TextureLayoutTest, TheTypeTreeNamesEveryField)
{
    Cubemap cube(kMemTexture, kCreateObjectDefault);
    TypeTree tree;
    BuildTypeTree(cube, tree);
    std::vector<std::string> fields;
    for (const TypeTree& child : tree.m_Children)
        fields.push_back(child.m_Name + ":" + child.m_Type);
    // The comparison covers order as well as names and types, since the tree lists the fields as
    // they are stored. The cube's own m_SourceTextures comes after everything it shares with
    // Texture2D.
    EXPECT_EQ(fields, (std::vector<std::string> {
                          "m_Name:string", "m_Width:int", "m_Height:int", "m_CompleteImageSize:int",
                          "m_TextureFormat:int", "m_MipMap:bool", "m_IsReadable:bool", "m_ReadAllowed:bool",
                          "m_ImageCount:int", "m_TextureDimension:int", "m_TextureSettings:GLTextureSettings",
                          "m_LightmapFormat:int", "m_ColorSpace:int", "image data:TypelessData",
                          "m_SourceTextures:vector"}));
    EXPECT_EQ(tree.m_Type, "Cubemap");
    const TypeTree* settings = FindNodeByPath(tree, "m_TextureSettings");
    ASSERT_NE(settings, nullptr);
    std::vector<std::string> settingFields;
    for (const TypeTree& child : settings->m_Children)
        settingFields.push_back(child.m_Name + ":" + child.m_Type);
    EXPECT_EQ(settingFields, (std::vector<std::string> {"m_FilterMode:int", "m_Aniso:int", "m_MipBias:float",
                                                        "m_WrapMode:int"}));
    const TypeTree* sources = FindNodeByPath(tree, "m_SourceTextures.Array.data");
    // A vector's element type sits two levels down, below its Array node, in the node named data.
    ASSERT_NE(sources, nullptr);
    EXPECT_EQ(sources->m_Type, "PPtr<Texture2D>");
    // Masking tests a single flag bit and lets the others in m_MetaFlag vary.
    EXPECT_EQ(FindNodeByPath(tree, "m_Width")->m_MetaFlag & 16u, 16u);
    EXPECT_EQ(FindNodeByPath(tree, "m_TextureFormat")->m_MetaFlag & 1u, 1u);
}
} // namespace
