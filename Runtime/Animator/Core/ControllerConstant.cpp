/*
 * Maps field names found in older stored controllers to the current ones, and checks a loaded
 * controller before its indices are used. The check walks down from the root: state machines with
 * their states, transitions and blend trees come first, then the layers that refer to those
 * machines, and last the parameters against their default values. At each level an array is shown
 * to exist, with its elements where they are references, before anything in it is read. The first
 * failure ends the walk and returns false, with a message if the caller gave a string. The
 * constant itself is never changed.
 */
#include "Runtime/Animator/Core/ControllerConstant.h"

void RegisterControllerConstantFieldRenames()
{
    // The initialiser of a function-local static runs once, so later calls register nothing again,
    // and a concurrent first call waits until the lambda has finished.
    static const bool s_Registered = []
    {
        // The arguments are the record's type string as GetTypeString gives it, then the stored
        // name, then the member's name. Renaming a member or a type string in the header means
        // changing it here too.
        SafeBinaryRead::RegisterFieldRename("ControllerConstant", "m_HumanLayerCount", "m_LayerCount");
        SafeBinaryRead::RegisterFieldRename("ControllerConstant", "m_HumanLayerArray", "m_LayerArray");
        SafeBinaryRead::RegisterFieldRename("StateConstant", "m_ID", "m_PathID");
        return true;
    }();
    (void)s_Registered;
}

namespace
{
// The checker keeps the first fault it sees and answers false from then on.
class ConstantChecker
{
public:
    explicit ConstantChecker(std::string* error) : m_Error(error) {}

    // Returns false in every case so that a check can report and leave in one statement. Each call
    // replaces the text, so when an inner check fails inside a larger condition, the caller's
    // broader message is the one that remains.
    bool Fail(const std::string& what)
    {
        // A null string is allowed: the verdict is the same, only the message is dropped.
        if (m_Error)
            *m_Error = what;
        return false;
    }

    // For arrays of references. After it succeeds, each entry below the count can be dereferenced,
    // which the loops in the other checks do without a null test of their own. A null array with
    // count 0 passes.
    template <class T>
    bool Elements(const OffsetPtr<OffsetPtr<T>>& array, UInt32 count, const char* what)
    {
        if (count != 0 && array.IsNull())
            return Fail(std::string(what) + " has a count but no elements");
        for (UInt32 i = 0; i < count; ++i)
            if (array[i].IsNull())
                return Fail(std::string(what) + " has a missing element " + std::to_string(i));
        return true;
    }

    // For arrays whose elements lie in place, so only the array pointer can be missing. It says
    // nothing about the values held; indices stored in such an array need their own range check.
    template <class T>
    bool Array(const OffsetPtr<T>& array, UInt32 count, const char* what)
    {
        if (count != 0 && array.IsNull())
            return Fail(std::string(what) + " has a count but no elements");
        return true;
    }

    // Used for the transitions of a state and for any-state transitions, both of which index the
    // states of the same machine. With 3 states, destinations 0 to 2 pass; with none, every
    // transition fails.
    bool Transition(const TransitionConstant& transition, UInt32 stateCount)
    {
        if (!Elements(transition.m_ConditionConstantArray, transition.m_ConditionConstantCount, "a transition's conditions"))
            return false;
        if (transition.m_DestinationState >= stateCount)
            return Fail("a transition leads to state " + std::to_string(transition.m_DestinationState) + " of " +
                        std::to_string(stateCount));
        return true;
    }

