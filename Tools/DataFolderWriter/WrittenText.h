#pragma once

// What the data-folder writer stores of text: a game object's TextMesh with
// its text and settings. The description statement (GameDescription.h):
//
//   textmesh TEXT [anchor N] [alignment N] [charactersize X] [fontsize N]
//            [fontstyle N] [color R G B A] [richtext 0|1]
//                                   in an object: a TextMesh component showing TEXT with
//                                   the built-in font; anchor 0-8 (upper left ... lower
//                                   right), alignment 0-2, the world size multiplier, the
//                                   font size (0: the font's own) and style bits, the
//                                   colour in bytes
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

struct WrittenTextSettings
{
    // One per TextMesh component of the game object, in their order.
    std::vector<TextMeshDescription> textMeshes;
};

// Whether the keyword is one of the statements above.
bool IsTextStatement(const std::string& keyword);
// Reads one into the open game object (adding its component); empty when
// used, else the reason.
std::string ReadTextStatement(const std::vector<std::string>& w, GameObjectDescription& object);

// A made component: the settings of the `index`th component of its class on
// the game object (nothing for other classes).
void FillWrittenText(Object& component, const WrittenTextSettings& settings, int index);

// The built-in material a renderer of the game object draws with when the
// description gives it none (null: none).
const char* BuiltinRendererMaterial(const GameObjectDescription& object);
