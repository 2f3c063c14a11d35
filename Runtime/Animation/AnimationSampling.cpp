// Sampling a legacy Animation component: its curve bindings kept current,
// the playing states weighed by layer and weight separately for every bound
// curve, the blended values written into transforms and properties,
// additive states added on top and the animated transforms notified.
//
// Masked blending keeps per bound curve a 32-bit set of the states (of at
// most 32 candidates) that animate it, so the weights are computed once per
// distinct set; more candidates weigh every curve over all states.

#include <algorithm>
#include <cmath>
#include <vector>

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/CurveID.h"
#include "Runtime/Core/GameObjects/GameObject.h"
#include "Runtime/Core/GameObjects/Transform.h"
#include "Runtime/Core/Objects/PPtr.h"

namespace
{
// Used twice: a set of states whose total weight is not above it gets no weights at all, and a
// single state whose normalised share is not above it is left out of the blend without being
// evaluated.
const float kWeightThreshold = 0.0001f;

// The hash cached in the clip's curve record, computed once.
CurveID MakeCurveID(const std::string& path, int classID, const std::string& attribute, Object* script,
                    unsigned& cachedHash)
{
    CurveID id;
    id.path = path;
    id.classID = classID;
    id.attribute = attribute;
    id.script = script;
    // Zero stands for "not hashed yet". A cached hash is taken without comparing it to the fields,
    // so a record's path, class, attribute and script must not change while its hash stays.
    if (cachedHash == 0)
        id.CalculateHash();
    else
        id.hash = cachedHash;
    cachedHash = id.hash;
    return id;
}

bool IsTransformKind(int kind)
{
    return kind == kBindTransformPositionCurve || kind == kBindTransformRotationCurve ||
           kind == kBindTransformScaleCurve;
}

// Whether the entry's record is the kind of curve the bound curve takes.
bool EntryFits(const AnimationState::CurveEntry& entry, int kind)
{
    // An entry's kind is coarser than a bound curve's: one Vector3 kind serves both position and
    // scale. The casts in WriteBoundCurve and ApplyAdditiveStates rely on this match.
    switch (entry.kind)
    {
    case AnimationState::kVector3Curve:
        return kind == kBindTransformPositionCurve || kind == kBindTransformScaleCurve;
    case AnimationState::kQuaternionCurve:
        return kind == kBindTransformRotationCurve;
    case AnimationState::kFloatCurve:
        return kind != kUnbound && !IsTransformKind(kind);
    default:
        return false;
    }
}

// Null when the state has no table, the index lies past its end or the slot is empty; callers take
// each of these as "this state does not animate the curve".
const AnimationState::CurveEntry* EntryOf(const AnimationState& state, size_t index)
{
    if (!state.GetCurves() || index >= size_t(state.GetCurveCount()))
        return nullptr;
    const AnimationState::CurveEntry& entry = state.GetCurves()[index];
    return entry.curve ? &entry : nullptr;
}

// Scratch storage of n values: inline while it stays under 2,000 bytes,
// else on the heap.
template <class T>
class Scratch
{
public:
    explicit Scratch(size_t n) : m_Size(n)
    {
        if (n > kInline)
        {
            m_Heap.resize(n);
            m_Data = m_Heap.data();
        }
    }
    // m_Data may point into the object's own inline array, so a copy would refer to the storage of
    // its source.
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    T& operator[](size_t i) { return m_Data[i]; }
    const T& operator[](size_t i) const { return m_Data[i]; }
    size_t size() const { return m_Size; }

private:
    // For 4-byte values this is 1999 / 4 = 499: 499 floats stay inline, 500 go to the heap. Inline
    // values start uninitialised, so users must write each one before reading it.
    static constexpr size_t kInline = 1999 / sizeof(T);
    T m_Inline[kInline];
    std::vector<T> m_Heap;
    T* m_Data = m_Inline;
    size_t m_Size;
};

// The weights of one set of states: layer groups in list order, higher
// groups taking their share first, then normalised to a sum of 1.
// `takesPart(i)` says whether state i animates the curve; `weights` holds
// at least `count` values.
template <class TakesPart>
void CalculateWeightsOf(AnimationState* const* states, int count, TakesPart takesPart, Scratch<float>& weights)
{
    // Groups never outnumber states: one scratch serves group sums and
    // factors alike (a group's factor replaces its sum).
    Scratch<float> sums {size_t(count)};
    Scratch<int> groupOf {size_t(count)};
    int groups = 0;
    for (int i = 0; i < count; ++i)
    {
        // A group is a run of neighbours with equal layer, so the states must already be sorted by
        // layer; SampleInternal sorts before it blends. A state that takes no part can still open
        // a group, whose sum of 0 uses up nothing.
        if (i == 0 || states[i]->GetLayer() != states[i - 1]->GetLayer())
            sums[size_t(groups++)] = 0.0f;
        groupOf[size_t(i)] = groups - 1;
        weights[size_t(i)] = 0.0f;
        if (takesPart(i))
        {
            weights[size_t(i)] = states[i]->GetWeight();
            sums[size_t(groups - 1)] += states[i]->GetWeight();
        }
    }
    float remaining = 1.0f;
    for (int g = 0; g < groups; ++g)
    {
        const float sum = sums[size_t(g)];
        // A group summing to less than 1 is not scaled up but passes the rest down. With sums 0.25
        // and then 2 (two states of weight 1), the factors are 1 and 0.75 / 2 = 0.375, giving
        // weights 0.25, 0.375 and 0.375; nothing remains for a third group.
        sums[size_t(g)] = remaining / std::max(sum, 1.0f);
        remaining = std::max(remaining - sum * remaining, 0.0f);
    }
    float total = 0.0f;
    for (int i = 0; i < count; ++i)
    {
        weights[size_t(i)] *= sums[size_t(groupOf[size_t(i)])];
        total += weights[size_t(i)];
    }
    // Normalising means a lone state of weight 0.3 drives the curve fully, with no share left to
    // the target's former value. When the total is too small all weights become 0, WriteBoundCurve
    // gets no parts and the target keeps its value.
    for (int i = 0; i < count; ++i)
        weights[size_t(i)] = total > kWeightThreshold ? weights[size_t(i)] / total : 0.0f;
}

// Runs of consecutive float writes to one component or script end with its
// AwakeAfterLoad.
struct FieldWriteRun
{
    Object* target = nullptr;
    // Three fields of one component written in a row cause one AwakeAfterLoad, after the third. A
    // write to another object ends the run first, and the two kinds tested here are the ones that
    // start a new run. Transform curves never come here, so they do not break a run.
    void Wrote(const BoundCurve& bound)
    {
        Object* object = bound.targetObject;
        if (object != target)
            End();
        if (bound.GetKind() == kBindFloat || bound.GetKind() == kBindFloatToBool)
            target = object;
    }
    // The blend loops call this once more after their last curve, since no later write would end
    // the final run. Clearing the target makes a repeated call do nothing.
    void End()
    {
        if (target)
            target->AwakeAfterLoad(AwakeFromLoadMode::kDefault);
        target = nullptr;
    }
};

// One state's part in a bound curve: its clip curve, where it samples it
// and its weight.
struct Contribution
{
    void* curve;
    float time;
    float weight;
};

// Writes one bound curve from its contributions (of the kind the curve
// takes); nothing when there are none.
void WriteBoundCurve(BoundCurve& bound, const Contribution* parts, int count, FieldWriteRun& run)
{
    const int kind = bound.GetKind();
    if (kind == kUnbound || count == 0)
        return;
    if (kind == kBindTransformRotationCurve)
    {
        Quaternionf sum(0.0f, 0.0f, 0.0f, 0.0f);
        for (int i = 0; i < count; ++i)
        {
            // q and -q are the same rotation, yet at weight 0.5 each they would cancel to zero.
            // Flipping each sample to the side of the running sum prevents that; the first sample
            // meets a zero sum, so its dot product is 0 and it stays as it is.
            Quaternionf q = static_cast<QuaternionCurve*>(parts[i].curve)->curve.Evaluate(parts[i].time);
            if (Dot(q, sum) < 0.0f)
                q = q * -1.0f;
            sum = sum + q * parts[i].weight;
        }
        // A weighted sum of unit quaternions is shorter than 1 unless they agree, so it is brought
        // back to unit length; a sum near zero has no usable direction and becomes the identity.
        const float length = std::sqrt(SqrMagnitude(sum));
        *static_cast<Quaternionf*>(bound.targetPtr) =
            length < 0.00001f ? Quaternionf::identity() : sum * (1.0f / length);
        return;
    }
    if (kind == kBindTransformPositionCurve || kind == kBindTransformScaleCurve)
    {
        Vector3f sum(0.0f, 0.0f, 0.0f);
        for (int i = 0; i < count; ++i)
            sum += static_cast<Vector3Curve*>(parts[i].curve)->curve.Evaluate(parts[i].time) * parts[i].weight;
        *static_cast<Vector3f*>(bound.targetPtr) = sum;
        // The scale was written straight through the pointer, so the transform must be told to
        // work out its kind again.
        if (kind == kBindTransformScaleCurve)
            static_cast<Transform*>(bound.targetObject)->UpdateTransformKind();
        return;
    }
    float sum = 0.0f;
    for (int i = 0; i < count; ++i)
        sum += static_cast<FloatCurve*>(parts[i].curve)->curve.EvaluateClamped(parts[i].time) * parts[i].weight;
    SetBoundCurveFloatValue(bound, sum);
    run.Wrote(bound);
}
} // namespace

