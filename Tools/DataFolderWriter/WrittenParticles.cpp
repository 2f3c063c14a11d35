/*
 * Reads the particle, wind zone and older emitter lines of a description into one settings struct
 * per game object, and later writes that struct to the made components. Work is split into three
 * steps: the statement readers check words and queue component class ids, FillWrittenParticles
 * sets plain values on one component, and FillWrittenParticleReferences connects meshes,
 * sub-emitters and collision planes. The last step needs the scene's game objects and assets to
 * exist, which is why names and indices are kept until then. Readers return an empty string on
 * success and the reason otherwise.
 */
#include "Tools/DataFolderWriter/WrittenParticles.h"

#include "Runtime/Camera/WindZone.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Particles/Legacy/LegacyEmitters.h"
#include "Runtime/Particles/Legacy/WorldParticleCollider.h"
#include "Runtime/Particles/CollisionModule.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ParticleSystemRenderer.h"
#include "Tools/DataFolderWriter/DataFolderWriter.h"
#include "Tools/DataFolderWriter/GameDescription.h"

namespace
{
// The position of a name is the type number passed to ShapeModule::SetType, so the order must
// follow that enumeration. A new type without a name here would leave a null pointer, which the
// string comparison in ShapeStatement cannot take.
const char* const kShapeNames[ShapeModule::kTypeCount] = {
    "sphere", "sphereshell", "hemisphere", "hemisphereshell", "cone",
    "box",    "mesh",        "coneshell",  "conevolume",      "conevolumeshell"};

// Tells whether the object's 'particlesystem' line has been read, by the class id that line
// queues.
bool HasParticleSystem(const GameObjectDescription& object)
{
    for (int classID : object.components)
        if (classID == int(ClassID::ParticleSystem))
            return true;
    return false;
}

std::string ParticleSystemStatement(const std::vector<std::string>& w, GameObjectDescription& object)
{
    WrittenParticleSettings& ps = object.particles;
    // The loop has no step of its own: each branch moves i past the option and its values. An
    // option whose values are missing matches no branch and ends at the list of options.
    for (size_t i = 1; i < w.size();)
    {
        const std::string& option = w[i];
        const bool hasValue = i + 1 < w.size();
        if ((option == "rate" || option == "lifetime" || option == "wind") && hasValue)
        {
            float& field = option == "rate" ? ps.rate : option == "lifetime" ? ps.lifetime : ps.windMultiplier;
            if (!ParseFloat(w[i + 1], field) || field < 0.0f)
                return "a particle system's " + option + " is a number not below 0";
            i += 2;
        }
        else if (option == "burst" && i + 2 < w.size())
        {
            // burstCount is both the number of bursts and the next free slot, so the third burst
            // goes to index 2. Time and count are parsed into locals first, so that a bad burst
            // takes no slot.
            if (ps.burstCount == 4)
                return "a particle system has at most four bursts";
            float time = 0.0f;
            int count = 0;
            // The upper limit is the largest count that fits the 16-bit field FillWrittenParticles
            // writes it to.
            if (!ParseFloat(w[i + 1], time) || time < 0.0f || !ParseInt(w[i + 2], 0, 65535, count))
                return "a burst is 'burst TIME COUNT': a time not below 0 and a count from 0 to 65535";
            ps.burstTime[ps.burstCount] = time;
            ps.burstParticles[ps.burstCount] = count;
            ++ps.burstCount;
            i += 3;
        }
        else if (option == "seed" && hasValue)
        {
            int seed = 0;
            if (!ParseInt(w[i + 1], 0, 2147483647, seed))
                return "a particle system's seed is a whole number from 0 to 2147483647";
            ps.seed = uint32_t(seed);
            i += 2;
        }
        else
            return "a particle system's options are 'rate', 'lifetime', 'seed', 'wind' with a number and 'burst' "
                   "with a time and a count";
    }
    // Queued only after the whole line was accepted; the lines that need a particle system look
    // for this id.
    object.components.push_back(int(ClassID::ParticleSystem));
    return std::string();
}

std::string ShapeStatement(const std::vector<std::string>& w, GameObjectDescription& object,
                           const SceneDescription& scene)
{
    WrittenParticleSettings& ps = object.particles;
    if (w.size() < 2)
        return "a particle shape names its type";
    ps.shapeGiven = true;
    // -2 stands for no match yet, -1 for 'none' and 0 upwards for a type, so 'cone' ends as 4.
    // FillWrittenParticles turns -1 into a disabled shape module.
    ps.shapeType = -2;
    if (w[1] == "none")
        ps.shapeType = -1;
    for (int type = 0; type < ShapeModule::kTypeCount; ++type)
        if (w[1] == kShapeNames[type])
            ps.shapeType = type;
    if (ps.shapeType == -2)
        return "a particle shape is one of sphere, sphereshell, hemisphere, hemisphereshell, cone, box, mesh, "
               "coneshell, conevolume, conevolumeshell or none";
    // Options start after the type word, so 'particleshape box box 1 2 3' is read as the box type
    // followed by the box option with its three sizes.
    for (size_t i = 2; i < w.size();)
    {
        const std::string& option = w[i];
        const bool hasValue = i + 1 < w.size();
        if ((option == "radius" || option == "angle" || option == "length") && hasValue)
        {
            float& field = option == "radius" ? ps.shapeRadius : option == "angle" ? ps.shapeAngle : ps.shapeLength;
            if (!ParseFloat(w[i + 1], field) || field < 0.0f)
                return "a particle shape's " + option + " is a number not below 0";
            i += 2;
        }
        else if (option == "box" && i + 3 < w.size())
        {
            if (!ParseFloatWords(w, i + 1, 3, ps.shapeBox) || ps.shapeBox[0] < 0.0f || ps.shapeBox[1] < 0.0f ||
                ps.shapeBox[2] < 0.0f)
                return "a particle shape's box is three sizes not below 0";
            i += 4;
        }
        else if (option == "placement" && hasValue)
        {
            const std::string& mode = w[i + 1];
            ps.shapePlacement = mode == "vertex" ? 0 : mode == "edge" ? 1 : mode == "triangle" ? 2 : -1;
            if (ps.shapePlacement < 0)
                return "a particle shape's placement is vertex, edge or triangle";
            i += 2;
        }
        else if (option == "mesh" && hasValue)
        {
            // The asset's index in the scene's list is kept rather than a pointer, as only the
            // description exists at this point. The range test must come before the class test,
            // which indexes with it.
            ps.shapeMesh = FindSceneAsset(scene, w[i + 1]);
            if (ps.shapeMesh < 0 || scene.sharedAssets[size_t(ps.shapeMesh)].classID != int(ClassID::Mesh))
                return "a particle shape's mesh is a Mesh asset of the scene";
            i += 2;
        }
        else if (option == "randomdirection")
        {
            ps.shapeRandomDirection = true;
            i += 1;
        }
        else
            return "a particle shape's options are 'radius', 'angle', 'length' with a number, 'box' with three, "
                   "'placement', 'mesh' with a name and 'randomdirection'";
    }
    return std::string();
}

std::string ForceStatement(const std::vector<std::string>& w, GameObjectDescription& object)
{
    WrittenParticleSettings& ps = object.particles;
    // The word count is tested first, so the three numbers are parsed only when they are there. A
    // fifth word can only be 'world', which lets the count alone decide the space below.
    if (!(w.size() == 4 || (w.size() == 5 && w[4] == "world")) || !ParseFloatWords(w, 1, 3, ps.force))
        return "a particle force is 'particleforce X Y Z [world]'";
    ps.forceGiven = true;
    ps.forceInWorldSpace = w.size() == 5;
    return std::string();
}

std::string SubEmitterStatement(const std::vector<std::string>& w, GameObjectDescription& object)
{
    WrittenParticleSettings& ps = object.particles;
    // A wrong word count and an unknown event both give -1 and share one message. Otherwise birth,
    // collision and death become 0, 1 and 2, the order in which their slot ranges follow each
    // other.
    const int kind = w.size() != 3 ? -1 : w[1] == "birth" ? 0 : w[1] == "collision" ? 1 : w[1] == "death" ? 2 : -1;
    if (kind < 0)
        return "a sub-emitter is 'subemitter birth|collision|death OBJECT'";
    // The limit is counted for each kind on its own. It keeps a kind's slots from running into the
    // range of the next kind when the references are connected.
    int ofKind = 0;
    for (const auto& entry : ps.subEmitters)
        ofKind += entry.first == kind ? 1 : 0;
    if (ofKind == SubModule::kSlotsPerKind)
        return "a particle system has at most two sub-emitters of a kind";
    // Only the name is stored, so the sub-emitter's game object may be described further down in
    // the scene.
    ps.subEmitters.push_back({kind, w[2]});
    return std::string();
}

std::string LookStatement(const std::vector<std::string>& w, GameObjectDescription& object)
{
    WrittenParticleSettings& ps = object.particles;
    for (size_t i = 1; i < w.size();)
    {
        const std::string& option = w[i];
        const bool hasValue = i + 1 < w.size();
        if ((option == "speed" || option == "size") && hasValue)
        {
            // Negative numbers are refused also because FillWrittenParticles skips a negative
            // speed or size and leaves the component's own value.
            float& field = option == "speed" ? ps.startSpeed : ps.startSize;
            if (!ParseFloat(w[i + 1], field) || field < 0.0f)
                return "a particle look's " + option + " is a number not below 0";
            i += 2;
        }
        else if (option == "rotation" && hasValue)
        {
            if (!ParseFloat(w[i + 1], ps.startRotation))
                return "a particle look's rotation is a number";
            // A rotation may be negative, so no number is free to mean 'not given' and a flag is
            // needed.
            ps.startRotationGiven = true;
            i += 2;
        }
        else if (option == "max" && hasValue)
        {
            if (!ParseInt(w[i + 1], 0, 1000000, ps.maxParticles))
                return "a particle look's max is a whole number from 0 to 1000000";
            i += 2;
        }
        else if (option == "sheet" && i + 2 < w.size())
        {
            // At least one tile each way is required; FillWrittenParticles takes a tile count
            // above 0 as the sign that a sheet was given.
            if (!ParseInt(w[i + 1], 1, 64, ps.sheetX) || !ParseInt(w[i + 2], 1, 64, ps.sheetY))
                return "a particle sheet is 'sheet X Y' of 1 to 64 tiles each way";
            i += 3;
            // 'frames' is accepted only directly after the two tile counts. In 'particlelook sheet
            // 4 4 frames 0 1' i goes from 1 to 4 and then to 7, the end of the line. With a number
            // missing, the next turn of the loop refuses the word 'frames'.
            if (i + 2 < w.size() && w[i] == "frames")
            {
                if (!ParseFloat(w[i + 1], ps.sheetFrom) || !ParseFloat(w[i + 2], ps.sheetTo))
                    return "a particle sheet's frames are two numbers";
                i += 3;
            }
        }
        else
            return "a particle look's options are 'speed', 'size', 'rotation', 'max' with a number and 'sheet X Y "
                   "[frames A B]'";
    }
    return std::string();
}

std::string RendererStatement(const std::vector<std::string>& w, GameObjectDescription& object)
{
    WrittenParticleSettings& ps = object.particles;
    // The position in this list is the number given to SetRenderMode, so the order matters.
    static const char* const kModes[5] = {"billboard", "stretched", "horizontal", "vertical", "mesh"};
    for (size_t i = 1; i < w.size();)
    {
        const std::string& option = w[i];
        const bool hasValue = i + 1 < w.size();
        if (option == "mode" && hasValue)
        {
            // Reset before the search, so that an unknown word is not hidden by the mode held
            // before.
            ps.renderMode = -1;
            for (int mode = 0; mode < 5; ++mode)
                if (w[i + 1] == kModes[mode])
                    ps.renderMode = mode;
            if (ps.renderMode < 0)
                return "a particle renderer's mode is billboard, stretched, horizontal, vertical or mesh";
            i += 2;
        }
        else if (option == "maxsize" && hasValue)
        {
            if (!ParseFloat(w[i + 1], ps.maxParticleSize) || ps.maxParticleSize < 0.0f)
                return "a particle renderer's maxsize is a number not below 0";
            i += 2;
        }
        else if (option == "sort" && hasValue)
        {
            if (!ParseInt(w[i + 1], 0, 3, ps.sortMode))
                return "a particle renderer's sort is 0 to 3";
            i += 2;
        }
        else
            return "a particle renderer's options are 'mode', 'maxsize' and 'sort' with a value";
    }
    ps.rendererGiven = true;
    object.components.push_back(int(ClassID::ParticleSystemRenderer));
    return std::string();
}

std::string WindZoneStatement(const std::vector<std::string>& w, GameObjectDescription& object)
{
    WrittenParticleSettings& ps = object.particles;
    for (size_t i = 1; i < w.size();)
    {
        const std::string& option = w[i];
        const bool hasValue = i + 1 < w.size();
        // The value is part of the condition, so an unknown mode word falls through to the list of
        // options, which names both modes.
        if (option == "mode" && hasValue && (w[i + 1] == "directional" || w[i + 1] == "sphere"))
        {
            ps.windMode = w[i + 1] == "sphere" ? 1 : 0;
            i += 2;
        }
        else if ((option == "strength" || option == "radius") && hasValue)
        {
            // The conditional yields the chosen field itself, so the parsed number lands there
            // directly. Unlike the particle system's numbers, these may be negative.
            if (!ParseFloat(w[i + 1], option == "strength" ? ps.windStrength : ps.windRadius))
                return "a wind zone's " + option + " is a number";
            i += 2;
        }
        else if (option == "pulse" && i + 2 < w.size())
        {
            if (!ParseFloat(w[i + 1], ps.windPulseMagnitude) || !ParseFloat(w[i + 2], ps.windPulseFrequency))
                return "a wind zone's pulse is a magnitude and a frequency";
            i += 3;
        }
        else
            return "a wind zone's options are 'mode directional|sphere', 'strength', 'radius' with a number and "
                   "'pulse' with two";
    }
    ps.windZone = true;
    object.components.push_back(int(ClassID::WindZone));
    return std::string();
}
} // namespace

