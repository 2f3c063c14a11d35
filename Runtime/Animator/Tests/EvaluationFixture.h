/*
 * Builds in one Bind call a controller with a single-state machine per layer, plus the binding,
 * memories, workspace and output that EvaluateController takes, and then runs evaluation steps
 * over them. The built records come from the chained allocator held by the Animator. The binding
 * and the input point into the struct's own vectors, so those must not be resized after Bind.
 * Clips, such as those from LineClip, go in through the layers; after Bind, Controller is called
 * once per frame.
 */
#pragma once

// One animator's evaluation records over hand-made controllers, for tests and
// benchmarks: looping one-second clips of straight lines (two dense frames),
// a controller of one state machine per layer each playing its one clip,
// bound over given values (all of them in every layer's mask), and the
// avatar memory, workspace and output the avatar steps use.

#include <vector>

#include "Runtime/Animator/AvatarEvaluation.h"
#include "Runtime/Animator/Core/Tests/ControllerFixture.h"

namespace evaluation_fixture
{
using controller_fixture::Builder;

// A one-second looping clip of straight lines (two dense frames at 1/s).
inline ClipMuscleConstant* LineClip(BlobAllocator& allocator, const std::vector<float>& from, const std::vector<float>& to)
{
    ClipMuscleConstant* muscle = NewBlobRecord<ClipMuscleConstant>(allocator);
    Clip* clip = NewBlobRecord<Clip>(allocator);
    // The count comes from `from` alone, so `to` needs at least as many entries.
    const UInt32 count = UInt32(from.size());
    clip->m_DenseClip.m_FrameCount = 2;
    clip->m_DenseClip.m_CurveCount = count;
    clip->m_DenseClip.m_SampleRate = 1.0f;
    clip->m_DenseClip.m_SampleCount = 2 * count;
    float* samples = NewBlobArray<float>(allocator, 2 * count);
    ValueDelta* deltas = NewBlobArray<ValueDelta>(allocator, count);
    for (UInt32 i = 0; i < count; ++i)
    {
        // Samples lie frame by frame, not curve by curve. With from {0, 5} and to {1, 7} the array
        // holds 0, 5, 1, 7.
        samples[i] = from[i];
        samples[count + i] = to[i];
        deltas[i].m_Start = from[i];
        deltas[i].m_Stop = to[i];
    }
    clip->m_DenseClip.m_SampleArray.Set(samples);
    muscle->m_ValueArrayDelta.Set(deltas);
    muscle->m_ValueArrayDeltaCount = count;
    muscle->m_Clip.Set(clip);
    muscle->m_LoopTime = true;
    return muscle;
}

// One animator: a controller of one state machine per layer, each playing
// its one clip, bound over the given values, with its evaluation records.
struct Animator
{
    // The step Bind puts into the input. Sixty Controller calls at this step cover one pass of a
    // one-second clip.
    static constexpr float kFrame = 1.0f / 60.0f;

    // Must stay declared before the builder, which is constructed from it: members are initialised
    // in declaration order.
    ChainedBlockAllocator allocator;
    Builder b {allocator};
    ControllerConstant* controller = nullptr;
    ControllerBindingConstant binding;
    std::vector<ClipBindingRemap> remaps;
    std::vector<ClipBindingRemap*> remapPointers;
    std::vector<UInt32> clipCounts;
    std::vector<ValueArrayMask*> masks;
    std::vector<GotoStateInfo> requests;
    const AvatarConstant* avatar = nullptr;
    AvatarMemory* memory = nullptr;
    AvatarWorkspace* workspace = nullptr;
    AvatarOutput* output = nullptr;
    ControllerClipMemories* clips = nullptr;
    ControllerBundle bundle;
    AvatarInput input;

    // What one layer is built from. Its index in the vector given to Bind also serves as its state
    // machine index and its clip index.
    struct Layer
    {
        ClipMuscleConstant* clip;
        int mode;
        float weight;
        HumanPoseMask bodyMask;
    };