    // Expects Tree to have shown that the node array and its elements are present, since the node
    // is dereferenced at once.
    bool Node(const BlendTreeConstant& tree, UInt32 index)
    {
        const BlendTreeNodeConstant& node = *tree.m_NodeArray[index];
        if (!Array(node.m_ChildIndices, node.m_ChildCount, "a blend node's children"))
            return false;
        const UInt32 n = node.m_ChildCount;
        for (UInt32 c = 0; c < n; ++c)
        {
            // In a tree of 5 nodes, node 2 may name only 3 or 4: 2 would be itself, 1 would lead
            // back up, and 5 is past the end.
            const UInt32 child = node.m_ChildIndices[c];
            // Children come after their parent: the weights flow down in one
            // pass and no node can be its own ancestor.
            if (child <= index || child >= tree.m_NodeCount)
                return Fail("blend node " + std::to_string(index) + " names child " + std::to_string(child) + " of " +
                            std::to_string(tree.m_NodeCount));
        }
        // A node without children has nothing to blend, so its blend data is not looked at and may
        // be absent. The switch below can therefore rely on n being at least 1.
        if (n == 0)
            return true;
        switch (node.m_BlendType)
        {
            case kBlendTree1d:
            {
                const Blend1dDataConstant* data = node.m_Blend1dData.Get();
                // The null test must come first, as the rest of the condition reads through the
                // pointer. The data keeps its own child count, which has to equal the node's,
                // because both describe the same children.
                if (!data || data->m_ChildCount != n || !Array(data->m_ChildThresholdArray, n, "thresholds"))
                    return Fail("a 1D blend node lacks one threshold per child");
                return true;
            }
            case kBlendTreeSimpleDirectional2d:
            case kBlendTreeFreeformDirectional2d:
            case kBlendTreeFreeformCartesian2d:
            {
                const Blend2dDataConstant* data = node.m_Blend2dData.Get();
                if (!data || data->m_ChildCount != n || !Array(data->m_ChildPositionArray, n, "positions"))
                    return Fail("a 2D blend node lacks one position per child");
                // This type needs only positions, so it is accepted before the pair and neighbour
                // tables that the two freeform types must have.
                if (node.m_BlendType == kBlendTreeSimpleDirectional2d)
                    return true;
                // Widened before multiplying, because 65536 children would give 0 in 32 bits and
                // let empty pair tables match. For 3 children both tables must hold 9 entries.
                const UInt64 pairs = UInt64(n) * n;
                // Magnitudes are required of the directional type alone; a cartesian node passes
                // without them.
                if (node.m_BlendType == kBlendTreeFreeformDirectional2d &&
                    (data->m_ChildMagnitudeCount != n || !Array(data->m_ChildMagnitudeArray, n, "magnitudes")))
                    return Fail("a directional blend node lacks one magnitude per child");
                if (data->m_ChildPairVectorCount != pairs || data->m_ChildPairAvgMagInvCount != pairs ||
                    !Array(data->m_ChildPairVectorArray, data->m_ChildPairVectorCount, "pair vectors") ||
                    !Array(data->m_ChildPairAvgMagInvArray, data->m_ChildPairAvgMagInvCount, "pair magnitudes"))
                    return Fail("a freeform blend node's pair data is not n by n");
                if (data->m_ChildNeighborListCount != n ||
                    !Array(data->m_ChildNeighborListArray, n, "neighbour lists"))
                    return Fail("a freeform blend node lacks one neighbour list per child");
                for (UInt32 c = 0; c < n; ++c)
                {
                    // An empty list is accepted. Otherwise each entry is a child position within
                    // this node, from 0 to n - 1, and not a node index of the tree.
                    const MotionNeighborList& list = data->m_ChildNeighborListArray[c];
                    if (!Array(list.m_NeighborArray, list.m_Count, "a neighbour list"))
                        return false;
                    for (UInt32 k = 0; k < list.m_Count; ++k)
                        if (list.m_NeighborArray[k] >= n)
                            return Fail("a neighbour list names child " + std::to_string(list.m_NeighborArray[k]) +
                                        " of " + std::to_string(n));
                }
                return true;
            }
            default:
                return true; // other types weight nothing
        }
    }