namespace
{
// Three numbers from w[i + 1] on.
bool ParseTriple(const std::vector<std::string>& w, size_t i, float* out)
{
    // i is the index of the option word. The length test comes first, so a short line fails before
    // a missing word is read; numbers parsed before a bad one stay in out.
    return i + 3 < w.size() && ParseFloat(w[i + 1], out[0]) && ParseFloat(w[i + 2], out[1]) &&
           ParseFloat(w[i + 3], out[2]);
}

// 'particlecollision planes|world' with options: the planes through the
// level's game objects ('plane OBJECT', up to six, planes mode only), the
// bounce, dampen, lifetime loss and radius, the world mode's quality, and
// the collision messages.
std::string CollisionStatement(const std::vector<std::string>& w, GameObjectDescription& object)
{
    WrittenParticleSettings& ps = object.particles;
    if (w.size() < 2 || (w[1] != "planes" && w[1] != "world"))
        return "a particle collision is 'particlecollision planes|world' with options";
    // Settled before the options are read, because 'plane' is accepted only in planes mode.
    ps.collisionType = w[1] == "world" ? 1 : 0;
    for (size_t i = 2; i < w.size();)
    {
        const std::string& option = w[i];
        const bool hasValue = i + 1 < w.size();
        // The four plain number options share one branch through this pointer. Null means another
        // option, to be tried by the branches below.
        float* value = option == "bounce"         ? &ps.collisionBounce
                       : option == "dampen"       ? &ps.collisionDampen
                       : option == "lifetimeloss" ? &ps.collisionLifetimeLoss
                       : option == "radius"       ? &ps.collisionRadius
                                                  : nullptr;
        if (value && hasValue)
        {
            if (!ParseFloat(w[i + 1], *value))
                return "a particle collision's " + option + " is a number";
            i += 2;
        }
        else if (option == "plane" && hasValue && ps.collisionType == 0)
        {
            // Checked before adding, since a name's position in the list becomes its plane index
            // in the collision module.
            if (ps.collisionPlanes.size() == size_t(CollisionModule::kPlaneCount))
                return "a particle collision has at most six planes";
            ps.collisionPlanes.push_back(w[i + 1]);
            i += 2;
        }
        else if (option == "quality" && hasValue)
        {
            if (!ParseInt(w[i + 1], 0, 2, ps.collisionQuality))
                return "a particle collision's quality is 0, 1 or 2";
            i += 2;
        }
        else if (option == "messages")
        {
            ps.collisionMessages = true;
            ++i;
        }
        else
            return "a particle collision's options are 'plane' with a game object's name (planes mode), 'bounce', "
                   "'dampen', 'lifetimeloss', 'radius', 'quality' with a number and 'messages'";
    }
    // Without this mark FillWrittenParticles leaves the collision module alone, so a refused line
    // does not switch it on.
    ps.collisionGiven = true;
    return std::string();
}

std::string LegacyEmitterStatement(const std::vector<std::string>& w, GameObjectDescription& object)
{
    WrittenParticleSettings& ps = object.particles;
    for (size_t i = 1; i < w.size();)
    {
        const std::string& option = w[i];
        const bool hasValue = i + 1 < w.size();
        if ((option == "size" || option == "energy" || option == "rate") && hasValue)
        {
            float& field = option == "size" ? ps.legacySize : option == "energy" ? ps.legacyEnergy : ps.legacyRate;
            if (!ParseFloat(w[i + 1], field) || field < 0.0f)
                return "an older emitter's " + option + " is a number not below 0";
            i += 2;
        }
        else if (option == "velocity" || option == "ellipsoid")
        {
            // The branch is entered even when numbers are missing, as ParseTriple checks the
            // length itself; the line then gets the message for this option and not the general
            // list.
            if (!ParseTriple(w, i, option == "velocity" ? ps.legacyVelocity : ps.legacyEllipsoid))
                return "an older emitter's " + option + " is three numbers";
            i += 4;
        }
        else
            return "an older emitter's options are 'size', 'energy', 'rate' with a number and 'velocity', "
                   "'ellipsoid' with three";
    }
    object.components.push_back(int(ClassID::EllipsoidParticleEmitter));
    return std::string();
}

std::string LegacyColliderStatement(const std::vector<std::string>& w, GameObjectDescription& object)
{
    WrittenParticleSettings& ps = object.particles;
    for (size_t i = 1; i < w.size();)
    {
        // Bounce is taken without a range check, so any number that parses is kept.
        if (w[i] == "bounce" && i + 1 < w.size())
        {
            if (!ParseFloat(w[i + 1], ps.legacyBounce))
                return "an older collider's bounce is a number";
            i += 2;
        }
        else if (w[i] == "messages")
        {
            ps.legacyMessages = true;
            ++i;
        }
        else
            return "an older collider's options are 'bounce' with a number and 'messages'";
    }
    object.components.push_back(int(ClassID::WorldParticleCollider));
    return std::string();
}
} // namespace

