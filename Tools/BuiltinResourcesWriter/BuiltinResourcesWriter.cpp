#include "Tools/BuiltinResourcesWriter/BuiltinResourcesWriter.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <utility>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "PlatformLayers/Linux/FileSystem.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Core/Objects/ClassRegistry.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Meshes/LightVolumeGeometry.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Mono/Serialization/GUIStyleValue.h"
#include "Runtime/Serialize/SerializeMath.h"
#include "Runtime/Serialize/SerializePPtr.h"
#include "Runtime/Serialize/Loading/BuiltinResourceManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Textures/Texture.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

#include "CameraDepthNormalTextureText.h"
#include "CameraDepthTextureText.h"
#include "FontText.h"
#include "InternalClearText.h"
#include "InternalCombineDepthNormalsText.h"
#include "InternalGUITextureBlitText.h"
#include "InternalGUITextureClipText.h"
#include "InternalGUITextureClipTextText.h"
#include "InternalGUITextureText.h"
#include "InternalPrePassCollectShadowsText.h"
#include "InternalPrePassLightingText.h"
#include "ShadowScreenBlurRotatedText.h"
#include "ShadowScreenBlurText.h"
#include "InternalErrorShaderText.h"
#include "SpritesDefaultText.h"
#include "InternalBlitCopyText.h"
#include "InternalFlareText.h"
#include "InternalHaloText.h"
#include "NormalDiffuseText.h"
#include "TerrainEngineAddPassText.h"
#include "TerrainEngineBillboardTreeText.h"
#include "TerrainEngineDetailsBillboardWavingDoublePassText.h"
#include "TerrainEngineDetailsVertexlitText.h"
#include "TerrainEngineDetailsWavingDoublePassText.h"
#include "TerrainEngineFirstPassText.h"

// Both names already contain the "Resources" folder, so they are joined to the data folder itself
// and not to the folder made for them.
const char* const kBuiltinResourcesFileName = "Resources/kavio default resources";
const char* const kBuiltinExtraFileName = "Resources/kavio_builtin_extra";

namespace
{
// A class's name from the class table (a constant table: no class registry
// needs to run).
template <ClassID kID> const char* TableClassName()
{
    // The entry is used without a null check, so kID has to be a class that the class table knows.
    return FindClassTableEntry(kID)->className;
}

// The stored form of a NamedObject-derived class: "m_Name" (meta flag 1).
template <ClassID kID> struct NamedAssetForm
{
    // The class id and class name come from the template argument, so one form serves each class
    // whose entry needs no more than its name.
    static constexpr ClassID kClassID = kID;
    static const char* GetClassStringStatic() { return TableClassName<kID>(); }
    std::string m_Name;
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Name, "m_Name", TransferMetaFlags(1));
    }
};

// Serves only as the type argument of PPtr, giving a reference the class name "Shader" without
// needing the engine's shader class here.
struct ShaderName
{
    static constexpr ClassID kClassID = ClassID::Shader;
    static const char* GetClassStringStatic() { return "Shader"; }
};

// Shader's stored form: TextAsset's fields (the name, the text, the path),
// the dependency list and the baked flag, then alignment. The built-in
// shaders name no other shader and are not baked.
struct ShaderAssetForm
{
    // The class id and the name string have to describe the same class, since both say what the
    // object is.
    static constexpr ClassID kClassID = ClassID::Shader;
    static const char* GetClassStringStatic() { return "Shader"; }
    std::string m_Name;
    std::string m_Script;
    std::string m_PathName;
    // Stays empty for the built-in shaders, but the empty list is still transferred because it has
    // its place between the path and the baked flag.
    std::vector<PPtr<ShaderName>> m_Dependencies;
    bool m_ShaderIsBaked = false;
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Name, "m_Name", TransferMetaFlags(1));
        transfer.Transfer(m_Script, "m_Script", TransferMetaFlags(1));
        transfer.Transfer(m_PathName, "m_PathName", TransferMetaFlags(1));
        transfer.Transfer(m_Dependencies, "m_Dependencies");
        transfer.Transfer(m_ShaderIsBaked, "m_ShaderIsBaked");
        // The baked flag is a single byte, so the padding brings the end of the object back to an
        // aligned position.
        transfer.Align();
    }
};

// Material's stored form (version 3): the name, the shader, the keywords,
// the custom queue (-1: the shader's) and the saved properties, here none.
struct MaterialAssetForm
{
    // A material without an entry in kBuiltinMaterialShaders keeps the defaults below: no shader,
    // no keywords and no saved properties.
    static constexpr ClassID kClassID = ClassID::Material;
    static const char* GetClassStringStatic() { return "Material"; }
    std::string m_Name;
    PPtr<ShaderName> m_Shader;
    std::vector<std::string> m_ShaderKeywords;
    SInt32 m_CustomRenderQueue = -1;
    // Empty except for the font's material, to which AddMaterial gives a "_MainTex" texture.
    KavioPropertySheet m_SavedProperties;
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        // The version tells a reader which field layout follows, so it has to change together with
        // the list of fields below.
        transfer.SetVersion(3);
        transfer.Transfer(m_Name, "m_Name", TransferMetaFlags(1));
        transfer.Transfer(m_Shader, "m_Shader");
        transfer.Transfer(m_ShaderKeywords, "m_ShaderKeywords");
        transfer.Transfer(m_CustomRenderQueue, "m_CustomRenderQueue");
        transfer.Transfer(m_SavedProperties, "m_SavedProperties");
    }
};

