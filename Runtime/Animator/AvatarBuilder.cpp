/*
 * Turns a live transform hierarchy and a HumanDescription into an avatar constant and installs it
 * in an Avatar. PrepareBuild validates the input and yields a list of transforms in which parents
 * come before children. BuildAvatar then works by position in that list: skeleton node i, pose
 * entry i, name id i and entry i of the bone maps all belong to list[i], so the list must not be
 * reordered once the skeleton is made. The smaller human and root-motion skeletons number their
 * nodes differently and are matched to the main one through path ids. Failures travel as text, an
 * empty string meaning success, and the avatar is written only by the closing SetAvatarConstant
 * call.
 */
#include "Runtime/Animator/AvatarBuilder.h"

#include <map>

#include "Runtime/Animator/Avatar.h"
#include "Runtime/Animator/Core/BlobAllocators.h"
#include "Runtime/Animator/Core/CRC32OfString.h"
#include "Runtime/Animator/Core/Human.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/Transform.h"
#include "Runtime/Core/Utilities/LogAssert.h"

using AvatarBuilder::NamedTransform;

namespace
{
constexpr UInt32 kBuilderChunkSize = 30720;
// Pi / 180: limits arrive in degrees and are stored in radians.
constexpr float kBuilderDegreesToRadians = 0.017453292f;

typedef std::vector<NamedTransform> TransformList;

// Inserted text is not scanned again, so a transform named "a%sb" appears unchanged in the
// message. A placeholder beyond the third is copied as it stands, and one without an argument
// becomes empty.
std::string Format(const char* pattern, const std::string& a, const std::string& b = std::string(),
                   const std::string& c = std::string())
{
    // The patterns hold up to three "%s", filled in order.
    std::string out;
    const std::string* args[] = {&a, &b, &c};
    int next = 0;
    for (const char* p = pattern; *p; ++p)
    {
        if (p[0] == '%' && p[1] == 's' && next < 3)
        {
            out += *args[next++];
            ++p;
        }
        else
            out += *p;
    }
    return out;
}

const char* NameOf(const Transform& transform)
{
    return transform.GetGameObject().GetName();
}

// An empty path stands for the top of the hierarchy, so its children get no leading slash: "" and
// "Hips" give "Hips", then "Hips" and "Spine" give "Hips/Spine".
std::string AppendPath(const std::string& path, const std::string& name)
{
    return path.empty() ? name : path + "/" + name;
}

std::string LastPathComponent(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Returns the first match at or after `from`, or -1. Names need not be unique in a hierarchy, so
// with duplicates the transform met first in the depth-first walk wins.
int FindTransformIndex(const TransformList& list, const std::string& name, size_t from = 0)
{
    for (size_t i = from; i < list.size(); ++i)
        if (list[i].name == name)
            return int(i);
    return -1;
}

// Compares pointers instead of names, so transforms that share a name are still told apart.
int FindIndexOfTransform(const TransformList& list, const Transform* transform)
{
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].transform == transform)
            return int(i);
    return -1;
}

// The result points into description.m_Human and is valid only while that vector is unchanged. The
// first entry with the name wins.
const HumanBone* FindHumanBone(const HumanDescription& description, const std::string& boneName)
{
    for (const HumanBone& bone : description.m_Human)
        if (bone.m_HumanBoneName == boneName)
            return &bone;
    return nullptr;
}

// Goes from bone number to bone name, to the description's entry, to the listed transform. Null
// means that the bone has no entry or that its transform is not in `list`, so the answer can
// differ between the filtered and the unfiltered list.
Transform* FindHumanBoneTransform(int bone, const HumanDescription& description, const TransformList& list)
{
    const HumanBone* entry = FindHumanBone(description, BoneName(bone));
    if (!entry)
        return nullptr;
    const int index = FindTransformIndex(list, entry->m_TransformName);
    return index < 0 ? nullptr : list[size_t(index)].transform;
}