// The order matters: validation may raise the rebind flag, which is then served in the same call;
// sorting must come before weighing, which needs layer order; additive states read the values the
// blend has just written; and the transforms are notified once all writes are done.
void Animation::SampleInternal()
{
    ValidateBoundCurves();
    if (m_DirtyMask & AnimationState::kRebindDirty)
        RebuildBoundCurves();
    if (m_DirtyMask & AnimationState::kResortDirty)
    {
        SortStates();
        m_DirtyMask &= ~uint32_t(AnimationState::kResortDirty);
        // Mask bits number the candidates by their place in the list, so a new order makes the old
        // masks meaningless. A count of 0 forces them to be rebuilt as soon as there is a
        // candidate.
        m_ActiveStateCount = 0;
    }
    if (m_BoundCurves.empty())
        return;
    m_LastSampleUnmasked = !UpdateActiveStateMasks();
    if (m_LastSampleUnmasked)
        BlendUnmasked();
    else if (m_ActiveStateCount > 0)
        BlendMasked();
    ApplyAdditiveStates();
    NotifyTransformsChanged();
}

// Bound curves keep raw pointers to their targets. An instance ID that no longer resolves to the
// stored pointer means the object is gone or replaced, so all bindings are dropped before a
// pointer is written through.
void Animation::ValidateBoundCurves()
{
    int validated = 0;
    for (const BoundCurve& bound : m_BoundCurves)
    {
        // Runs of curves of one target (a component's fields) look it up once.
        if (bound.GetKind() == kUnbound || bound.targetInstanceID == validated)
            continue;
        validated = bound.targetInstanceID;
        if (ResolveInstanceID(bound.targetInstanceID) != bound.targetObject)
        {
            // This empties the vector being walked, so the function has to return at once.
            ReleaseBoundCurves();
            m_DirtyMask |= AnimationState::kRebindDirty;
            return;
        }
    }
}

