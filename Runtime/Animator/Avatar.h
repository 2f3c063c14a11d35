#pragma once

// Avatar (class 90, base NamedObject): the asset that carries one avatar
// constant for the animators that play a character. It owns the constant's
// bytes in its chained allocator, the string table that turns the
// constant's path ids back into transform paths, and the list of its users;
// every user hears "OnDidModifyAvatar" after a load, after the constant is
// replaced and before the avatar goes, and rebinds on its next evaluation.
//
// Stored form (version 1): m_Name, m_AvatarSize (the byte size of the
// constant's compact copy, which reserves the first chunk before reading),
// m_Avatar (the AvatarConstant's fields), m_TOS (a "map" of "unsigned int"
// to "string"). Writing an avatar without constant gives it a default one.
//
// The queries answer neutral values (-1, false, 0, 1, identity, (1, 1, 1))
// on an avatar without constant, on a generic avatar and for ids out of
// range. The two setters change the shared constant in place, without a
// message; scripts call them on the main thread outside evaluation jobs.
// Main thread, but for the transfers (loading thread before the avatar is
// awakened).

#include <map>
#include <string>
#include <vector>

#include "Runtime/Animator/Core/AvatarConstant.h"
#include "Runtime/Animator/Core/BlobAllocators.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Objects/BackReferenceList.h"
#include "Runtime/Core/Objects/NamedObject.h"

class SafeBinaryRead;
class ProxyTransfer;
class RemapPPtrTransfer;
template <bool kSwap>
class StreamedBinaryRead;
template <bool kSwap>
class StreamedBinaryWrite;

typedef std::map<UInt32, std::string> TOSVector;

class Avatar : public NamedObject
{
public:
    static constexpr ClassID kClassID = ClassID::Avatar;
    static const char* GetClassStringStatic() { return "Avatar"; }
    static const char* GetTypeString() { return "Avatar"; }

    Avatar(MemoryLabel label, ObjectCreationMode creationMode);
    // Tells the users first, then lets go of them, the table and the constant.
    ~Avatar() override;

    int GetClassID() const override { return kClassID; }
    void AwakeAfterLoad(AwakeFromLoadMode awakeMode) override;
    void CheckConsistency() override;
    void VirtualRedirectTransfer(SafeBinaryRead& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<true>& transfer) override;
    void VirtualRedirectTransfer(ProxyTransfer& transfer) override;
    void VirtualRedirectTransfer(RemapPPtrTransfer& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryRead<false>& transfer) override;
    void VirtualRedirectTransfer(StreamedBinaryWrite<false>& transfer) override;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Packs `constant` (which lives in another allocator) into one compact
    // 16-byte aligned block of this avatar's own, takes a copy of `table`
    // and tells the users.
    void SetAvatarConstant(const AvatarConstant* constant, const TOSVector& table);
    const AvatarConstant* GetAsset() const { return m_Avatar; }
    UInt32 GetAvatarSize() const { return m_AvatarSize; }
    const TOSVector& GetTOS() const { return m_TOS; }

    void AttachUser(BackReferenceNode& node) { m_Users.Attach(node); }
    const BackReferenceList& GetUsers() const { return m_Users; }
    void NotifyUsers();

    bool IsValid() const { return m_Avatar != nullptr; }
    bool IsHuman() const;
    bool HasRootMotion() const;
    float GetHumanScale() const;
    float GetLeftFeetBottomHeight() const;
    float GetRightFeetBottomHeight() const;
    // The human skeleton's node of a human bone (0-53), or -1.
    int GetHumanBoneNodeIndex(int humanId) const;
    bool HasCollider(int humanId) const;
    float GetAxisLength(int humanId) const;
    Quaternionf GetPreRotation(int humanId) const;
    Quaternionf GetPostRotation(int humanId) const;
    Vector3f GetLimitSign(int humanId) const;
    Quaternionf GetZYRoll(int humanId, const Vector3f& muscles) const;
    Quaternionf GetZYPostQ(int humanId, const Quaternionf& parentRotation, const Quaternionf& rotation) const;
    void SetMuscleMinMax(int muscle, float minDegrees, float maxDegrees);
    // 0 arm twist ... 6 feet spacing.
    void SetParameter(int parameter, float value);

private:
    Axes* FindBoneAxes(int humanId) const;

    ChainedBlockAllocator m_Allocator;
    AvatarConstant* m_Avatar = nullptr;
    TOSVector m_TOS;
    UInt32 m_AvatarSize = 0;
    BackReferenceList m_Users;
};

// The human traits' name tables: 92 muscle names and 54 bone names, built
// once at the animator class initialisation and read-only afterwards.
namespace HumanTrait
{
void InitNameTables();
std::vector<std::string> GetMuscleNames();
std::vector<std::string> GetBoneNames();
} // namespace HumanTrait

// Class registration of 90, from the player's and the writer's module lists.
void RegisterAvatarClasses();