// The parent bone of any of the 54 bones: the body table, or the finger
// chain (proximal on its hand, the others on the phalanx before).
int ParentBone(int bone)
{
    if (bone < human::kBoneCount)
        return HumanBoneParent(bone);
    const bool left = bone < human::kRightFingerBoneStart;
    const int fingerBone = bone - (left ? human::kLeftFingerBoneStart : human::kRightFingerBoneStart);
    // Fingers come in runs of three. Finger bone 3 gives 3 % 3 == 0 and hangs on the hand, while 4
    // and 5 hang on 3 and 4.
    if (fingerBone % 3 == 0)
        return left ? human::kLeftHand : human::kRightHand;
    return bone - 1;
}

// Tests run from the most basic to the most specific, and the first failure sets `error` and ends
// the check. `list` must be the list the skeleton will be built from, because a bone that exists
// in the hierarchy but was filtered out has to fail here.
bool CheckHumanHierarchy(const HumanDescription& description, const TransformList& list, std::string& error)
{
    for (int bone = 0; bone < human::kBoneCount; ++bone)
    {
        if (!IsRequiredBone(bone))
            continue;
        const HumanBone* entry = FindHumanBone(description, HumanBoneName(bone));
        if (!entry)
        {
            error = Format("Required human bone '%s' not found", HumanBoneName(bone));
            return false;
        }
        if (FindTransformIndex(list, entry->m_TransformName) < 0)
        {
            error = Format("Transform '%s' for human bone '%s' not found", entry->m_TransformName, HumanBoneName(bone));
            return false;
        }
    }
    if (Transform* hips = FindHumanBoneTransform(human::kHips, description, list))
    {
        // CreateHumanSkeleton gives its extra node 0 the id of the hips' parent node, so the hips
        // may not be the top transform and their parent must be among the listed names.
        Transform* parent = hips->GetParent();
        if (!parent)
        {
            error = Format("Hips bone '%s' must have a parent", NameOf(*hips));
            return false;
        }
        if (FindTransformIndex(list, NameOf(*parent)) < 0)
        {
            error = Format("Hips bone parent '%s' must be included in the HumanDescription Skeleton", NameOf(*parent));
            return false;
        }
    }
    // This pass covers optional bones and fingers too. Bones without a transform are skipped,
    // since the required ones were already refused above.
    for (int bone = 0; bone < human::kAllBoneCount; ++bone)
    {
        Transform* t = FindHumanBoneTransform(bone, description, list);
        if (!t)
            continue;
        int p = ParentBone(bone);
        // Climbs past optional bones to the nearest required one, because an optional parent may
        // be unmapped and would leave nothing to compare with. A negative result means there is no
        // required bone above, as at the top of the bone tree.
        while (p >= 0 && !IsRequiredBone(p))
            p = ParentBone(p);
        if (p < 0)
            continue;
        Transform* pt = FindHumanBoneTransform(p, description, list);
        if (pt && pt != t && !t->IsChildOf(*pt))
        {
            error = Format("Transform '%s' is not an ancestor of '%s'", NameOf(*pt), NameOf(*t));
            return false;
        }
    }
    return true;
}

// Depth-first, adding a transform before its children. The skeleton builders rely on this order: a
// parent's index is lower than its child's.
void CollectInto(Transform& transform, const std::string& path, const std::vector<std::string>& filter,
                 TransformList& list)
{
    const std::string name = NameOf(transform);
    bool keep = filter.empty();
    for (size_t i = 0; !keep && i < filter.size(); ++i)
        keep = filter[i] == name;
    if (keep)
        list.push_back(NamedTransform {name, path, &transform});
    // Children are visited even when this transform was not kept, so a listed transform below an
    // unlisted one is still found, and its path still contains the unlisted name.
    for (int c = 0; c < transform.GetChildCount(); ++c)
    {
        Transform& child = transform.GetChild(c);
        CollectInto(child, AppendPath(path, NameOf(child)), filter, list);
    }
}

// Leaves out the topmost transform's name: for Top/Body/Arm the result is "Body/Arm", and for Top
// itself it is empty.
std::string PathFromTop(Transform& transform)
{
    std::string path;
    for (Transform* t = &transform; t && t->GetParent(); t = t->GetParent())
        path = path.empty() ? std::string(NameOf(*t)) : std::string(NameOf(*t)) + "/" + path;
    return path;
}

