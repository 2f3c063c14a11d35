/*
 * Reads the 'occlusion' description lines into the scene and its game objects, and later fills the
 * made SceneSettings from them. A data line loads its file and has the block checked at once, so a
 * bad file is reported at its own statement. Entry lines only record numbers and line numbers,
 * because the renderers and portals they stand for do not exist yet. The filling step sizes both
 * lists and then replaces each recorded number by the instance id of the object's component.
 */
#include "Tools/DataFolderWriter/WrittenOcclusion.h"

#include <algorithm>

#include "PlatformLayers/Linux/FileSystem.h"
#include "Runtime/Camera/SceneSettings.h"
#include "Runtime/Camera/Visibility/OcclusionData.h"
#include "Runtime/Camera/Visibility/OcclusionDataValidator.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/Utilities/Word.h"
#include "Runtime/Lighting/Effects/OcclusionPortal.h"
#include "Tools/DataFolderWriter/DataFolderWriter.h"
#include "Tools/DataFolderWriter/GameDescription.h"

namespace
{
// The reason the runtime would refuse the block, or empty.
std::string RefusalOf(const std::vector<uint8_t>& bytes)
{
    // The tests run from coarse to fine: a block must load before its status can be checked, and
    // have a good status before the validator walks it. The first failure gives the reason, and
    // the block is released whatever the outcome, as it was loaded for this check only.
    OcclusionData* block = LoadOcclusionDataFromMemory(bytes.data(), bytes.size(), nullptr);
    std::string reason;
    if (!block)
        reason = "it holds no occlusion-data block";
    else if (const OcclusionDataStatus status = CheckOcclusionData(block); status != kOcclusionDataOk)
        reason = Format("its block's version or form is refused (status %d)", int(status));
    else if (const OcclusionDataFault fault = ValidateOcclusionData(block); fault != kOcclusionFaultNone)
        reason = std::string("its block is refused by the validator: ") + GetOcclusionDataFaultName(fault);
    FreeOcclusionData(block, nullptr);
    return reason;
}

std::string DataLine(const std::vector<std::string>& w, SceneDescription& scene, const std::string& folder)
{
    WrittenOcclusionSettings& settings = scene.occlusion;
    if (settings.given)
        return "the scene's occlusion data is given already";
    if (w.size() != 3 && !(w.size() == 5 && w[3] == "renderers"))
        return "occlusion data is 'occlusion data FILE [renderers COUNT]'";
    if (w.size() == 5 && !ParseInt(w[4], 0, 1 << 20, settings.rendererCount))
        return "the renderer list's length is a whole number from 0 to 1048576";
    // A path starting with '/' is used as it stands; another is taken from the description's
    // folder. The emptiness test comes first because it guards the look at the first character.
    const std::string path = !w[2].empty() && w[2][0] == '/' ? w[2] : folder + "/" + w[2];
    std::string bytes;
    if (!ReadStringFromFile(bytes, path))
        return "the occlusion data file '" + path + "' cannot be read";
    settings.block.assign(bytes.begin(), bytes.end());
    if (const std::string refusal = RefusalOf(settings.block); !refusal.empty())
        return "the occlusion data file '" + path + "' cannot be used: " + refusal;
    // Set only after the block is accepted. FillWrittenSceneSettings ignores the stored bytes as
    // long as this is false.
    settings.given = true;
    return std::string();
}

std::string EntryLine(const std::vector<std::string>& w, SceneDescription& scene, int line)
{
    int entry = 0;
    if (w.size() != 3 || !ParseInt(w[2], 0, (1 << 20) - 1, entry))
        return "an object's occlusion entry is 'occlusion renderer N' or 'occlusion portal N' (0 to 1048575)";
    const bool renderer = w[1] == "renderer";
    // Renderer and portal entries are numbered apart, so renderer 3 and portal 3 can both be
    // given. Objects without an entry hold -1, which cannot equal a parsed number, since those
    // start at 0.
    for (const GameObjectDescription& other : scene.gameObjects)
        if ((renderer ? other.occlusion.renderer : other.occlusion.portal) == entry)
            return Format("the occlusion %s entry %d is given to '%s' already", w[1].c_str(), entry,
                          other.name.c_str());
    // The open game object is the last one of the scene; the caller has already made sure that one
    // is open.
    WrittenOcclusionEntries& entries = scene.gameObjects.back().occlusion;
    (renderer ? entries.renderer : entries.portal) = entry;
    (renderer ? entries.rendererLine : entries.portalLine) = line;
    return std::string();
}
} // namespace

