// The rendering unit's immediate texture draw: Graphics.DrawTexture draws a
// texture into a screen rectangle at once, under the matrices the script
// set, through the GUI's texture draw (nine-slice borders, the packed
// colour, the GUI texture material unless the script gives one). Main
// thread.

#include "Runtime/IMGUI/GUITexture.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Textures/Texture.h"
#include "artifacts/StandalonePlayerGenerated/BindingFrame.h"
#include "artifacts/StandalonePlayerGenerated/GraphicsUnit.h"

namespace KavioEngineGraphicsBindings
{
using Scripting::GetObjectArgument;

void Graphics_DrawTexture(const DrawTextureArguments* arguments)
{
    DrawGUITexture(arguments->screenRect, GetObjectArgument<Texture>(arguments->texture), arguments->sourceRect,
                   arguments->leftBorder, arguments->rightBorder, arguments->topBorder, arguments->bottomBorder,
                   arguments->color, GetObjectArgument<Material>(arguments->material));
}
} // namespace KavioEngineGraphicsBindings