// The first listed ancestor's entry: with the skeleton filter a parent may
// be left out, and its child then hangs on the nearest ancestor kept.
int ListedParent(const TransformList& list, const Transform& transform)
{
    for (Transform* parent = transform.GetParent(); parent; parent = parent->GetParent())
    {
        const int index = FindIndexOfTransform(list, parent);
        if (index >= 0)
            return index;
    }
    return -1;
}

// Entries after the first without a listed ancestor cannot hang in the
// skeleton: they are dropped (the hierarchy check has already refused those
// that play a human bone).
void DropUnparented(TransformList& list)
{
    TransformList kept;
    for (size_t i = 0; i < list.size(); ++i)
        if (i == 0 || ListedParent(list, *list[i].transform) >= 0)
            kept.push_back(list[i]);
    list.swap(kept);
}

bool PlaysHumanBone(const HumanDescription& description, const std::string& name)
{
    for (const HumanBone& bone : description.m_Human)
        if (bone.m_TransformName == name)
            return true;
    return false;
}

// Vector3 has no fourth component, so the position gets 0 there and the scale gets the neutral
// factor 1.
xform MakeXform(const Vector3f& position, const Quaternionf& rotation, const Vector3f& scale)
{
    return xform(float4(position.x, position.y, position.z, 0.0f), float4(rotation.x, rotation.y, rotation.z, rotation.w),
                 float4(scale.x, scale.y, scale.z, 1.0f));
}

// Copies the local values as they are at the time of the call. `pose` must belong to a skeleton
// with one node for each list entry.
void ReadTransformPose(SkeletonPose& pose, const TransformList& list)
{
    for (size_t i = 0; i < list.size(); ++i)
    {
        const Transform& t = *list[i].transform;
        pose.m_X[i] = MakeXform(t.GetLocalPosition(), t.GetLocalRotation(), t.GetLocalScale());
    }
}

// Overwrites pose entries with the description's values, matched by name. Without `force` only
// entries marked m_Modified count. Entries that match no listed transform are ignored, and when
// two later entries share a name the last one stays.
void ApplySkeletonBones(const HumanDescription& description, SkeletonPose& pose, const TransformList& list, bool force)
{
    if (description.m_Skeleton.empty() || list.empty())
        return;
    // The first skeleton entry may only describe the first listed transform, and the later entries
    // search from index 1. A child that shares the root's name therefore cannot overwrite the
    // root's pose.
    const SkeletonBone& first = description.m_Skeleton[0];
    if ((force || first.m_Modified) && first.m_Name == list[0].name)
        pose.m_X[0] = MakeXform(first.m_Position, first.m_Rotation, first.m_Scale);
    for (size_t e = 1; e < description.m_Skeleton.size(); ++e)
    {
        const SkeletonBone& bone = description.m_Skeleton[e];
        if (!force && !bone.m_Modified)
            continue;
        const int k = FindTransformIndex(list, bone.m_Name, 1);
        if (k >= 0)
            pose.m_X[k] = MakeXform(bone.m_Position, bone.m_Rotation, bone.m_Scale);
    }
}

// Writes into map[j] the bone that list[j] plays, counted from firstBone: the first left finger
// bone is stored as 0, not as its number among all bones. `map` must be as long as `list` and
// filled with -1 beforehand, since unmatched entries are left alone. A result of 0 tells the
// caller that the hand is absent.
int MapBones(const HumanDescription& description, const TransformList& list, std::vector<SInt32>& map, int firstBone,
             int count)
{
    int mapped = 0;
    for (int b = 0; b < count; ++b)
    {
        const HumanBone* entry = FindHumanBone(description, BoneName(firstBone + b));
        if (!entry)
            continue;
        for (size_t j = 0; j < list.size(); ++j)
            if (list[j].name == entry->m_TransformName)
            {
                map[j] = b;
                ++mapped;
            }
    }
    return mapped;
}

