#pragma once

// A fresh class registry per test with the real Font and texture classes, the
// log captured, and dynamic fonts made as the importer leaves them: DejaVu
// Sans (the system's package copy) embedded, a size, an Alpha8 texture of its
// own.

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Core/Objects/ClassRegistry.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Interfaces/TimeInterface.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Serialize/Loading/LoadingClassStartup.h"
#include "Runtime/Serialize/Tests/LogCapture.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/TextClasses.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/Textures/Texture2D.h"

namespace texttest
{
inline const char* DejaVuPath()
{
    return "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
}
inline const char* DejaVuBoldPath()
{
    return "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
}

inline std::vector<char> ReadFileBytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The frame count the text-mesh cache reads.
struct TestClock : TimeInterface
{
    int frame = 0;
    int GetFrameCount() override { return frame; }
};

class TextTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetEngineStateForTests();
        struct Startup : LoadingClassStartup
        {
            void RegisterClassOwners() override
            {
                LoadingClassStartup::RegisterClassOwners();
                RegisterTextureClasses();
                RegisterMeshClass();
                RegisterTextClasses();
                if (s_ExtraClasses)
                    s_ExtraClasses();
            }
        } startup;
        RunClassStartup(startup);
        GetGraphicsCaps().maxTextureSize = 4096;
        SetTimeInterface(&m_Clock);
        m_Log.Listen();
    }
    void TearDown() override
    {
        ResetEngineStateForTests();
        SetTimeInterface(nullptr);
    }

    static Font* NewFont()
    {
        return static_cast<Font*>(Object::Produce(ClassID::Font, 0, kMemFont, kCreateObjectDefault));
    }
    static Texture2D* NewTexture()
    {
        return static_cast<Texture2D*>(Object::Produce(ClassID::Texture2D, 0, kMemTexture, kCreateObjectDefault));
    }
    // A dynamic font of `size` pixels over the bytes of `path`.
    static Font* NewDynamicFont(int size, const char* path = DejaVuPath())
    {
        Font* font = NewFont();
        const std::vector<char> bytes = ReadFileBytes(path);
        EXPECT_FALSE(bytes.empty()) << path;
        font->GetFontData().assign(bytes.data(), bytes.data() + bytes.size());
        font->SetConvertCase(kDynamicFont);
        font->SetFontNames({"DejaVu Sans"});
        font->SetFontSize(size);
        font->SetRawLineSpacing(float(size));
        font->SetTexture(PPtr<Texture>(NewTexture()));
        font->AwakeAfterLoad(AwakeFromLoadMode::kDidLoadFromDisk);
        return font;
    }
    // A static font of size 10, line spacing 12, ascent 8: every printable
    // character `width` wide with a 5 x 10 glyph from the pen line down,
    // except ' ' (half as wide, no glyph) and 'a' (one narrower).
    static Font* StaticFont(int width = 6)
    {
        Font* font = NewFont();
        font->SetFontSize(10);
        font->SetRawLineSpacing(12);
        font->SetAscent(8);
        for (int c = 32; c < 127; ++c)
        {
            CharacterInfo entry;
            entry.index = c;
            entry.vert = c == ' ' ? Rectf() : Rectf(0, 0, 5, -10);
            entry.uv = Rectf(float(c) / 128, 0.5f, 1.0f / 128, -0.25f);
            entry.width = float(c == ' ' ? width / 2 : c == 'a' ? width - 1 : width);
            font->GetCharacterRects().push_back(entry);
        }
        font->CacheRects();
        return font;
    }
    size_t Logged(const std::string& text) const { return m_Log.Count(text); }

    // Further class owners a test's start-up registers.
    static inline void (*s_ExtraClasses)() = nullptr;

    LogCapture m_Log;
    TestClock m_Clock;
};
} // namespace texttest