void Animation::ReleaseBoundCurves()
{
    m_BoundCurves.clear();
    m_AffectedTransforms.clear();
    m_TransformChangeMask = 0;
    m_ActiveStateCount = 0;
    for (AnimationState* state : m_StateList)
        if (!state->IsClone())
            state->FreeCurves();
    for (AnimationState* state : m_StateList)
        if (state->IsClone())
            state->FreeCurves();
}

void Animation::RebuildBoundCurves()
{
    // Clones share their parents' tables: those go first, then every table.
    for (AnimationState* state : m_StateList)
        if (state->IsClone())
            state->FreeCurves();
    m_BoundCurves.clear();
    m_AffectedTransforms.clear();
    m_TransformChangeMask = 0;
    Kavio::GameObject* gameObject = GetGameObjectPtr();
    Transform* root = gameObject ? gameObject->QueryTransform() : nullptr;
    // Without a transform or a binder there are no bound curves: the states get tables of size 0,
    // the flag is still cleared, and sampling returns early until something asks for a rebind
    // again.
    AnimationBinder* binder = GetAnimationBinder();
    CurveIDLookup lookup;
    if (root && binder)
    {
        std::vector<AnimationClip*> collected;
        for (AnimationState* state : m_StateList)
        {
            AnimationClip* clip = state->GetClip();
            // Several states can play the same clip, whose curves need to enter the lookup only
            // once. The second loop below still visits every state, because each may have its own
            // mixing transforms.
            if (!clip || std::find(collected.begin(), collected.end(), clip) != collected.end())
                continue;
            collected.push_back(clip);
            for (QuaternionCurve& curve : clip->GetRotationCurves())
                lookup.Insert(MakeCurveID(curve.path, int(ClassID::Transform), "m_LocalRotation", nullptr, curve.hash));
            for (Vector3Curve& curve : clip->GetPositionCurves())
                lookup.Insert(MakeCurveID(curve.path, int(ClassID::Transform), "m_LocalPosition", nullptr, curve.hash));
            for (Vector3Curve& curve : clip->GetScaleCurves())
                lookup.Insert(MakeCurveID(curve.path, int(ClassID::Transform), "m_LocalScale", nullptr, curve.hash));
            for (FloatCurve& curve : clip->GetFloatCurves())
                lookup.Insert(
                    MakeCurveID(curve.path, curve.classID, curve.attribute, curve.script.Resolve(), curve.hash));
        }
        binder->BindCurves(lookup, *root, m_BoundCurves, m_AffectedTransforms, m_TransformChangeMask);
    }
    const int count = int(m_BoundCurves.size());
    for (AnimationState* state : m_StateList)
    {
        state->AllocateCurves(count);
        AnimationClip* clip = state->GetClip();
        if (!clip || count == 0)
            continue;
        // The entries store addresses of the clip's own curve records, so after those lists change
        // the tables must be rebuilt before they are sampled again.
        AnimationState::CurveEntry* entries = state->GetCurves();
        const auto assign = [&](const CurveID& id, void* curve, AnimationState::CurveKind curveKind, int keys)
        {
            // A curve with fewer than two keys leaves its slot empty, although its target was
            // bound. This also ensures that an entry had a key 0 when it was assigned, which
            // ApplyAdditiveStates reads.
            if (keys < 2)
                return;
            // The lookup's index for an ID serves directly as the index of its bound curve and of
            // the table slot, so the binder must keep the lookup's order. The IDs here have to be
            // formed exactly as in the collecting loop, or they are not found.
            const int index = lookup.Find(id);
            if (index < 0 || index >= count)
                return;
            const BoundCurve& bound = m_BoundCurves[size_t(index)];
            const AnimationState::CurveEntry entry {curve, curveKind};
            if (!EntryFits(entry, bound.GetKind()))
                return;
            // Mixing limits apply to transform curves alone; a float curve is assigned whatever
            // transforms the state is restricted to.
            if (IsTransformKind(bound.GetKind()) &&
                !state->ShouldMixTransform(*static_cast<Transform*>(bound.targetObject)))
                return;
            entries[index] = entry;
        };
        for (QuaternionCurve& curve : clip->GetRotationCurves())
            assign(MakeCurveID(curve.path, int(ClassID::Transform), "m_LocalRotation", nullptr, curve.hash), &curve,
                   AnimationState::kQuaternionCurve, curve.curve.GetKeyCount());
        for (Vector3Curve& curve : clip->GetPositionCurves())
            assign(MakeCurveID(curve.path, int(ClassID::Transform), "m_LocalPosition", nullptr, curve.hash), &curve,
                   AnimationState::kVector3Curve, curve.curve.GetKeyCount());
        for (Vector3Curve& curve : clip->GetScaleCurves())
            assign(MakeCurveID(curve.path, int(ClassID::Transform), "m_LocalScale", nullptr, curve.hash), &curve,
                   AnimationState::kVector3Curve, curve.curve.GetKeyCount());
        for (FloatCurve& curve : clip->GetFloatCurves())
            assign(MakeCurveID(curve.path, curve.classID, curve.attribute, curve.script.Resolve(), curve.hash), &curve,
                   AnimationState::kFloatCurve, curve.curve.GetKeyCount());
    }
    m_DirtyMask &= ~uint32_t(AnimationState::kRebindDirty);
    m_ActiveStateCount = 0;
}