// Marks `node`, its ancestors and `stop` itself. If `stop` is not on the way up, or is -1, the
// walk ends at the root instead.
void SelectAncestors(const Skeleton& skeleton, std::vector<bool>& selected, int node, int stop)
{
    for (int n = node; n >= 0; n = skeleton.m_Node[n].m_ParentId)
    {
        selected[size_t(n)] = true;
        if (n == stop)
            break;
    }
}

// Keeps the mapped bones and the nodes between them and the hips, behind an extra node 0 for the
// hips' parent. Take Root, Hips, Spine, Helper, Chest in one chain with Helper unmapped: four
// nodes are selected, five are created, and their axes ids are -1, 0, 1, -1, 2.
Skeleton* CreateHumanSkeleton(const Skeleton& skeleton, const std::vector<SInt32>& body,
                              const std::vector<SInt32>& left, const std::vector<SInt32>& right,
                              BlobAllocator& allocator)
{
    const size_t count = skeleton.m_Count;
    int hips = -1;
    UInt32 mapped = 0;
    for (size_t j = 0; j < count; ++j)
    {
        if (body[j] == human::kHips)
            hips = int(j);
        // Adds one per map, while `axes` below advances once per node. The totals agree only if no
        // node sits in two maps; CheckHumanDescription refuses a transform name used for two
        // bones.
        mapped += (body[j] != -1) + (left[j] != -1) + (right[j] != -1);
    }
    std::vector<bool> selected(count, false);
    for (size_t j = 0; j < count; ++j)
        if (body[j] != -1 || left[j] != -1 || right[j] != -1)
            SelectAncestors(skeleton, selected, int(j), hips);
    UInt32 selectedCount = 0;
    for (bool s : selected)
        selectedCount += s;
    // One node more than selected, for the hips' parent at index 0; one axes entry for each mapped
    // bone.
    Skeleton* human = CreateSkeleton(selectedCount + 1, mapped, allocator);
    const int hipsParent = hips >= 0 ? skeleton.m_Node[hips].m_ParentId : -1;
    human->m_ID[0] = hipsParent >= 0 ? skeleton.m_ID[hipsParent] : 0;
    human->m_Node[0].m_ParentId = -1;
    human->m_Node[0].m_AxesId = -1;
    UInt32 k = 1;
    SInt32 axes = 0;
    for (size_t j = 0; j < count; ++j)
    {
        if (!selected[j])
            continue;
        human->m_ID[k] = skeleton.m_ID[j];
        const int parent = skeleton.m_Node[j].m_ParentId;
        // Count the nodes written so far only: FindNodeById searches them all.
        int found = -1;
        if (parent >= 0)
            for (UInt32 n = 0; n < k && found < 0; ++n)
                if (human->m_ID[n] == skeleton.m_ID[parent])
                    found = int(n);
        // A node whose parent was not selected hangs on node 0.
        human->m_Node[k].m_ParentId = found >= 0 ? found : 0;
        // Axes ids are handed out without gaps, to mapped nodes only. The -1 on in-between nodes
        // makes SetAxesLimit pass over them.
        human->m_Node[k].m_AxesId = (body[j] != -1 || left[j] != -1 || right[j] != -1) ? axes++ : -1;
        ++k;
    }
    return human;
}

// The selected nodes form a single line from node 0 down to `node`, and parents have lower
// indices, so each copied node's parent is simply the one before it. Nodes 0, 2 and 5 become 0, 1
// and 2 with parents -1, 0 and 1.
Skeleton* CreateRootMotionSkeleton(const Skeleton& skeleton, int node, BlobAllocator& allocator)
{
    std::vector<bool> selected(skeleton.m_Count, false);
    SelectAncestors(skeleton, selected, node, 0);
    UInt32 count = 0;
    for (bool s : selected)
        count += s;
    Skeleton* chain = CreateSkeleton(count, 0, allocator);
    UInt32 k = 0;
    for (UInt32 j = 0; j < skeleton.m_Count; ++j)
        if (selected[j])
        {
            chain->m_ID[k] = skeleton.m_ID[j];
            chain->m_Node[k].m_ParentId = SInt32(k) - 1;
            chain->m_Node[k].m_AxesId = -1;
            ++k;
        }
    return chain;
}