// The built-in materials and the built-in shaders they use.
struct BuiltinMaterialShader
{
    // The name of a material row in the resource table, compared exactly, extension included.
    const char* material;
    // The name of a shader row, turned into a local id by FindLocalID when the material is
    // written.
    const char* shader;
};
// A new built-in material that needs a shader must be listed here, otherwise it is stored with a
// null shader reference. Two materials may share one shader, as the first two do.
const BuiltinMaterialShader kBuiltinMaterialShaders[] = {
    {"Arial.ttf", "Font.shader"},
    {"Font.mat", "Font.shader"},
    {"Sprites-Default.mat", "Sprites-Default.shader"},
};

// The stand-in instance id through which a reference to the built-in entry
// of that local id is written (file 0, path id = the local id).
SInt32 ReferenceIDForLocalID(int localID)
{
    // Negating keeps these ids apart from the font's reference ids, which are positive and equal
    // to their local ids. Local id 10100 would give -10100 here, while the font code uses 10100
    // itself. Zero stays zero, so callers that can miss an entry test the local id first.
    return -localID;
}

// Type argument for the owner reference of a behaviour, which stays null in the entries written
// here.
struct GameObjectName
{
    static constexpr ClassID kClassID = ClassID::GameObject;
    static const char* GetClassStringStatic() { return "GameObject"; }
};

// The stored form of a Behaviour-derived class: the owning game object (meta
// flags of Component's field) and the enabled byte, then alignment.
template <ClassID kID> struct BehaviourAssetForm
{
    // Used in two ways: alone for a behaviour entry with nothing but these fields, and as the
    // leading part of SkinAssetForm.
    static constexpr ClassID kClassID = kID;
    static const char* GetClassStringStatic() { return TableClassName<kID>(); }
    PPtr<GameObjectName> m_GameObject;
    UInt8 m_Enabled = 1;
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_GameObject, "m_GameObject", TransferMetaFlags(0x10041));
        transfer.Transfer(m_Enabled, "m_Enabled", TransferMetaFlags(0x101));
        // The enabled flag takes one byte, so padding is needed before whatever a derived form
        // stores next, such as the skin's script reference.
        transfer.Align();
    }
};

// The built-in default font "Arial.ttf": a dynamic font (convert case -2) of
// 16 pixels whose font data is the default font file (DejaVu Sans of the
// system's package, read when the writer runs), named "Arial" so that look-ups
// of the usual family end at it, with the table's material and texture of the
// same name as its default material and texture. Line spacing and ascent are
// the face's at that size. Fields in the font's stored order (version 4).
constexpr int kBuiltinFontSize = 16;
// Both numbers are also passed to the writer as the local ids, without a table lookup. They must
// therefore stay equal to the local ids of the "Arial.ttf" material and texture rows; if the table
// is renumbered, these change with it.
constexpr SInt32 kBuiltinFontMaterialID = 10100; // the reference ids the
constexpr SInt32 kBuiltinFontTextureID = 10103;  // writer maps to local ids

// This and the next two structs only supply class names for the font's references, so they need no
// class id or fields.
struct MaterialName
{
    static const char* GetClassStringStatic() { return "Material"; }
};
struct TextureName
{
    static const char* GetClassStringStatic() { return "Texture"; }
};
struct FontName
{
    static const char* GetClassStringStatic() { return "Font"; }
};
// Element type of the font's character list. That list is written empty, so the zero values below
// never stand for a real character; they give Transfer variables of the right types in the right
// order.
struct CharacterInfoForm
{
    static const char* GetTypeString() { return "CharacterInfo"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        UInt32 index = 0;
        Rectf uv, vert;
        float width = 0;
        bool flipped = false;
        transfer.Transfer(index, "index");
        transfer.Transfer(uv, "uv");
        transfer.Transfer(vert, "vert");
        transfer.Transfer(width, "width");
        transfer.Transfer(flipped, "flipped");
        transfer.Align();
    }
};

