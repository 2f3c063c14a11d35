// The corpus: shader texts as developers write them (Corpus/*.shader), each
// parsed for OpenGL and dumped; the expected dumps (Corpus/*.tree) are
// written by hand from the language's rules, never copied from the parser.

#include <dirent.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Runtime/Interfaces/GraphicsDeviceInterface.h"
#include "Runtime/Shaders/Language/Tests/ShaderLanguageTestSupport.h"
#include "Runtime/Shaders/ParseShaderText.h"

namespace
{
// Binary mode keeps line ends as stored, so dumps compare byte for byte. A file that cannot be
// opened gives an empty string rather than an error.
std::string ReadFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

std::vector<std::string> CorpusNames()
{
    std::vector<std::string> names;
    if (DIR* dir = opendir(KAVIO_SHADER_CORPUS))
    {
        while (dirent* entry = readdir(dir))
        {
            std::string name = entry->d_name;
            const std::string suffix = ".shader";
            // The size test comes first because the subtraction would wrap for a shorter name. It
            // also drops a file named just ".shader".
            if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
                names.push_back(name.substr(0, name.size() - suffix.size()));
        }
        closedir(dir);
    }
    // readdir promises no order, and the list is compared with a fixed one.
    std::sort(names.begin(), names.end());
    return names;
}

class ShaderCorpusTest : public ShaderLanguageTest, public ::testing::WithParamInterface<std::string>
{
};
} // namespace

// The cases of the test below come from whatever the directory holds, so a lost shader would only
// mean one case fewer. This list catches that, and a new corpus file must be added to it.
TEST(ShaderCorpus, HoldsTheAuthoredShaders)
{
    std::vector<std::string> expected = {"FallbackOff", "Inheritance", "Passes", "Programs", "Properties", "States",
                                         "TextureStages"};
    EXPECT_EQ(expected, CorpusNames());
}

TEST_P(ShaderCorpusTest, ParsesToTheExpectedTree)
{
    std::string base = KAVIO_SHADER_CORPUS;
    base.append("/").append(GetParam());
    std::string text = ReadFile(base + ".shader");
    ASSERT_FALSE(text.empty());
    ShaderErrors errors;
    std::unique_ptr<ShaderParseResult> tree = ParseShaderText(text, kGfxRendererOpenGL, errors);
    EXPECT_EQ("", DumpErrors(errors));
    ASSERT_TRUE(tree);
    EXPECT_EQ(ReadFile(base + ".tree"), DumpParseTree(*tree));
}

// The file name becomes the end of the test's name, so it may hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Corpus, ShaderCorpusTest, ::testing::ValuesIn(CorpusNames()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });
