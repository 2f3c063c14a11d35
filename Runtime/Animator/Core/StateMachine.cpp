/*
 * Advances animator state machines by one time step and lists which clips play with which weights.
 * EvaluateStateMachines runs each machine of a controller; EvaluateStateMachine evaluates the
 * current state, starts or interrupts a transition, evaluates the destination and completes the
 * transition; EvaluateState turns one state's blend trees into leaf lists and a normalized time.
 * Constants are only read during evaluation, while the memory carries times and transition
 * progress from one step to the next. Outputs and workspaces are overwritten on each step. The
 * rest builds and frees these records, and tears half-built runtime records down through their
 * normal destroy functions.
 */
#include "Runtime/Animator/Core/StateMachine.h"

#include <cmath>

namespace
{
// The index is not checked here; callers compare it with m_StateConstantCount first.
const StateConstant& StateAt(const StateMachineConstant& machine, UInt32 i)
{
    return *machine.m_StateConstantArray[i];
}

const ValueConstant* FindParameter(const ValueArrayConstant* constant, UInt32 id)
{
    const int index = FindValueIndex(constant, id);
    return index < 0 ? nullptr : &constant->m_ValueArray[UInt32(index)];
}

// The result tells whether the parameter could be read, separately from its value. That lets both
// If and If Not fail for a parameter of the wrong type or with an index outside the values.
// Triggers are stored among the bools.
bool ReadBool(const ValueArray& values, const ValueConstant& p, bool& value)
{
    if ((p.m_Type != kBoolType && p.m_Type != kTriggerType) || p.m_Index >= values.m_BoolCount)
        return false;
    value = values.m_BoolValues[p.m_Index];
    return true;
}

// Integers are converted to float so that one threshold type serves both kinds. With intOnly set a
// float parameter is unreadable, so Equals and Not Equal both fail on floats.
bool ReadNumber(const ValueArray& values, const ValueConstant& p, bool intOnly, float& value)
{
    if (p.m_Type == kInt32Type && p.m_Index < values.m_IntCount)
    {
        value = float(values.m_IntValues[p.m_Index]);
        return true;
    }
    if (!intOnly && p.m_Type == kFloatType && p.m_Index < values.m_FloatCount)
    {
        value = values.m_FloatValues[p.m_Index];
        return true;
    }
    return false;
}

// Only the exit time case writes overshoot; the other modes leave it as the caller set it.
bool EvaluateCondition(const ConditionConstant& condition, const TransitionConditionContext& context,
                       float& overshoot)
{
    // An exit time has no parameter, so it must be handled before the lookup, which would
    // otherwise fail the condition.
    if (condition.m_ConditionMode == kConditionModeExitTime)
        return CrossedExitTime(condition.m_ExitTime, context.m_PreviousTime, context.m_Time, overshoot);
    const ValueConstant* p = FindParameter(context.m_Constant, condition.m_EventID);
    // An unknown parameter fails the condition in every mode, the negated ones included.
    if (!p || !context.m_Values)
        return false;
    const ValueArray& values = *context.m_Values;
    bool flag = false;
    float number = 0.0f;
    switch (condition.m_ConditionMode)
    {
        case kConditionModeIf: return ReadBool(values, *p, flag) && flag;
        case kConditionModeIfNot: return ReadBool(values, *p, flag) && !flag;
        case kConditionModeGreater: return ReadNumber(values, *p, false, number) && number > condition.m_EventThreshold;
        case kConditionModeLess: return ReadNumber(values, *p, false, number) && number < condition.m_EventThreshold;
        case kConditionModeEquals: return ReadNumber(values, *p, true, number) && number == condition.m_EventThreshold;
        case kConditionModeNotEqual:
            return ReadNumber(values, *p, true, number) && number != condition.m_EventThreshold;
        default: return false;
    }
}

// With a capacity of 0 null arrays are accepted, so a machine without leaves can still be created.
bool LeafListMade(const MotionSetLeafList& list, UInt32 capacity)
{
    return capacity == 0 || (list.m_LeafIndex && list.m_Weight && list.m_Reverse && list.m_Mirror && list.m_CycleOffset);
}

// On failure this returns false and leaves what it has made in place; CreateStateMachineOutput
// then releases it through DestroyStateMachineOutput. The capacity is set last, once all five
// arrays of the list exist.
bool CreateStateOutput(StateOutput& output, UInt32 motionSets, UInt32 capacity, BlobAllocator& allocator)
{
    output.m_MotionSets = NewRuntimeArray<MotionSetLeafList>(allocator, motionSets);
    if (motionSets && !output.m_MotionSets)
        return false;
    for (UInt32 m = 0; m < motionSets; ++m)
    {
        MotionSetLeafList& list = output.m_MotionSets[m];
        list.m_LeafIndex = NewRuntimeArray<SInt32>(allocator, capacity);
        list.m_Weight = NewRuntimeArray<float>(allocator, capacity);
        list.m_Reverse = NewRuntimeArray<bool>(allocator, capacity);
        list.m_Mirror = NewRuntimeArray<bool>(allocator, capacity);
        list.m_CycleOffset = NewRuntimeArray<float>(allocator, capacity);
        if (!LeafListMade(list, capacity))
            return false;
        list.m_Capacity = capacity;
    }
    return true;
}

// The motionSets argument must be the count used at creation, because the output does not store
// it. An output without a list array is skipped, which covers m_Next when creating m_Current has
// already failed.
void DestroyStateOutput(StateOutput& output, UInt32 motionSets, BlobAllocator& allocator)
{
    if (!output.m_MotionSets)
        return;
    for (UInt32 m = 0; m < motionSets; ++m)
    {
        MotionSetLeafList& list = output.m_MotionSets[m];
        allocator.Deallocate(list.m_CycleOffset);
        allocator.Deallocate(list.m_Mirror);
        allocator.Deallocate(list.m_Reverse);
        allocator.Deallocate(list.m_Weight);
        allocator.Deallocate(list.m_LeafIndex);
    }
    allocator.Deallocate(output.m_MotionSets);
    output.m_MotionSets = nullptr;
}

// Only the counts are reset. Old entries stay in the arrays, and flags such as m_IKOnFeet keep
// their last value until the next EvaluateState.
void ClearStateOutput(StateOutput& output, UInt32 motionSets)
{
    for (UInt32 m = 0; m < motionSets; ++m)
        output.m_MotionSets[m].m_Count = 0;
}

bool HasLeaves(const StateOutput& output, UInt32 motionSet)
{
    return output.m_MotionSets[motionSet].m_Count > 0;
}

// Each motion set has one tree workspace that serves whichever state is evaluated, so it must fit
// the biggest tree: with trees of 3, 7 and 5 nodes this gives 7.
UInt32 LargestNodeCount(const StateMachineConstant& machine)
{
    UInt32 largest = 0;
    for (UInt32 s = 0; s < machine.m_StateConstantCount; ++s)
    {
        const StateConstant& state = StateAt(machine, s);
        for (UInt32 t = 0; t < state.m_BlendTreeCount; ++t)
        {
            const UInt32 n = state.m_BlendTreeConstantArray[t]->m_NodeCount;
            largest = n > largest ? n : largest;
        }
    }
    return largest;
}
} // namespace

