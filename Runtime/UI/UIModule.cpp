/*
 * Registration is delegated: a class's callbacks stay in its own source file.
 */
#include "Runtime/UI/UIModule.h"

#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/RectTransform.h"
#include "Runtime/UI/UIRenderer.h"

void RegisterUIModule()
{
    RegisterUIRendererClass();
    RegisterRectTransformClass();
    RegisterCanvasClass();
}
