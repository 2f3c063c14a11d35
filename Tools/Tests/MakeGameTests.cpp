// make-game.sh as a new user runs it, end to end: the example game of the
// description reference (Tools/DataFolderWriter/README.md) copied out of that
// page into a folder outside the checkout, made into a game folder with the
// one command and played by its KavioPlayer, once with the log in the data
// folder and once watched on the player's own output (-logfile /dev/stdout);
// its run counter in the registry file where the top README says the
// preferences live. Then wrong descriptions: each stops the command with
// "FILE:LINE: reason" and leaves no folder, or the game folder made before as
// it was. HOME, XDG folders and the registry are the test's own.

#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <jpeglib.h>
#include <png.h>
#include <zlib.h>

namespace
{
namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteFile(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// The example's files: the page's fenced blocks whose info string names a
// file after the language ("```csharp Scripts/Greeter.cs").
std::vector<std::pair<std::string, std::string>> ExampleFiles(const std::string& page)
{
    std::vector<std::pair<std::string, std::string>> files;
    std::istringstream in(page);
    bool inBlock = false;
    for (std::string line; std::getline(in, line);)
    {
        if (line.rfind("```", 0) == 0)
        {
            const size_t space = line.find(' ');
            if (!inBlock && space != std::string::npos)
                files.push_back({line.substr(space + 1), std::string()});
            else if (!inBlock)
                files.push_back({std::string(), std::string()});
            inBlock = !inBlock;
        }
        else if (inBlock)
            files.back().second += line + "\n";
    }
    std::erase_if(files, [](const auto& file) { return file.first.empty(); });
    return files;
}


// ---- images made by hand: PNG chunks over zlib, a JPEG through libjpeg ----

void AppendBigEndian(std::string& out, uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out += char((value >> shift) & 0xFF);
}

void AppendChunk(std::string& png, const char* type, const std::string& data)
{
    AppendBigEndian(png, uint32_t(data.size()));
    const std::string typed = std::string(type, 4) + data;
    png += typed;
    AppendBigEndian(png, uint32_t(crc32(0, reinterpret_cast<const Bytef*>(typed.data()), uInt(typed.size()))));
}

// An 8-bit RGB PNG of `rgb` (rows top first, as the file stores them).
std::string EncodePNG(int width, int height, const std::vector<uint8_t>& rgb)
{
    std::string png("\x89PNG\r\n\x1A\n", 8), header;
    AppendBigEndian(header, uint32_t(width));
    AppendBigEndian(header, uint32_t(height));
    header += std::string("\x08\x02\x00\x00\x00", 5); // 8 bits, RGB, deflate, no filter, no interlace
    AppendChunk(png, "IHDR", header);
    std::string rows;
    for (int y = 0; y < height; ++y)
        rows += '\0' + std::string(reinterpret_cast<const char*>(&rgb[size_t(y) * size_t(width) * 3]), size_t(width) * 3);
    uLongf packedSize = compressBound(uLong(rows.size()));
    std::string packed(packedSize, '\0');
    EXPECT_EQ(compress(reinterpret_cast<Bytef*>(packed.data()), &packedSize, reinterpret_cast<const Bytef*>(rows.data()),
                       uLong(rows.size())),
              Z_OK);
    packed.resize(packedSize);
    AppendChunk(png, "IDAT", packed);
    AppendChunk(png, "IEND", std::string());
    return png;
}

std::string EncodeJPEG(int width, int height, const std::vector<uint8_t>& rgb)
{
    jpeg_compress_struct info;
    jpeg_error_mgr error;
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height)
    {
        JSAMPROW row = const_cast<JSAMPROW>(&rgb[size_t(info.next_scanline) * size_t(width) * 3]);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::string jpeg(reinterpret_cast<const char*>(buffer), size);
    free(buffer);
    return jpeg;
}

// A PNG's RGB pixels, rows top first, decoded by libpng's simplified reader
// (not the engine's decoder).
bool DecodeScreenshot(const fs::path& path, int& width, int& height, std::vector<uint8_t>& rgb)
{
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return false;
    image.format = PNG_FORMAT_RGB;
    width = int(image.width);
    height = int(image.height);
    rgb.assign(PNG_IMAGE_SIZE(image), 0);
    return png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) != 0;
}

struct CommandRun
{
    int exitCode = -1;
    std::string out, err;
};

// Runs a shell command in `folder`, its standard output and error apart (a
// safety net of a timeout far above what the command needs).
CommandRun RunIn(const fs::path& folder, const std::string& command)
{
    const fs::path out = folder.parent_path() / "command_out.txt", err = folder.parent_path() / "command_err.txt";
    const std::string line = "cd '" + folder.string() + "' && timeout 600 " + command + " >'" + out.string() +
                             "' 2>'" + err.string() + "'";
    const int status = std::system(line.c_str());
    CommandRun run;
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = ReadFile(out);
    run.err = ReadFile(err);
    fs::remove(out);
    fs::remove(err);
    return run;
}

std::string MakeGameLine(const fs::path& out)
{
    return std::string("bash '") + KAVIO_TEST_MAKE_GAME + "' --scripts Scripts --game Game.txt --out '" +
           out.string() + "' --build '" + KAVIO_TEST_BUILD_DIR + "'";
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The number (from 1) of the first line that is `text`; 0 when none is.
int LineOf(const std::vector<std::string>& lines, const std::string& text)
{
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i] == text)
            return int(i) + 1;
    ADD_FAILURE() << "no line '" << text << "'";
    return 0;
}

