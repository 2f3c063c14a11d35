/*
 * Reads avatar lines into the scene's last asset and, once the game objects exist, builds the
 * avatars from them. The reading step stores only names, which FillWrittenAvatars then resolves
 * against the made objects before calling the avatar builder. Both steps report failure as text,
 * and building stops at the first avatar that fails.
 */
#include "Tools/DataFolderWriter/WrittenAvatars.h"

#include "Runtime/Animator/Avatar.h"
#include "Runtime/Animator/AvatarBuilder.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/Transform.h"
#include "Tools/DataFolderWriter/DataFolderWriter.h"
#include "Tools/DataFolderWriter/GameDescription.h"

namespace
{
// Adds the transform itself before its children, so a parent comes ahead of its descendants: a
// root with children A and C, where A has a child B, gives root, A, B, C. The pose stored is the
// local one, relative to the parent.
void DescribeSkeleton(Transform& transform, HumanDescription& description)
{
    SkeletonBone bone;
    bone.m_Name = transform.GetGameObject().GetName();
    bone.m_Position = transform.GetLocalPosition();
    bone.m_Rotation = transform.GetLocalRotation();
    bone.m_Scale = transform.GetLocalScale();
    description.m_Skeleton.push_back(bone);
    for (int c = 0; c < transform.GetChildCount(); ++c)
        DescribeSkeleton(transform.GetChild(c), description);
}
} // namespace

bool IsAvatarStatement(const std::string& keyword)
{
    return keyword == "avatar" || keyword == "humanbone";
}

std::string ReadAvatarStatement(const std::vector<std::string>& w, SceneDescription& scene, int openClass)
{
    // The line is applied to the last shared asset, so `openClass` must be the class of that
    // asset.
    if (openClass != int(ClassID::Avatar) || scene.sharedAssets.empty())
        return "'" + w[0] + "' belongs to an Avatar asset";
    AvatarAssetDescription& avatar = scene.sharedAssets.back().avatar;
    if (w[0] == "avatar")
    {
        // The word counts decide the form: 'avatar generic Hero rootmotion Hips' has five words,
        // with the root in w[2] and the root-motion transform in w[4]. The human form takes
        // exactly three.
        const bool generic = w.size() >= 3 && w[1] == "generic";
        const bool human = w.size() == 3 && w[1] == "human";
        if (avatar.given)
            return "the avatar is described already";
        if (human || (generic && w.size() == 3))
            ;
        else if (!(generic && w.size() == 5 && w[3] == "rootmotion"))
            return "'avatar generic OBJECT [rootmotion TRANSFORM]' or 'avatar human OBJECT'";
        avatar.given = true;
        avatar.human = human;
        avatar.root = w[2];
        if (w.size() == 5)
            avatar.rootMotion = w[4];
        return std::string();
    }
    if (w.size() != 3)
        return "'humanbone BONE TRANSFORM'";
    avatar.bones.emplace_back(w[1], w[2]);
    return std::string();
}

bool FillWrittenAvatars(const SceneDescription& scene, const std::vector<Object*>& assets,
                        const std::vector<Kavio::GameObject*>& gameObjects, std::string& problem)
{
    // Assets and descriptions are matched by index, as are the game objects below, so the made
    // lists must keep the scene's order.
    for (size_t i = 0; i < assets.size() && i < scene.sharedAssets.size(); ++i)
    {
        Avatar* avatar = dynamic_cast<Avatar*>(assets[i]);
        const AvatarAssetDescription& desc = scene.sharedAssets[i].avatar;
        if (!avatar || !desc.given)
            continue;
        Kavio::GameObject* root = nullptr;
        // Stops at the first made object with the name, so among objects of the same name the
        // earlier one is used.
        for (size_t g = 0; g < gameObjects.size() && g < scene.gameObjects.size() && !root; ++g)
            if (scene.gameObjects[g].name == desc.root)
                root = gameObjects[g];
        if (!root || !root->QueryTransform())
        {
            problem = "avatar '" + scene.sharedAssets[i].name + "': no game object '" + desc.root + "'";
            return false;
        }
        HumanDescription description;
        AvatarBuildOptions options;
        if (desc.human)
        {
            for (const auto& [bone, transform] : desc.bones)
            {
                HumanBone entry;
                entry.m_HumanBoneName = bone;
                entry.m_TransformName = transform;
                description.m_Human.push_back(entry);
            }
            DescribeSkeleton(*root->QueryTransform(), description);
            // Set only here, where DescribeSkeleton has just filled the skeleton list; a generic
            // avatar leaves that list empty.
            options.filterBySkeleton = true;
        }
        else
            description.m_RootMotionBoneName = desc.rootMotion;
        const std::string error = AvatarBuilder::BuildAvatar(*avatar, *root, description,
                                                             desc.human ? kHumanAvatar : kGenericAvatar, options);
        if (!error.empty())
        {
            problem = "avatar '" + scene.sharedAssets[i].name + "': " + error;
            return false;
        }
    }
    return true;
}
