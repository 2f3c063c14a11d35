/*
 * Records are built from the inside out: each method allocates a record from the Builder's one
 * allocator, fills it and returns a raw pointer, which the caller hands to the method for the
 * record that holds it. Conditions go into transitions, nodes into trees, trees and transitions
 * into states, and states into a machine. Array and Pointers do the shared work of writing a list
 * together with its count, so the two agree.
 */
#pragma once

// Builds controller records in a chained blob allocator for the tests: the
// records as a writer of the data would lay them out.

#include <initializer_list>
#include <vector>

#include "Runtime/Animator/Core/BlobAllocators.h"
#include "Runtime/Animator/Core/ControllerConstant.h"

namespace controller_fixture
{
class Builder
{
public:
    ChainedBlockAllocator own;
    // Bound to `own` by the default constructor and to the caller's allocator by the other one, in
    // which case nothing here allocates from `own`.
    BlobAllocator& allocator;

    Builder() : allocator(own) {}
    // Records in another allocator (a controller's blob).
    explicit Builder(BlobAllocator& into) : allocator(into) {}
    // A member-wise copy would keep a reference to the source's `own` and go on allocating there.
    Builder(const Builder&) = delete;

    template <class T>
    T* New()
    {
        return NewBlobRecord<T>(allocator);
    }

    // T is deduced from the pointer and from the list, so the element types must match exactly. An
    // empty list stores a count of 0.
    template <class T>
    void Array(OffsetPtr<T>& pointer, UInt32& count, std::initializer_list<T> values)
    {
        count = UInt32(values.size());
        T* elements = NewBlobArray<T>(allocator, values.size());
        UInt32 i = 0;
        for (const T& value : values)
            elements[i++] = value;
        pointer.Set(elements);
    }

    // The braced `{tree}` in State works because T then comes from the pointer argument alone.
    template <class T>
    void Pointers(OffsetPtr<OffsetPtr<T>>& pointer, UInt32& count, const std::vector<T*>& records)
    {
        count = UInt32(records.size());
        OffsetPtr<T>* elements = NewBlobArray<OffsetPtr<T>>(allocator, records.size());
        for (size_t i = 0; i < records.size(); ++i)
            elements[i].Set(records[i]);
        pointer.Set(elements);
    }

    BlendTreeNodeConstant* Leaf(UInt32 clip, float duration = 1.0f)
    {
        BlendTreeNodeConstant* node = New<BlendTreeNodeConstant>();
        node->m_ClipID = clip;
        node->m_Duration = duration;
        return node;
    }

    // A 1D node along `parameter` over the given children and thresholds.
    BlendTreeNodeConstant* Node1d(UInt32 parameter, std::initializer_list<UInt32> children,
                                  std::initializer_list<float> thresholds)
    {
        // Children are numbers, not record pointers. The node's count comes from `children` and
        // the data's from `thresholds`, so pass lists of equal length.
        BlendTreeNodeConstant* node = New<BlendTreeNodeConstant>();
        node->m_BlendEventID = parameter;
        Array(node->m_ChildIndices, node->m_ChildCount, children);
        Blend1dDataConstant* data = New<Blend1dDataConstant>();
        Array(data->m_ChildThresholdArray, data->m_ChildCount, thresholds);
        node->m_Blend1dData.Set(data);
        return node;
    }

    BlendTreeConstant* Tree(const std::vector<BlendTreeNodeConstant*>& nodes)
    {
        BlendTreeConstant* tree = New<BlendTreeConstant>();
        Pointers(tree->m_NodeArray, tree->m_NodeCount, nodes);
        return tree;
    }

    ConditionConstant* Condition(UInt32 mode, UInt32 parameter, float threshold = 0.0f, float exitTime = 0.0f)
    {
        ConditionConstant* condition = New<ConditionConstant>();
        condition->m_ConditionMode = mode;
        condition->m_EventID = parameter;
        condition->m_EventThreshold = threshold;
        condition->m_ExitTime = exitTime;
        return condition;
    }

    TransitionConstant* Transition(UInt32 destination, float duration, const std::vector<ConditionConstant*>& conditions,
                                   bool atomic = true)
    {
        TransitionConstant* transition = New<TransitionConstant>();
        transition->m_DestinationState = destination;
        transition->m_TransitionDuration = duration;
        transition->m_Atomic = atomic;
        Pointers(transition->m_ConditionConstantArray, transition->m_ConditionConstantCount, conditions);
        return transition;
    }

    // A state of one motion set playing `tree` (or nothing), its leaf ids
    // listed from `indexOffset` on.
    StateConstant* State(UInt32 nameID, BlendTreeConstant* tree, const std::vector<TransitionConstant*>& transitions,
                         std::initializer_list<UInt32> leafIDs = {}, UInt32 indexOffset = 0)
    {
        StateConstant* state = New<StateConstant>();
        state->m_NameID = nameID;
        // Name and path ids differ within a state: name 10 gets path 11. Leave gaps between name
        // ids, or one state's path id equals the next one's name id.
        state->m_PathID = nameID + 1;
        Pointers(state->m_TransitionConstantArray, state->m_TransitionConstantCount, transitions);
        if (tree)
            Pointers(state->m_BlendTreeConstantArray, state->m_BlendTreeCount, {tree});
        // The single entry is the tree's position in the one-element array above, 0, or -1 when
        // there is no tree. The cast keeps T the same for both arguments.
        Array(state->m_BlendTreeConstantIndexArray, state->m_BlendTreeConstantIndexCount, {SInt32(tree ? 0 : -1)});
        // One leaf record is written even when `leafIDs` is empty; its count is then 0.
        LeafInfoConstant* leaves = NewBlobArray<LeafInfoConstant>(allocator, 1);
        Array(leaves[0].m_IDArray, leaves[0].m_Count, leafIDs);
        leaves[0].m_IndexOffset = indexOffset;
        state->m_LeafInfoArray.Set(leaves);
        state->m_LeafInfoCount = 1;
        return state;
    }

    StateMachineConstant* Machine(const std::vector<StateConstant*>& states,
                                  const std::vector<TransitionConstant*>& anyState = {})
    {
        StateMachineConstant* machine = New<StateMachineConstant>();
        Pointers(machine->m_StateConstantArray, machine->m_StateConstantCount, states);
        Pointers(machine->m_AnyStateTransitionConstantArray, machine->m_AnyStateTransitionConstantCount, anyState);
        // Has to agree with State, which writes one tree index and one leaf record per state.
        machine->m_MotionSetCount = 1;
        return machine;
    }

    // Parameters of the given types with the given ids, and their values.
    ValueArrayConstant* Parameters(std::initializer_list<UInt32> types, std::initializer_list<UInt32> ids)
    {
        std::vector<UInt32> t(types);
        ValueArrayConstant* constant = CreateValueArrayConstant(t.data(), UInt32(t.size()), allocator);
        UInt32 i = 0;
        // Ids pair with types by position, so ids {7, 9} go to entries 0 and 1. There must be no
        // more ids than types.
        for (UInt32 id : ids)
            constant->m_ValueArray[i++].m_ID = id;
        return constant;
    }
};
} // namespace controller_fixture