// This list and the branches of ReadParticleStatement must be changed together: a keyword added
// only here would be read there as a sub-emitter.
bool IsParticleStatement(const std::string& keyword)
{
    return keyword == "particlesystem" || keyword == "particleshape" || keyword == "particleforce" ||
           keyword == "subemitter" || keyword == "windzone" || keyword == "particlelook" ||
           keyword == "particlerenderer" || keyword == "particlecollision" || keyword == "legacyemitter" ||
           keyword == "legacycollider";
}

std::string ReadParticleStatement(const std::vector<std::string>& w, GameObjectDescription* object,
                                  const SceneDescription* scene)
{
    // The scene is needed as well as the object, because a shape's mesh is looked up among the
    // scene's assets.
    if (!object || !scene)
        return "'" + w[0] + "' belongs to a game object";
    if (w[0] == "particlesystem")
        return ParticleSystemStatement(w, *object);
    if (w[0] == "windzone")
        return WindZoneStatement(w, *object);
    if (w[0] == "particlerenderer")
        return RendererStatement(w, *object);
    if (w[0] == "legacyemitter")
        return LegacyEmitterStatement(w, *object);
    if (w[0] == "legacycollider")
        return LegacyColliderStatement(w, *object);
    // The lines handled above queue components of their own and may stand in an object without a
    // particle system. Those below only set modules of one, so the 'particlesystem' line has to
    // come first.
    if (!HasParticleSystem(*object))
        return "'" + w[0] + "' follows the 'particlesystem' line of its game object";
    if (w[0] == "particleshape")
        return ShapeStatement(w, *object, *scene);
    if (w[0] == "particleforce")
        return ForceStatement(w, *object);
    if (w[0] == "particlelook")
        return LookStatement(w, *object);
    if (w[0] == "particlecollision")
        return CollisionStatement(w, *object);
    return SubEmitterStatement(w, *object);
}