    bool Tree(const BlendTreeConstant& tree)
    {
        if (!Elements(tree.m_NodeArray, tree.m_NodeCount, "a blend tree's nodes"))
            return false;
        for (UInt32 i = 0; i < tree.m_NodeCount; ++i)
            if (!Node(tree, i))
                return false;
        return true;
    }

    // The machine is passed in because a state's transitions and its per-motion-set arrays are
    // measured against the machine's own counts.
    bool State(const StateConstant& state, const StateMachineConstant& machine)
    {
        const UInt32 stateCount = machine.m_StateConstantCount;
        if (!Elements(state.m_TransitionConstantArray, state.m_TransitionConstantCount, "a state's transitions") ||
            !Elements(state.m_BlendTreeConstantArray, state.m_BlendTreeCount, "a state's blend trees") ||
            !Array(state.m_BlendTreeConstantIndexArray, state.m_BlendTreeConstantIndexCount, "a state's tree indices") ||
            !Array(state.m_LeafInfoArray, state.m_LeafInfoCount, "a state's leaf lists"))
            return false;
        for (UInt32 i = 0; i < state.m_TransitionConstantCount; ++i)
            if (!Transition(*state.m_TransitionConstantArray[i], stateCount))
                return false;
        // Entry m of both arrays belongs to motion set m. The equal sizes let the loop below use
        // one index for the two of them.
        if (state.m_BlendTreeConstantIndexCount != state.m_LeafInfoCount)
            return Fail("a state has " + std::to_string(state.m_BlendTreeConstantIndexCount) + " tree indices and " +
                        std::to_string(state.m_LeafInfoCount) + " leaf lists");
        // Together with the layer check in CheckControllerConstant, this lets a layer's motion set
        // index be used in any state of its machine: with 3 motion sets a layer may name up to 2,
        // and each state has at least 3 entries. Extra entries are allowed.
        if (state.m_LeafInfoCount < machine.m_MotionSetCount)
            return Fail("a state has fewer entries than its state machine's " + std::to_string(machine.m_MotionSetCount) +
                        " motion sets");
        for (UInt32 m = 0; m < state.m_BlendTreeConstantIndexCount; ++m)
        {
            const SInt32 tree = state.m_BlendTreeConstantIndexArray[m];
            // -1 is accepted as an entry that names no tree. Other negative values are refused
            // before the cast, so the unsigned comparison sees only real positions.
            if (tree != -1 && (tree < 0 || UInt32(tree) >= state.m_BlendTreeCount))
                return Fail("a state names blend tree " + std::to_string(tree) + " of " +
                            std::to_string(state.m_BlendTreeCount));
            const LeafInfoConstant& leaves = state.m_LeafInfoArray[m];
            if (!Array(leaves.m_IDArray, leaves.m_Count, "a state's leaf ids"))
                return false;
        }
        // Goes through all of the state's trees, including those that no index entry names.
        for (UInt32 t = 0; t < state.m_BlendTreeCount; ++t)
            if (!Tree(*state.m_BlendTreeConstantArray[t]))
                return false;
        return true;
    }

    bool Machine(const StateMachineConstant& machine)
    {
        if (!Elements(machine.m_StateConstantArray, machine.m_StateConstantCount, "a state machine's states") ||
            !Elements(machine.m_AnyStateTransitionConstantArray, machine.m_AnyStateTransitionConstantCount,
                      "a state machine's any-state transitions"))
            return false;
        // A machine without states is let through whatever its default state says, since no index
        // could be in range there.
        if (machine.m_StateConstantCount != 0 && machine.m_DefaultState >= machine.m_StateConstantCount)
            return Fail("the default state " + std::to_string(machine.m_DefaultState) + " is not one of " +
                        std::to_string(machine.m_StateConstantCount));
        for (UInt32 i = 0; i < machine.m_AnyStateTransitionConstantCount; ++i)
            if (!Transition(*machine.m_AnyStateTransitionConstantArray[i], machine.m_StateConstantCount))
                return false;
        for (UInt32 i = 0; i < machine.m_StateConstantCount; ++i)
            if (!State(*machine.m_StateConstantArray[i], machine))
                return false;
        return true;
    }