size_t Count(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// The lines the example's scripts log, in order, for run `run` (typed from
// the scripts: the Greeter's fifth Update comes after four Spinner updates
// of 30 degrees; the second level's build path is Assets/Scenes/End.scene).
std::vector<std::string> ExampleLines(int run)
{
    return {"Greeter: Hello from the description (run " + std::to_string(run) + "): welcome to the example",
            "Greeter: the wheel turned 120 degrees, loading level 1",
            "Finale: level 1 (End) on Stage: Made with the project's own tools."};
}

std::vector<std::string> ScriptLines(const std::string& log)
{
    std::vector<std::string> lines;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("Greeter: ", 0) == 0 || line.rfind("Finale: ", 0) == 0)
            lines.push_back(line);
    return lines;
}

std::set<std::string> FilesUnder(const fs::path& folder)
{
    std::set<std::string> files;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            files.insert(fs::relative(entry.path(), folder).string());
    return files;
}

class MakeGameCommand : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // Outside the checkout, whatever TMPDIR the test was given.
        char name[] = "/tmp/kavio-make-game-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        s_Root = name;
        const std::string source = fs::weakly_canonical(KAVIO_TEST_SOURCE_DIR).string() + "/";
        ASSERT_NE(fs::weakly_canonical(s_Root).string().rfind(source, 0), 0u);
        for (const char* folder : {"home", "config", "data", "cache", "registry", "tmp"})
            fs::create_directories(s_Root / folder);
        setenv("HOME", (s_Root / "home").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (s_Root / "config").c_str(), 1);
        setenv("XDG_DATA_HOME", (s_Root / "data").c_str(), 1);
        setenv("XDG_CACHE_HOME", (s_Root / "cache").c_str(), 1);
        setenv("KAVIO_REGISTRY_DIR", (s_Root / "registry").c_str(), 1);
        setenv("TMPDIR", (s_Root / "tmp").c_str(), 1);
        unsetenv("KAVIO_LOG_FILE");
        unsetenv("KAVIO_BUILD_DIR");
        // No display: a windowed start makes its own.
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        s_Page = ReadFile(KAVIO_TEST_REFERENCE);
        for (const auto& [file, text] : ExampleFiles(s_Page))
            WriteFile(s_Root / "example" / file, text);
    }
    static void TearDownTestSuite() { fs::remove_all(s_Root); }

    static fs::path s_Root;
    static std::string s_Page;
};
fs::path MakeGameCommand::s_Root;
std::string MakeGameCommand::s_Page;

