/*
 * Maps a value's number to its name and to the CRC32 of that name. Both lookups use the same
 * position in one name list, and the hashes are computed together on the first id request.
 */
#include "Runtime/Animator/Core/NamedValues.h"

#include <array>
#include <iterator>

#include "Runtime/Animator/Core/CRC32OfString.h"

namespace
{
// Position is the number callers pass, so moving an entry changes what existing numbers mean. The
// size is left to the initialiser so that the assertion below can notice a missing or extra name;
// it cannot notice a swapped pair.
constexpr const char* kNames[] = {
    "T", "Q", "S", "A", "B", "C", "D", "E", "X", "Y", "Z", "W", "Result", "Min", "Max", "Value", "MinMin", "MinMax",
    "MaxMin", "MaxMax", "In", "Out", "RangeA", "RangeB", "RangeC", "RangeD", "RangeE", "WeightA", "WeightB", "WeightC",
    "WeightD", "WeightE", "OutA", "OutB", "OutC", "OutD", "OutE", "Num", "Den", "Rem", "DampTime", "DeltaTime",
    "PreviousValue", "GravityWeight", "SrcRefX", "DstRefX", "SrcPivotX", "DstPivotX", "RefWeight", "PivotWeight", "XI",
    "XO", "Condition", "StateTime", "StateSpeed", "StateExitTime", "DoTransition", "NextStateStartTime",
    "TransitionDuration", "TransitionOffset", "TransitionStartTime", "StateMachineWeight", "TransitionTime",
    "BlendWeight", "StateWeight", "StabilizeFeet", "RootX", "LeftFoot.WeightT", "LeftFoot.WeightR",
    "RightFoot.WeightT", "RightFoot.WeightR", "ComputeSource", "LookAt", "LeftFootX", "RightFootX", "LeftFootSpeedT",
    "LeftFootSpeedQ", "RightFootSpeedT", "RightFootSpeedQ", "LeftFootStableT", "LeftFootStableQ", "RightFootStableT",
    "RightFootStableQ", "RootSpeedT", "RootSpeedQ", "RootStableT", "RootStableQ", "LeftFootProjX", "RightFootProjX",
    "PlantFeet", "LeftFootSafeX", "RightFootSafeX", "PositionX", "PositionY", "PositionZ", "QuaternionX",
    "QuaternionY", "QuaternionZ", "QuaternionW", "ScaleX", "ScaleY", "ScaleZ", "DynamicCurve"};
static_assert(std::size(kNames) == kNamedValueCount, "one name an entry");

// A local static, so the hashes are filled once, even with concurrent first callers.
const std::array<uint32_t, kNamedValueCount>& Ids()
{
    static const std::array<uint32_t, kNamedValueCount> s_Ids = []
    {
        std::array<uint32_t, kNamedValueCount> ids {};
        for (int i = 0; i < kNamedValueCount; ++i)
            ids[size_t(i)] = CRC32OfString(kNames[i]);
        return ids;
    }();
    return s_Ids;
}
} // namespace

// Outside the list the id is 0 and nothing is hashed.
uint32_t GetNamedValueId(int n)
{
    return n >= 0 && n < kNamedValueCount ? Ids()[size_t(n)] : 0;
}

const char* GetNamedValueName(int n)
{
    return n >= 0 && n < kNamedValueCount ? kNames[n] : "";
}