// `node` counts in the human skeleton, not in the full one. A missing bone (-1), a limit not
// marked m_Custom or a node without axes leaves the existing limit in place.
void SetAxesLimit(Human& human, const HumanLimit& limit, int node)
{
    if (node < 0 || !limit.m_Custom)
        return;
    Skeleton& skeleton = *human.m_Skeleton;
    if (UInt32(node) >= skeleton.m_Count)
        return;
    const SInt32 axesId = skeleton.m_Node[node].m_AxesId;
    if (axesId < 0 || UInt32(axesId) >= skeleton.m_AxesCount)
        return;
    Limit& target = skeleton.m_AxesArray[axesId].m_Limit;
    // For example, a minimum of -40 degrees is stored as about -0.698.
    target.m_Min = float4(limit.m_Min.x * kBuilderDegreesToRadians, limit.m_Min.y * kBuilderDegreesToRadians,
                          limit.m_Min.z * kBuilderDegreesToRadians, 0.0f);
    target.m_Max = float4(limit.m_Max.x * kBuilderDegreesToRadians, limit.m_Max.y * kBuilderDegreesToRadians,
                          limit.m_Max.z * kBuilderDegreesToRadians, 0.0f);
}

void SetHumanLimits(Human& human, const HumanDescription& description)
{
    for (int b = 0; b < human::kBoneCount; ++b)
        if (const HumanBone* entry = FindHumanBone(description, BoneName(b)))
            SetAxesLimit(human, entry->m_Limit, human.m_HumanBoneIndex[b]);
    for (int i = 0; i < human::kFingerBoneCount; ++i)
    {
        // An absent hand passes -1, which SetAxesLimit ignores, so finger entries in the
        // description do no harm when no finger was mapped.
        if (const HumanBone* entry = FindHumanBone(description, BoneName(human::kLeftFingerBoneStart + i)))
            SetAxesLimit(human, entry->m_Limit, human.m_LeftHand.IsNull() ? -1 : human.m_LeftHand->m_HandBoneIndex[i]);
        if (const HumanBone* entry = FindHumanBone(description, BoneName(human::kRightFingerBoneStart + i)))
            SetAxesLimit(human, entry->m_Limit,
                         human.m_RightHand.IsNull() ? -1 : human.m_RightHand->m_HandBoneIndex[i]);
    }
}

// Returns the reason for a failure, or an empty string with `list` ready for the build. After a
// failure `list` may already be filled and must not be used.
std::string PrepareBuild(Kavio::GameObject& root, const HumanDescription& description, AvatarType type,
                         bool filterBySkeleton, TransformList& list)
{
    std::string error;
    const bool isHuman = type == kHumanAvatar;
    if (isHuman && !AvatarBuilder::CheckHumanDescription(description, error))
        return error;
    Transform* rootTransform = root.QueryTransform();
    if (!rootTransform)
        return "no transform";
    // The unfiltered list answers whether the hips or the root-motion transform exist in the
    // hierarchy at all, before the filter narrows it.
    const TransformList all = AvatarBuilder::CollectTransforms(*rootTransform, {});
    if (isHuman)
    {
        if (!FindHumanBoneTransform(human::kHips, description, all))
        {
            const HumanBone* hips = FindHumanBone(description, "Hips");
            return Format("Transform '%s' for human bone '%s' not found", hips ? hips->m_TransformName : "", "Hips");
        }
    }
    else if (!description.m_RootMotionBoneName.empty() &&
             FindTransformIndex(all, description.m_RootMotionBoneName) < 0)
        return Format("Cannot find root motion transform '%s'", description.m_RootMotionBoneName);
    // Filters by name, not by path. With the option off, or with an empty m_Skeleton, the filter
    // stays empty and CollectInto keeps every transform.
    std::vector<std::string> filter;
    if (filterBySkeleton)
        for (const SkeletonBone& bone : description.m_Skeleton)
            filter.push_back(bone.m_Name);
    list = AvatarBuilder::CollectTransforms(*rootTransform, filter);
    if (isHuman && !CheckHumanHierarchy(description, list, error))
        return error;
    if (filterBySkeleton)
    {
        // Only a filtered list can hold entries whose ancestors are all unlisted. One that plays a
        // human bone must be reported here, before DropUnparented would remove it without a
        // message. The first entry is exempt, being the skeleton's root.
        for (size_t i = 1; i < list.size(); ++i)
            if (ListedParent(list, *list[i].transform) < 0 && PlaysHumanBone(description, list[i].name))
                for (const HumanBone& bone : description.m_Human)
                    if (bone.m_TransformName == list[i].name)
                        return Format("Transform '%s' for human bone '%s' not found", bone.m_TransformName,
                                      bone.m_HumanBoneName);
        DropUnparented(list);
    }
    return std::string();
}
} // namespace