TEST_F(MakeGameCommand, TheReferencesExamplePlaysFromAFolderOutsideTheCheckout)
{
    const fs::path example = s_Root / "example";
    const std::set<std::string> inputs = {"Credits.txt",        "Game.txt",           "Scripts/Finale.cs",
                                          "Scripts/Greeter.cs", "Scripts/Spinner.cs", "Shaders/Lit.shader"};
    ASSERT_EQ(FilesUnder(example), inputs);
    const fs::path game = s_Root / "games" / "hello";
    const CommandRun made = RunIn(example, MakeGameLine(game));
    ASSERT_EQ(made.exitCode, 0) << made.out << made.err;
    EXPECT_TRUE(fs::exists(game / "KavioPlayer"));
    EXPECT_TRUE(fs::exists(game / "Data" / "mainData"));
    EXPECT_TRUE(fs::exists(game / "Data" / "Managed" / "Assembly-CSharp.dll"));
    // The scripts' symbol file beside them, and the windowed start beside
    // the player, ready to run.
    EXPECT_TRUE(fs::exists(game / "Data" / "Managed" / "Assembly-CSharp.dll.mdb"));
    EXPECT_EQ(access((game / "play-windowed.sh").c_str(), X_OK), 0);
    // The closing lines give both ways to play it.
    EXPECT_NE(made.out.find("    cd '" + game.string() + "' && ./KavioPlayer -batchmode -logfile /dev/stdout\n"),
              std::string::npos)
        << made.out;
    EXPECT_NE(made.out.find("    cd '" + game.string() + "' && ./play-windowed.sh\n"), std::string::npos) << made.out;
    // Nothing written where the user's files are, nothing left in TMPDIR.
    EXPECT_EQ(FilesUnder(example), inputs);
    EXPECT_TRUE(fs::is_empty(s_Root / "tmp"));

    // The runtime's version warning is the runtime's own: kept in the log,
    // explained once on the terminal in the tool's words.
    const std::string terminal = made.out + made.err;
    EXPECT_EQ(Count(terminal, "WARNING: The requested runtime version"), 0u) << terminal;
    EXPECT_EQ(Count(terminal, "\"v2.0.50727\""), 1u) << terminal;
    EXPECT_EQ(Count(ReadFile(game / "make-game.log"), "WARNING: The requested runtime version \"v2.0.50727\" is "
                                                        "unavailable."),
              1u);

    // Played as the README says, the log in the data folder.
    CommandRun played = RunIn(game, "./KavioPlayer -batchmode");
    ASSERT_EQ(played.exitCode, 0) << played.out << played.err;
    EXPECT_EQ(ScriptLines(ReadFile(game / "Data" / "output_log.txt")), ExampleLines(1));
    // The game's lines are not on the terminal then.
    EXPECT_TRUE(ScriptLines(played.out + played.err).empty());
    // The preferences: the registry folder's file of HKEY_CURRENT_USER, the
    // key of the company and product, the value "Runs" under its hashed
    // name (5381, then h * 33 ^ byte over "Runs": 2089359999), a REG_DWORD.
    const std::string registry = ReadFile(s_Root / "registry" / "HKEY_CURRENT_USER.reg");
    EXPECT_NE(registry.find("[Software\\Example Company\\Hello Kavio]\nRuns_h2089359999=4:01000000\n"),
              std::string::npos)
        << registry;

    // Watched as it runs: the whole log on the player's own output.
    played = RunIn(game, "./KavioPlayer -batchmode -logfile /dev/stdout");
    ASSERT_EQ(played.exitCode, 0) << played.out << played.err;
    EXPECT_EQ(ScriptLines(played.out), ExampleLines(2)) << played.out;
    EXPECT_NE(played.out.find("Initialize engine version: "), std::string::npos) << played.out;
    // The data folder's log is the first run's still.
    EXPECT_EQ(ScriptLines(ReadFile(game / "Data" / "output_log.txt")), ExampleLines(1));
    EXPECT_NE(ReadFile(s_Root / "registry" / "HKEY_CURRENT_USER.reg").find("Runs_h2089359999=4:02000000\n"),
              std::string::npos);

    // The page shows the lines this test expects.
    for (const std::string& line : ExampleLines(1))
        EXPECT_NE(s_Page.find("    " + line + "\n"), std::string::npos) << line;
}

