#pragma once

// The avatar builder: a live transform hierarchy and a HumanDescription
// become an avatar constant installed in an Avatar. A generic build records
// the skeleton, its poses, the path ids and, optionally, a root-motion chain;
// a human build first checks the description and the hierarchy (required
// bones, duplicates, the hips' parent, the ancestor order of the bones), then
// builds the human rig over the mapped bones. Every failure is one text,
// "AvatarBuilder '<root>': <why>", and leaves the avatar as it was.
//
// With the skeleton filter a listed transform whose parent is not listed
// hangs on its nearest listed ancestor (the skeleton operations expect every
// node after the first to have a parent); a transform with no listed
// ancestor is dropped, unless it plays a human bone, which fails the build
// with "Transform '%s' for human bone '%s' not found".
//
// A root-motion chain gets its pose (the avatar pose of its nodes) along
// with its skeleton, so that a stored avatar with root motion reads back.
//
// Main thread only: it reads live transforms.

#include <string>
#include <vector>

#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector3.h"

class Avatar;
class Transform;
namespace Kavio
{
class GameObject;
} // namespace Kavio

struct HumanLimit
{
    Vector3f m_Min = Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f m_Max = Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f m_Center = Vector3f(0.0f, 0.0f, 0.0f);
    float m_AxisLength = 0.0f;
    bool m_Custom = false; // the limit replaces the bone's default
};

struct HumanBone
{
    std::string m_TransformName;
    std::string m_HumanBoneName;
    HumanLimit m_Limit;
};

struct SkeletonBone
{
    std::string m_Name;
    Vector3f m_Position = Vector3f(0.0f, 0.0f, 0.0f);
    Quaternionf m_Rotation;
    Vector3f m_Scale = Vector3f(1.0f, 1.0f, 1.0f);
    bool m_Modified = false;
};

struct HumanDescription
{
    std::vector<HumanBone> m_Human;
    std::vector<SkeletonBone> m_Skeleton;
    float m_ArmTwist = 0.5f;
    float m_ForeArmTwist = 0.5f;
    float m_UpperLegTwist = 0.5f;
    float m_LegTwist = 0.5f;
    float m_ArmStretch = 0.05f;
    float m_LegStretch = 0.05f;
    float m_FeetSpacing = 0.0f;
    std::string m_RootMotionBoneName;
};

enum AvatarType
{
    kGenericAvatar = 2,
    kHumanAvatar = 3
};

struct AvatarBuildOptions
{
    bool readLivePose = false;
    bool filterBySkeleton = false;
};

namespace AvatarBuilder
{
struct NamedTransform
{
    std::string name;
    std::string path;
    Transform* transform = nullptr;
};

// Empty on success, when the avatar holds the new constant and table.
std::string BuildAvatar(Avatar& avatar, Kavio::GameObject& root, const HumanDescription& description,
                        AvatarType type, const AvatarBuildOptions& options);
bool CheckHumanDescription(const HumanDescription& description, std::string& error);
std::vector<NamedTransform> CollectTransforms(Transform& root, const std::vector<std::string>& filter);

// The managed operations: a new avatar, built and awakened, returned valid
// or not (the failure text is logged as an error).
Avatar* BuildHumanAvatar(Kavio::GameObject& root, const HumanDescription& description);
Avatar* BuildGenericAvatar(Kavio::GameObject& root, const std::string& rootMotionTransformName);
} // namespace AvatarBuilder