bool Animation::UpdateActiveStateMasks()
{
    AnimationState* candidates[kMaxActiveStates];
    int found = 0;
    for (size_t i = 0; i < m_StateList.size(); ++i)
    {
        AnimationState* state = m_StateList[i];
        if (!state->IsWeighted() || state->GetBlendMode() != AnimationState::kBlend)
            continue;
        // One more candidate than the mask has bits: the caller falls back to BlendUnmasked. The
        // recorded states and their masks are left alone and still match each other, so they can
        // be used again when the same set returns.
        if (found == kMaxActiveStates)
            return false;
        candidates[found++] = state;
    }
    // Masks depend on which states take part, not on their weights or times, so those may change
    // from sample to sample without rebuilding. With no candidates old masks may remain, but
    // SampleInternal then skips BlendMasked.
    if (found == m_ActiveStateCount && std::equal(candidates, candidates + found, m_ActiveStates))
        return true;
    m_ActiveStateCount = found;
    std::copy(candidates, candidates + found, m_ActiveStates);
    for (size_t c = 0; c < m_BoundCurves.size(); ++c)
    {
        uint32_t mask = 0;
        for (int m = 0; m < found; ++m)
        {
            // Bit m stands for candidate m: a curve animated by candidates 0 and 2 gets 1 | 4 = 5.
            const AnimationState::CurveEntry* entry = EntryOf(*candidates[m], c);
            if (entry && EntryFits(*entry, m_BoundCurves[c].GetKind()))
                mask |= 1u << m;
        }
        m_BoundCurves[c].customBinding = mask;
    }
    return true;
}