// Tells whether the step from previous to current passed exitTime, and by how much. The start of
// the interval is excluded and the end included, so a time that ends one step and starts the next
// counts once, and a state that stands still crosses nothing.
bool CrossedExitTime(float exitTime, float previous, float current, float& overshoot)
{
    // Exit times up to 1 repeat in each loop, so only the fractions of the times are compared.
    // Larger ones are compared with the full times below and are passed once: from 2.4 to 2.6
    // crosses 2.5 with an overshoot of 0.1.
    if (exitTime <= 1.0f)
    {
        const float fp = std::fmod(previous, 1.0f);
        const float ft = std::fmod(current, 1.0f);
        // A smaller fraction at the end means the step ran over a loop boundary. The interval is
        // then tested twice, once moved back before 0 and once extended past 1. From 2.95 to 3.05
        // the fractions are 0.95 and 0.05, giving the intervals -0.05 to 0.05 and 0.95 to 1.05.
        const bool wrapped = ft < fp;
        const float fpWrapped = wrapped ? fp - 1.0f : fp;
        const float ftWrapped = wrapped ? ft + 1.0f : ft;
        // Covers exit times just after the boundary: in the step from 2.95 to 3.05, exit time 0.02
        // is met here with an overshoot of 0.03.
        if (fpWrapped < exitTime && exitTime <= ft)
        {
            overshoot = ft - exitTime;
            return true;
        }
        // Covers exit times before or at the boundary: in the same step 0.98 is met with an
        // overshoot of 0.07. An exit time of 1 can only be met here, since a fraction stays below
        // 1.
        if (fp < exitTime && exitTime <= ftWrapped)
        {
            overshoot = ftWrapped - exitTime;
            return true;
        }
        return false;
    }
    if (previous < exitTime && exitTime <= current)
    {
        overshoot = current - exitTime;
        return true;
    }
    return false;
}

// All conditions must hold. If several exit times are met, the last one's overshoot remains. After
// a false result overshoot may still hold the value of an earlier condition, so callers should use
// it only on success.
bool EvaluateTransitionConditions(const TransitionConstant& transition, const TransitionConditionContext& context,
                                  float& overshoot)
{
    overshoot = 0.0f;
    // Without this test the loop below would accept a transition without conditions on every step.
    if (transition.m_ConditionConstantCount == 0)
        return false;
    for (UInt32 i = 0; i < transition.m_ConditionConstantCount; ++i)
        if (!EvaluateCondition(*transition.m_ConditionConstantArray[i], context, overshoot))
            return false;
    return true;
}

// An id may be the hash of the name or of the path. The lowest index wins, so when two states
// share a name id, the later one can be reached only by its path id.
int FindStateIndex(const StateMachineConstant& machine, UInt32 id)
{
    for (UInt32 i = 0; i < machine.m_StateConstantCount; ++i)
        if (StateAt(machine, i).m_NameID == id || StateAt(machine, i).m_PathID == id)
            return int(i);
    return -1;
}

// Motion sets reach their tree through an index table, because a state stores only the trees it
// has. A null result means that the state plays nothing in this motion set.
const BlendTreeConstant* GetStateBlendTree(const StateConstant& state, UInt32 motionSet)
{
    if (motionSet >= state.m_BlendTreeConstantIndexCount)
        return nullptr;
    const SInt32 index = state.m_BlendTreeConstantIndexArray[motionSet];
    return index >= 0 && UInt32(index) < state.m_BlendTreeCount ? state.m_BlendTreeConstantArray[UInt32(index)].Get()
                                                                 : nullptr;
}