// Looks at the description alone, without transforms, so it can run before a hierarchy is walked.
// Stops at the first problem and describes it in `error`.
bool AvatarBuilder::CheckHumanDescription(const HumanDescription& description, std::string& error)
{
    for (int bone = 0; bone < human::kBoneCount; ++bone)
        if (IsRequiredBone(bone) && !FindHumanBone(description, HumanBoneName(bone)))
        {
            error = Format("Required human bone '%s' not found", HumanBoneName(bone));
            return false;
        }
    const std::vector<HumanBone>& bones = description.m_Human;
    for (size_t e = 0; e < bones.size(); ++e)
        if (!bones[e].m_TransformName.empty())
            for (size_t later = e + 1; later < bones.size(); ++later)
                if (bones[later].m_HumanBoneName == bones[e].m_HumanBoneName)
                {
                    error = Format("Found duplicate human bone '%s' with transform '%s' and '%s'",
                                   bones[e].m_HumanBoneName, bones[later].m_TransformName, bones[e].m_TransformName);
                    return false;
                }
    // One transform may not play two bones. Entries with an empty transform name start no
    // comparison, so several unassigned bones are not taken for duplicates of each other.
    for (size_t e = 0; e < bones.size(); ++e)
        if (!bones[e].m_TransformName.empty())
            for (size_t later = e + 1; later < bones.size(); ++later)
                if (bones[later].m_TransformName == bones[e].m_TransformName)
                {
                    error = Format("Found duplicate transform '%s' for human bone '%s' and '%s'",
                                   bones[e].m_TransformName, bones[later].m_HumanBoneName, bones[e].m_HumanBoneName);
                    return false;
                }
    return true;
}

// The result includes `root` itself if the filter keeps it. It holds raw pointers to live
// transforms, so it is valid only while the hierarchy stays unchanged.
std::vector<NamedTransform> AvatarBuilder::CollectTransforms(Transform& root, const std::vector<std::string>& filter)
{
    TransformList list;
    CollectInto(root, PathFromTop(root), filter, list);
    return list;
}