// Name, font data, line spacing and ascent vary and are members, filled by AddEntry and
// ReadDefaultFont. The remaining fields are fixed values held as locals inside Transfer.
struct FontAssetForm
{
    static constexpr ClassID kClassID = ClassID::Font;
    static const char* GetClassStringStatic() { return "Font"; }
    std::string m_Name;
    std::vector<char> m_FontData;
    // This value and the zero ascent are what gets stored when the font opens but its size cannot
    // be set.
    float m_LineSpacing = float(kBuiltinFontSize);
    float m_Ascent = 0;
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(4);
        SInt32 asciiStartOffset = 0, characterSpacing = 1, characterPadding = 0, convertCase = -2;
        float kerning = 1, pixelScale = 0.1f, fontSize = float(kBuiltinFontSize);
        UInt32 defaultStyle = 0;
        SInt32 renderingMode = 0;
        // These are the reference ids AddEntry maps right before adding the font, so the object
        // must not be added without those two calls.
        PPtr<MaterialName> material(kBuiltinFontMaterialID);
        PPtr<TextureName> texture(kBuiltinFontTextureID);
        // A dynamic font starts without characters, so the rects, the kerning pairs and the
        // fallback fonts are all stored as empty lists.
        std::vector<CharacterInfoForm> rects;
        std::map<std::pair<UInt16, UInt16>, float> kerningValues;
        std::vector<std::string> names{"Arial"};
        std::vector<PPtr<FontName>> fallbacks;
        transfer.Transfer(m_Name, "m_Name", TransferMetaFlags(1));
        transfer.Transfer(asciiStartOffset, "m_AsciiStartOffset");
        transfer.Transfer(kerning, "m_Kerning");
        transfer.Transfer(m_LineSpacing, "m_LineSpacing");
        transfer.Transfer(characterSpacing, "m_CharacterSpacing");
        transfer.Transfer(characterPadding, "m_CharacterPadding");
        transfer.Transfer(convertCase, "m_ConvertCase");
        transfer.Transfer(material, "m_DefaultMaterial");
        transfer.Transfer(rects, "m_CharacterRects");
        transfer.Transfer(texture, "m_Texture");
        transfer.Transfer(kerningValues, "m_KerningValues");
        transfer.Transfer(pixelScale, "m_PixelScale");
        transfer.Align();
        transfer.Transfer(m_FontData, "m_FontData");
        // The font data can have any length, so padding is needed before the float that follows
        // it.
        transfer.Align();
        transfer.Transfer(fontSize, "m_FontSize");
        transfer.Transfer(m_Ascent, "m_Ascent");
        transfer.Transfer(defaultStyle, "m_DefaultStyle");
        transfer.Transfer(names, "m_FontNames");
        transfer.Transfer(fallbacks, "m_FallbackFonts");
        transfer.Align();
        transfer.Transfer(renderingMode, "m_FontRenderingMode");
    }
};

// The images of the built-in skin "GameSkin/GameSkin.guiskin": 16 x 16
// RGBA32 textures, readable, bilinear and clamped, each a one-texel frame
// of a darker shade around a fill whose grey says the image's state (0.65
// for a plain image, lighter for "hover", darker for "active"), tinted blue
// for the "on" images of a toggled control; fully opaque but "box" and
// "window" images, which are 80% opaque.
constexpr int kSkinImageSide = 16;

// Width and height are fixed at 16 while the image size comes from the texel array, so the array
// has to hold exactly 16 * 16 * 4 = 1024 bytes for the three to agree.
struct SkinTextureForm
{
    static constexpr ClassID kClassID = ClassID::Texture2D;
    static const char* GetClassStringStatic() { return "Texture2D"; }
    std::string m_Name;
    std::vector<UInt8> m_Texels;
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        SInt32 width = kSkinImageSide, height = kSkinImageSide, imageSize = SInt32(m_Texels.size());
        SInt32 format = 4; // RGBA32
        bool mipMap = false, readable = true, readAllowed = true;
        SInt32 imageCount = 1, dimension = 2, lightmapFormat = 0, colorSpace = 1;
        // All sampler settings but the wrap mode keep the defaults of GLTextureSettings.
        GLTextureSettings settings;
        settings.m_WrapMode = 1;
        transfer.Transfer(m_Name, "m_Name", TransferMetaFlags(1));
        transfer.Transfer(width, "m_Width", TransferMetaFlags(16));
        transfer.Transfer(height, "m_Height", TransferMetaFlags(16));
        transfer.Transfer(imageSize, "m_CompleteImageSize", TransferMetaFlags(16));
        transfer.Transfer(format, "m_TextureFormat", TransferMetaFlags(1));
        transfer.Transfer(mipMap, "m_MipMap", TransferMetaFlags(16));
        transfer.Transfer(readable, "m_IsReadable");
        transfer.Transfer(readAllowed, "m_ReadAllowed", TransferMetaFlags(16));
        transfer.Align();
        transfer.Transfer(imageCount, "m_ImageCount", TransferMetaFlags(16));
        transfer.Transfer(dimension, "m_TextureDimension", TransferMetaFlags(1));
        transfer.Transfer(settings, "m_TextureSettings");
        transfer.Transfer(lightmapFormat, "m_LightmapFormat");
        transfer.Transfer(colorSpace, "m_ColorSpace");
        // The byte count goes in first and the raw bytes follow, so a reader knows how much to
        // take. For a full image it is 1024, the same number as in "m_CompleteImageSize".
        UInt32 bytes = UInt32(m_Texels.size());
        transfer.TransferTypeless(&bytes, "image data");
        transfer.TransferTypelessData(bytes, m_Texels.data());
    }
};

