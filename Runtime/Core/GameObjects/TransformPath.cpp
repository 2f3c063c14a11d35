/*
 * Resolves name paths to transforms and builds such paths back from a transform. Transform::Find
 * walks downward from a given transform, and hands a path with a leading '/' to
 * FindGameObjectByPath. That function tries the game objects in the manager's lists through
 * FindRootByName, which matches the first name and passes the remainder back to Find. The by-path
 * functions return only active transforms, whereas a relative Find also returns inactive ones.
 */
#include <cstring>
#include <string>

#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/Transform.h"

// Name paths: components separated by '/', ".." for the parent, a leading '/'
// for a search rooted among the active game objects. Names compare byte-wise.
// The relative lookup recurses once per path component and stops at a depth
// of 2000 (one global counter, main thread only).

namespace
{
int s_FindDepth = 0;
const int kMaxFindDepth = 2000;

// Ties the counter to the scope, so every return path of Find gives its level back.
struct FindDepthScope
{
    FindDepthScope() { ++s_FindDepth; }
    ~FindDepthScope() { --s_FindDepth; }
};

// The component is not terminated at its end, so the lengths are compared first. This keeps "Arm"
// from matching "Arm2".
bool NameMatches(const char* name, const char* component, size_t length)
{
    return std::strlen(name) == length && std::memcmp(name, component, length) == 0;
}
} // namespace

Transform* Transform::Find(Transform* transform, const char* path)
{
    FindDepthScope depth;
    if (s_FindDepth > kMaxFindDepth || !transform || !path)
        return nullptr;
    // An empty path means the transform itself, so a trailing slash is harmless: "Arm/" finds Arm.
    if (path[0] == '\0')
        return transform;
    if (path[0] == '/')
        return FindGameObjectByPath(path);
    // Only a whole ".." component means the parent. A name such as "..x" falls through to the
    // child search.
    if (path[0] == '.' && path[1] == '.')
    {
        Transform* parent = transform->GetParent();
        if (path[2] == '/')
            return parent ? Find(parent, path + 3) : nullptr;
        if (path[2] == '\0')
            return parent;
    }
    const char* slash = std::strchr(path, '/');
    const size_t length = slash ? size_t(slash - path) : std::strlen(path);
    for (int i = 0; i < transform->GetChildCount(); ++i)
    {
        Transform* child = transform->GetChildPtr(i);
        if (!child || !NameMatches(child->GetName(), path, length))
            continue;
        if (!slash)
            return child;
        // Siblings may share a name. If the first match lacks the rest of the path, the loop goes
        // on to the next one.
        if (Transform* found = Find(child, slash + 1))
            return found;
    }
    return nullptr;
}

Transform* FindRootByName(const char* remainder, GameObject& gameObject, bool rooted)
{
    const char* name = gameObject.GetName();
    const size_t length = std::strlen(name);
    // Compares the object's full name as a prefix and requires a component end after it. With the
    // path "Arm/Hand", an object named "Ar" fails because 'm' follows.
    if (std::strncmp(remainder, name, length) != 0 || (remainder[length] != '/' && remainder[length] != '\0'))
        return nullptr;
    Transform* transform = gameObject.QueryTransform();
    if (!transform)
        return nullptr;
    // A leading '/' in the path accepts only objects without a parent. Without it, the first name
    // may belong to an object at any depth.
    if (rooted && transform->GetParent())
        return nullptr;
    if (remainder[length] == '\0')
        return transform->IsActive() ? transform : nullptr;
    Transform* found = Transform::Find(transform, remainder + length + 1);
    return found && found->IsActive() ? found : nullptr;
}

Transform* FindGameObjectByPath(const char* path)
{
    if (!path)
        return nullptr;
    bool rooted = false;
    if (path[0] == '/')
    {
        rooted = true;
        ++path;
    }
    if (path[0] == '\0')
        return nullptr;
    Kavio::GameObjectManager& manager = GetGameObjectManager();
    // Tagged objects are searched before the other list, so they win when names are equal.
    List<Kavio::GameObjectListNode>* lists[2] = {&manager.m_TaggedNodes, &manager.m_ActiveNodes};
    for (List<Kavio::GameObjectListNode>* list : lists)
    {
        for (List<Kavio::GameObjectListNode>::iterator it = list->begin(); it != list->end(); ++it)
        {
            if (Transform* found = FindRootByName(path, *it->owner, rooted))
                return found;
        }
    }
    return nullptr;
}

// Prepends names while climbing and leaves the ancestor out: Hand under Arm under Body, with Body
// as ancestor, gives "Arm/Hand". A null ancestor, or one not on the chain, gives the path from the
// root, without a leading slash.
std::string Transform::BuildPathFromAncestor(const Transform& transform, const Transform* ancestor)
{
    std::string result;
    for (const Transform* walk = &transform; walk && walk != ancestor; walk = walk->GetParent())
        result = result.empty() ? std::string(walk->GetName()) : std::string(walk->GetName()) + "/" + result;
    return result;
}

void AppendPathComponent(std::string& path, const char* name)
{
    if (!path.empty())
        path += "/";
    path += name;
}