// Ids fall into three ranges: positions in the state's own list, positions in the any-state list
// shifted by kAnyStateTransitionIdBase, and kStateRequestTransitionId, which has no constant and
// gives null. An own id has meaning only together with the state the transition started from.
const TransitionConstant* GetTransitionConstant(const StateMachineConstant& machine, const StateConstant& state,
                                                UInt32 id)
{
    if (id < kAnyStateTransitionIdBase)
        return id < state.m_TransitionConstantCount ? state.m_TransitionConstantArray[id].Get() : nullptr;
    if (id < kStateRequestTransitionId)
    {
        const UInt32 j = id - kAnyStateTransitionIdBase;
        return j < machine.m_AnyStateTransitionConstantCount ? machine.m_AnyStateTransitionConstantArray[j].Get()
                                                             : nullptr;
    }
    return nullptr;
}

namespace
{
template <class T>
bool SetPointers(OffsetPtr<OffsetPtr<T>>& array, UInt32& count, const std::vector<T*>& records,
                 BlobAllocator& allocator)
{
    // The count stays 0 until the array is filled and attached, so a failure cannot leave a count
    // without its array. The records themselves are referenced, not copied.
    count = 0;
    if (records.empty())
        return true;
    OffsetPtr<T>* elements = NewBlobArray<OffsetPtr<T>>(allocator, records.size());
    if (!elements)
        return false;
    for (size_t i = 0; i < records.size(); ++i)
        elements[i].Set(records[i]);
    array.Set(elements);
    count = UInt32(records.size());
    return true;
}
} // namespace

StateConstant* CreateStateConstant(const std::vector<TransitionConstant*>& transitions,
                                   const std::vector<BlendTreeConstant*>& motionSetTrees, UInt32 nameID,
                                   UInt32 pathID, UInt32 tagID, float speed, float cycleOffset, bool ikOnFeet,
                                   bool loop, bool mirror, BlobAllocator& allocator)
{
    StateConstant* state = NewBlobRecord<StateConstant>(allocator);
    if (!state)
        return nullptr;
    // Empty motion sets take no slot here. The sets A, none, B give the trees A, B and below the
    // indices 0, -1, 1. A tree used by two sets is entered twice, so each set gets its own blend
    // tree memory.
    std::vector<BlendTreeConstant*> trees;
    for (BlendTreeConstant* tree : motionSetTrees)
        if (tree)
            trees.push_back(tree);
    const UInt32 sets = UInt32(motionSetTrees.size());
    SInt32* indices = sets ? NewBlobArray<SInt32>(allocator, sets) : nullptr;
    LeafInfoConstant* leaves = sets ? NewBlobArray<LeafInfoConstant>(allocator, sets) : nullptr;
    if (!SetPointers(state->m_TransitionConstantArray, state->m_TransitionConstantCount, transitions, allocator) ||
        !SetPointers(state->m_BlendTreeConstantArray, state->m_BlendTreeCount, trees, allocator) ||
        (sets && (!indices || !leaves)))
        return nullptr;
    SInt32 next = 0;
    for (UInt32 m = 0; m < sets; ++m)
    {
        BlendTreeConstant* tree = motionSetTrees[m];
        // The counter advances just for sets with a tree, in the same order as the packing above,
        // so it equals the tree's position in the packed array.
        indices[m] = tree ? next++ : -1;
        const UInt32 count = tree ? GetBlendTreeLeafCount(*tree) : 0;
        UInt32* ids = count ? NewBlobArray<UInt32>(allocator, count) : nullptr;
        if (count && !ids)
            return nullptr;
        // The ids are kept in the order the tree reports them. EvaluateState searches this list
        // forward and depends on that order.
        if (count)
            GetBlendTreeLeafClipIds(*tree, ids);
        leaves[m].m_IDArray.Set(ids);
        leaves[m].m_Count = count;
    }
    state->m_BlendTreeConstantIndexArray.Set(indices);
    state->m_BlendTreeConstantIndexCount = sets;
    state->m_LeafInfoArray.Set(leaves);
    state->m_LeafInfoCount = sets;
    state->m_NameID = nameID;
    state->m_PathID = pathID;
    state->m_TagID = tagID;
    state->m_Speed = speed;
    state->m_CycleOffset = cycleOffset;
    state->m_IKOnFeet = ikOnFeet;
    state->m_Loop = loop;
    state->m_Mirror = mirror;
    return state;
}

StateMachineConstant* CreateStateMachineConstant(const std::vector<StateConstant*>& states,
                                                 const std::vector<TransitionConstant*>& anyStateTransitions,
                                                 UInt32 defaultState, UInt32 motionSetCount,
                                                 BlobAllocator& allocator)
{
    StateMachineConstant* machine = NewBlobRecord<StateMachineConstant>(allocator);
    if (!machine ||
        !SetPointers(machine->m_StateConstantArray, machine->m_StateConstantCount, states, allocator) ||
        !SetPointers(machine->m_AnyStateTransitionConstantArray, machine->m_AnyStateTransitionConstantCount,
                     anyStateTransitions, allocator))
        return nullptr;
    machine->m_DefaultState = defaultState;
    machine->m_MotionSetCount = motionSetCount;
    for (UInt32 m = 0; m < motionSetCount; ++m)
    {
        // Gives each state a separate range of leaf indices within the motion set. With 2, 3 and 1
        // leaves the offsets are 0, 2 and 5, so the second leaf of the middle state is number 3.
        // The offset is written into the state record itself, so a state can belong to one machine
        // only.
        UInt32 offset = 0;
        for (StateConstant* state : states)
            if (m < state->m_LeafInfoCount)
            {
                state->m_LeafInfoArray[m].m_IndexOffset = offset;
                offset += state->m_LeafInfoArray[m].m_Count;
            }
    }
    return machine;
}