// Works out the picture from words in the row's name, so renaming a skin image in the table also
// changes how it looks. "GameSkin/button on hover.png", for example, gives a light fill with a
// blue tint.
void AddSkinTexture(SerializedFileWriter& writer, const BuiltinResourceTableRow& row)
{
    SkinTextureForm form;
    form.m_Name = row.name;
    const std::string name = row.name;
    // The space before "on" matters: without it "button" would match by its last two letters and
    // every button image would be tinted.
    const bool on = name.find(" on") != std::string::npos;
    float grey = 0.65f;
    if (name.find("hover") != std::string::npos)
        grey = 0.8f;
    // Tested after "hover", so a name holding both words would get the darker "active" grey.
    if (name.find("active") != std::string::npos)
        grey = 0.5f;
    // Matches anywhere in the name, so "window on" is 80% opaque as well as "window".
    const bool panel = name.find("box") != std::string::npos || name.find("window") != std::string::npos;
    // Rounds to the nearest byte and expects a value from 0 to 1. The plain grey gives 0.65 * 255
    // + 0.5 = 166.25, stored as 166, and the 80% alpha gives 204.
    const auto byte = [](float v) { return UInt8(v * 255.0f + 0.5f); };
    for (int y = 0; y < kSkinImageSide; ++y)
        for (int x = 0; x < kSkinImageSide; ++x)
        {
            // True on the outermost texels only, which leaves a fill of 14 x 14. The picture is
            // the same upside down, so it does not matter whether row 0 is the top or the bottom.
            const bool frame = x == 0 || y == 0 || x == kSkinImageSide - 1 || y == kSkinImageSide - 1;
            const float shade = frame ? grey * 0.5f : grey;
            // Red is lowered most, green less and blue not at all, which makes the blue tint. The
            // fill of an "on hover" image is 0.56, 0.68 and 0.8, stored as 143, 173 and 204.
            form.m_Texels.push_back(byte(on ? shade * 0.7f : shade));
            form.m_Texels.push_back(byte(on ? shade * 0.85f : shade));
            form.m_Texels.push_back(byte(shade));
            form.m_Texels.push_back(byte(panel ? 0.8f : 1.0f));
        }
    writer.AddObject(row.localID, form);
}

// The default font file's bytes with its line spacing and ascent at the
// built-in size; false when the file cannot be read or opened.
bool ReadDefaultFont(FontAssetForm& form)
{
    // Binary mode keeps the bytes as they are in the file. A file that cannot be opened gives an
    // empty array, which the test below turns into a failure.
    std::ifstream file(KAVIO_DEFAULT_FONT_FILE, std::ios::binary);
    form.m_FontData.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    if (form.m_FontData.empty())
        return false;
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0)
        return false;
    FT_Face face = nullptr;
    // FreeType reads from this buffer for as long as the face is open and makes no copy, so
    // m_FontData must not be changed or resized before FT_Done_Face.
    bool opened = FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(form.m_FontData.data()),
                                     FT_Long(form.m_FontData.size()), 0, &face) == 0;
    // Sizes are given in 1/64 points, and at 72 dpi a point is a pixel, so 16 * 64 = 1024 asks for
    // 16 pixels. If this fails the function still returns true and the form keeps its default
    // metrics.
    if (opened && FT_Set_Char_Size(face, 0, kBuiltinFontSize * 64, 72, 72) == 0)
    {
        // Scaled metrics are in 1/64 pixel units too: a height of 1216 would become a line spacing
        // of 19.
        form.m_LineSpacing = float(face->size->metrics.height) / 64.0f;
        form.m_Ascent = float(face->size->metrics.ascender) / 64.0f;
    }
    // The face is null when opening failed. It is closed before the library that it belongs to.
    if (face)
        FT_Done_Face(face);
    FT_Done_FreeType(library);
    return opened;
}

// Stores nothing but the name, so an object loaded from such an entry gets no content from it.
// Form needs an m_Name member and a Transfer method.
template <class Form> void AddNamed(SerializedFileWriter& writer, const BuiltinResourceTableRow& row)
{
    Form form;
    form.m_Name = row.name;
    writer.AddObject(row.localID, form);
}

// The light pre-pass's volume meshes in the Mesh's own stored form, with
// their geometry; false (the mesh is then stored by name) for another mesh
// or while the Mesh class is not registered (a writer run without the
// engine's classes).
bool AddLightVolumeMesh(SerializedFileWriter& writer, const BuiltinResourceTableRow& row)
{
    // The name is tried first and the class registration second, so Produce is reached only for a
    // known volume mesh whose class exists.
    LightVolumeGeometry geometry;
    if (!MakeLightVolumeByName(row.name, geometry) || !Object::ClassIDToClassInfo(int(ClassID::Mesh)))
        return false;
    // A real Mesh is made instead of a form, so the stored layout comes from the class's own
    // Transfer and follows it when it changes.
    Mesh* mesh = dynamic_cast<Mesh*>(Object::Produce(ClassID::Mesh, 0, kMemBaseObject, kCreateObjectDefault));
    if (!mesh)
        return false;
    mesh->Reset();
    mesh->SetName(row.name);
    mesh->SetVertices(geometry.vertices.data(), int(geometry.vertices.size()));
    mesh->SetIndices32(geometry.indices.data(), int(geometry.indices.size()), 0, kTopologyTriangles);
    writer.AddObject(row.localID, *mesh);
    // The mesh served only to be written, so it is destroyed by its instance id and the run leaves
    // no extra object behind.
    Object::DestroyByInstanceID(mesh->GetInstanceID());
    return true;
}

// The local id of the built-in entry of that class and name; 0 when none.
int FindLocalID(const char* className, const char* name)
{
    // A linear search in table order, where the first match wins. Class and name must both agree,
    // because a name alone is not unique: "Arial.ttf" is a font, a material and a texture.
    const int count = GetBuiltinResourceTableSize();
    for (int i = 0; i < count; ++i)
    {
        const BuiltinResourceTableRow& row = GetBuiltinResourceTableRow(i);
        if (!std::strcmp(row.className, className) && !std::strcmp(row.name, name))
            return row.localID;
    }
    return 0;
}