void Animation::BlendMasked()
{
    Scratch<float> weights(kMaxActiveStates);
    uint32_t previous = 0;
    bool haveWeights = false;
    FieldWriteRun run;
    for (size_t c = 0; c < m_BoundCurves.size(); ++c)
    {
        BoundCurve& bound = m_BoundCurves[c];
        const uint32_t mask = bound.customBinding;
        if (mask == 0)
            continue;
        // Only the last mask is remembered, so it is neighbouring curves with equal masks that
        // share the work: masks 5, 5, 3, 5 are weighed three times.
        if (!haveWeights || mask != previous)
        {
            CalculateWeightsOf(m_ActiveStates, m_ActiveStateCount, [mask](int i) { return ((mask >> i) & 1u) != 0; },
                               weights);
            previous = mask;
            haveWeights = true;
        }
        // The mask holds exactly the candidates with a fitting curve.
        Contribution parts[kMaxActiveStates];
        int count = 0;
        // Visits the set bits from the lowest up, clearing one each round: 5 (binary 101) yields
        // 0, becomes 4 (100), yields 2 and ends at 0. The loop condition keeps zero away from
        // __builtin_ctz, whose result would be undefined.
        for (uint32_t bits = mask; bits != 0; bits &= bits - 1)
        {
            const int i = __builtin_ctz(bits);
            if (weights[size_t(i)] > kWeightThreshold)
                parts[count++] = {m_ActiveStates[i]->GetCurves()[c].curve, m_ActiveStates[i]->GetWrappedTime(),
                                  weights[size_t(i)]};
        }
        WriteBoundCurve(bound, parts, count, run);
    }
    run.End();
}