// The memory mirrors the constant: one StateMemory per state and one blend tree memory per tree,
// at the same indices. EvaluateState uses the constant's tree index to find the tree's memory.
StateMachineMemory* CreateStateMachineMemory(const StateMachineConstant& machine, BlobAllocator& allocator)
{
    StateMachineMemory* memory = NewRuntimeRecord<StateMachineMemory>(allocator);
    if (!memory)
        return nullptr;
    memory->m_MotionSetCount = machine.m_MotionSetCount;
    memory->m_MotionSetAutoWeightArray = NewRuntimeArray<float>(allocator, machine.m_MotionSetCount);
    memory->m_StateMemoryArray = NewRuntimeArray<StateMemory*>(allocator, machine.m_StateConstantCount);
    bool made = (machine.m_MotionSetCount == 0 || memory->m_MotionSetAutoWeightArray) &&
                (machine.m_StateConstantCount == 0 || memory->m_StateMemoryArray);
    // The count is stored only when the array exists, so DestroyStateMachineMemory does not walk a
    // missing array after a failure.
    if (made)
        memory->m_StateMemoryCount = machine.m_StateConstantCount;
    for (UInt32 s = 0; made && s < machine.m_StateConstantCount; ++s)
    {
        const StateConstant& state = StateAt(machine, s);
        StateMemory* stateMemory = NewRuntimeRecord<StateMemory>(allocator);
        memory->m_StateMemoryArray[s] = stateMemory;
        if (!stateMemory)
        {
            made = false;
            break;
        }
        stateMemory->m_BlendTreeMemoryArray = NewRuntimeArray<BlendTreeMemory*>(allocator, state.m_BlendTreeCount);
        if (state.m_BlendTreeCount && !stateMemory->m_BlendTreeMemoryArray)
        {
            made = false;
            break;
        }
        // Set after the array was checked, for the same reason as the state count: the destroy
        // function loops up to it.
        stateMemory->m_BlendTreeCount = state.m_BlendTreeCount;
        for (UInt32 t = 0; t < state.m_BlendTreeCount; ++t)
        {
            stateMemory->m_BlendTreeMemoryArray[t] = CreateBlendTreeMemory(*state.m_BlendTreeConstantArray[t], allocator);
            if (!stateMemory->m_BlendTreeMemoryArray[t])
                made = false;
        }
    }
    if (!made)
    {
        DestroyStateMachineMemory(memory, allocator);
        return nullptr;
    }
    memory->m_CurrentStateIndex = machine.m_DefaultState;
    return memory;
}

// Works from the counts in the memory itself, so the constant is not needed any more. A state
// entry can be null when creation stopped early.
void DestroyStateMachineMemory(StateMachineMemory* memory, BlobAllocator& allocator)
{
    if (!memory)
        return;
    for (UInt32 s = 0; s < memory->m_StateMemoryCount; ++s)
    {
        StateMemory* stateMemory = memory->m_StateMemoryArray[s];
        if (!stateMemory)
            continue;
        for (UInt32 t = 0; t < stateMemory->m_BlendTreeCount; ++t)
            DestroyBlendTreeMemory(stateMemory->m_BlendTreeMemoryArray[t], allocator);
        allocator.Deallocate(stateMemory->m_BlendTreeMemoryArray);
        allocator.Deallocate(stateMemory);
    }
    allocator.Deallocate(memory->m_StateMemoryArray);
    allocator.Deallocate(memory->m_MotionSetAutoWeightArray);
    allocator.Deallocate(memory);
}

// Each motion set gets room for leafCapacity leaves in both the current and the next state's
// output; EvaluateState drops leaves beyond that.
StateMachineOutput* CreateStateMachineOutput(const StateMachineConstant& machine, UInt32 leafCapacity,
                                             BlobAllocator& allocator)
{
    StateMachineOutput* output = NewRuntimeRecord<StateMachineOutput>(allocator);
    if (!output)
        return nullptr;
    // Must precede the two creations, because DestroyStateMachineOutput uses this count to release
    // a partly built output.
    output->m_MotionSetCount = machine.m_MotionSetCount;
    if (!CreateStateOutput(output->m_Current, machine.m_MotionSetCount, leafCapacity, allocator) ||
        !CreateStateOutput(output->m_Next, machine.m_MotionSetCount, leafCapacity, allocator))
    {
        DestroyStateMachineOutput(output, allocator);
        return nullptr;
    }
    return output;
}

void DestroyStateMachineOutput(StateMachineOutput* output, BlobAllocator& allocator)
{
    if (!output)
        return;
    DestroyStateOutput(output->m_Next, output->m_MotionSetCount, allocator);
    DestroyStateOutput(output->m_Current, output->m_MotionSetCount, allocator);
    allocator.Deallocate(output);
}