// The built-in skin's script: the managed GUISkin class of the engine's
// assembly, so that the skin asset loads as an instance of it.
struct MonoScriptAssetForm
{
    // AddEntry puts the row's name into both the object name and the class name. Namespace and
    // assembly are fixed here, so this form suits only classes of the engine's own assembly.
    static constexpr ClassID kClassID = ClassID::MonoScript;
    static const char* GetClassStringStatic() { return "MonoScript"; }
    std::string m_Name;
    std::string m_ClassName;
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(4);
        std::string nameSpace = "KavioEngine", assembly = "KavioEngine.dll";
        SInt32 executionOrder = 0;
        UInt32 propertiesHash = 0;
        bool editorScript = false;
        transfer.Transfer(m_Name, "m_Name", TransferMetaFlags(1));
        transfer.Transfer(executionOrder, "m_ExecutionOrder", TransferMetaFlags(0x10));
        transfer.Transfer(propertiesHash, "m_PropertiesHash", TransferMetaFlags(0x10));
        transfer.Transfer(m_ClassName, "m_ClassName", TransferMetaFlags(0x10));
        transfer.Transfer(nameSpace, "m_Namespace", TransferMetaFlags(0x10));
        transfer.Transfer(assembly, "m_AssemblyName", TransferMetaFlags(0x10));
        transfer.Transfer(editorScript, "m_IsEditorScript", TransferMetaFlags(1));
    }
};

// Type argument for the skin's script reference.
struct MonoScriptName
{
    static constexpr ClassID kClassID = ClassID::MonoScript;
    static const char* GetClassStringStatic() { return "MonoScript"; }
};

// A script's reference field to a Font is stored under the script form of
// the type name.
struct ScriptFontName
{
    static const char* GetClassStringStatic() { return "$Font"; }
};

// The skin's text-field settings: the class's defaults.
struct SkinSettingsForm
{
    // Takes no input: every value is a local constant, so each skin written with it gets the same
    // settings.
    static const char* GetTypeString() { return "GUISettings"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        bool doubleClickSelectsWord = true, tripleClickSelectsLine = true;
        ColorRGBA cursorColor(1.0f, 1.0f, 1.0f, 1.0f), selectionColor(0.5f, 0.5f, 1.0f, 1.0f);
        float cursorFlashSpeed = -1.0f; // the system's
        transfer.Transfer(doubleClickSelectsWord, "m_DoubleClickSelectsWord");
        transfer.Transfer(tripleClickSelectsLine, "m_TripleClickSelectsLine");
        // The two flags take a byte each, so padding is needed before the colour's floats.
        transfer.Align();
        transfer.Transfer(cursorColor, "m_CursorColor");
        transfer.Transfer(cursorFlashSpeed, "m_CursorFlashSpeed");
        transfer.Transfer(selectionColor, "m_SelectionColor");
    }
};

// The built-in skin "GameSkin/GameSkin.guiskin": a behaviour of no game
// object whose script is the GUISkin class, with the styles of the standard
// controls drawn from the skin images (their references are the images'
// local ids), no font of its own (the styles then use the default font) and
// no custom styles; the text-field settings are the class's defaults. The
// fields are the class's serialized fields, in its order.
struct SkinAssetForm
{
    // Stored as a plain behaviour; what makes it a skin is the script reference, and the fields
    // after the name only make sense to that script.
    static constexpr ClassID kClassID = ClassID::MonoBehaviour;
    static const char* GetClassStringStatic() { return "MonoBehaviour"; }
    BehaviourAssetForm<ClassID::MonoBehaviour> m_Behaviour;
    PPtr<MonoScriptName> m_Script;
    std::string m_Name = "GameSkin";
    GUIStyle m_Box, m_Button, m_Toggle, m_Label, m_TextField, m_TextArea, m_Window;
    std::vector<GUIStyle> m_CustomStyles;
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        // Called directly instead of through transfer.Transfer, so the behaviour's fields become
        // the first fields of the skin itself and not a nested struct.
        m_Behaviour.Transfer(transfer);
        transfer.Transfer(m_Script, "m_Script");
        transfer.Transfer(m_Name, "m_Name");
        transfer.Align();
        // Never assigned, so the font reference is stored as null.
        PPtr<ScriptFontName> font;
        transfer.Transfer(font, "m_Font");
        transfer.Transfer(m_Box, "m_box");
        transfer.Transfer(m_Button, "m_button");
        transfer.Transfer(m_Toggle, "m_toggle");
        transfer.Transfer(m_Label, "m_label");
        transfer.Transfer(m_TextField, "m_textField");
        transfer.Transfer(m_TextArea, "m_textArea");
        transfer.Transfer(m_Window, "m_window");
        transfer.Transfer(m_CustomStyles, "m_CustomStyles");
        SkinSettingsForm settings;
        transfer.Transfer(settings, "m_Settings");
    }
};

// The order is left, right, top, bottom. The button's border of (6, 6, 6, 4) is thus 6 at the top
// and 4 at the bottom.
RectOffset Offset(SInt32 left, SInt32 right, SInt32 top, SInt32 bottom)
{
    RectOffset offset;
    offset.m_Left = left;
    offset.m_Right = right;
    offset.m_Top = top;
    offset.m_Bottom = bottom;
    return offset;
}

