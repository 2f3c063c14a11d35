/*
 * Reads a 'networkview' description line into the open game object's settings and later carries
 * those settings over to the made NetworkView. The reading step checks the words and queues the
 * component's class id; the filling step searches the finished game object for its view, script
 * and Transform, so it has to run once the components exist. A prefab's GUID is derived from its
 * name alone, so equal names give equal GUIDs.
 */
#include "Tools/DataFolderWriter/WrittenNetwork.h"

#include <cstdlib>

#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/Transform.h"
#include "Runtime/Network/NetworkView.h"
#include "Tools/DataFolderWriter/DataFolderWriter.h"

bool IsNetworkStatement(const std::string& keyword)
{
    return keyword == "networkview";
}

std::string ReadNetworkStatement(const std::vector<std::string>& w, GameObjectDescription* object)
{
    if (!object)
        return "'" + w[0] + "' belongs to a game object";
    if (object->network.present)
        return "a game object has one network view";
    if (w.size() < 2)
        return "a network view names its scene view id";
    char* end = nullptr;
    const unsigned long id = std::strtoul(w[1].c_str(), &end, 10);
    // strtoul stops at the first character it cannot use, so '12x' leaves a rest in end and is
    // refused. An empty word would parse as 0 and needs its own test.
    if (w[1].empty() || *end || id > 16383)
        return "a scene view id is a number from 1 to 16383 (0 for none)";
    WrittenNetworkSettings settings;
    // The whole struct replaces the object's at the end, so the prefab mark is carried over first.
    // Until then a refused option leaves the object untouched.
    settings.prefab = object->network.prefab;
    settings.present = true;
    settings.sceneID = unsigned(id);
    for (size_t i = 2; i < w.size(); ++i)
    {
        if (w[i] == "off")
            settings.stateSynchronization = 0;
        else if (w[i] == "delta")
            settings.stateSynchronization = 1;
        else if (w[i] == "unreliable")
            settings.stateSynchronization = 2;
        else if (w[i] == "observe" && i + 1 < w.size() && w[i + 1] == "script")
        {
            settings.observeScript = true;
            ++i;
        }
        else
            return "unknown network view option '" + w[i] + "'";
    }
    object->network = settings;
    object->components.push_back(int(ClassID::NetworkView));
    return std::string();
}

KavioGUID WrittenPrefabGUID(const std::string& name)
{
    KavioGUID guid;
    for (int part = 0; part < 4; ++part)
    {
        // Each part starts from a different basis, so the four words differ even for an empty
        // name; the product wraps at 32 bits.
        uint32_t hash = 2166136261u ^ uint32_t(part);
        for (unsigned char c : name)
            hash = (hash ^ c) * 16777619u;
        guid.data[part] = hash;
    }
    return guid;
}

void FillWrittenNetwork(Object& object, const WrittenNetworkSettings& settings)
{
    if (!settings.present || !object.IsDerivedFrom(int(ClassID::GameObject)))
        return;
    Kavio::GameObject& gameObject = static_cast<Kavio::GameObject&>(object);
    NetworkView* view = nullptr;
    Kavio::Component* script = nullptr;
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        Kavio::Component* component = gameObject.GetComponentPtrAtIndex(i);
        // The first view and the first script in component order are taken.
        if (!view && component && component->IsDerivedFrom(int(ClassID::NetworkView)))
            view = static_cast<NetworkView*>(component);
        if (!script && component && component->IsDerivedFrom(int(ClassID::MonoBehaviour)))
            script = component;
    }
    if (!view)
        return;
    view->SetStateSynchronization(settings.stateSynchronization);
    view->SetObserved(settings.observeScript ? script : static_cast<Kavio::Component*>(gameObject.QueryTransform()));
    // Written without a network manager: the id goes in as stored.
    view->SetViewIDForWriting(settings.sceneID ? NetworkViewID::Scene(settings.sceneID, 0) : NetworkViewID());
}