// Each wrong description: the example's Game.txt with one line replaced (or
// one inserted before it), the problem told as "Game.txt:LINE: reason", no
// folder made. The last one goes to the game folder made before, which stays.
TEST_F(MakeGameCommand, AWrongDescriptionStopsWithFileAndLineAndWritesNoFolder)
{
    const fs::path example = s_Root / "example";
    const std::string good = ReadFile(example / "Game.txt");
    std::vector<std::string> lines;
    {
        std::istringstream in(good);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
    }
    auto lineOf = [&](const std::string& text)
    {
        for (size_t i = 0; i < lines.size(); ++i)
            if (lines[i] == text)
                return int(i) + 1;
        ADD_FAILURE() << "no line '" << text << "' in the example";
        return 0;
    };
    const struct
    {
        const char* what;
        std::string at; // the example's line
        bool insert;    // put `text` after it (the problem's line), else in its place
        std::string text;
        std::string reason;
    } cases[] = {
        {"an unknown statement", "vsync 0", false, "vsync 0 please",
         "unknown statement 'vsync' or wrong number of words"},
        {"a script class not in the assembly", "script Finale Assembly-CSharp.dll", true,
         "script Missing Assembly-CSharp.dll", "the script class 'Missing' is not in the assembly 'Assembly-CSharp.dll'"},
        {"a missing file", "asset TextAsset Credits file Credits.txt", false, "asset TextAsset Credits file Gone.txt",
         "the asset's file './Gone.txt' cannot be read"},
        {"a duplicate name", "asset Material Paint shader Lit nopreload", true, "asset TextAsset Paint text twice",
         "the scene already has an asset named 'Paint', on line " +
             std::to_string(lineOf("asset Material Paint shader Lit nopreload"))},
        {"a camera's wrong field of view", "  camera fov 50 clear color background 0.1 0.1 0.15 1", false,
         "  camera fov 200", "a camera's field of view is a number of degrees from 1 to 179"},
        {"a camera's unknown option", "  camera fov 50 clear color background 0.1 0.1 0.15 1", false,
         "  camera fov 50 zoom 2", "unknown camera option 'zoom'"},
        {"a camera outside a game object", "asset Mesh Box cube", true, "camera fov 50",
         "'camera' belongs to a game object"},
        // Every built-in shader named, in the built-in resource file's order.
        {"an unknown built-in shader", "asset Mesh Box cube", true, "asset Material Plain builtin Unlit.shader",
         "no built-in shader is named 'Unlit.shader'; the built-in shaders are Internal-ErrorShader.shader, "
         "Shadow-ScreenBlur.shader, Camera-DepthTexture.shader, Camera-DepthNormalTexture.shader, "
         "Internal-PrePassLighting.shader, Internal-PrePassCollectShadows.shader, Internal-CombineDepthNormals.shader, "
         "Internal-BlitCopy.shader, Shadow-ScreenBlurRotated.shader, Internal-Clear.shader, Internal-Flare.shader, "
         "Internal-Halo.shader, Internal-GUITextureClip.shader, Internal-GUITextureClipText.shader, "
         "Internal-GUITexture.shader, Internal-GUITextureBlit.shader, Font.shader, Sprites-Default.shader"},
        {"a missing image", "asset Mesh Box cube", true, "asset Texture2D Picture file Pictures/Gone.png",
         "the image 'Pictures/Gone.png' cannot be read: there is no such file, or it cannot be opened"},
        {"a file that is no image", "asset Mesh Box cube", true, "asset Texture2D Picture file Credits.txt",
         "the image 'Credits.txt' cannot be read: it is neither a PNG nor a JPEG file"},
        {"an image with a size", "asset Mesh Box cube", true, "asset Texture2D Picture file Credits.txt size 4 4",
         "a texture read from an image file takes its size and texels from the image: it has no 'size', 'color' or "
         "'ramp'"},
        {"a texture's wrong filter", "asset Mesh Box cube", true, "asset Texture2D Picture size 4 4 filter nearest",
         "a texture's filter is 'filter point', 'filter bilinear' or 'filter trilinear'"},
        {"a field the script lacks", "    field frames number 5", false, "    field frame number 5",
         "the field 'frame' of the script 'Greeter' on game object 'Greeter' does not exist"},
    };
    const fs::path kept = s_Root / "games" / "kept";
    ASSERT_EQ(RunIn(example, MakeGameLine(kept)).exitCode, 0);
    const std::string keptMainData = ReadFile(kept / "Data" / "mainData");
    for (size_t c = 0; c < std::size(cases); ++c)
    {
        SCOPED_TRACE(cases[c].what);
        const int at = lineOf(cases[c].at);
        std::string text;
        for (size_t i = 0; i < lines.size(); ++i)
        {
            if (int(i) + 1 != at || cases[c].insert)
                text += lines[i] + "\n";
            if (int(i) + 1 == at)
                text += cases[c].text + "\n";
        }
        const int problemLine = cases[c].insert ? at + 1 : at;
        WriteFile(example / "Game.txt", text);
        const bool last = c + 1 == std::size(cases);
        const fs::path out = last ? kept : s_Root / "games" / "bad";
        const CommandRun run = RunIn(example, MakeGameLine(out));
        EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
        EXPECT_NE(run.err.find("Game.txt:" + std::to_string(problemLine) + ": " + cases[c].reason + "\n"),
                  std::string::npos)
            << run.err;
        if (last)
            EXPECT_EQ(ReadFile(kept / "Data" / "mainData"), keptMainData);
        else
            EXPECT_FALSE(fs::exists(out));
    }
    WriteFile(example / "Game.txt", good);

    // A folder of other files is never taken for the game's.
    const CommandRun refused = RunIn(example, MakeGameLine(example));
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_NE(refused.err.find("is no game folder made by make-game.sh"), std::string::npos) << refused.err;
}