// TextAnchor values of the styles.
constexpr SInt32 kUpperLeft = 0, kUpperCenter = 1, kMiddleCenter = 4;

// Gives a style its spacing, alignment and text colour but no images; SkinBackgrounds adds those
// afterwards. Fields not set here, such as word wrap, clipping and overflow, keep the GUIStyle
// defaults unless AddSkin changes them.
GUIStyle SkinStyle(const char* name, RectOffset border, RectOffset margin, RectOffset padding, SInt32 alignment,
                   const ColorRGBA& text)
{
    GUIStyle style;
    style.m_Name = name;
    style.m_Border = border;
    style.m_Margin = margin;
    style.m_Padding = padding;
    style.m_Alignment = alignment;
    // All eight states get the same text colour, so the text does not change when a control is
    // hovered, pressed or switched on.
    for (GUIStyleState* state : {&style.m_Normal, &style.m_Hover, &style.m_Active, &style.m_Focused,
                                 &style.m_OnNormal, &style.m_OnHover, &style.m_OnActive, &style.m_OnFocused})
        state->m_TextColor = text;
    return style;
}

// Sets a state's background to the skin image "GameSkin/<image>.png" (none
// for null), a reference the writer maps to the image's local id.
void SkinBackground(SerializedFileWriter& writer, GUIStyleState& state, const char* image)
{
    if (!image)
        return;
    // The joined name is a temporary that lives until the end of this statement, which is long
    // enough because FindLocalID only compares it.
    const int localID = FindLocalID("Texture2D", (std::string("GameSkin/") + image + ".png").c_str());
    // An image missing from the table leaves the state without a background, and no error is
    // logged.
    if (localID == 0)
        return;
    // The state's reference and the mapping must use the same id. An image used by several states,
    // such as "textfield on", is simply mapped again with the same numbers.
    state.m_Background.instanceID = ReferenceIDForLocalID(localID);
    writer.MapReference(ReferenceIDForLocalID(localID), 0, localID);
}

// Null means no image for that state. The two focused states are not covered, so a style that
// needs one sets it separately, as the text field does.
void SkinBackgrounds(SerializedFileWriter& writer, GUIStyle& style, const char* normal, const char* hover,
                     const char* active, const char* onNormal, const char* onHover, const char* onActive)
{
    SkinBackground(writer, style.m_Normal, normal);
    SkinBackground(writer, style.m_Hover, hover);
    SkinBackground(writer, style.m_Active, active);
    SkinBackground(writer, style.m_OnNormal, onNormal);
    SkinBackground(writer, style.m_OnHover, onHover);
    SkinBackground(writer, style.m_OnActive, onActive);
}

void AddSkin(SerializedFileWriter& writer, const BuiltinResourceTableRow& row)
{
    // The stored name is the form's default, "GameSkin", and not the row's name with its folder
    // and extension.
    SkinAssetForm form;
    // The script row is found by class and name in the same table, so the skin row may come before
    // or after it.
    const int scriptID = FindLocalID("MonoScript", "GUISkin");
    form.m_Script = PPtr<MonoScriptName>(ReferenceIDForLocalID(scriptID));
    writer.MapReference(ReferenceIDForLocalID(scriptID), 0, scriptID);
    const ColorRGBA light(0.9f, 0.9f, 0.9f, 1.0f);
    form.m_Box = SkinStyle("box", Offset(6, 6, 6, 6), Offset(4, 4, 4, 4), Offset(4, 4, 4, 4), kUpperCenter, light);
    // With the normal image alone, the box sets no other picture for hovering or pressing.
    SkinBackgrounds(writer, form.m_Box, "box", nullptr, nullptr, nullptr, nullptr, nullptr);
    form.m_Button =
        SkinStyle("button", Offset(6, 6, 6, 4), Offset(4, 4, 4, 4), Offset(6, 6, 3, 3), kMiddleCenter, light);
    // The last argument is "button active" again, so a pressed button has the same picture whether
    // it is on or off.
    SkinBackgrounds(writer, form.m_Button, "button", "button hover", "button active", "button on",
                    "button on hover", "button active");
    form.m_Toggle =
        SkinStyle("toggle", Offset(14, 0, 14, 0), Offset(4, 4, 4, 4), Offset(15, 0, 3, 0), kUpperLeft, light);
    // Negative overflow draws the image inside the control: it starts 1 pixel from the left and 4
    // from the top. With the border's fixed 14 pixels it ends at 1 + 14 = 15, which is where the
    // left padding of 15 starts the text.
    form.m_Toggle.m_Overflow = Offset(-1, 0, -4, 0);
    SkinBackgrounds(writer, form.m_Toggle, "toggle", "toggle hover", "toggle active", "toggle on",
                    "toggle on hover", "toggle on active");
    form.m_Label = SkinStyle("label", Offset(0, 0, 0, 0), Offset(4, 4, 4, 4), Offset(3, 3, 3, 3), kUpperLeft, light);
    // The label has no background call, so it is text only.
    form.m_Label.m_WordWrap = true;
    form.m_TextField =
        SkinStyle("textfield", Offset(3, 3, 3, 3), Offset(4, 4, 4, 4), Offset(3, 3, 3, 3), kUpperLeft, light);
    form.m_TextField.m_TextClipping = 1; // clip
    SkinBackgrounds(writer, form.m_TextField, "textfield", "textfield hover", nullptr, "textfield on", nullptr,
                    nullptr);
    // Gives the field that has keyboard focus the same picture as its "on" state.
    SkinBackground(writer, form.m_TextField.m_Focused, "textfield on");
    // Copied only after the images are set, so the text area gets the same backgrounds and
    // clipping, and their references are already mapped. Changes to the text field above this line
    // reach the text area too; only the name and word wrap differ.
    form.m_TextArea = form.m_TextField;
    form.m_TextArea.m_Name = "textarea";
    form.m_TextArea.m_WordWrap = true;
    form.m_Window = SkinStyle("window", Offset(8, 8, 18, 8), Offset(0, 0, 0, 0), Offset(8, 8, 20, 8), kUpperCenter,
                              ColorRGBA(1.0f, 1.0f, 1.0f, 1.0f));
    // The top padding of 20 keeps the contents below the title, while this offset lifts the title
    // itself to 20 - 18 = 2 pixels below the top edge.
    form.m_Window.m_ContentOffset = Vector2f(0.0f, -18.0f);
    SkinBackgrounds(writer, form.m_Window, "window", nullptr, nullptr, "window on", nullptr, nullptr);
    // Comes last, once every reference in the form has been mapped.
    writer.AddObject(row.localID, form);
}