// All checks that can fail sit in PrepareBuild, before the first block is allocated; from there on
// the function runs through to success.
std::string AvatarBuilder::BuildAvatar(Avatar& avatar, Kavio::GameObject& root, const HumanDescription& description,
                                       AvatarType type, const AvatarBuildOptions& options)
{
    TransformList list;
    const std::string error = PrepareBuild(root, description, type, options.filterBySkeleton, list);
    if (!error.empty())
        return Format("AvatarBuilder '%s': %s", root.GetName(), error);

    // The skeletons, poses and rig built below live in this local allocator and vanish on return,
    // which is why SetAvatarConstant packs them into the avatar's own memory.
    ChainedBlockAllocator allocator(kBuilderChunkSize);
    TOSVector table;
    const UInt32 count = UInt32(list.size());
    Skeleton* skeleton = CreateSkeleton(count, 0, allocator);
    for (UInt32 i = 0; i < count; ++i)
    {
        skeleton->m_Node[i].m_ParentId = i == 0 ? -1 : ListedParent(list, *list[i].transform);
        skeleton->m_Node[i].m_AxesId = -1;
        // The id is the hash of the whole path, and the table leads back from it. Siblings with
        // the same name share path and id, and emplace keeps the first entry.
        const UInt32 id = CRC32OfString(list[i].path.c_str());
        table.emplace(id, list[i].path);
        skeleton->m_ID[i] = id;
    }
    SkeletonPose* avatarPose = CreateSkeletonPose(*skeleton, allocator);
    SkeletonPose* globalPose = CreateSkeletonPose(*skeleton, allocator);
    UInt32* nameIds = count ? NewBlobArray<UInt32>(allocator, count, 4) : nullptr;
    // Here only the last name is hashed: for "Hips/Spine" the skeleton id comes from the full path
    // and the name id from "Spine".
    for (UInt32 i = 0; i < count; ++i)
        nameIds[i] = CRC32OfString(LastPathComponent(list[i].path).c_str());
    // Live values go in first and the description's values over them. In the reverse order the
    // live pose would wipe out the description.
    if (options.readLivePose)
        ReadTransformPose(*avatarPose, list);
    ApplySkeletonBones(description, *avatarPose, list, true);
    // The human axes and the root-motion transform are derived from this global pose, so it has to
    // wait until the avatar pose is final.
    LocalToGlobal(*skeleton, *avatarPose, *globalPose);
    SkeletonPose* defaultPose = CreateSkeletonPose(*skeleton, allocator);
    // Unlike the avatar pose, the default pose is taken from the live transforms whatever the
    // options and the description say.
    ReadTransformPose(*defaultPose, list);

    int rootMotionIndex = -1;
    xform rootMotionX;
    Human* humanRig = nullptr;
    Skeleton* rootMotionSkeleton = nullptr;
    if (type == kHumanAvatar)
    {
        // One map per body part, indexed by list position, with -1 for a transform that plays no
        // bone there.
        std::vector<SInt32> body(count, -1), left(count, -1), right(count, -1);
        MapBones(description, list, body, 0, human::kBoneCount);
        const bool hasLeft = MapBones(description, list, left, human::kLeftFingerBoneStart, human::kFingerBoneCount) > 0;
        const bool hasRight =
            MapBones(description, list, right, human::kRightFingerBoneStart, human::kFingerBoneCount) > 0;
        Skeleton* humanSkeleton = CreateHumanSkeleton(*skeleton, body, left, right, allocator);
        SkeletonPose* humanRefPose = CreateSkeletonPose(*humanSkeleton, allocator);
        SkeletonPose* humanPose = CreateSkeletonPose(*humanSkeleton, allocator);
        humanRig = CreateHuman(*humanSkeleton, *humanRefPose, 0, humanSkeleton->m_AxesCount, allocator);
        Human& h = *humanRig;
        if (hasLeft)
            h.m_LeftHand.Set(CreateHand(allocator));
        if (hasRight)
            h.m_RightHand.Set(CreateHand(allocator));
        h.m_HasLeftHand = hasLeft;
        h.m_HasRightHand = hasRight;
        // Translates list positions into human-skeleton nodes through the shared path id. The
        // index arrays thus hold node numbers of the human skeleton, which SetHumanLimits and the
        // Avatar queries expect.
        for (UInt32 j = 0; j < count; ++j)
        {
            const int node = FindNodeById(*humanSkeleton, skeleton->m_ID[j]);
            if (body[j] != -1)
                h.m_HumanBoneIndex[body[j]] = node;
            if (hasLeft && left[j] != -1)
                h.m_LeftHand->m_HandBoneIndex[left[j]] = node;
            if (hasRight && right[j] != -1)
                h.m_RightHand->m_HandBoneIndex[right[j]] = node;
        }
        h.m_ArmTwist = description.m_ArmTwist;
        h.m_ForeArmTwist = description.m_ForeArmTwist;
        h.m_UpperLegTwist = description.m_UpperLegTwist;
        h.m_LegTwist = description.m_LegTwist;
        h.m_ArmStretch = description.m_ArmStretch;
        h.m_LegStretch = description.m_LegStretch;
        h.m_FeetSpacing = description.m_FeetSpacing;
        CopyPoseById(*skeleton, *globalPose, *humanSkeleton, *humanPose);
        // Node 0 carries the id of the hips' parent, so the copy by id may have given it that
        // transform's pose. It is reset to identity before the axes and colliders are built from
        // humanPose.
        humanPose->m_X[0] = xform();
        FoldMissingBoneMass(h);
        BuildHumanAxes(h, *humanPose);
        BuildHumanColliders(h, *humanPose);
        if (hasLeft)
            BuildHandAxes(*h.m_LeftHand, *humanPose, *humanSkeleton, true);
        if (hasRight)
            BuildHandAxes(*h.m_RightHand, *humanPose, *humanSkeleton, false);
        // Comes after the axes are built, so that a custom limit replaces the default instead of
        // being overwritten by it.
        SetHumanLimits(h, description);
    }
    else
    {
        rootMotionIndex =
            description.m_RootMotionBoneName.empty() ? -1 : FindTransformIndex(list, description.m_RootMotionBoneName);
        if (rootMotionIndex != -1)
        {
            // Taken from the global pose, so it includes the transforms of the listed ancestors,
            // not just the bone's local offset.
            rootMotionX = globalPose->m_X[rootMotionIndex];
            rootMotionSkeleton = CreateRootMotionSkeleton(*skeleton, rootMotionIndex, allocator);
        }
    }
    AvatarConstant* constant = CreateAvatarConstant(skeleton, avatarPose, defaultPose, humanRig, rootMotionSkeleton,
                                                    rootMotionIndex, rootMotionX, allocator);
    // The chain's own pose (the avatar pose of its nodes): without it a
    // stored avatar with root motion would be refused when read back.
    if (rootMotionSkeleton)
    {
        SkeletonPose* chainPose = CreateSkeletonPose(*rootMotionSkeleton, allocator);
        // Copies local values: the chain's pose comes from the avatar pose, not from the global
        // one used for rootMotionX.
        CopyPoseById(*skeleton, *avatarPose, *rootMotionSkeleton, *chainPose);
        constant->m_RootMotionSkeletonPose.Set(chainPose);
    }
    constant->m_SkeletonNameIDCount = count;
    constant->m_SkeletonNameIDArray.Set(nameIds);
    // The only write to the avatar. It must happen while the local allocator is alive, since
    // `constant` and all it refers to are stored there.
    avatar.SetAvatarConstant(constant, table);
    return std::string();
}

