/*
 * Builds the ordered list of curve names once, along with an index sorted by CRC32, then answers
 * lookups by position or by hash. Both lookups trigger the build, whose plain flag needs the first
 * call to finish before other threads enter.
 */
#include "Runtime/Animator/Core/MuscleCurves.h"

#include <algorithm>
#include <string>
#include <utility>

#include "Runtime/Animator/Core/CRC32OfString.h"
#include "Runtime/Animator/Core/HumanTables.h"

namespace
{
std::string s_Names[kMuscleCurveCount];
std::pair<UInt32, int> s_HashIndex[kMuscleCurveCount]; // (hash, position), by hash
bool s_Built = false;
} // namespace

void InitMuscleCurveNames()
{
    if (s_Built)
        return;
    // The running position defines the curve order: 6 prefixes of 7 lanes fill 0-41, body muscles
    // 42-93, fingers 94-133. LeftHand.Index.Spread lands at 94 + 4 + 1 = 99.
    int at = 0;
    const char* const lanesT[] = {".x", ".y", ".z"};
    const char* const lanesQ[] = {".x", ".y", ".z", ".w"};
    for (const char* prefix : {"Motion", "Root", "LeftFoot", "RightFoot", "LeftHand", "RightHand"})
    {
        for (const char* lane : lanesT)
            s_Names[at++] = std::string(prefix) + "T" + lane;
        for (const char* lane : lanesQ)
            s_Names[at++] = std::string(prefix) + "Q" + lane;
    }
    for (int m = 0; m < human::kMuscleCount; ++m)
        s_Names[at++] = HumanMuscleName(m);
    for (const char* hand : {"LeftHand.", "RightHand."})
        for (int finger = 0; finger < human::kFingerCount; ++finger)
            for (int dof = 0; dof < 4; ++dof)
                s_Names[at++] = std::string(hand) + FingerName(finger) + "." + FingerMuscleName(dof);
    for (int i = 0; i < kMuscleCurveCount; ++i)
        s_HashIndex[i] = {CRC32OfString(s_Names[i].c_str()), i};
    std::sort(std::begin(s_HashIndex), std::end(s_HashIndex));
    s_Built = true;
}

const char* GetMuscleCurveName(int index)
{
    InitMuscleCurveNames();
    return index >= 0 && index < kMuscleCurveCount ? s_Names[index].c_str() : "";
}

int FindMuscleCurveIndex(UInt32 hash)
{
    InitMuscleCurveNames();
    // Position -1 sorts before every real one, so the search stops at the first entry with this
    // hash; were two names to share a hash, the lower position would win.
    const auto found = std::lower_bound(std::begin(s_HashIndex), std::end(s_HashIndex),
                                        std::pair<UInt32, int>(hash, -1));
    return found != std::end(s_HashIndex) && found->first == hash ? found->second : -1;
}