// The text comes from GetBuiltinShaderText under the same name as the row, so a new shader row
// also needs a branch there. The path stays empty.
void AddShader(SerializedFileWriter& writer, const BuiltinResourceTableRow& row)
{
    ShaderAssetForm form;
    form.m_Name = row.name;
    form.m_Script = GetBuiltinShaderText(row.name);
    writer.AddObject(row.localID, form);
}

void AddMaterial(SerializedFileWriter& writer, const BuiltinResourceTableRow& row)
{
    MaterialAssetForm form;
    form.m_Name = row.name;
    for (const BuiltinMaterialShader& entry : kBuiltinMaterialShaders)
    {
        // strcmp returns nonzero for different names, so this skips every pair that belongs to
        // another material.
        if (std::strcmp(entry.material, row.name))
            continue;
        const int shaderID = FindLocalID("Shader", entry.shader);
        // When the shader is not in the table, the reference stays null and the material is still
        // written.
        if (shaderID != 0)
        {
            form.m_Shader = PPtr<ShaderName>(ReferenceIDForLocalID(shaderID));
            writer.MapReference(ReferenceIDForLocalID(shaderID), 0, shaderID);
        }
    }
    // The font's material draws from the font's own texture.
    if (!std::strcmp(row.name, "Arial.ttf"))
    {
        // Uses the font's positive reference id, and the next statement maps it. AddEntry maps the
        // same pair again for the font, so neither object depends on which of them is written
        // first.
        form.m_SavedProperties.m_TexEnvs[ShaderPropertyName("_MainTex")].m_Texture =
            PPtr<Texture>(kBuiltinFontTextureID);
        writer.MapReference(kBuiltinFontTextureID, 0, kBuiltinFontTextureID);
    }
    writer.AddObject(row.localID, form);
}

// The order of the tests matters where a class appears twice: the special name is tested before
// the general case, which would otherwise take its row. False means that the row was not added,
// and it stops the whole run.
bool AddEntry(SerializedFileWriter& writer, const BuiltinResourceTableRow& row)
{
    const char* name = row.className;
    // The 9 in the texture test below is the length of "GameSkin/" with its slash, so every
    // texture in that folder gets generated pixels and other textures are stored by name only.
    if (!std::strcmp(name, "Shader"))
        AddShader(writer, row);
    else if (!std::strcmp(name, "Texture2D") && !std::strncmp(row.name, "GameSkin/", 9))
        AddSkinTexture(writer, row);
    else if (!std::strcmp(name, "Texture2D"))
        AddNamed<NamedAssetForm<ClassID::Texture2D>>(writer, row);
    else if (!std::strcmp(name, "Material"))
        AddMaterial(writer, row);
    else if (!std::strcmp(name, "Font"))
    {
        FontAssetForm form;
        form.m_Name = row.name;
        if (!ReadDefaultFont(form))
        {
            // Logged here because the caller's message names only the class and not the file that
            // could not be read.
            ErrorString(std::string("WriteBuiltinResourceFiles: cannot read the default font ") +
                        KAVIO_DEFAULT_FONT_FILE);
            return false;
        }
        // Both mappings stand before AddObject, because FontAssetForm stores these two ids from
        // inside its Transfer.
        writer.MapReference(kBuiltinFontMaterialID, 0, kBuiltinFontMaterialID);
        writer.MapReference(kBuiltinFontTextureID, 0, kBuiltinFontTextureID);
        writer.AddObject(row.localID, form);
    }
    else if (!std::strcmp(name, "Mesh"))
    {
        // Any reason for refusal, an unknown name as well as an unregistered Mesh class, leads to
        // an entry with only the name, so a mesh row never ends the run.
        if (!AddLightVolumeMesh(writer, row))
            AddNamed<NamedAssetForm<ClassID::Mesh>>(writer, row);
    }
    else if (!std::strcmp(name, "MonoScript") && !std::strcmp(row.name, "GUISkin"))
    {
        MonoScriptAssetForm form;
        form.m_Name = row.name;
        // For this script the asset name and the class name are the same word.
        form.m_ClassName = row.name;
        writer.AddObject(row.localID, form);
    }
    else if (!std::strcmp(name, "MonoScript"))
        AddNamed<NamedAssetForm<ClassID::MonoScript>>(writer, row);
    else if (!std::strcmp(name, "MonoBehaviour") && !std::strcmp(row.name, "GameSkin/GameSkin.guiskin"))
        AddSkin(writer, row);
    else if (!std::strcmp(name, "MonoBehaviour"))
    {
        // Such a row stores no name and no script, just the null owner and the enabled flag.
        BehaviourAssetForm<ClassID::MonoBehaviour> form;
        writer.AddObject(row.localID, form);
    }
    else
        return false;
    return true;
}
} // namespace