namespace
{
// A failed build is logged against the new object and does not return null: the caller gets an
// awakened avatar without the built constant and has to ask IsValid.
Avatar* NewBuiltAvatar(Kavio::GameObject& root, const HumanDescription& description, AvatarType type,
                       const AvatarBuildOptions& options)
{
    Avatar* avatar = static_cast<Avatar*>(Object::Produce(ClassID::Avatar, 0, kMemBaseObject, kCreateObjectDefault));
    avatar->Reset();
    const std::string error = AvatarBuilder::BuildAvatar(*avatar, root, description, type, options);
    if (!error.empty())
        ErrorStringObject(error, avatar->GetInstanceID());
    avatar->AwakeAfterLoad(AwakeFromLoadMode::kInstantiateOrCreate);
    return avatar;
}
} // namespace

// The skeleton is limited to the names in m_Skeleton. The live pose is not read for the avatar
// pose, which takes its values from those same entries.
Avatar* AvatarBuilder::BuildHumanAvatar(Kavio::GameObject& root, const HumanDescription& description)
{
    AvatarBuildOptions options;
    options.filterBySkeleton = true;
    return NewBuiltAvatar(root, description, kHumanAvatar, options);
}

// An empty name builds an avatar without a root-motion chain. The description has no skeleton
// entries, so the whole hierarchy is kept and the live transforms reach only the default pose.
Avatar* AvatarBuilder::BuildGenericAvatar(Kavio::GameObject& root, const std::string& rootMotionTransformName)
{
    HumanDescription description;
    description.m_RootMotionBoneName = rootMotionTransformName;
    return NewBuiltAvatar(root, description, kGenericAvatar, AvatarBuildOptions());
}
