#pragma once

// The 134 attribute names of a humanoid clip's curves, in the order of a
// clip constant's index array: the root motion (7), the body root (7), the
// four goals (7 each: translation then rotation), the 52 body muscles, the
// 20 left and the 20 right finger muscles; and their hashes sorted for a
// binding's bisection. Built once at the animator's class initialisation,
// read-only afterwards.

#include "Runtime/Serialize/SerializationTypes.h"

enum
{
    kMuscleCurveCount = 134
};

void InitMuscleCurveNames();
// Empty outside 0-133.
const char* GetMuscleCurveName(int index);
// The curve position of an attribute hash, or -1.
int FindMuscleCurveIndex(UInt32 hash);