// The settings cover several kinds of component at once; the class of the one passed decides which
// part is written. A component of another class is left unchanged, so the caller need not sort
// them.
void FillWrittenParticles(Object& component, const WrittenParticleSettings& settings)
{
    if (WindZone* zone = dynamic_cast<WindZone*>(&component))
    {
        zone->SetMode(settings.windMode);
        zone->SetWindMain(settings.windStrength);
        zone->SetRadius(settings.windRadius);
        zone->SetWindPulseMagnitude(settings.windPulseMagnitude);
        zone->SetWindPulseFrequency(settings.windPulseFrequency);
        return;
    }
    if (ParticleSystemRenderer* renderer = dynamic_cast<ParticleSystemRenderer*>(&component))
    {
        renderer->SetRenderMode(settings.renderMode);
        renderer->SetMaxParticleSize(settings.maxParticleSize);
        renderer->SetSortMode(settings.sortMode);
        return;
    }
    if (EllipsoidParticleEmitter* emitter = dynamic_cast<EllipsoidParticleEmitter*>(&component))
    {
        // Equal minimum and maximum give a fixed value with no spread; energy and emission are
        // treated the same way.
        emitter->minSize = emitter->maxSize = settings.legacySize;
        emitter->minEnergy = emitter->maxEnergy = settings.legacyEnergy;
        emitter->minEmission = emitter->maxEmission = settings.legacyRate;
        emitter->worldVelocity = Vector3f(settings.legacyVelocity[0], settings.legacyVelocity[1], settings.legacyVelocity[2]);
        emitter->ellipsoid =
            Vector3f(settings.legacyEllipsoid[0], settings.legacyEllipsoid[1], settings.legacyEllipsoid[2]);
        return;
    }
    if (WorldParticleCollider* collider = dynamic_cast<WorldParticleCollider*>(&component))
    {
        collider->bounceFactor = settings.legacyBounce;
        collider->sendCollisionMessage = settings.legacyMessages;
        return;
    }
    ParticleSystem* system = dynamic_cast<ParticleSystem*>(&component);
    if (!system)
        return;
    // Speed, size, rotation and maximum are written only when given, so the component's own values
    // stand otherwise. A maximum of 0 counts as given.
    if (settings.startSpeed >= 0.0f)
        system->SetStartSpeed(settings.startSpeed);
    if (settings.startSize >= 0.0f)
        system->SetStartSize(settings.startSize);
    if (settings.startRotationGiven)
        system->SetStartRotation(settings.startRotation);
    if (settings.maxParticles >= 0)
        system->SetMaxNumParticles(settings.maxParticles);
    if (settings.sheetX > 0)
    {
        UVModule& sheet = system->GetUVModule();
        sheet.SetEnabled(true);
        sheet.SetTiles(settings.sheetX, settings.sheetY);
        // A straight line from the first frame to the last over the life.
        MinMaxCurve& curve = sheet.GetCurve();
        // The keys lie at times 0 and 1, so the slope is just the difference of the frames. Using
        // it on both sides of both keys makes the cubic between them a straight line: frames 0 to
        // 0.5 give slope 0.5 and a value of 0.25 at half the life.
        const float slope = settings.sheetTo - settings.sheetFrom;
        Keyframe keys[2] = {Keyframe(0.0f, settings.sheetFrom), Keyframe(1.0f, settings.sheetTo)};
        for (Keyframe& key : keys)
            key.inSlope = key.outSlope = slope;
        curve.maxCurve.Assign(keys, keys + 2);
        curve.minMaxState = kMMCCurve;
        curve.scalar = 1.0f;
        // The curve's members were changed directly, so the refresh has to follow the last of
        // them.
        curve.Refresh();
    }
    // Rate, lifetime and seed are written in every case, so the defaults of the settings replace
    // the component's own.
    system->SetEmissionRate(settings.rate);
    system->SetStartLifetime(settings.lifetime);
    system->SetRandomSeed(settings.seed);
    EmissionData& emission = system->GetEmissionModule().GetData();
    // The narrowing here and in the loop loses nothing, since the reader allows at most four
    // bursts of up to 65535 particles.
    emission.burstCount = UInt8(settings.burstCount);
    for (int i = 0; i < settings.burstCount; ++i)
    {
        emission.burstTime[i] = settings.burstTime[i];
        emission.burstParticleCount[i] = UInt16(settings.burstParticles[i]);
    }
    // A negative multiplier means that no 'wind' was given and leaves the module as it is. 'wind
    // 0' does enable it, with a multiplier of 0.
    if (settings.windMultiplier >= 0.0f)
    {
        system->GetExternalForcesModule().SetEnabled(true);
        system->GetExternalForcesModule().SetMultiplier(settings.windMultiplier);
    }
    if (settings.shapeGiven)
    {
        ShapeModule& shape = system->GetShapeModule();
        // For 'none' the module is switched off and its type is not touched, as -1 is no type; the
        // sizes are still stored.
        shape.SetEnabled(settings.shapeType >= 0);
        if (settings.shapeType >= 0)
            shape.SetType(settings.shapeType);
        shape.SetRadius(settings.shapeRadius);
        shape.SetAngle(settings.shapeAngle);
        shape.SetLength(settings.shapeLength);
        shape.SetBoxSize(Vector3f(settings.shapeBox[0], settings.shapeBox[1], settings.shapeBox[2]));
        shape.SetPlacementMode(settings.shapePlacement);
        shape.SetRandomDirection(settings.shapeRandomDirection);
    }
    if (settings.forceGiven)
    {
        ForceModule& force = system->GetForceModule();
        force.SetEnabled(true);
        force.GetX().SetConstant(settings.force[0]);
        force.GetY().SetConstant(settings.force[1]);
        force.GetZ().SetConstant(settings.force[2]);
        force.SetInWorldSpace(settings.forceInWorldSpace);
    }
    if (settings.collisionGiven)
    {
        CollisionModule& collision = system->GetCollisionModule();
        collision.SetEnabled(true);
        collision.SetType(settings.collisionType);
        collision.SetBounce(settings.collisionBounce);
        collision.SetDampen(settings.collisionDampen);
        collision.SetEnergyLoss(settings.collisionLifetimeLoss);
        collision.SetParticleRadius(settings.collisionRadius);
        collision.SetQuality(settings.collisionQuality);
        collision.SetCollisionMessages(settings.collisionMessages);
        // Runs after the setters, so that it sees the complete set of values.
        collision.CheckConsistency();
    }
    // Comes last, once the modules above have their final state. FillWrittenParticleReferences
    // calls it again when it enables the sub-emitters.
    system->ComputeSupportsProcedural();
}

