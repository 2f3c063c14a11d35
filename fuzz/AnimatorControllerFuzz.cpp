// Reads a controller constant and a compiled clip (held by an owner, as the
// controller and the clip objects hold theirs) from arbitrary bytes, through
// both streamed readers and the safe reader, in both byte orders, and puts
// what passes the load-time check to work: every state machine evaluated for
// a few steps with the parameters at their defaults and then at values taken
// from the input, every blend tree on its own, the clip sampled at ordinary,
// far and non-finite times. Nothing may read outside the blobs or the input.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "Runtime/Animator/Core/BlobOwner.h"
#include "Runtime/Animator/Core/ClipSampling.h"
#include "Runtime/Animator/Core/StateMachine.h"
#include "Runtime/Serialize/Tests/SerializeTestUtilities.h"
#include "fuzz/FuzzSupport.h"

namespace
{
// Each input is decoded four times into a fresh Owner, and Use then splits the result. The
// controller must pass CheckControllerConstant before Evaluate walks its state machines and blend
// trees, while the clip goes to Sample without that gate. Evaluate and Sample take their working
// memory from a scratch allocator of their own and only read the constants. Scramble overwrites
// the parameter values partway through a machine's steps, and the new values stay in place for the
// blend trees and the machines that follow.
struct ControllerAndClip
{
    ControllerConstant m_Controller;
    ClipMuscleConstant m_Clip;

    static const char* GetTypeString() { return "ControllerAndClip"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Controller, "m_Controller");
        transfer.Transfer(m_Clip, "m_Clip");
    }
};

struct Owner
{
    ChainedBlockAllocator m_Allocator;
    ControllerAndClip* m_Blob = nullptr;
    UInt32 m_BlobSize = 0;

    static const char* GetTypeString() { return "Owner"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferBlobOwner(transfer, m_Allocator, m_Blob, m_BlobSize, "m_BlobSize", "m_Blob");
    }
};

// Parameter values from the input's bytes, as a script might set them.
void Scramble(ValueArray& values, const uint8_t* data, size_t size)
{
    // The index below is taken modulo size, so an empty input has to leave the values as they are.
    if (size == 0)
        return;
    size_t at = 0;
    // Bytes go in most significant first and wrap round at the end of the input, so few bytes can
    // fill many values: 01 02 03 gives 0x01020301, then 0x02030102.
    auto next = [&]
    {
        UInt32 word = 0;
        for (int i = 0; i < 4; ++i)
            word = (word << 8) | data[(at++) % size];
        return word;
    };
    for (UInt32 i = 0; i < values.m_FloatCount; ++i)
    {
        const UInt32 word = next();
        // The bits are copied, not converted, so a parameter can become NaN, infinite or denormal.
        std::memcpy(&values.m_FloatValues[i], &word, 4);
    }
    for (UInt32 i = 0; i < values.m_IntCount; ++i)
        values.m_IntValues[i] = SInt32(next());
    // A whole word is used up for each bool, and only its lowest bit counts.
    for (UInt32 i = 0; i < values.m_BoolCount; ++i)
        values.m_BoolValues[i] = (next() & 1) != 0;
}

// The constant must have passed CheckControllerConstant: the machine, state and tree pointers are
// followed here without a null test.
void Evaluate(const ControllerConstant& constant, const uint8_t* data, size_t size)
{
    LabelledBlobAllocator scratch(kMemAnimation);
    // Stands in for a missing value constant, because CreateValueArray is given a reference. The
    // evaluation inputs below still receive the null pointer itself.
    ValueArrayConstant empty;
    const ValueArrayConstant& parameters = constant.m_Values.Get() ? *constant.m_Values : empty;
    ValueArray* values = CreateValueArray(parameters, scratch);
    FUZZ_CHECK(values != nullptr);
    if (constant.m_DefaultValues.Get())
        ValueArrayCopy(*constant.m_DefaultValues, *values);
    for (UInt32 m = 0; m < constant.m_StateMachineCount; ++m)
    {
        const StateMachineConstant& machine = *constant.m_StateMachineArray[m];
        // The continue also passes over this machine's blend trees, which are evaluated at the end
        // of the same loop body.
        if (machine.m_MotionSetCount > 64 || machine.m_StateConstantCount > 4096)
            continue; // a size no evaluation pool would be made for
        StateMachineMemory* memory = CreateStateMachineMemory(machine, scratch);
        StateMachineOutput* output = CreateStateMachineOutput(machine, 8, scratch);
        StateMachineWorkspace* workspace = CreateStateMachineWorkspace(machine, 8, scratch);
        if (memory && output && workspace)
        {
            // The input holds raw pointers to the weights and the request, so both must outlive
            // the step loop. A change to the request is seen by the next step without setting the
            // input again.
            std::vector<float> weights(machine.m_MotionSetCount, 1.0f);
            GotoStateInfo request;
            StateMachineInput input;
            input.m_Constant = constant.m_Values.Get();
            input.m_Values = values;
            input.m_MotionSetWeights = weights.data();
            input.m_GotoStateInfo = &request;
            for (int step = 0; step < 6; ++step)
            {
                // Steps 0 to 3 advance by 0, 0.1, 0.2 and 0.3, step 4 by infinity and step 5 by
                // 0.5, so the last step has to carry on from whatever the infinite one left in
                // memory.
                input.m_DeltaTime = step == 4 ? std::numeric_limits<float>::infinity() : 0.1f * float(step);
                // Steps 0 to 2 of the first machine evaluated see the defaults; later steps see
                // values from the input.
                if (step == 3)
                    Scramble(*values, data, size);
                if (step == 5 && machine.m_StateConstantCount > 0)
                {
                    // A jump needs both the target's ID in the request and the flag in the memory.
                    // State 0 is a target that exists, given the count test above.
                    request.m_StateID = machine.m_StateConstantArray[0]->m_NameID;
                    memory->m_ActiveGotoState = true;
                }
                EvaluateStateMachine(machine, input, *output, *memory, *workspace);
                // The index must name a real state after every step. A machine without states has
                // no such index and is exempt.
                FUZZ_CHECK(machine.m_StateConstantCount == 0 || memory->m_CurrentStateIndex < machine.m_StateConstantCount);
            }
        }
        DestroyStateMachineWorkspace(workspace, scratch);
        DestroyStateMachineOutput(output, scratch);
        DestroyStateMachineMemory(memory, scratch);
        for (UInt32 s = 0; s < machine.m_StateConstantCount; ++s)
        {
            const StateConstant& state = *machine.m_StateConstantArray[s];
            for (UInt32 t = 0; t < state.m_BlendTreeCount; ++t)
            {
                const BlendTreeConstant& tree = *state.m_BlendTreeConstantArray[t];
                BlendTreeMemory* treeMemory = CreateBlendTreeMemory(tree, scratch);
                // The output is sized by the leaves that can be active at once, the workspace by
                // all nodes of the tree.
                BlendTreeOutput* treeOutput = CreateBlendTreeOutput(GetMaxActiveLeaves(tree), scratch);
                BlendTreeWorkspace* treeWorkspace = CreateBlendTreeWorkspace(tree.m_NodeCount, scratch);
                if (treeMemory && treeOutput && treeWorkspace)
                {
                    EvaluateBlendTree(tree, BlendTreeInput {constant.m_Values.Get(), values}, *treeMemory,
                                      *treeOutput, *treeWorkspace);
                }
                DestroyBlendTreeWorkspace(treeWorkspace, scratch);
                DestroyBlendTreeOutput(treeOutput, scratch);
                DestroyBlendTreeMemory(treeMemory, scratch);
            }
        }
    }
    DestroyValueArray(values, scratch);
}

