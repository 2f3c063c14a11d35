#pragma once

// What the data-folder writer stores of text and screen GUI: a game object's
// TextMesh, GUIText and GUITexture with their settings. The description
// statements (GameDescription.h):
//
//   textmesh TEXT [anchor N] [alignment N] [charactersize X] [fontsize N]
//            [fontstyle N] [color R G B A] [richtext 0|1]
//                                   in an object: a TextMesh component showing TEXT with
//                                   the built-in font; anchor 0-8 (upper left ... lower
//                                   right), alignment 0-2, the world size multiplier, the
//                                   font size (0: the font's own) and style bits, the
//                                   colour in bytes
//   guitext TEXT [anchor N] [alignment N] [offset X Y] [fontsize N] [fontstyle N]
//           [color R G B A] [pixelcorrect 0|1]
//                                   in an object: a GUIText at the object's viewport
//                                   position with the built-in font and its material
//   guitexture TEXTURE [color R G B A] [inset X Y W H] [border L R T B]
//                                   in an object: a GUITexture of an earlier Texture2D
//                                   asset, its tint (floats, 0.5 leaves the texture as it
//                                   is), pixel inset and border widths
//
// A game object with a TextMesh whose renderer is given no material draws
// with the built-in font's material ("Arial.ttf"), as a TextMesh added to a
// game object gives its renderer the font's material.

#include <string>
#include <vector>

class Object;
struct GameObjectDescription;

struct TextMeshDescription
{
    std::string text;
    int anchor = 0;
    int alignment = 0;
    float characterSize = 1.0f;
    int fontSize = 0;
    int fontStyle = 0;
    unsigned char color[4] = {255, 255, 255, 255};
    bool richText = true;
};

struct GUITextDescription
{
    std::string text;
    int anchor = 0;
    int alignment = 0;
    float pixelOffset[2] = {0.0f, 0.0f};
    int fontSize = 0;
    int fontStyle = 0;
    unsigned char color[4] = {255, 255, 255, 255};
    bool pixelCorrect = true;
};

struct GUITextureDescription
{
    int texture = -1; // an asset of the scene
    float color[4] = {0.5f, 0.5f, 0.5f, 0.5f};
    float inset[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    int border[4] = {0, 0, 0, 0}; // left, right, top, bottom
};

struct WrittenTextSettings
{
    // One per component of each class on the game object, in their order.
    std::vector<TextMeshDescription> textMeshes;
    std::vector<GUITextDescription> guiTexts;
    std::vector<GUITextureDescription> guiTextures;
};

// Whether the keyword is one of the statements above.
bool IsTextStatement(const std::string& keyword);
// Reads one into the open game object of the scene (adding its component);
// empty when used, else the reason.
std::string ReadTextStatement(const std::vector<std::string>& w, struct SceneDescription& scene);

// A made component: the settings of the `index`th component of its class on
// the game object (nothing for other classes); `assets` the scene's.
void FillWrittenText(Object& component, const WrittenTextSettings& settings, int index,
                     const std::vector<Object*>& assets);

// The built-in material a renderer of the game object draws with when the
// description gives it none (null: none).
const char* BuiltinRendererMaterial(const GameObjectDescription& object);