    // Checks that each parameter's index fits the default array of its own type. A controller
    // without a parameter list passes.
    bool Values(const ControllerConstant& constant)
    {
        const ValueArrayConstant* values = constant.m_Values.Get();
        if (!values)
            return true;
        if (!Array(values->m_ValueArray, values->m_Count, "the parameters"))
            return false;
        const ValueArray* defaults = constant.m_DefaultValues.Get();
        for (UInt32 i = 0; i < values->m_Count; ++i)
        {
            const ValueConstant& value = values->m_ValueArray[i];
            // Room stays 0 when there are no default values at all, so any parameter of a known
            // type then fails, even at index 0.
            UInt32 room = 0;
            switch (value.m_Type)
            {
                case kFloatType: room = defaults ? defaults->m_FloatCount : 0; break;
                case kInt32Type: room = defaults ? defaults->m_IntCount : 0; break;
                case kBoolType:
                // Triggers share the bool array, so both types are measured against the same
                // count.
                case kTriggerType: room = defaults ? defaults->m_BoolCount : 0; break;
                case kPositionType: room = defaults ? defaults->m_PositionCount : 0; break;
                case kQuaternionType: room = defaults ? defaults->m_QuaternionCount : 0; break;
                case kScaleType: room = defaults ? defaults->m_ScaleCount : 0; break;
                // Types not listed here skip the range check, as there is no array to compare
                // their index with.
                default: continue;
            }
            if (value.m_Index >= room)
                return Fail("parameter " + std::to_string(i) + " has no default value");
        }
        return true;
    }

private:
    // Borrowed from the caller and possibly null; it has to outlive the checker.
    std::string* m_Error;
};
} // namespace

bool CheckControllerConstant(const ControllerConstant& constant, std::string* error)
{
    ConstantChecker check(error);
    // Both reference arrays are checked first because the loops below dereference their elements
    // directly.
    if (!check.Elements(constant.m_LayerArray, constant.m_LayerCount, "the layers") ||
        !check.Elements(constant.m_StateMachineArray, constant.m_StateMachineCount, "the state machines"))
        return false;
    for (UInt32 i = 0; i < constant.m_StateMachineCount; ++i)
        if (!check.Machine(*constant.m_StateMachineArray[i]))
            return false;
    for (UInt32 i = 0; i < constant.m_LayerCount; ++i)
    {
        const LayerConstant& layer = *constant.m_LayerArray[i];
        // Tested ahead of the range check, which would otherwise refuse this marker value as an
        // index far too large.
        if (layer.m_StateMachineIndex == kControllerNoStateMachine)
            continue;
        if (layer.m_StateMachineIndex >= constant.m_StateMachineCount)
            return check.Fail("layer " + std::to_string(i) + " names state machine " +
                              std::to_string(layer.m_StateMachineIndex) + " of " +
                              std::to_string(constant.m_StateMachineCount));
        // Safe to dereference only now that the index is known to be in range.
        const StateMachineConstant& machine = *constant.m_StateMachineArray[layer.m_StateMachineIndex];
        if (layer.m_StateMachineMotionSetIndex >= machine.m_MotionSetCount)
            return check.Fail("layer " + std::to_string(i) + " plays motion set " +
                              std::to_string(layer.m_StateMachineMotionSetIndex) + " of " +
                              std::to_string(machine.m_MotionSetCount));
        // A layer may have no skeleton mask; if there is one, a count above 0 needs its data.
        if (const SkeletonMask* mask = layer.m_SkeletonMask.Get())
            if (!check.Array(mask->m_Data, mask->m_Count, "a skeleton mask"))
                return false;
    }
    return check.Values(constant);
}
