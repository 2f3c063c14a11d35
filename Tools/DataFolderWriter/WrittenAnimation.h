#pragma once

// What the data-folder writer stores of animation clips: an AnimationClip
// asset with legacy curves and events, stored as they are or compiled by the
// clip compiler. The description statements (GameDescription.h):
//
//   asset AnimationClip NAME [rate R] [wrap MODE] [compressed] [compiled [dense] [loop]]
//                                   a clip: sample rate (60), wrap mode (0, or
//                                   once, loop, pingpong, clampforever), packed
//                                   rotation curves, the compiler's form
//                                   (its dense part, its loop flag)
//   curve position PATH [TANGENTS] T X Y Z ...
//   curve rotation PATH [TANGENTS] T X Y Z W ...
//   curve scale PATH [TANGENTS] T X Y Z ...
//   curve float PATH CLASS ATTRIBUTE [TANGENTS] T V ...
//                                   after the clip: one curve, its keys as time and
//                                   value(s); PATH "." for the animated object itself;
//                                   TANGENTS linear (the default: each side of a key
//                                   takes its segment's slope, flat at the ends),
//                                   smooth, flat or step
//   curve object PATH CLASS ATTRIBUTE T ASSET ...
//                                   an object-reference curve switching between
//                                   earlier assets of the scene
//   event T FUNCTION [float F] [int I] [string S] [object ASSET]
//                                   an event calling FUNCTION at T with its argument
//   animation CLIP... [play]        in an object: an Animation component playing
//                                   the scene's legacy clips CLIP... (the first is its
//                                   default clip, played on awake with 'play')

#include <string>
#include <vector>

class Object;
struct GameObjectDescription;
struct SceneDescription;

struct AnimationCurveDescription
{
    enum Kind
    {
        kPosition,
        kRotation,
        kScale,
        kFloat,
        kObject
    };
    Kind kind = kFloat;
    std::string path;
    int classID = 0;
    std::string attribute;
    std::string tangents = "linear";
    // Per key: the time, then the value's components (none for kObject).
    std::vector<float> keys;
    // kObject: the asset of each key, an index into the scene's assets.
    std::vector<int> objects;
};

struct AnimationEventDescription
{
    float time = 0.0f;
    std::string function;
    float floatParameter = 0.0f;
    int intParameter = 0;
    std::string stringParameter;
    int object = -1; // an earlier asset of the scene
};

struct AnimationClipAssetDescription
{
    float sampleRate = 60.0f;
    int wrapMode = 0;
    bool compressed = false;
    bool compiled = false;
    bool dense = false;
    bool loop = false;
    std::vector<AnimationCurveDescription> curves;
    std::vector<AnimationEventDescription> events;
};

// An option of the "asset AnimationClip" line at w[i] (it may take the next
// word too, advancing i): false when it is none of the clip's options;
// `error` names a bad value.
bool ReadAnimationClipOption(const std::vector<std::string>& w, size_t& i, AnimationClipAssetDescription& clip,
                             std::string& error);
// Whether the keyword is one of the statements after the clip's line.
bool IsAnimationStatement(const std::string& keyword);
// Reads one: `openClass` is the class of the asset the lines after an asset
// line add to (-1: none). Empty when used, else the reason.
std::string ReadAnimationStatement(const std::vector<std::string>& w, SceneDescription& scene, int openClass);

// An object's Animation component: its clips (assets of the scene) and
// whether it plays the first on awake.
struct WrittenLegacyAnimationSettings
{
    std::vector<int> clips;
    bool play = false;
};
bool IsLegacyAnimationStatement(const std::string& keyword);
// The "animation" statement into the game object (null: none is open).
// Empty when used, else the reason.
std::string ReadLegacyAnimationStatement(const std::vector<std::string>& w, GameObjectDescription* object,
                                         const SceneDescription& scene);
// A made component: the clips and play flag of an Animation (nothing for
// other classes).
void FillWrittenLegacyAnimation(Object& component, const WrittenLegacyAnimationSettings& settings,
                                const std::vector<Object*>& assets);

// A made AnimationClip asset from its description (`assets`: the scene's
// assets made so far); nothing for other classes. False, with the reason in
// `error`, when the compiler refuses the clip.
bool FillWrittenAnimationClip(Object& asset, const AnimationClipAssetDescription& description,
                              const std::vector<Object*>& assets, std::string& error);