    // `maps` per layer: position, rotation and float maps (null: none).
    void Bind(const AvatarConstant& constant, const ValueArrayConstant& values, const std::vector<Layer>& layers,
              const SInt16* positions, const SInt16* rotations, const SInt16* floats)
    {
        // Meant for one call per Animator, because masks and remapPointers are appended to. The
        // constant and the values are kept by address and must outlive every evaluation.
        avatar = &constant;
        controller = b.New<ControllerConstant>();
        controller->m_Values.Set(b.Parameters({kFloatType}, {7}));
        controller->m_DefaultValues.Set(CreateValueArray(*controller->m_Values, allocator));
        std::vector<StateMachineConstant*> machines;
        std::vector<LayerConstant*> layerConstants;
        const UInt32 count = UInt32(layers.size());
        // Sized before the loop because remapPointers takes the addresses of these elements;
        // growing the vector later would leave them dangling.
        remaps.resize(count);
        for (UInt32 l = 0; l < count; ++l)
        {
            machines.push_back(b.Machine({b.State(1, b.Tree({b.Leaf(1)}), {}, {1}, 0)}));
            LayerConstant* layer = b.New<LayerConstant>();
            layer->m_StateMachineIndex = l;
            layer->m_LayerBlendingMode = layers[l].mode;
            layer->m_DefaultWeight = layers[l].weight;
            layer->m_BodyMask = layers[l].bodyMask;
            layerConstants.push_back(layer);
            ClipBindingRemap& remap = remaps[l];
            remap.m_Clip = layers[l].clip;
            remap.m_ClipIndex = SInt32(l);
            remap.m_CurveCount = SInt32(ClipCurveCount(*layers[l].clip->m_Clip));
            // The same three maps serve every layer and are held by pointer, so the caller's
            // arrays must live as long as the binding is used.
            remap.m_PositionMap = const_cast<SInt16*>(positions);
            remap.m_RotationMap = const_cast<SInt16*>(rotations);
            remap.m_FloatMap = const_cast<SInt16*>(floats);
        }
        b.Pointers(controller->m_StateMachineArray, controller->m_StateMachineCount, machines);
        b.Pointers(controller->m_LayerArray, controller->m_LayerCount, layerConstants);
        for (ClipBindingRemap& remap : remaps)
            remapPointers.push_back(&remap);
        clipCounts.assign(count, 1);
        for (UInt32 l = 0; l < count; ++l)
        {
            masks.push_back(CreateValueArrayMask(values, allocator));
            SetValueMask(*masks.back(), true);
        }
        binding.m_LayerCount = count;
        binding.m_LayerClipCounts = clipCounts.data();
        binding.m_LayerClips = remapPointers.data();
        binding.m_Values = const_cast<ValueArrayConstant*>(&values);
        binding.m_LayerMasks = masks.data();

        // The memories and workspaces are made from the controller and the binding, so both have
        // to be complete by this point.
        memory = CreateAvatarMemory(allocator);
        memory->m_ControllerMemory = CreateControllerMemory(*controller, binding, allocator, &constant);
        workspace = CreateAvatarWorkspace(constant, allocator);
        workspace->m_ControllerWorkspace = CreateControllerWorkspace(*controller, binding, allocator, &constant);
        output = CreateAvatarOutput(constant, &values, allocator);
        clips = CreateControllerClipMemories(binding, true, allocator);
        // Works on the state machine memory made above, so it has to follow
        // CreateControllerMemory.
        InitBlendTreeDurations(*controller, binding, memory->m_ControllerMemory->m_StateMachineMemory);
        bundle.m_Controller = controller;
        bundle.m_Binding = &binding;
        // These defaults cover the bound values, while the controller's m_DefaultValues cover its
        // parameters.
        bundle.m_Defaults = CreateValueArray(values, allocator);
        bundle.m_Avatar = &constant;
        // One request per layer. The input keeps a pointer to this storage, so a test may write to
        // the elements but not resize the vector.
        requests.resize(count);
        input.m_GotoStateInfos = requests.data();
        input.m_DeltaTime = kFrame;
    }

    // Needs Bind first, since the output, memory, workspace and clips start out null and are
    // dereferenced here. Clearing the flag after the evaluation makes every later call an
    // ordinary, not a first, one.
    void Controller()
    {
        EvaluateController(bundle, input, *output, *memory, *workspace, *clips);
        memory->m_FirstEval = false;
    }
};

} // namespace evaluation_fixture
