#pragma once

// What the data-folder writer stores of the UI canvas: a game object's
// Canvas and RectTransform, given by the description statements
// (GameDescription.h), each applied through the component's own setters:
//
//   canvas overlay|world|MODE [alpha A]
//                   in an object: a Canvas of that render mode (0 overlay,
//                   1 world space, other numbers as they are) and alpha
//   recttransform [anchors MINX MINY MAXX MAXY] [position X Y] [size W H] [pivot X Y]
//                   in an object: a RectTransform with those fields (the
//                   others keep the class's defaults)
//
// A renderer of the canvas is a plain "component UIRenderer": its geometry
// comes at run time.

#include <string>
#include <vector>

class Object;
struct GameObjectDescription;

struct WrittenUISettings
{
    int canvasRenderMode = 1;
    float canvasAlpha = 1.0f;
    float anchorMin[2] = {0.5f, 0.5f};
    float anchorMax[2] = {0.5f, 0.5f};
    float position[2] = {0.0f, 0.0f};
    float sizeDelta[2] = {100.0f, 100.0f};
    float pivot[2] = {0.5f, 0.5f};
};

bool IsUIStatement(const std::string& keyword);
// Reads one into the game object (null: none is open). Empty when used,
// else the reason.
std::string ReadUIStatement(const std::vector<std::string>& w, GameObjectDescription* object);
// A made component: the settings of its kind (nothing for other classes).
void FillWrittenUI(Object& component, const WrittenUISettings& settings);
