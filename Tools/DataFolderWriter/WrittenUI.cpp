/*
 * Reads the canvas and recttransform statements into the UI settings of a game object and later
 * copies them to the made components. An object has one set of UI settings, so a repeated
 * statement overwrites the values it names and keeps the others. The component's class is added to
 * the object after every option has been read, while the settings are written during parsing.
 */
#include "Tools/DataFolderWriter/WrittenUI.h"

#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/RectTransform.h"
#include "Tools/DataFolderWriter/DataFolderWriter.h"
#include "Tools/DataFolderWriter/GameDescription.h"

namespace
{
// `count` numbers from word `first` on.
bool ReadNumbers(const std::vector<std::string>& w, size_t first, size_t count, float* out)
{
    for (size_t i = 0; i < count; ++i)
        if (first + i >= w.size() || !ParseFloat(w[first + i], out[i]))
            return false;
    return true;
}

std::string CanvasStatement(const std::vector<std::string>& w, GameObjectDescription& object)
{
    WrittenUISettings& ui = object.ui;
    // The two names are tried before the number. Any other word must be an integer from -1000 to
    // 1000, which is stored without checking that it is a known render mode.
    if (w[1] == "overlay")
        ui.canvasRenderMode = kCanvasScreenOverlay;
    else if (w[1] == "world")
        ui.canvasRenderMode = kCanvasWorldSpace;
    else if (!ParseInt(w[1], -1000, 1000, ui.canvasRenderMode))
        return "a canvas is 'overlay', 'world' or a render mode number";
    // Options come in pairs of name and value, hence the step of two. A trailing 'alpha' without a
    // number is refused by ReadNumbers.
    for (size_t i = 2; i < w.size(); i += 2)
    {
        if (w[i] != "alpha" || !ReadNumbers(w, i + 1, 1, &ui.canvasAlpha) || ui.canvasAlpha < 0.0f ||
            ui.canvasAlpha > 1.0f)
            return "a canvas's option is 'alpha' and a number from 0 to 1";
    }
    object.components.push_back(int(ClassID::Canvas));
    return std::string();
}

std::string RectTransformStatement(const std::vector<std::string>& w, GameObjectDescription& object)
{
    WrittenUISettings& ui = object.ui;
    // The loop has no step of its own because the options differ in length: 'anchors' uses five
    // words with its name, the others three. A bare 'recttransform' skips the loop and adds the
    // component with the current settings.
    for (size_t i = 1; i < w.size();)
    {
        // The first two numbers are the minimum corner and the next two the maximum: 'anchors 0 0
        // 1 1' sets (0, 0) and (1, 1).
        if (w[i] == "anchors" && ReadNumbers(w, i + 1, 2, ui.anchorMin) && ReadNumbers(w, i + 3, 2, ui.anchorMax))
            i += 5;
        else if (w[i] == "position" && ReadNumbers(w, i + 1, 2, ui.position))
            i += 3;
        else if (w[i] == "size" && ReadNumbers(w, i + 1, 2, ui.sizeDelta))
            i += 3;
        else if (w[i] == "pivot" && ReadNumbers(w, i + 1, 2, ui.pivot))
            i += 3;
        else
            return "a rect transform's options are 'anchors' with four numbers, 'position', 'size' and 'pivot' "
                   "with two";
    }
    object.components.push_back(int(ClassID::RectTransform));
    return std::string();
}
} // namespace

bool IsUIStatement(const std::string& keyword)
{
    return keyword == "canvas" || keyword == "recttransform";
}

// A null object means that no game object is open. The size test for 'canvas' is needed because
// CanvasStatement reads w[1] at once, whereas RectTransformStatement checks the size itself.
std::string ReadUIStatement(const std::vector<std::string>& w, GameObjectDescription* object)
{
    if (!object)
        return "'" + w[0] + "' belongs to a game object";
    if (w[0] == "canvas")
        return w.size() < 2 ? "'canvas' needs its render mode" : CanvasStatement(w, *object);
    return RectTransformStatement(w, *object);
}

// Goes by the real type of the component, so each class takes just its own part of the shared
// settings and other components are left unchanged. Values that no statement gave are written as
// well, from the defaults in the settings.
void FillWrittenUI(Object& component, const WrittenUISettings& settings)
{
    // The classes as the UI module registers them (placeholders of their ids
    // store nothing).
    if (Canvas* canvas = dynamic_cast<Canvas*>(&component))
    {
        canvas->SetRenderMode(settings.canvasRenderMode);
        canvas->SetAlpha(settings.canvasAlpha);
    }
    else if (RectTransform* found = dynamic_cast<RectTransform*>(&component))
    {
        RectTransform& rect = *found;
        rect.SetAnchorMin(Vector2f(settings.anchorMin[0], settings.anchorMin[1]));
        rect.SetAnchorMax(Vector2f(settings.anchorMax[0], settings.anchorMax[1]));
        rect.SetPosition(Vector2f(settings.position[0], settings.position[1]));
        rect.SetSizeDelta(Vector2f(settings.sizeDelta[0], settings.sizeDelta[1]));
        rect.SetPivot(Vector2f(settings.pivot[0], settings.pivot[1]));
    }
}
