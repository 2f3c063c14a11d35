#pragma once

// What the data-folder writer stores of animator controllers: an
// AnimatorController assembled from layers, states and transitions, and an
// AnimatorOverrideController over an earlier controller. The description
// statements (GameDescription.h), after the asset's line:
//
//   asset AnimatorController NAME
//   parameter NAME float|int|bool|trigger [VALUE]
//                                   a parameter and its default value
//   layer NAME [weight W] [additive]
//                                   a layer with a state machine of its own; the
//                                   states and transitions after it are its own
//   state NAME [speed S] [offset C] [loop] [mirror] (clip CLIP | blend PARAMETER T CLIP T CLIP ...)
//                                   a state playing one earlier clip asset, or a 1D
//                                   tree of clips at rising thresholds along a float
//                                   parameter; the layer's first state is its default
//   transition FROM TO [duration D] [offset O] [exit E] [interruptible] [self]
//              [if P] [ifnot P] [greater P V] [less P V] [equals P V] [notequal P V]
//                                   a transition between states of the layer by name;
//                                   FROM "any" for an any-state transition
//
//   asset AnimatorOverrideController NAME
//   base CONTROLLER                 the earlier controller it overrides
//   override ORIGINAL REPLACEMENT   a clip of the base and the clip it plays instead
//
//   animator CONTROLLER [avatar AVATAR] [optimized]
//                                   in an object: an Animator playing the
//                                   controller (an AnimatorController or
//                                   AnimatorOverrideController asset), through
//                                   an Avatar asset; `optimized`: the
//                                   hierarchy below it is flattened (poses go
//                                   to its skeleton pose for skinned meshes)
//
// Ids are the CRC-32 of the names (a state's path id that of "LAYER.STATE");
// the controller's string table holds every name. A layer's clips are its
// states' leaves in state order, and the controller's clip list the layers'
// lists one after the other.

#include <string>
#include <vector>

class Object;
struct GameObjectDescription;
struct SceneDescription;

struct ControllerParameterDescription
{
    std::string name;
    unsigned type = 1; // the value type codes: 1 float, 3 int, 4 bool, 9 trigger
    float value = 0.0f;
};

struct ControllerTransitionDescription
{
    int from = -1; // a state of the layer, -1 for any state
    int to = 0;
    float duration = 0.0f;
    float offset = 0.0f;
    bool atomic = true;
    bool toSelf = false;
    struct Condition
    {
        unsigned mode = 1;
        std::string parameter;
        float threshold = 0.0f;
        float exitTime = 0.0f;
    };
    std::vector<Condition> conditions;
};

struct ControllerStateDescription
{
    std::string name;
    float speed = 1.0f;
    float cycleOffset = 0.0f;
    bool loop = false;
    bool mirror = false;
    std::string blendParameter; // empty: one clip
    std::vector<float> thresholds;
    std::vector<int> clips; // earlier assets of the scene
};

struct ControllerLayerDescription
{
    std::string name;
    float weight = 1.0f;
    bool additive = false;
    std::vector<ControllerStateDescription> states;
    std::vector<ControllerTransitionDescription> transitions;
};

struct AnimatorControllerAssetDescription
{
    std::vector<ControllerParameterDescription> parameters;
    std::vector<ControllerLayerDescription> layers;
    // An override controller's base and (original, replacement) pairs.
    int base = -1;
    std::vector<std::pair<int, int>> overrides;
};

bool IsControllerStatement(const std::string& keyword);
// Reads one: `openClass` is the class of the asset the lines after an asset
// line add to. Empty when used, else the reason.
std::string ReadControllerStatement(const std::vector<std::string>& w, SceneDescription& scene, int openClass);

// A made AnimatorController or AnimatorOverrideController from its
// description; nothing for other classes. False, with the reason, when the
// assembled constant does not hold together.
bool FillWrittenController(Object& asset, const AnimatorControllerAssetDescription& description,
                           const std::vector<Object*>& assets, std::string& error);

// An object's Animator: its controller and avatar (assets of the scene).
struct WrittenAnimatorSettings
{
    int controller = -1;
    int avatar = -1;
    bool optimized = false;
};

bool IsAnimatorStatement(const std::string& keyword);
// The "animator" statement into the game object (null: none is open).
std::string ReadAnimatorStatement(const std::vector<std::string>& w, GameObjectDescription* object,
                                  const SceneDescription& scene);
// A made component: the references and mode of an Animator (nothing for
// other classes).
void FillWrittenAnimator(Object& component, const WrittenAnimatorSettings& settings, const std::vector<Object*>& assets);