bool IsOcclusionStatement(const std::string& keyword)
{
    return keyword == "occlusion";
}

std::string ReadOcclusionStatement(const std::vector<std::string>& w, SceneDescription& scene, bool inObject,
                                   const std::string& folder, int line)
{
    if (w.size() >= 2 && (w[1] == "renderer" || w[1] == "portal"))
    {
        if (!inObject)
            return "'occlusion " + w[1] + "' belongs to a game object";
        return EntryLine(w, scene, line);
    }
    if (w.size() >= 2 && w[1] == "data")
        return DataLine(w, scene, folder);
    return "occlusion is 'occlusion data FILE [renderers COUNT]', 'occlusion renderer N' or 'occlusion portal N'";
}

bool FillWrittenSceneSettings(Object& manager, const SceneDescription& scene,
                              const std::vector<Kavio::GameObject*>& gameObjects, std::string& problem,
                              int& problemLine)
{
    // The caller may pass any level manager: one of another class, or a scene without occlusion
    // data, counts as success and changes nothing.
    SceneSettings* settings = dynamic_cast<SceneSettings*>(&manager);
    if (!settings || !scene.occlusion.given)
        return true;
    settings->SetOcclusionDataBytes(scene.occlusion.block);
    int highestRenderer = -1, highestPortal = -1;
    for (const GameObjectDescription& desc : scene.gameObjects)
    {
        highestRenderer = std::max(highestRenderer, desc.occlusion.renderer);
        highestPortal = std::max(highestPortal, desc.occlusion.portal);
    }
    // With entries 0 and 4 given and no COUNT, the list is 5 long and entries 1 to 3 stay empty
    // references. With no entries at all, -1 + 1 makes it empty.
    const int rendererCount = scene.occlusion.rendererCount >= 0 ? scene.occlusion.rendererCount : highestRenderer + 1;
    settings->m_PVSObjectsArray.resize_initialized(size_t(rendererCount), PPtr<Renderer>());
    settings->m_PVSPortalsArray.resize_initialized(size_t(highestPortal + 1), PPtr<OcclusionPortal>());
    // Descriptions and made objects are paired by index, so both must be in the same order. On a
    // failure the block and the entries before it are already in the settings.
    for (size_t i = 0; i < scene.gameObjects.size() && i < gameObjects.size(); ++i)
    {
        const GameObjectDescription& desc = scene.gameObjects[i];
        const Kavio::GameObject& go = *gameObjects[i];
        if (desc.occlusion.renderer >= 0)
        {
            const Kavio::Component* renderer = go.QueryComponentByClassID(int(ClassID::Renderer));
            // An explicit COUNT can be smaller than the entries need: with a count of 3, entry 2
            // is the last that fits and entry 3 is refused. Portals need no such test, as their
            // list is sized from the highest entry.
            if (!renderer || desc.occlusion.renderer >= rendererCount)
            {
                problem = Format(renderer ? "game object '%s' names occlusion renderer entry %d, past the list's %d"
                                          : "game object '%s' names occlusion renderer entry %d but has no renderer",
                                 desc.name.c_str(), desc.occlusion.renderer, rendererCount);
                problemLine = desc.occlusion.rendererLine;
                return false;
            }
            settings->m_PVSObjectsArray[size_t(desc.occlusion.renderer)] = PPtr<Renderer>(renderer->GetInstanceID());
        }
        if (desc.occlusion.portal >= 0)
        {
            const Kavio::Component* portal = go.QueryComponentByClassID(int(ClassID::OcclusionPortal));
            if (!portal)
            {
                problem = Format("game object '%s' names occlusion portal entry %d but has no portal",
                                 desc.name.c_str(), desc.occlusion.portal);
                problemLine = desc.occlusion.portalLine;
                return false;
            }
            settings->m_PVSPortalsArray[size_t(desc.occlusion.portal)] = PPtr<OcclusionPortal>(portal->GetInstanceID());
        }
    }
    return true;
}