// Compares the whole name exactly, so case and the ".shader" ending count. The result points to a
// built-in text that the caller does not free.
const char* GetBuiltinShaderText(const std::string& resourceName)
{
    if (resourceName == "Internal-ErrorShader.shader")
        return kInternalErrorShaderText;
    if (resourceName == "Internal-Clear.shader")
        return kInternalClearText;
    if (resourceName == "Sprites-Default.shader")
        return kSpritesDefaultText;
    if (resourceName == "Camera-DepthTexture.shader")
        return kCameraDepthTextureText;
    if (resourceName == "Camera-DepthNormalTexture.shader")
        return kCameraDepthNormalTextureText;
    if (resourceName == "Internal-PrePassLighting.shader")
        return kInternalPrePassLightingText;
    if (resourceName == "Internal-PrePassCollectShadows.shader")
        return kInternalPrePassCollectShadowsText;
    if (resourceName == "Internal-CombineDepthNormals.shader")
        return kInternalCombineDepthNormalsText;
    if (resourceName == "Shadow-ScreenBlur.shader")
        return kShadowScreenBlurText;
    if (resourceName == "Shadow-ScreenBlurRotated.shader")
        return kShadowScreenBlurRotatedText;
    if (resourceName == "Font.shader")
        return kFontText;
    if (resourceName == "Internal-GUITexture.shader")
        return kInternalGUITextureText;
    if (resourceName == "Internal-GUITextureBlit.shader")
        return kInternalGUITextureBlitText;
    if (resourceName == "Internal-GUITextureClip.shader")
        return kInternalGUITextureClipText;
    if (resourceName == "Internal-GUITextureClipText.shader")
        return kInternalGUITextureClipTextText;
    if (resourceName == "Internal-BlitCopy.shader")
        return kInternalBlitCopyText;
    if (resourceName == "Internal-Flare.shader")
        return kInternalFlareText;
    if (resourceName == "Internal-Halo.shader")
        return kInternalHaloText;
    // The terrain's shaders, which the data-folder writer stores with a
    // game's terrain data.
    if (resourceName == "TerrainEngine-FirstPass.shader")
        return kTerrainEngineFirstPassText;
    if (resourceName == "TerrainEngine-AddPass.shader")
        return kTerrainEngineAddPassText;
    if (resourceName == "Normal-Diffuse.shader")
        return kNormalDiffuseText;
    if (resourceName == "TerrainEngine-Details-BillboardWavingDoublePass.shader")
        return kTerrainEngineDetailsBillboardWavingDoublePassText;
    if (resourceName == "TerrainEngine-Details-Vertexlit.shader")
        return kTerrainEngineDetailsVertexlitText;
    if (resourceName == "TerrainEngine-Details-WavingDoublePass.shader")
        return kTerrainEngineDetailsWavingDoublePassText;
    if (resourceName == "TerrainEngine-BillboardTree.shader")
        return kTerrainEngineBillboardTreeText;
    // An empty text and not null for an unknown name, since AddShader assigns the result to a
    // std::string, which must not be given a null pointer.
    return "";
}

bool WriteBuiltinResourceFiles(const std::string& dataFolder)
{
    // An empty data folder means the current directory: "Resources" is used with no leading slash,
    // which would point to the file system's root. For "Data" the folder is "Data/Resources" and
    // the file prefix below is "Data/".
    const std::string folder = dataFolder.empty() ? std::string("Resources") : dataFolder + "/Resources";
    // Done first, so a folder that cannot be made is reported before any entry is built.
    if (!CreateDirectoryIfMissing(folder))
        return false;
    const std::string prefix = dataFolder.empty() ? std::string() : dataFolder + "/";

    SerializedFileWriter resources;
    const int count = GetBuiltinResourceTableSize();
    // The loop only collects objects. WriteToFile runs after the last row has succeeded, so a
    // failing row does not leave a half-filled default resource file.
    for (int i = 0; i < count; ++i)
    {
        const BuiltinResourceTableRow& row = GetBuiltinResourceTableRow(i);
        if (!AddEntry(resources, row))
        {
            ErrorString(std::string("WriteBuiltinResourceFiles: no stored form for class ") + row.className);
            return false;
        }
    }
    if (!resources.WriteToFile(prefix + kBuiltinResourcesFileName))
        return false;

    // Every table row went into the first file, so this one is written without objects; it still
    // has to be written for the function to succeed. If this last step fails, the first file stays
    // on disk.
    SerializedFileWriter extra;
    return extra.WriteToFile(prefix + kBuiltinExtraFileName);
}