// One tree output and one tree workspace per motion set are enough for both states of a
// transition: EvaluateState copies the leaves into its own output before the next state is
// evaluated.
StateMachineWorkspace* CreateStateMachineWorkspace(const StateMachineConstant& machine, UInt32 leafCapacity,
                                                   BlobAllocator& allocator)
{
    StateMachineWorkspace* workspace = NewRuntimeRecord<StateMachineWorkspace>(allocator);
    if (!workspace)
        return nullptr;
    const UInt32 sets = machine.m_MotionSetCount;
    const UInt32 nodes = LargestNodeCount(machine);
    workspace->m_TreeOutputs = NewRuntimeArray<BlendTreeOutput*>(allocator, sets);
    workspace->m_TreeWorkspaces = NewRuntimeArray<BlendTreeWorkspace*>(allocator, sets);
    workspace->m_MotionSetWeights = NewRuntimeArray<float>(allocator, sets);
    bool made = sets == 0 || (workspace->m_TreeOutputs && workspace->m_TreeWorkspaces && workspace->m_MotionSetWeights);
    // As long as the count is 0, the destroy function leaves the per-set arrays unread, which
    // matters when one of them could not be made.
    if (made)
        workspace->m_MotionSetCount = sets;
    for (UInt32 m = 0; made && m < sets; ++m)
    {
        workspace->m_TreeOutputs[m] = CreateBlendTreeOutput(leafCapacity, allocator);
        workspace->m_TreeWorkspaces[m] = CreateBlendTreeWorkspace(nodes, allocator);
        made = workspace->m_TreeOutputs[m] && workspace->m_TreeWorkspaces[m];
    }
    if (!made)
    {
        DestroyStateMachineWorkspace(workspace, allocator);
        return nullptr;
    }
    return workspace;
}

void DestroyStateMachineWorkspace(StateMachineWorkspace* workspace, BlobAllocator& allocator)
{
    if (!workspace)
        return;
    for (UInt32 m = 0; m < workspace->m_MotionSetCount; ++m)
    {
        DestroyBlendTreeOutput(workspace->m_TreeOutputs[m], allocator);
        DestroyBlendTreeWorkspace(workspace->m_TreeWorkspaces[m], allocator);
    }
    allocator.Deallocate(workspace->m_MotionSetWeights);
    allocator.Deallocate(workspace->m_TreeWorkspaces);
    allocator.Deallocate(workspace->m_TreeOutputs);
    allocator.Deallocate(workspace);
}

