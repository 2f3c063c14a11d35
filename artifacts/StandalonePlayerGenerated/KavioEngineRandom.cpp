// The internal calls of Random: the scripts' one process-wide xorshift
// generator, seeded at process start with the calendar time in seconds, so
// that two runs of a game differ unless a script seeds it.

#include <ctime>

#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/Transform.h"
#include "Runtime/Core/Math/Random.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "artifacts/StandalonePlayerGenerated/BindingFrame.h"
#include "artifacts/StandalonePlayerGenerated/BindingUnits.h"

// Everything of a unit lives in its own namespace: the units are compiled
// together in unity builds.
namespace KavioEngineRandomBindings
{
namespace
{
uint32_t CalendarSeed()
{
    return uint32_t(uint64_t(std::time(nullptr)));
}

XorshiftRandom s_ScriptRandom(CalendarSeed());

// Back to a fresh process: seeded from the calendar again.
void ResetScriptRandom()
{
    s_ScriptRandom.Seed(CalendarSeed());
}

const bool s_ResetRegistered = RegisterStateReset(&ResetScriptRandom, kStateResetPlayer + 5);
} // namespace

// The current x word: the seed only until the first draw.
int Random_get_seed()
{
    return int(s_ScriptRandom.GetState().x);
}

void Random_set_seed(int seed)
{
    s_ScriptRandom.Seed(uint32_t(seed));
}

float Random_get_value()
{
    return s_ScriptRandom.GetFloat();
}

float Random_Range(float min, float max)
{
    return s_ScriptRandom.Range(min, max);
}

int Random_RandomRangeInt(int min, int max)
{
    return s_ScriptRandom.RangeInt(min, max);
}

Vector3f Random_get_insideUnitSphere()
{
    return RandomPointInSphere(s_ScriptRandom);
}

Vector3f Random_get_onUnitSphere()
{
    return RandomUnitVector(s_ScriptRandom);
}

void Random_GetRandomUnitCircle(Vector2f* output)
{
    *output = RandomPointInCircle(s_ScriptRandom);
}

Quaternionf Random_get_rotationUniform()
{
    return RandomQuaternionUniform(s_ScriptRandom);
}

// Four draws Range(-1, 1) as (x, y, z, w), normalised (identity when too
// short), w made non-negative.
Quaternionf Random_get_rotation()
{
    Quaternionf q;
    q.x = s_ScriptRandom.Range(-1.0f, 1.0f);
    q.y = s_ScriptRandom.Range(-1.0f, 1.0f);
    q.z = s_ScriptRandom.Range(-1.0f, 1.0f);
    q.w = s_ScriptRandom.Range(-1.0f, 1.0f);
    q = NormalizeSafe(q);
    return q.w < 0.0f ? -q : q;
}

const char* const kNames[] = {
    "KavioEngine.Random::get_seed",
    "KavioEngine.Random::set_seed",
    "KavioEngine.Random::get_value",
    "KavioEngine.Random::Range",
    "KavioEngine.Random::RandomRangeInt",
    "KavioEngine.Random::get_insideUnitSphere",
    "KavioEngine.Random::get_onUnitSphere",
    "KavioEngine.Random::GetRandomUnitCircle",
    "KavioEngine.Random::get_rotationUniform",
    "KavioEngine.Random::get_rotation",
    nullptr,
};

const void* const kFunctions[] = {
    reinterpret_cast<const void*>(&Random_get_seed),
    reinterpret_cast<const void*>(&Random_set_seed),
    reinterpret_cast<const void*>(&Random_get_value),
    reinterpret_cast<const void*>(&Random_Range),
    reinterpret_cast<const void*>(&Random_RandomRangeInt),
    reinterpret_cast<const void*>(&Random_get_insideUnitSphere),
    reinterpret_cast<const void*>(&Random_get_onUnitSphere),
    reinterpret_cast<const void*>(&Random_GetRandomUnitCircle),
    reinterpret_cast<const void*>(&Random_get_rotationUniform),
    reinterpret_cast<const void*>(&Random_get_rotation),
    nullptr,
};

static_assert(sizeof(kNames) / sizeof(kNames[0]) == sizeof(kFunctions) / sizeof(kFunctions[0]),
              "each name pairs with one function");
} // namespace KavioEngineRandomBindings

void RegisterBindingUnit_KavioEngineRandom()
{
    RegisterBindingUnit(KavioEngineRandomBindings::kNames, KavioEngineRandomBindings::kFunctions);
}
