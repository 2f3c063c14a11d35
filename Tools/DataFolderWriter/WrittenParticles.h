#pragma once

// What the data-folder writer stores of a particle system, given by the
// description statements (GameDescription.h) and applied through the
// component's own setters; every module it does not name keeps the class's
// defaults:
//
//   particlesystem [rate R] [lifetime L] [burst TIME COUNT]... [seed N]
//                  [wind MULTIPLIER]
//                   in an object: a ParticleSystem emitting R particles a
//                   second that live L seconds (1 and 1, the class's
//                   defaults, when not given), with up to four bursts of
//                   COUNT particles (0-65535) at TIME seconds of the cycle,
//                   the random seed N (0, the default, takes a fresh one at
//                   every start), pushed by the scene's wind zones times
//                   MULTIPLIER (the external forces module; off when not
//                   given)
//   particleshape TYPE [radius R] [angle DEGREES] [length L] [box X Y Z]
//                 [placement vertex|edge|triangle] [mesh ASSET] [randomdirection]
//                   its shape module after the particlesystem line: TYPE
//                   sphere, sphereshell, hemisphere, hemisphereshell, cone,
//                   box, mesh, coneshell, conevolume, conevolumeshell, or
//                   none (the module off); MESH a Mesh asset of the scene
//                   (the class's defaults: cone, 1, 25, 5, 1 1 1, vertex)
//   particleforce X Y Z [world]
//                   its force module, a constant acceleration in the
//                   system's space (or the world's)
//   subemitter birth|collision|death OBJECT
//                   the ParticleSystem of the scene's game object OBJECT as
//                   its sub-emitter of that kind (at most two of a kind, in
//                   order); the sub-emitters module is on
//   particlelook [speed S] [size S] [rotation R] [max N]
//                [sheet X Y [frames A B]]
//                   after the particlesystem line: the start speed, size and
//                   rotation (radians),
//                   the most particles alive, and a texture sheet of X x Y
//                   tiles run through from A at birth to B at death
//                   (0 and 1 when not given)
//   particlerenderer [mode billboard|stretched|horizontal|vertical|mesh]
//                    [maxsize F] [sort N]
//                   in an object: a ParticleSystemRenderer of that mode,
//                   largest screen size and sort mode (the class's
//                   defaults: billboard, 0.5, 0)
//   particlecollision plane OBJECT... [bounce X] [dampen X] [lifetimeloss X]
//                     [radius R]
//                   after the particlesystem line: its collision module on,
//                   in planes mode: the particles hit the planes through the
//                   scene's game objects OBJECT (up to six, facing along
//                   each one's local y axis): the speed kept along the
//                   normal (0 to 2),
//                   the speed lost along the surface (0 to 1), the part of
//                   the lifetime lost at each collision (0 to 1: 1 kills)
//                   and the particles' radius (the class's defaults: 1, 0,
//                   0, 0.01)
//   windzone [mode directional|sphere] [strength X] [radius R]
//            [pulse MAGNITUDE FREQUENCY]
//                   in an object: a WindZone (the class's defaults:
//                   directional, 1, 20, 0.5 0.01)
//   particlecollision planes|world [bounce B] [dampen D] [quality N] [messages]
//                   after the particlesystem line: its collision module on,
//                   bouncing off its planes or the physics scene's colliders
//                   (the class's defaults: bounce 1, dampen 0, quality 0)
//   legacyemitter [size S] [energy E] [rate R] [velocity X Y Z]
//                 [ellipsoid X Y Z]
//                   in an object: an EllipsoidParticleEmitter whose sizes,
//                   energies and rates are all S, E and R, lending each
//                   particle the world velocity, in an ellipsoid of those
//                   semi-axes (the class's defaults: 0.1, 3, 50, none, 1 1 1)
//   legacycollider [bounce B] [messages]
//                   in an object: a WorldParticleCollider of that bounce
//                   factor (0.5 by default), sending collision messages

#include <cstdint>
#include <string>
#include <vector>

class Object;
struct GameObjectDescription;
struct SceneDescription;
namespace Kavio
{
class GameObject;
}

struct WrittenParticleSettings
{
    float rate = 1.0f;
    float lifetime = 1.0f;
    int burstCount = 0;
    float burstTime[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    int burstParticles[4] = {30, 30, 30, 30};
    uint32_t seed = 0;
    float windMultiplier = -1.0f; // below 0: the external forces module stays off

    bool shapeGiven = false;
    int shapeType = 4; // -1: the module off
    float shapeRadius = 1.0f;
    float shapeAngle = 25.0f;
    float shapeLength = 5.0f;
    float shapeBox[3] = {1.0f, 1.0f, 1.0f};
    int shapePlacement = 0;
    int shapeMesh = -1; // index into the scene's shared assets
    bool shapeRandomDirection = false;

    bool forceGiven = false;
    float force[3] = {0.0f, 0.0f, 0.0f};
    bool forceInWorldSpace = false;

    // (kind: 0 birth, 1 collision, 2 death; the game object's name), in order.
    std::vector<std::pair<int, std::string>> subEmitters;

    float startSpeed = -1.0f; // below 0: the class's default
    float startSize = -1.0f;
    bool startRotationGiven = false;
    float startRotation = 0.0f;
    int maxParticles = -1;
    int sheetX = 0; // 0: no texture sheet
    int sheetY = 0;
    float sheetFrom = 0.0f;
    float sheetTo = 1.0f;

    bool rendererGiven = false;
    int renderMode = 0;
    float maxParticleSize = 0.5f;
    int sortMode = 0;

    bool windZone = false;
    int windMode = 0;
    float windStrength = 1.0f;
    float windRadius = 20.0f;
    float windPulseMagnitude = 0.5f;
    float windPulseFrequency = 0.01f;

    bool collisionGiven = false;
    int collisionType = 0;
    float collisionBounce = 1.0f;
    float collisionDampen = 0.0f;
    int collisionQuality = 0;
    bool collisionMessages = false;

    float legacySize = 0.1f;
    float legacyEnergy = 3.0f;
    float legacyRate = 50.0f;
    float legacyVelocity[3] = {0.0f, 0.0f, 0.0f};
    float legacyEllipsoid[3] = {1.0f, 1.0f, 1.0f};
    float legacyBounce = 0.5f;
    bool legacyMessages = false;
    std::vector<std::string> collisionPlanes; // game objects' names (planes mode)
    float collisionLifetimeLoss = 0.0f;
    float collisionRadius = 0.01f;
};

bool IsParticleStatement(const std::string& keyword);
// Reads one into the game object (null: none is open) of the scene (null:
// none yet). Empty when used, else the reason.
std::string ReadParticleStatement(const std::vector<std::string>& w, GameObjectDescription* object,
                                  const SceneDescription* scene = nullptr);
// A made component: the settings of its kind (nothing for other classes).
void FillWrittenParticles(Object& component, const WrittenParticleSettings& settings);
// Once every game object of the scene exists: the mesh asset and the
// sub-emitter systems of the game object's ParticleSystem. False (reported)
// when a sub-emitter names no game object with a ParticleSystem.
bool FillWrittenParticleReferences(Kavio::GameObject& gameObject, const WrittenParticleSettings& settings,
                                   const SceneDescription& scene, const std::vector<Object*>& assets,
                                   const std::vector<Kavio::GameObject*>& gameObjects);