void Sample(const ClipMuscleConstant& muscle)
{
    // The controller check says nothing about the clip, so a null one is possible here.
    const Clip* clip = muscle.m_Clip.Get();
    if (!clip)
        return;
    // Widening the first term makes the whole sum 64-bit. In 32 bits, 0xFFFFFFFF + 1 + 0 would
    // wrap to 0 and pass the limit below.
    const UInt64 curves = UInt64(clip->m_StreamedClip.curveCount) + clip->m_DenseClip.m_CurveCount +
                          clip->m_ConstantClip.m_DataCount;
    if (curves > (1u << 16))
        return;
    LabelledBlobAllocator scratch(kMemAnimation);
    ClipMemory* memory = CreateClipMemory(*clip, SInt32(curves), scratch);
    ClipOutput* output = CreateClipOutput(UInt32(curves), scratch);
    // One memory serves all the times, so their order matters: 2 to 1 steps backwards, and the
    // infinities are sampled with what the NaN left behind.
    if (memory && output)
        for (float t : {0.0f, 0.5f, 2.0f, 1.0f, -3.0f, 1e30f, std::numeric_limits<float>::quiet_NaN(),
                        std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()})
        {
            EvaluateClip(*clip, t, *memory, *output);
            // Curves 0, 7, 14 and so on are also evaluated singly, which reaches the one-curve
            // path at a seventh of the calls.
            for (UInt32 c = 0; c < output->m_Count; c += 7)
                (void)EvaluateClipCurve(*clip, t, *memory, c);
            // The last argument is true for -3 and negative infinity; NaN compares false.
            const ClipTime time = ComputeClipTime(t, muscle.m_StartTime, muscle.m_StopTime, muscle.m_CycleOffset,
                                                  muscle.m_LoopTime, t < 0.0f);
            (void)time;
        }
    DestroyClipOutput(output, scratch);
    DestroyClipMemory(memory, scratch);
}

void Use(const Owner& owner, const uint8_t* data, size_t size)
{
    // Even an empty or cut-off input must leave the owner with a blob.
    FUZZ_CHECK(owner.m_Blob != nullptr);
    std::string why;
    if (CheckControllerConstant(owner.m_Blob->m_Controller, &why))
        Evaluate(owner.m_Blob->m_Controller, data, size);
    else
        FUZZ_CHECK(!why.empty());
    Sample(owner.m_Blob->m_Clip);
}

template <bool kSwap>
void StreamRead(const uint8_t* data, size_t size)
{
    Owner owner;
    MemoryStreamReader provider(data, size);
    StreamedBinaryRead<kSwap> reader(kSwap ? UInt32(kTransferSwapEndian) : 0u);
    reader.Init(provider, 0, size);
    reader.Transfer(owner, "Base");
    // The result of End is not used, since arbitrary bytes need not match the length of the
    // layout.
    reader.End();
    Use(owner, data, size);
}

void SafeRead(const uint8_t* data, size_t size, bool big)
{
    // Built once from an empty owner on the first call, then shared by both byte orders and all
    // later inputs.
    static const TypeTree s_Stored = []
    {
        Owner prototype;
        TypeTree tree;
        BuildTypeTree(prototype, tree);
        return tree;
    }();
    Owner owner;
    MemoryStreamReader provider(data, size);
    SafeBinaryRead reader(big ? UInt32(kTransferSwapEndian) : 0u);
    reader.Init(provider, 0, size, s_Stored);
    reader.Transfer(owner, "Base");
    reader.End();
    Use(owner, data, size);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzProcess();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    StreamRead<false>(data, size);
    StreamRead<true>(data, size);
    SafeRead(data, size, false);
    SafeRead(data, size, true);
    return 0;
}