// Mistakes in the example's shader text: each stops the command at the
// description's "asset Shader" line, with the line of the shader's own file
// the problem is on, worked out here from the text; no folder is made.
TEST_F(MakeGameCommand, AShaderMistakeStopsWithTheLineOfTheShaderText)
{
    const fs::path example = s_Root / "example";
    const fs::path shaderFile = example / "Shaders" / "Lit.shader";
    const std::string good = ReadFile(shaderFile);
    const std::vector<std::string> lines = Lines(good);
    const int assetLine = LineOf(Lines(ReadFile(example / "Game.txt")), "asset Shader Lit file Shaders/Lit.shader");
    // The base pass's first program line that names the position, and the
    // line after the fragment stage's albedo (the token after a missing ';').
    const std::string position = "    gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;";
    const std::string albedo = "    vec4 albedo = texture2D(_MainTex, uv) * _Color;";
    const int positionLine = LineOf(lines, position), albedoLine = LineOf(lines, albedo);
    int firstString = 0;
    for (size_t i = 0; i < lines.size() && !firstString; ++i)
        if (lines[i].find("\"!!GLSL") != std::string::npos && lines[i].find("\"!!GLSL\"") == std::string::npos)
            firstString = int(i) + 1;
    ASSERT_GT(firstString, 0);
    ASSERT_LT(firstString, positionLine);
    auto replaced = [&](int line, const std::string& text)
    {
        std::string out;
        for (size_t i = 0; i < lines.size(); ++i)
            out += (int(i) + 1 == line ? text : lines[i]) + "\n";
        return out;
    };
    auto firstLines = [&](int count)
    {
        std::string out;
        for (int i = 0; i < count; ++i)
            out += lines[size_t(i)] + "\n";
        return out;
    };
    const struct
    {
        const char* what;
        std::string text;
        std::string reason;
    } cases[] = {
        {"a misspelt built-in name in the vertex stage",
         replaced(positionLine, "    gl_Position = gl_ModelViewProjectionMatix * gl_Vertex;"),
         "shader 'Lit': GLSL vertex stage, line " + std::to_string(positionLine) +
             " of the shader text: 'gl_ModelViewProjectionMatix' : undeclared identifier"},
        {"a missing semicolon in the fragment stage",
         replaced(albedoLine, "    vec4 albedo = texture2D(_MainTex, uv) * _Color"),
         "shader 'Lit': GLSL fragment stage, line " + std::to_string(albedoLine + 1) +
             " of the shader text: syntax error, unexpected IDENTIFIER, expecting COMMA or SEMICOLON"},
        {"a text cut short inside a program", firstLines(positionLine),
         "the shader 'Lit' does not parse: Parse error: syntax error at line " + std::to_string(positionLine) +
             " of its text, where the text ends inside the string that begins on line " + std::to_string(firstString)},
        {"a text cut short between blocks", firstLines(int(lines.size()) - 1),
         "the shader 'Lit' does not parse: Parse error: syntax error at line " + std::to_string(lines.size() - 1) +
             " of its text"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        WriteFile(shaderFile, c.text);
        const fs::path out = s_Root / "games" / "bad-shader";
        const CommandRun run = RunIn(example, MakeGameLine(out));
        EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
        EXPECT_NE(run.err.find("Game.txt:" + std::to_string(assetLine) + ": " + c.reason + "\n"), std::string::npos)
            << run.err;
        EXPECT_FALSE(fs::exists(out));
    }
    WriteFile(shaderFile, good);
}

// The top README's commands of "Making a game of one's own", as they stand
// there (the checkout's place put in for "~/kavio"), run one after another
// by a shell from a fresh folder outside the checkout that holds the
// reference's example, with the test's own HOME (so "~/games/hello" is the
// test's) and no display: the batch-mode run shows the example's lines on
// the terminal; the windowed one, on a virtual X server the script starts
// and stops, draws on the OpenGL device and logs the same lines.
TEST_F(MakeGameCommand, TheTopReadmesCommandsMakeAndPlayTheExample)
{
    const std::string readme = ReadFile(fs::path(KAVIO_TEST_SOURCE_DIR) / "README.md");
    const size_t section = readme.find("### Making a game of one's own");
    ASSERT_NE(section, std::string::npos);
    std::vector<std::string> commands;
    {
        bool started = false;
        for (const std::string& line : Lines(readme.substr(section)))
        {
            if (line.rfind("    ", 0) == 0)
            {
                started = true;
                commands.push_back(line.substr(4));
            }
            else if (started)
                break;
        }
    }
    ASSERT_EQ(commands.size(), 3u);
    const fs::path fresh = s_Root / "fresh";
    for (const auto& [file, text] : ExampleFiles(s_Page))
        WriteFile(fresh / file, text);
    // Its own preferences: the run counter starts again.
    fs::create_directories(s_Root / "registry-readme");
    setenv("KAVIO_REGISTRY_DIR", (s_Root / "registry-readme").c_str(), 1);
    setenv("KAVIO_BUILD_DIR", KAVIO_TEST_BUILD_DIR, 1);
    std::vector<CommandRun> runs;
    for (std::string command : commands)
    {
        const size_t kavio = command.find("~/kavio/");
        if (kavio != std::string::npos)
            command.replace(kavio, 8, std::string(KAVIO_TEST_SOURCE_DIR) + "/");
        runs.push_back(RunIn(fresh, "bash -c '" + command + "'"));
        ASSERT_EQ(runs.back().exitCode, 0) << command << "\n" << runs.back().out << runs.back().err;
    }
    unsetenv("KAVIO_BUILD_DIR");
    setenv("KAVIO_REGISTRY_DIR", (s_Root / "registry").c_str(), 1);
    const fs::path game = s_Root / "home" / "games" / "hello";
    EXPECT_TRUE(fs::exists(game / "KavioPlayer"));
    EXPECT_EQ(ScriptLines(runs[1].out), ExampleLines(1)) << runs[1].out;
    const std::string windowed = runs[2].out + runs[2].err;
    EXPECT_NE(windowed.find("play-windowed: no display: started a virtual X server on :"), std::string::npos)
        << windowed;
    const std::string log = ReadFile(game / "Data" / "output_log.txt");
    EXPECT_EQ(ScriptLines(log), ExampleLines(2)) << log;
    EXPECT_NE(log.find("OpenGL:"), std::string::npos) << log;
    EXPECT_NE(log.find("llvmpipe"), std::string::npos) << log;
}

// A newcomer's game, typed here: an 8 x 8 picture (a PNG the test encodes)
// on a quad of side 1 in the middle of an orthographic camera's square view
// 1.25 units high (cleared to its background colour), drawn with the
// reference example's lit shader under a white ambient light and no other
// light, so that each texel shows as it is; a director script that prints
// the value types, throws in its second Update, notes its first OnGUI,
// takes a screenshot at frame 4 and quits at frame 8.
const char* const kDirector = R"(using KavioEngine;

public class Director : MonoBehaviour
{
    int m_Frame;
    bool m_GuiNoted;
    string m_Nothing;

    void Start()
    {
        Debug.Log("Director: " + new Vector2(1, 2.5f) + " " + new Vector3(1, 2, 3) + " " + new Vector4(-1, 0, 0.5f, 4));
        Debug.Log("Director: " + Quaternion.identity + " " + new Color(1, 0.5f, 0.2f, 1) + " " + new Rect(1, 2, 3, 4));
        Debug.Log("Director: " + new Bounds(new Vector3(1, 2, 3), new Vector3(2, 4, 6)));
        Debug.Log("Director: " + new Vector3(1, 2, 3).ToString("F3") + " " + new Vector2(0.126f, 10).ToString("0.00"));
        Debug.Log("Director: matrix\n" + Matrix4x4.identity);
    }

    void Update()
    {
        ++m_Frame;
        if (m_Frame == 2)
            Debug.Log("Director: " + m_Nothing.Length);
        if (m_Frame == 4)
            Application.CaptureScreenshot("Shot.png");
        if (m_Frame == 8)
            Application.Quit();
    }

    void OnGUI()
    {
        if (m_GuiNoted)
            return;
        m_GuiNoted = true;
        Debug.Log("Director: OnGUI at frame " + m_Frame);
    }
}
)";