bool FillWrittenParticleReferences(Kavio::GameObject& gameObject, const WrittenParticleSettings& settings,
                                   const SceneDescription& scene, const std::vector<Object*>& assets,
                                   const std::vector<Kavio::GameObject*>& gameObjects)
{
    // A game object without a particle system has nothing to connect and counts as success.
    ParticleSystem* system = gameObject.QueryComponent<ParticleSystem>();
    if (!system)
        return true;
    // shapeMesh is an index into the scene's shared assets, so the made assets must be passed in
    // that same order. -1 or an index past the end sets no mesh.
    if (settings.shapeMesh >= 0 && settings.shapeMesh < int(assets.size()))
        system->GetShapeModule().SetMesh(PPtr<Mesh>(assets[size_t(settings.shapeMesh)]->GetInstanceID()));
    // Holds the next free slot within each kind. With two slots per kind, the sub-emitters birth,
    // death, birth go to slots 0, 4 and 1.
    int slots[kSubEmitterKindCount] = {0, 0, 0};
    for (const auto& [kind, name] : settings.subEmitters)
    {
        ParticleSystem* child = nullptr;
        // An object with the right name but no particle system is passed over and the search goes
        // on, so among objects of equal name the first that has one is used.
        for (size_t i = 0; i < scene.gameObjects.size() && i < gameObjects.size() && !child; ++i)
            if (scene.gameObjects[i].name == name)
                child = gameObjects[i]->QueryComponent<ParticleSystem>();
        if (!child)
        {
            // The failure is logged here and false stops the work; references connected before it
            // stay in place.
            ErrorString(Format("Data folder: the sub-emitter '%s' of game object '%s' is no game object of the scene "
                               "with a particle system",
                               name.c_str(), gameObject.GetName()));
            return false;
        }
        system->GetSubModule().SetSubEmitter(kind * SubModule::kSlotsPerKind + slots[kind]++, PPtr<ParticleSystem>(child));
    }
    for (size_t plane = 0; plane < settings.collisionPlanes.size(); ++plane)
    {
        Kavio::GameObject* found = nullptr;
        // Unlike the sub-emitter search, this takes the first object of that name, as a plane
        // needs only its Transform.
        for (size_t i = 0; i < scene.gameObjects.size() && i < gameObjects.size() && !found; ++i)
            if (scene.gameObjects[i].name == settings.collisionPlanes[plane])
                found = gameObjects[i];
        if (!found)
        {
            ErrorString(Format("Data folder: the collision plane '%s' of game object '%s' is no game object of the "
                               "scene",
                               settings.collisionPlanes[plane].c_str(), gameObject.GetName()));
            return false;
        }
        // Planes keep the order of their 'plane' options, the first one at index 0.
        system->GetCollisionModule().SetPlane(int(plane), found->QueryComponent<Transform>());
    }
    // Enabled only after each name was found, and only when there is a sub-emitter. The procedural
    // support is then computed with this module switched on.
    if (!settings.subEmitters.empty())
    {
        system->GetSubModule().SetEnabled(true);
        system->ComputeSupportsProcedural();
    }
    return true;
}