// Evaluates the state's tree in each motion set, collects the leaves, blends the trees' durations
// into one and moves the state's normalized time forward. The new time and duration go into
// stateMemory, where the next step and the transition code read them.
void EvaluateState(const StateConstant& state, const StateMachineInput& input, StateOutput& output,
                   StateMachineMemory& memory, StateMemory& stateMemory, StateMachineWorkspace& workspace)
{
    const UInt32 sets = memory.m_MotionSetCount < workspace.m_MotionSetCount ? memory.m_MotionSetCount
                                                                             : workspace.m_MotionSetCount;
    ClearStateOutput(output, memory.m_MotionSetCount);
    output.m_IKOnFeet = state.m_IKOnFeet;
    const BlendTreeInput treeInput {input.m_Constant, input.m_Values};
    float duration = 0.0f;
    for (UInt32 c = 0; c < sets; ++c)
    {
        const BlendTreeConstant* tree = GetStateBlendTree(state, c);
        if (!tree)
            continue;
        const SInt32 treeIndex = state.m_BlendTreeConstantIndexArray[c];
        if (UInt32(treeIndex) >= stateMemory.m_BlendTreeCount)
            continue;
        BlendTreeOutput& treeOutput = *workspace.m_TreeOutputs[c];
        EvaluateBlendTree(*tree, treeInput, *stateMemory.m_BlendTreeMemoryArray[treeIndex], treeOutput,
                          *workspace.m_TreeWorkspaces[c]);
        const LeafInfoConstant& leafInfo = state.m_LeafInfoArray[c];
        MotionSetLeafList& list = output.m_MotionSets[c];
        // The same clip can occur several times in a state, so each search starts behind the last
        // match. With listed ids 5, 8, 5 and leaves 5, 5, the first takes position 0 and the
        // second position 2. A leaf that is not found leaves the starting point unchanged.
        UInt32 searchFrom = 0;
        for (UInt32 l = 0; l < treeOutput.m_Capacity && treeOutput.m_Leaves[l].m_ID != -1; ++l)
        {
            const BlendTreeLeafOutput& leaf = treeOutput.m_Leaves[l];
            UInt32 k = searchFrom;
            while (k < leafInfo.m_Count && leafInfo.m_IDArray[k] != UInt32(leaf.m_ID))
                ++k;
            if (k == leafInfo.m_Count || list.m_Count == list.m_Capacity)
                continue; // a leaf the state does not list is dropped
            searchFrom = k + 1;
            const UInt32 at = list.m_Count++;
            // The state's offset turns the position in its list into the leaf's index within the
            // whole motion set.
            list.m_LeafIndex[at] = SInt32(leafInfo.m_IndexOffset + k);
            list.m_Weight[at] = leaf.m_Weight;
            // A negative speed plays leaves backwards by flipping this flag; the normalized time
            // itself still moves forward, by the absolute speed. A leaf that is already reversed
            // then plays forwards.
            list.m_Reverse[at] = state.m_Speed >= 0.0f ? leaf.m_Reverse : !leaf.m_Reverse;
            // The two flags cancel out: a mirrored leaf in a mirrored state plays unmirrored.
            list.m_Mirror[at] = leaf.m_Mirror != state.m_Mirror;
            list.m_CycleOffset[at] = leaf.m_CycleOffset + state.m_CycleOffset;
        }
        // Later motion sets override earlier ones by their weight, so each duration is reduced by
        // one minus the weight of every later set with a tree. Durations 2 and 4 with weights 1
        // and 0.25 give 2 * 0.75 + 4 * 0.25 = 2.5. Without weights each set counts fully and the
        // last one with a tree decides.
        float contribution = treeOutput.m_Duration * (input.m_MotionSetWeights ? input.m_MotionSetWeights[c] : 1.0f);
        for (UInt32 later = c + 1; later < sets; ++later)
            if (GetStateBlendTree(state, later))
                contribution *= 1.0f - (input.m_MotionSetWeights ? input.m_MotionSetWeights[later] : 1.0f);
        duration += contribution;
    }
    const float speed = std::fabs(state.m_Speed);
    float step;
    if (!(speed > 0.0f))
        step = 0.0f; // a still state keeps its time
    else
    {
        // A duration of 2.5 at speed 2 becomes 1.25, so a delta time of 0.05 advances the
        // normalized time by 0.04. A state with zero duration advances as if it lasted one second,
        // which avoids the division by zero.
        duration /= speed;
        step = duration != 0.0f ? input.m_DeltaTime / duration : input.m_DeltaTime;
    }
    GotoStateInfo* request = input.m_GotoStateInfo;
    float time;
    // A transition found by the search sets the flag and a state id of 0 just before the
    // destination is evaluated, so the destination starts at the requested time instead of its old
    // one. The time offset is in seconds: 0.2 in a destination lasting 0.5 adds 0.4.
    if (memory.m_ActiveGotoState && request && request->m_StateID == 0)
    {
        time = request->m_NormalizedTime + request->m_TimeOffset / (duration != 0.0f ? duration : 1.0f);
        // The previous time is placed one step back, so the reported interval is as long as on an
        // ordinary step. Clearing the flag and the offset makes the start time apply once.
        output.m_PreviousNormalizedTime = time - step;
        memory.m_ActiveGotoState = false;
        request->m_TimeOffset = 0.0f;
    }
    else
    {
        output.m_PreviousNormalizedTime = stateMemory.m_PreviousTime;
        time = stateMemory.m_PreviousTime + step;
    }
    output.m_NormalizedTime = time;
    // EvaluateStateMachine reads this duration later in the same step, to turn an overshoot into
    // seconds and to measure transition progress.
    stateMemory.m_PreviousTime = time;
    stateMemory.m_Duration = duration;
}