void Animation::BlendUnmasked()
{
    Scratch<float> weights(m_StateList.size());
    std::vector<Contribution> parts;
    FieldWriteRun run;
    AnimationState* const* states = m_StateList.data();
    const int count = int(m_StateList.size());
    for (size_t c = 0; c < m_BoundCurves.size(); ++c)
    {
        BoundCurve& bound = m_BoundCurves[c];
        const int kind = bound.GetKind();
        // States that are additive, unweighted or without a fitting curve stay in the list with
        // weight 0. The groups they open take no share, so the weights come out as they would with
        // masks.
        CalculateWeightsOf(states, count,
                           [&](int i)
                           {
                               const AnimationState& state = *states[i];
                               const AnimationState::CurveEntry* entry = EntryOf(state, c);
                               return state.IsWeighted() && state.GetBlendMode() == AnimationState::kBlend && entry &&
                                      EntryFits(*entry, kind);
                           },
                           weights);
        parts.clear();
        for (int i = 0; i < count; ++i)
        {
            const AnimationState::CurveEntry* entry = EntryOf(*states[i], c);
            if (weights[size_t(i)] > kWeightThreshold && entry && EntryFits(*entry, kind))
                parts.push_back({entry->curve, states[i]->GetWrappedTime(), weights[size_t(i)]});
        }
        WriteBoundCurve(bound, parts.data(), int(parts.size()), run);
    }
    run.End();
}

void Animation::ApplyAdditiveStates()
{
    std::vector<AnimationState*> additive;
    for (AnimationState* state : m_StateList)
        if (state->GetBlendMode() == AnimationState::kAdditive && state->IsWeighted())
            additive.push_back(state);
    if (additive.empty())
        return;
    for (size_t c = 0; c < m_BoundCurves.size(); ++c)
    {
        BoundCurve& bound = m_BoundCurves[c];
        const int kind = bound.GetKind();
        // Additive states act on position, rotation and scale only; their float curves are
        // ignored.
        if (!IsTransformKind(kind))
            continue;
        bool any = false;
        if (kind == kBindTransformRotationCurve)
        {
            Quaternionf value = *static_cast<Quaternionf*>(bound.targetPtr);
            for (AnimationState* state : additive)
            {
                const AnimationState::CurveEntry* entry = EntryOf(*state, c);
                if (!entry || !EntryFits(*entry, kind))
                    continue;
                AnimationCurveQuat& curve = static_cast<QuaternionCurve*>(entry->curve)->curve;
                // Each additive state counts with its own weight, held to 0..1; layers and the
                // other states' weights play no part.
                const float a = std::clamp(state->GetWeight(), 0.0f, 1.0f);
                // The conjugate of a unit quaternion is its inverse, so this is the turn from the
                // clip's first key to the current sample; at the first key's pose it is the
                // identity and adds nothing.
                const Quaternionf delta = Conjugate(curve.GetKey(0).value) * curve.Evaluate(state->GetWrappedTime());
                // Weight scales the turn by moving from no rotation towards the full one.
                // Rotations do not commute, so the order of the state list affects the result when
                // several states are additive.
                value = value * QuaternionLerp(Quaternionf::identity(), delta, a);
                any = true;
            }
            if (!any)
                continue;
            const float length = std::sqrt(SqrMagnitude(value));
            *static_cast<Quaternionf*>(bound.targetPtr) =
                length < 0.00001f ? Quaternionf::identity() : value * (1.0f / length);
            continue;
        }
        Vector3f value = *static_cast<Vector3f*>(bound.targetPtr);
        for (AnimationState* state : additive)
        {
            const AnimationState::CurveEntry* entry = EntryOf(*state, c);
            if (!entry || !EntryFits(*entry, kind))
                continue;
            AnimationCurveVec3& curve = static_cast<Vector3Curve*>(entry->curve)->curve;
            const float a = std::clamp(state->GetWeight(), 0.0f, 1.0f);
            // Only the change since the first key is added: a first key of 2, a sample of 5 and
            // weight 0.5 add 1.5. Scale is treated the same way, as a sum and not as a factor.
            value += (curve.Evaluate(state->GetWrappedTime()) - curve.GetKey(0).value) * a;
            any = true;
        }
        if (!any)
            continue;
        *static_cast<Vector3f*>(bound.targetPtr) = value;
        if (kind == kBindTransformScaleCurve)
            static_cast<Transform*>(bound.targetObject)->UpdateTransformKind();
    }
}

// Values were written directly into the transforms, so this call is what tells them. Every
// affected transform gets the same combined mask, whether or not its own value changed in this
// sample.
void Animation::NotifyTransformsChanged()
{
    const int mask = m_TransformChangeMask | (m_AnimatePhysics ? 16 : 0);
    for (Transform* transform : m_AffectedTransforms)
        transform->SendTransformChanged(mask);
}