const char* const kNewcomersGame = R"(product "A Picture"
screen 128 128
resolutiondialog 0
vsync 0
assembly Assembly-CSharp.dll
script Director Assembly-CSharp.dll

scene mainData shared sharedassets0.assets
asset Shader Lit file Shaders/Lit.shader
asset Texture2D Picture file Picture.png filter point wrap clamp
asset Texture2D Packed file Picture.png format 12 mipmaps filter trilinear linear
asset Material Painting shader Lit
  texture _MainTex Picture
asset Mesh Frame quad
ambient 1 1 1 1

object Director
  behaviour Director
object Camera position 0 0 -1
  camera orthographic 0.625 near 0.1 far 10 clear color background 0.2 0.4 0.6 1
object Painting
  component MeshFilter
  component MeshRenderer
  mesh Frame
  material Painting
)";

// Texel (x, y) of the picture, y counted from the file's top row.
void PictureTexel(int x, int y, uint8_t out[3])
{
    out[0] = uint8_t(20 + 30 * x);
    out[1] = uint8_t(230 - 28 * y);
    out[2] = uint8_t((x + y) % 2 ? 200 : 40);
}

// The newcomer's screenshot: the quad over the middle 1 / 1.25 of the
// 128 x 128 window, from pixel 12.8 to 115.2 across and down, each texel
// over 12.8 x 12.8 pixels (the file's first row at the top), mixed with
// white fog to keep `kept` of its colour; the background colour around it.
// The centre of each texel's block is checked, and a pixel of each border,
// which no rasterisation rule of the quad's edges reaches. Within 3 / 255.
void ExpectPicture(const fs::path& path, double kept)
{
    int width = 0, height = 0;
    std::vector<uint8_t> shot;
    ASSERT_TRUE(DecodeScreenshot(path, width, height, shot)) << path;
    ASSERT_EQ(width, 128);
    ASSERT_EQ(height, 128);
    int wrong = 0;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
        {
            uint8_t texel[3];
            PictureTexel(x, y, texel);
            const int px = int(12.8 + 12.8 * (x + 0.5)), py = int(12.8 + 12.8 * (y + 0.5));
            const uint8_t* pixel = &shot[(size_t(py) * 128 + size_t(px)) * 3];
            for (int c = 0; c < 3; ++c)
            {
                const double expected = kept * texel[c] + (1.0 - kept) * 255.0;
                if (std::fabs(pixel[c] - expected) > 3.0 && ++wrong < 10)
                    ADD_FAILURE() << "texel (" << x << ", " << y << ") channel " << c << ": " << int(pixel[c])
                                  << " where the picture gives " << expected;
            }
        }
    EXPECT_EQ(wrong, 0);
    const uint8_t background[3] = {51, 102, 153};
    for (const auto& [px, py] : {std::pair{5, 64}, {122, 64}, {64, 5}, {64, 122}, {2, 2}})
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(int(shot[(size_t(py) * 128 + size_t(px)) * 3 + size_t(c)]), int(background[c]), 3)
                << "pixel (" << px << ", " << py << ") channel " << c;
}