// The order of the steps matters: the conditions need the current state's new times, and the
// destination can be evaluated only after a request or transition has set its start time.
void EvaluateStateMachine(const StateMachineConstant& machine, const StateMachineInput& input,
                          StateMachineOutput& output, StateMachineMemory& memory, StateMachineWorkspace& workspace)
{
    const UInt32 sets = memory.m_MotionSetCount;
    output.m_BlendFactor = 0.0f;
    ClearStateOutput(output.m_Current, output.m_MotionSetCount);
    ClearStateOutput(output.m_Next, output.m_MotionSetCount);
    // Without a valid current state, or with memory made for fewer states, the outputs stay empty
    // and all motion sets get weight 0.
    if (machine.m_StateConstantCount == 0 || memory.m_StateMemoryCount < machine.m_StateConstantCount ||
        memory.m_CurrentStateIndex >= machine.m_StateConstantCount)
    {
        for (UInt32 m = 0; m < sets; ++m)
            memory.m_MotionSetAutoWeightArray[m] = 0.0f;
        return;
    }
    // 1-2: the current state.
    const StateConstant* current = &StateAt(machine, memory.m_CurrentStateIndex);
    EvaluateState(*current, input, output.m_Current, memory, *memory.m_StateMemoryArray[memory.m_CurrentStateIndex],
                  workspace);
    // These weights tell how far each motion set is present: 1 if the current state has leaves in
    // it, otherwise 0. A running transition adjusts them further down.
    for (UInt32 m = 0; m < sets; ++m)
        memory.m_MotionSetAutoWeightArray[m] = HasLeaves(output.m_Current, m) ? 1.0f : 0.0f;

    // 3: a state request.
    GotoStateInfo* request = input.m_GotoStateInfo;
    bool requested = false;
    if (memory.m_ActiveGotoState && request)
    {
        // An id that matches no state leaves the flag set and the step goes on with the normal
        // transition search. A match replaces a running transition, even an atomic one.
        const int found = FindStateIndex(machine, request->m_StateID);
        if (found >= 0)
        {
            // Must be read before m_InTransition is set to true below, otherwise each request
            // would look like an interruption.
            memory.m_InInterruptedTransition = memory.m_InTransition;
            memory.m_NextStateIndex = UInt32(found);
            memory.m_InTransition = true;
            memory.m_ActiveGotoState = false;
            // This id keeps the search below from starting another transition until this one
            // completes, and no conditions or triggers belong to it.
            memory.m_TransitionId = kStateRequestTransitionId;
            memory.m_TransitionDuration = request->m_TransitionDuration;
            memory.m_TransitionOffset = request->m_NormalizedTime;
            // A request may begin partway through its blend: a transition time of 0.5 starts half
            // blended, and this step's progress is added to it.
            memory.m_TransitionTime = request->m_TransitionTime;
            // The start time is written straight into the destination's memory. The flag was
            // cleared above, so EvaluateState takes its ordinary path and adds one step to this
            // value.
            memory.m_StateMemoryArray[found]->m_PreviousTime = request->m_NormalizedTime + memory.m_TransitionTime;
            requested = true;
        }
    }

    // 4: the transition search.
    float overshoot = 0.0f;
    if (!requested && memory.m_TransitionId != kStateRequestTransitionId)
    {
        // The limits define priority: any-state transitions come before the state's own, and a
        // running transition can be interrupted only by those ahead of it. While own transition 2
        // runs, all any-state transitions and own 0 and 1 are candidates; while any-state
        // transition 1 runs, only any-state 0 is.
        UInt32 anyLimit = machine.m_AnyStateTransitionConstantCount;
        UInt32 ownLimit = current->m_TransitionConstantCount;
        if (memory.m_InTransition)
        {
            const TransitionConstant* running = GetTransitionConstant(machine, *current, memory.m_TransitionId);
            if (running && running->m_Atomic)
                anyLimit = ownLimit = 0;
            else if (memory.m_TransitionId >= kAnyStateTransitionIdBase)
            {
                anyLimit = memory.m_TransitionId - kAnyStateTransitionIdBase;
                ownLimit = 0;
            }
            else
                ownLimit = memory.m_TransitionId;
        }
        TransitionConditionContext context;
        context.m_Constant = input.m_Constant;
        context.m_Values = input.m_Values;
        // Exit times are measured on the current state, also while a transition is running.
        context.m_PreviousTime = output.m_Current.m_PreviousNormalizedTime;
        context.m_Time = output.m_Current.m_NormalizedTime;
        const UInt32 total = anyLimit + ownLimit;
        for (UInt32 i = 0; i < total; ++i)
        {
            // One loop covers both lists, the any-state list first. With limits 2 and 3, i = 3 is
            // own transition 1. The first transition that passes ends the search.
            const bool any = i < anyLimit;
            const UInt32 position = any ? i : i - anyLimit;
            const TransitionConstant& transition = any ? *machine.m_AnyStateTransitionConstantArray[position]
                                                       : *current->m_TransitionConstantArray[position];
            // Kept apart from overshoot, because a transition that fails or is refused below may
            // have written a value that must not affect the running one.
            float passedBy = 0.0f;
            if (!EvaluateTransitionConditions(transition, context, passedBy))
                continue;
            if (!transition.m_CanTransitionToSelf && transition.m_DestinationState == memory.m_CurrentStateIndex)
                continue;
            overshoot = passedBy;
            // The current state stays the source, so an interrupting transition blends from it
            // again starting at zero, and the destination chosen before drops out of the blend.
            memory.m_InInterruptedTransition = memory.m_InTransition;
            memory.m_InTransition = true;
            memory.m_NextStateIndex = transition.m_DestinationState;
            memory.m_TransitionId = any ? kAnyStateTransitionIdBase + position : position;
            memory.m_TransitionDuration = transition.m_TransitionDuration;
            memory.m_TransitionOffset = transition.m_TransitionOffset;
            // Together with the state id of 0 below, this makes EvaluateState start the
            // destination at the transition offset.
            memory.m_ActiveGotoState = true;
            memory.m_TransitionTime = 0.0f;
            if (request)
            {
                request->m_StateID = 0;
                request->m_NormalizedTime = memory.m_TransitionOffset;
                // The overshoot is a fraction of the current state's duration and is converted to
                // seconds here, as the destination may have another length: 0.1 of 2 seconds is
                // 0.2 seconds.
                request->m_TimeOffset =
                    overshoot * memory.m_StateMemoryArray[memory.m_CurrentStateIndex]->m_Duration;
            }
            break;
        }
    }

    // 5-6: the running transition.
    if (!memory.m_InTransition || memory.m_NextStateIndex >= machine.m_StateConstantCount)
        return;
    const float currentDuration = memory.m_StateMemoryArray[memory.m_CurrentStateIndex]->m_Duration;
    // The transition duration is a fraction of the current state's duration. If that state lasts 2
    // seconds and the transition takes 0.25 of it, a delta time of 0.05 gives 0.025 / 0.25 = 0.1
    // when there is no overshoot. A transition duration of 0 gives 1, so it completes in this
    // step.
    const float step = memory.m_TransitionDuration != 0.0f
                           ? (input.m_DeltaTime / (currentDuration != 0.0f ? currentDuration : 1.0f) - overshoot) /
                                 memory.m_TransitionDuration
                           : 1.0f;
    memory.m_TransitionTime += step;
    const float progress = memory.m_TransitionTime;
    // Only the reported factor is clamped; m_TransitionTime keeps its exact value for the
    // completion test.
    output.m_BlendFactor = progress < 0.0f ? 0.0f : (progress > 1.0f ? 1.0f : progress);

    // 7-8: the destination and the motion sets' presence.
    EvaluateState(StateAt(machine, memory.m_NextStateIndex), input, output.m_Next, memory,
                  *memory.m_StateMemoryArray[memory.m_NextStateIndex], workspace);
    // A motion set that only one of the two states uses fades with the transition: at a blend
    // factor of 0.3 it gets 0.3 if only the destination has leaves, 0.7 if only the current state
    // has. Sets used by both stay at 1.
    for (UInt32 m = 0; m < sets; ++m)
    {
        const bool inCurrent = HasLeaves(output.m_Current, m), inNext = HasLeaves(output.m_Next, m);
        if (inNext && !inCurrent)
            memory.m_MotionSetAutoWeightArray[m] = output.m_BlendFactor;
        else if (inCurrent && !inNext)
            memory.m_MotionSetAutoWeightArray[m] = 1.0f - output.m_BlendFactor;
    }

    // 9: completion.
    if (memory.m_TransitionTime >= 1.0f)
    {
        // Must be looked up before the state index changes, because own ids are positions in the
        // source state's list. For a state request the result is null and no trigger is reset.
        const TransitionConstant* taken = GetTransitionConstant(machine, *current, memory.m_TransitionId);
        if (taken && input.m_Values)
            for (UInt32 i = 0; i < taken->m_ConditionConstantCount; ++i)
            {
                const ConditionConstant& condition = *taken->m_ConditionConstantArray[i];
                // Triggers are consumed when the transition completes, not when it starts, and
                // only those tested with If. Plain bools are left as they are by the type test
                // below.
                if (condition.m_ConditionMode != kConditionModeIf)
                    continue;
                const ValueConstant* p = FindParameter(input.m_Constant, condition.m_EventID);
                if (p && p->m_Type == kTriggerType && p->m_Index < input.m_Values->m_BoolCount)
                    input.m_Values->m_BoolValues[p->m_Index] = false;
            }
        // The destination becomes the current state and goes on from the time already stored in
        // its memory. Clearing the id matters even without a transition: a leftover
        // kStateRequestTransitionId would keep the search switched off.
        memory.m_CurrentStateIndex = memory.m_NextStateIndex;
        memory.m_TransitionId = 0;
        memory.m_TransitionTime = 0.0f;
        memory.m_TransitionDuration = 0.0f;
        memory.m_TransitionOffset = 0.0f;
        memory.m_InInterruptedTransition = false;
        memory.m_InTransition = false;
        // Both outputs of this step are still those of the source and the destination, so the
        // factor of 1 gives the destination full weight. The next step reports it as the current
        // state.
        output.m_BlendFactor = 1.0f;
    }
}

