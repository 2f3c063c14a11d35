#pragma once

// What the data-folder writer stores of a particle system, given by the
// description statement (GameDescription.h) and applied through the
// component's own setters; every module it does not name keeps the class's
// defaults:
//
//   particlesystem [rate R] [lifetime L] [burst TIME COUNT]... [seed N]
//                   in an object: a ParticleSystem emitting R particles a
//                   second that live L seconds (1 and 1, the class's
//                   defaults, when not given), with up to four bursts of
//                   COUNT particles (0-65535) at TIME seconds of the cycle,
//                   and the random seed N (0, the default, takes a fresh
//                   one at every start)

#include <cstdint>
#include <string>
#include <vector>

class Object;
struct GameObjectDescription;

struct WrittenParticleSettings
{
    float rate = 1.0f;
    float lifetime = 1.0f;
    int burstCount = 0;
    float burstTime[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    int burstParticles[4] = {30, 30, 30, 30};
    uint32_t seed = 0;
};

bool IsParticleStatement(const std::string& keyword);
// Reads one into the game object (null: none is open). Empty when used,
// else the reason.
std::string ReadParticleStatement(const std::vector<std::string>& w, GameObjectDescription* object);
// A made component: the settings of its kind (nothing for other classes).
void FillWrittenParticles(Object& component, const WrittenParticleSettings& settings);