TEST_F(MakeGameCommand, ANewcomersGameShowsItsPictureAndNamesTheLineThatThrew)
{
    const fs::path folder = s_Root / "newcomer";
    WriteFile(folder / "Scripts" / "Director.cs", kDirector);
    WriteFile(folder / "Game.txt", kNewcomersGame);
    WriteFile(folder / "Shaders" / "Lit.shader", ReadFile(s_Root / "example" / "Shaders" / "Lit.shader"));
    std::vector<uint8_t> rgb(8 * 8 * 3);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            PictureTexel(x, y, &rgb[size_t(y * 8 + x) * 3]);
    const std::string png = EncodePNG(8, 8, rgb);
    WriteFile(folder / "Picture.png", png);
    const fs::path game = s_Root / "games" / "picture";
    const CommandRun made = RunIn(folder, MakeGameLine(game));
    ASSERT_EQ(made.exitCode, 0) << made.out << made.err;

    // The textures as stored (read back with the serialized-file dump): the
    // PNG as decoded, ARGB32 (5), its texels gamma encoded (colour space 1);
    // and as asked, DXT5 (12) with its mip chain, 8 x 8, 4 x 4, 2 x 2 and
    // 1 x 1 texels in one block of 16 bytes per 4 x 4 texels (at least one
    // block a level): 64 + 16 + 16 + 16 bytes, linear (0).
    const CommandRun dump = RunIn(game, std::string("'") + KAVIO_TEST_BUILD_DIR +
                                            "/Tools/SerializedFileDump/serialized_file_dump' "
                                            "Data/sharedassets0.assets --fields");
    ASSERT_EQ(dump.exitCode, 0) << dump.err;
    EXPECT_NE(dump.out.find("\"m_Name\": \"Picture\", \"m_Width\": 8, \"m_Height\": 8, \"m_CompleteImageSize\": 256, "
                            "\"m_TextureFormat\": 5, \"m_MipMap\": false, "),
              std::string::npos)
        << dump.out;
    EXPECT_NE(dump.out.find("\"m_TextureSettings\": {\"m_FilterMode\": 0, \"m_Aniso\": 1, \"m_MipBias\": 0, "
                            "\"m_WrapMode\": 1}, \"m_LightmapFormat\": 0, \"m_ColorSpace\": 1"),
              std::string::npos)
        << dump.out;
    EXPECT_NE(dump.out.find("\"m_Name\": \"Packed\", \"m_Width\": 8, \"m_Height\": 8, \"m_CompleteImageSize\": 112, "
                            "\"m_TextureFormat\": 12, \"m_MipMap\": true, "),
              std::string::npos)
        << dump.out;
    EXPECT_NE(dump.out.find("\"m_TextureSettings\": {\"m_FilterMode\": 2, \"m_Aniso\": 1, \"m_MipBias\": 0, "
                            "\"m_WrapMode\": 0}, \"m_LightmapFormat\": 0, \"m_ColorSpace\": 0"),
              std::string::npos)
        << dump.out;

    // Batch mode: the value types' text, the exception with its file and
    // line, and no OnGUI.
    const CommandRun batch = RunIn(game, "./KavioPlayer -batchmode -logfile /dev/stdout");
    ASSERT_EQ(batch.exitCode, 0) << batch.out << batch.err;
    const std::vector<std::string> expected = {
        "Director: (1.0, 2.5) (1.0, 2.0, 3.0) (-1.0, 0.0, 0.5, 4.0)",
        "Director: (0.0, 0.0, 0.0, 1.0) RGBA(1.0, 0.5, 0.2, 1.0) (x:1.0, y:2.0, width:3.0, height:4.0)",
        "Director: Center: (1.0, 2.0, 3.0), Extents: (1.0, 2.0, 3.0)",
        "Director: (1.000, 2.000, 3.000) (0.13, 10.00)",
        "Director: matrix",
    };
    std::vector<std::string> said;
    for (const std::string& line : Lines(batch.out))
        if (line.rfind("Director: ", 0) == 0)
            said.push_back(line);
    EXPECT_EQ(said, expected) << batch.out;
    EXPECT_NE(batch.out.find("Director: matrix\n1.0\t0.0\t0.0\t0.0\n0.0\t1.0\t0.0\t0.0\n0.0\t0.0\t1.0\t0.0\n"
                             "0.0\t0.0\t0.0\t1.0\n"),
              std::string::npos)
        << batch.out;
    const int throwLine = LineOf(Lines(kDirector), "            Debug.Log(\"Director: \" + m_Nothing.Length);");
    EXPECT_NE(batch.out.find("NullReferenceException: Object reference not set to an instance of an object\n"),
              std::string::npos)
        << batch.out;
    EXPECT_NE(batch.out.find("Director.Update () (at Scripts/Director.cs:" + std::to_string(throwLine) + ")\n"),
              std::string::npos)
        << batch.out;
    EXPECT_EQ(batch.out.find("] in <"), std::string::npos) << "a frame without its file: " << batch.out;

    // In a window, on a virtual X server the script starts: OnGUI runs, and
    // the screenshot shows the picture (ExpectPicture).
    fs::remove(game / "Shot.png");
    const CommandRun windowed = RunIn(game, "./play-windowed.sh");
    ASSERT_EQ(windowed.exitCode, 0) << windowed.out << windowed.err;
    const std::string log = ReadFile(game / "Data" / "output_log.txt");
    EXPECT_NE(log.find("Director: OnGUI at frame "), std::string::npos) << log;
    ExpectPicture(game / "Shot.png", 1.0);

    // The same seen by a perspective camera whose view is as high at the
    // quad (2 tan(fov / 2) = 1.25 at 1 unit), in white linear fog from 0 to 4:
    // the device fogs by the clip-space depth of the quad, (far + near) /
    // (far - near) - 2 far near / (far - near) at 1 unit, so that the quad
    // keeps (4 - depth) / 4 of its colour.
    std::string fogged = kNewcomersGame;
    fogged.replace(fogged.find("camera orthographic 0.625"), 25, "camera fov 64.010766");
    fogged += "fog on mode 1 color 1 1 1 1 start 0 end 4\n";
    WriteFile(folder / "Game.txt", fogged);
    const CommandRun remade = RunIn(folder, MakeGameLine(game));
    ASSERT_EQ(remade.exitCode, 0) << remade.out << remade.err;
    fs::remove(game / "Shot.png");
    const CommandRun foggy = RunIn(game, "./play-windowed.sh");
    ASSERT_EQ(foggy.exitCode, 0) << foggy.out << foggy.err;
    const double nearClip = 0.1, farClip = 10.0, clipDepth = (farClip + nearClip) / (farClip - nearClip) -
                                                              2.0 * farClip * nearClip / (farClip - nearClip);
    ExpectPicture(game / "Shot.png", (4.0 - clipDepth) / 4.0);
    WriteFile(folder / "Game.txt", kNewcomersGame);

    // Damaged pictures stop the command at the texture's line with the
    // decoder's reason, and the game folder made before stays as it was.
    const int textureLine = LineOf(Lines(kNewcomersGame), "asset Texture2D Picture file Picture.png filter point wrap clamp");
    const std::string jpeg = EncodeJPEG(8, 8, rgb);
    const struct
    {
        const char* what;
        std::string bytes;
        std::string reason;
    } damaged[] = {
        {"a PNG cut short", png.substr(0, png.size() - 20), "Read Error"},
        {"a PNG whose header is changed", png.substr(0, 17) + char(png[17] ^ 1) + png.substr(18), "IHDR: CRC error"},
        {"a JPEG cut short", jpeg.substr(0, jpeg.size() / 2), "Premature end of JPEG file"},
    };
    const std::string mainData = ReadFile(game / "Data" / "mainData");
    for (const auto& d : damaged)
    {
        SCOPED_TRACE(d.what);
        WriteFile(folder / "Picture.png", d.bytes);
        const CommandRun run = RunIn(folder, MakeGameLine(game));
        EXPECT_EQ(run.exitCode, 1) << run.out << run.err;
        EXPECT_NE(run.err.find("Game.txt:" + std::to_string(textureLine) + ": the image 'Picture.png' cannot be read: " +
                               d.reason + "\n"),
                  std::string::npos)
            << run.err;
    }
    EXPECT_EQ(ReadFile(game / "Data" / "mainData"), mainData);
    WriteFile(folder / "Picture.png", png);

    // The game's assembly gone from its data folder: the player names it
    // (and, with no script to quit it, is ended as a termination signal ends
    // it, after its first frames).
    fs::remove(game / "Data" / "Managed" / "Assembly-CSharp.dll");
    const CommandRun missing = RunIn(game, "timeout --signal=TERM 5 ./KavioPlayer -batchmode -logfile /dev/stdout");
    EXPECT_EQ(Count(missing.out, "Loading script assembly \"Managed/Assembly-CSharp.dll\" failed!"), 1u) << missing.out;

    // No scripts given: said, and a game without any is made; one whose
    // description names the scripts' assembly is not.
    WriteFile(folder / "Plain.txt", "scene mainData\nobject Thing\n");
    const std::string plainLine = std::string("bash '") + KAVIO_TEST_MAKE_GAME + "' --game Plain.txt --out '" +
                                  (s_Root / "games" / "plain").string() + "' --build '" + KAVIO_TEST_BUILD_DIR + "'";
    const CommandRun plain = RunIn(folder, plainLine);
    EXPECT_EQ(plain.exitCode, 0) << plain.out << plain.err;
    EXPECT_NE(plain.out.find("make-game: no scripts were given (--scripts DIR)"), std::string::npos) << plain.out;
    std::string withoutScripts = plainLine;
    withoutScripts.replace(withoutScripts.find("Plain.txt"), 9, "Game.txt");
    withoutScripts.replace(withoutScripts.find("games/plain"), 11, "games/unscripted");
    const CommandRun unscripted = RunIn(folder, withoutScripts);
    EXPECT_EQ(unscripted.exitCode, 1);
    EXPECT_NE(unscripted.err.find("Game.txt:5: the assembly 'Assembly-CSharp.dll' is not among the managed assemblies "
                                  "given (KavioEngine.dll)\n"),
              std::string::npos)
        << unscripted.err;
}
} // namespace