// Memories, outputs and workspaces are parallel to the controller's state machine array. Returns
// whether a state that contributes to the result asks for foot IK.
bool EvaluateStateMachines(const ControllerConstant& constant, const StateMachinesInput& input,
                           StateMachineMemory* const* memories, StateMachineOutput* const* outputs,
                           StateMachineWorkspace* const* workspaces)
{
    bool ikOnFeet = false;
    for (UInt32 i = 0; i < constant.m_StateMachineCount; ++i)
    {
        const StateMachineConstant& machine = *constant.m_StateMachineArray[i];
        StateMachineMemory& memory = *memories[i];
        StateMachineWorkspace& workspace = *workspaces[i];
        // The weights of the last step must go, because a motion set that no layer selects is not
        // written below and should not affect the timing.
        for (UInt32 m = 0; m < workspace.m_MotionSetCount; ++m)
            workspace.m_MotionSetWeights[m] = 0.0f;
        GotoStateInfo* request = nullptr;
        for (UInt32 l = 0; l < constant.m_LayerCount; ++l)
        {
            const LayerConstant& layer = *constant.m_LayerArray[l];
            const UInt32 set = layer.m_StateMachineMotionSetIndex;
            if (layer.m_StateMachineIndex != i || set >= workspace.m_MotionSetCount)
                continue;
            // Motion set 0 belongs to the machine's base layer, which sets the timing with full
            // weight and supplies the state request. Requests are indexed by layer, not by
            // machine.
            if (set == 0)
            {
                workspace.m_MotionSetWeights[0] = 1.0f;
                request = input.m_GotoStateInfos ? &input.m_GotoStateInfos[l] : nullptr;
            }
            else
                workspace.m_MotionSetWeights[set] =
                    layer.m_SyncedLayerAffectsTiming && input.m_LayerWeights ? input.m_LayerWeights[l] : 0.0f;
        }
        StateMachineInput machineInput;
        machineInput.m_DeltaTime = input.m_DeltaTime;
        machineInput.m_Constant = constant.m_Values.Get();
        machineInput.m_Values = input.m_Values;
        machineInput.m_MotionSetWeights = workspace.m_MotionSetWeights;
        machineInput.m_GotoStateInfo = request;
        EvaluateStateMachine(machine, machineInput, *outputs[i], memory, workspace);
        // The next state counts only with a blend factor above 0. Outside a transition m_Next is
        // not evaluated and its flag may be left from an earlier step.
        ikOnFeet = ikOnFeet || outputs[i]->m_Current.m_IKOnFeet ||
                   (outputs[i]->m_BlendFactor > 0.0f && outputs[i]->m_Next.m_IKOnFeet);
    }
    return ikOnFeet;
}
