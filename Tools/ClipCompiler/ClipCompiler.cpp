/*
 * Compiles a clip's separate keyed curves into one packed constant and a parallel list of
 * bindings. CompileAnimationClip gathers each source curve as a CompiledBinding, puts each binding
 * in one of three groups, and fills a CompiledLayout with the key stream or dense samples;
 * BuildConstant then writes that layout through whichever allocator it is given. The order of the
 * layout's bindings is the one numbering that stream keys, dense columns, constants, descriptor
 * entries, start and stop values and the clip's binding list share, so it must be settled before
 * any of them is made. The clip is modified only once the layout is complete, which is why a
 * failed binding leaves it as it was.
 */
#include "Tools/ClipCompiler/ClipCompiler.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "Runtime/Animation/AnimationBindingRegistry.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animator/Core/CRC32OfString.h"
#include "Runtime/Animator/Core/ClipMuscleConstant.h"
#include "Runtime/Animator/Core/NamedValues.h"

// The blob is built twice: once into scratch memory to learn its size, then
// into the clip's allocator reserved for exactly that, so that the whole
// constant lies in one chunk (as a constant read from a file does).

namespace
{
const float kInfinity = std::numeric_limits<float>::infinity();

// The enumerators stand in the order in which the groups are laid out; curve numbers run through
// streamed, then dense, then constant curves.
enum CurveGroup
{
    kStreamed,
    kDense,
    kConstant
};

// One binding and the float curves of its components.
struct CompiledBinding
{
    GenericBinding binding;
    std::vector<AnimationCurve> components;
    // Also the flag by which BuildConstant tells a transform binding from a property binding.
    int firstNamedValue = -1; // a transform's first named value, else -1
    // Held per binding, not per component: the curves of one binding stay adjacent in the curve
    // numbering.
    CurveGroup group = kStreamed;
};

// Splits one component out of a vector or quaternion curve, keeping key times and both tangents,
// so that later steps handle scalar curves only.
template <class T>
AnimationCurve ComponentCurve(const AnimationCurveTpl<T>& curve, int component)
{
    AnimationCurve out;
    std::vector<Keyframe> keys;
    for (const KeyframeTpl<T>& key : curve.GetKeys())
    {
        Keyframe k(key.time, key.value[component]);
        k.inSlope = key.inSlope[component];
        k.outSlope = key.outSlope[component];
        keys.push_back(k);
    }
    out.Assign(keys.data(), keys.data() + keys.size());
    return out;
}

// An empty curve counts as constant, with FirstValue giving its 0. Tangents matter as well as
// values: keys 2 and 2 with an out slope of 1 bulge between the keys, so they are not constant. An
// infinite slope passes because a stepped segment holds its left value. Values are compared
// exactly, without a tolerance.
bool IsConstant(const AnimationCurve& curve)
{
    for (const Keyframe& key : curve.GetKeys())
    {
        if (key.value != curve.GetKey(0).value)
            return false;
        const bool flatIn = key.inSlope == 0.0f || key.inSlope == kInfinity;
        const bool flatOut = key.outSlope == 0.0f || key.outSlope == kInfinity;
        if (!flatIn || !flatOut)
            return false;
    }
    return true;
}

float FirstValue(const AnimationCurve& curve)
{
    return curve.GetKeyCount() ? curve.GetKey(0).value : 0.0f;
}

// Gives 0 for a curve without keys, the same value FirstValue and CollectStreamKeys use, so an
// empty curve reads alike in each part of the constant.
float ValueAt(AnimationCurve& curve, float time)
{
    return curve.GetKeyCount() ? curve.EvaluateClamped(time) : 0.0f;
}

// The binding of a float or object-reference curve: through a custom handler
// of the curve's class that takes the attribute, else as a field. False when
// an object-reference curve finds no handler.
bool BindProperty(const std::string& path, int classID, const PPtr<MonoScript>& script, const std::string& attribute,
                  bool isPPtrCurve, GenericBinding& binding)
{
    binding = GenericBinding();
    binding.path = CRC32OfString(path.c_str());
    // A renderer's material curves are bound to the renderer.
    binding.classID = UInt16(classID == int(ClassID::Material) ? int(ClassID::Renderer) : classID);
    binding.script = PPtr<Object>(script.GetInstanceID());
    binding.isPPtrCurve = isPPtrCurve ? 1 : 0;
    // The first handler in type order that accepts the attribute wins, and its word replaces the
    // attribute hash. The class test uses the class already stored in the binding, so a material
    // curve is matched as a renderer. Without a registry, or when no handler accepts, the code
    // falls through to the hash, and only object-reference curves report failure.
    if (AnimationBindingRegistry* registry = GetAnimationBindingRegistry())
        for (int type = kFirstCustomBindType; type < kCustomBindTypeCount; ++type)
        {
            CustomBindingHandler* handler = registry->GetCustomBinding(type);
            const int handlerClass = registry->GetCustomBindingClassID(type);
            uint32_t word = 0;
            if (handler && Object::IsClassDerivedFrom(binding.classID, handlerClass) &&
                handler->GenerateBinding(attribute, isPPtrCurve, word))
            {
                binding.customType = UInt8(type);
                binding.attribute = word;
                return true;
            }
        }
    binding.attribute = CRC32OfString(attribute.c_str());
    return !isPPtrCurve;
}

template <class Record>
void AddTransformBindings(const std::vector<Record>& records, int attribute, int firstNamedValue, int componentCount,
                          std::vector<CompiledBinding>& out)
{
    for (const Record& record : records)
    {
        CompiledBinding compiled;
        compiled.binding.path = CRC32OfString(record.path.c_str());
        compiled.binding.attribute = UInt32(attribute);
        compiled.binding.classID = UInt16(ClassID::Transform);
        compiled.firstNamedValue = firstNamedValue;
        for (int c = 0; c < componentCount; ++c)
            compiled.components.push_back(ComponentCurve(record.curve, c));
        out.push_back(compiled);
    }
}

// The cubic of one key segment in u = t - left.time: ((a u + b) u + c) u + d.
void SegmentCoefficients(const Keyframe& left, const Keyframe& right, float out[4])
{
    const float d = right.time - left.time;
    // A stepped segment becomes a cubic with only its constant term. Infinite slopes must not
    // reach the arithmetic below, where they would give infinities or NaN, and the negated test
    // also catches a NaN length as well as a zero one.
    if (left.outSlope == kInfinity || right.inSlope == kInfinity || !(d > 0.0f))
    {
        out[0] = out[1] = out[2] = 0.0f;
        out[3] = left.value;
        return;
    }
    // Slopes are per second; multiplying by the length gives tangents for a segment normalized to
    // 0..1.
    const float m0 = d * left.outSlope, m1 = d * right.inSlope;
    const float s3 = 2.0f * left.value + m0 + m1 - 2.0f * right.value;
    const float s2 = -3.0f * left.value - 2.0f * m0 - m1 + 3.0f * right.value;
    // Dividing by powers of the length goes back from normalized time to seconds. Example: value 0
    // at time 0 to value 4 at time 2 with flat tangents gives s3 = -8 and s2 = 12, hence -1, 3, 0,
    // 0; at u = 2 that is -8 + 12 = 4.
    out[0] = s3 / (d * d * d);
    out[1] = s2 / (d * d);
    out[2] = left.outSlope;
    out[3] = left.value;
}

struct StreamKey
{
    float time;
    UInt32 curve;
    float coefficients[4];
};

// Appends the keys of one streamed curve, numbered by index. With start 0 and source keys at 1 and
// 3 it emits three: a held value at 0, the cubic at 1 and a held value at 3. At least one key is
// emitted even for an empty curve.
void CollectStreamKeys(const AnimationCurve& curve, UInt32 index, float start, std::vector<StreamKey>& keys)
{
    const int n = curve.GetKeyCount();
    const auto constant = [&](float time, float value) { keys.push_back({time, index, {0.0f, 0.0f, 0.0f, value}}); };
    if (n == 0)
    {
        constant(start, 0.0f);
        return;
    }
    if (curve.GetKey(0).time > start)
        constant(start, curve.GetKey(0).value);
    for (int i = 0; i + 1 < n; ++i)
    {
        // For keys at 0, 1, 1 and 2 the middle pair is skipped, and the segment from the second
        // key at 1 starts with that key's value, which makes the jump. Emitting the pair would
        // give the curve two keys in one frame.
        if (!(curve.GetKey(i + 1).time > curve.GetKey(i).time))
            continue; // a zero-length segment has no time of its own
        StreamKey key {curve.GetKey(i).time, index, {}};
        SegmentCoefficients(curve.GetKey(i), curve.GetKey(i + 1), key.coefficients);
        keys.push_back(key);
    }
    constant(curve.GetKey(n - 1).time, curve.GetKey(n - 1).value);
}

// Frames in time order, keys of one time in curve order, then the closing
// frame.
std::vector<UInt32> BuildKeyStream(std::vector<StreamKey>& keys)
{
    // Keys arrive curve by curve, so only a stable sort keeps them in ascending curve order within
    // one time.
    std::stable_sort(keys.begin(), keys.end(), [](const StreamKey& a, const StreamKey& b) { return a.time < b.time; });
    std::vector<UInt32> words;
    // Copies the bit pattern of the float, so times and coefficients can share one array with the
    // integer counts and indices.
    const auto word = [&](float f) {
        UInt32 w;
        std::memcpy(&w, &f, 4);
        words.push_back(w);
    };
    for (size_t i = 0; i < keys.size();)
    {
        size_t end = i;
        while (end < keys.size() && keys[end].time == keys[i].time)
            ++end;
        // A frame is its time, its key count, then five words per key: curve index and four
        // coefficients. Two curves both keyed at 0 and 1 take 12 words per frame, 26 with the two
        // closing words.
        word(keys[i].time);
        words.push_back(UInt32(end - i));
        for (; i < end; ++i)
        {
            words.push_back(keys[i].curve);
            for (float c : keys[i].coefficients)
                word(c);
        }
    }
    word(kInfinity);
    words.push_back(0);
    return words;
}

// Sizes what passes through it, memory from a scratch chain: the bytes a
// chained allocator's chunk must offer for the same allocations in the same
// order, with the slack its fit test asks of each (alignment - 1 beyond the
// block, from the unaligned position).
class MeasuringAllocator : public BlobAllocator
{
public:
    void* Allocate(uint32_t size, uint32_t alignment) override
    {
        // Example: at position 4, a block of 8 bytes aligned to 8 needs 4 + 8 + 7 = 19 bytes to
        // pass the fit test, yet ends at 16. The largest such need is kept, since the final
        // position alone can be too small a reservation.
        m_Needed = std::max(m_Needed, m_Position + size + alignment - 1);
        m_Position = (m_Position + alignment - 1) / alignment * alignment + size;
        return m_Scratch.Allocate(size, alignment);
    }
    void Deallocate(void*) override {}
    uint32_t GetBytes() const { return uint32_t(std::max(m_Needed, m_Position)); }

private:
    ChainedBlockAllocator m_Scratch;
    uint64_t m_Position = 0;
    uint64_t m_Needed = 0;
};

// Holds all the input of BuildConstant, so that its two runs make the same allocations.
struct CompiledLayout
{
    std::vector<CompiledBinding> bindings; // streamed, dense, constant
    std::vector<UInt32> stream;
    UInt32 streamedCurves = 0;
    UInt32 denseCurves = 0;
    UInt32 constantCurves = 0;
    std::vector<float> denseSamples;
    SInt32 denseFrames = 0;
    float sampleRate = 0.0f;
    float start = 0.0f;
    float stop = 1.0f;
    bool loopTime = false;
};

// Allocates an array and records its pointer and count together. For a count of 0 it stores null
// and 0 and returns null, which lets callers skip the copy with a plain if.
template <class T>
T* Array(BlobAllocator& allocator, size_t count, OffsetPtr<T>& pointer, UInt32& countField)
{
    countField = UInt32(count);
    T* elements = count ? NewBlobArray<T>(allocator, count) : nullptr;
    pointer.Set(elements);
    return elements;
}

// The sequence, sizes and alignments of the allocations here must depend on the layout alone; the
// size measured in the first run holds for the second only then.
ClipMuscleConstant* BuildConstant(CompiledLayout& layout, BlobAllocator& allocator)
{
    ClipMuscleConstant* muscle = NewBlobRecord<ClipMuscleConstant>(allocator);
    Clip* clip = NewBlobRecord<Clip>(allocator);
    muscle->m_Clip.Set(clip);
    muscle->m_StartTime = layout.start;
    muscle->m_StopTime = layout.stop;
    muscle->m_LoopTime = layout.loopTime;

    if (UInt32* data = Array(allocator, layout.stream.size(), clip->m_StreamedClip.data, clip->m_StreamedClip.m_DataCount))
        std::copy(layout.stream.begin(), layout.stream.end(), data);
    clip->m_StreamedClip.curveCount = layout.streamedCurves;
    DenseClip& dense = clip->m_DenseClip;
    dense.m_FrameCount = layout.denseFrames;
    dense.m_CurveCount = layout.denseCurves;
    dense.m_SampleRate = layout.sampleRate;
    dense.m_BeginTime = layout.start;
    if (float* samples = Array(allocator, layout.denseSamples.size(), dense.m_SampleArray, dense.m_SampleCount))
        std::copy(layout.denseSamples.begin(), layout.denseSamples.end(), samples);

    // Per curve, in curve order: its constant value, start and stop value,
    // and its descriptor entry.
    std::vector<float> constants, starts, stops;
    std::vector<ValueConstant> entries;
    for (CompiledBinding& binding : layout.bindings)
        for (size_t c = 0; c < binding.components.size(); ++c)
        {
            AnimationCurve& curve = binding.components[c];
            if (binding.group == kConstant)
                constants.push_back(FirstValue(curve));
            starts.push_back(ValueAt(curve, layout.start));
            stops.push_back(ValueAt(curve, layout.stop));
            ValueConstant entry;
            const bool transform = binding.firstNamedValue >= 0;
            // The three position curves of one transform share the path hash as id and differ in
            // their named value. A property curve has its attribute word as id and its class as
            // kind, so the path is not in its entry.
            entry.m_ID = transform ? binding.binding.path : binding.binding.attribute;
            entry.m_TypeID = transform ? GetNamedValueId(binding.firstNamedValue + int(c)) : UInt32(binding.binding.classID);
            entry.m_Type = kFloatType;
            // Counts through all groups, not within one: after a streamed position curve (entries
            // 0 to 2), a constant float has index 3 though its value is at slot 0 of the
            // constants.
            entry.m_Index = UInt32(entries.size());
            entries.push_back(entry);
        }
    if (float* data = Array(allocator, constants.size(), clip->m_ConstantClip.data, clip->m_ConstantClip.m_DataCount))
        std::copy(constants.begin(), constants.end(), data);
    ValueArrayConstant* descriptor = NewBlobRecord<ValueArrayConstant>(allocator);
    clip->m_Binding.Set(descriptor);
    if (ValueConstant* values = Array(allocator, entries.size(), descriptor->m_ValueArray, descriptor->m_Count))
        std::copy(entries.begin(), entries.end(), values);
    if (ValueDelta* deltas = Array(allocator, starts.size(), muscle->m_ValueArrayDelta, muscle->m_ValueArrayDeltaCount))
        for (size_t i = 0; i < starts.size(); ++i)
            deltas[i] = ValueDelta {starts[i], stops[i]};
    return muscle;
}
} // namespace

bool CompileAnimationClip(AnimationClip& clip, const ClipCompilerSettings& settings, std::string& error)
{
    std::vector<CompiledBinding> bindings;
    // The gathering order here (position, rotation, scale, floats, object references) survives as
    // the order within each group.
    AddTransformBindings(clip.GetPositionCurves(), kBindTransformPosition, kNamedValuePositionX, 3, bindings);
    AddTransformBindings(clip.GetRotationCurves(), kBindTransformRotation, kNamedValueQuaternionX, 4, bindings);
    AddTransformBindings(clip.GetScaleCurves(), kBindTransformScale, kNamedValueScaleX, 3, bindings);
    for (const FloatCurve& record : clip.GetFloatCurves())
    {
        CompiledBinding compiled;
        BindProperty(record.path, record.classID, record.script, record.attribute, false, compiled.binding);
        compiled.components.push_back(record.curve);
        bindings.push_back(compiled);
    }
    // Shared by all object-reference curves of the clip, so an object used by two curves has one
    // index.
    std::vector<PPtr<Object>> mapping;
    for (const PPtrCurve& record : clip.GetPPtrCurves())
    {
        CompiledBinding compiled;
        if (!BindProperty(record.path, record.classID, record.script, record.attribute, true, compiled.binding))
        {
            error = "no binding handler takes the object-reference curve '" + record.attribute + "' of class " +
                    std::to_string(record.classID) + " at '" + record.path + "'";
            return false;
        }
        // Stepped keys whose values are indices into the object table.
        std::vector<Keyframe> keys;
        for (const PPtrKeyframe& key : record.curve)
        {
            // Keys holding A, B, A become the values 0, 1, 0 with A and B in the table.
            auto found = std::find(mapping.begin(), mapping.end(), key.value);
            if (found == mapping.end())
                found = mapping.insert(mapping.end(), key.value);
            Keyframe step(key.time, float(found - mapping.begin()));
            // An index must not be interpolated; infinite slopes make each key hold until the
            // next, and let IsConstant accept a curve that shows a single object.
            step.inSlope = step.outSlope = kInfinity;
            keys.push_back(step);
        }
        compiled.components.emplace_back();
        compiled.components.back().Assign(keys.data(), keys.data() + keys.size());
        bindings.push_back(compiled);
    }

    CompiledLayout layout;
    const std::pair<float, float> range = clip.GetRange();
    layout.start = range.first;
    layout.stop = range.second;
    layout.loopTime = settings.loopTime;
    layout.sampleRate = clip.GetSampleRate();
    for (CompiledBinding& binding : bindings)
    {
        // A single moving component takes the whole binding out of the constant group.
        const bool constant = std::all_of(binding.components.begin(), binding.components.end(), IsConstant);
        binding.group = constant ? kConstant : (settings.dense ? kDense : kStreamed);
    }
    // One pass per group keeps the gathering order inside it; the curve numbers given out below
    // rely on streamed bindings coming first.
    for (CurveGroup group : {kStreamed, kDense, kConstant})
        for (const CompiledBinding& binding : bindings)
            if (binding.group == group)
                layout.bindings.push_back(binding);

    std::vector<StreamKey> keys;
    for (CompiledBinding& binding : layout.bindings)
    {
        const UInt32 count = UInt32(binding.components.size());
        if (binding.group == kStreamed)
        {
            for (const AnimationCurve& curve : binding.components)
                CollectStreamKeys(curve, layout.streamedCurves++, layout.start, keys);
        }
        else if (binding.group == kDense)
            layout.denseCurves += count;
        else
            layout.constantCurves += count;
    }
    if (layout.streamedCurves)
        layout.stream = BuildKeyStream(keys);
    if (layout.denseCurves)
    {
        const float span = (layout.stop - layout.start) * layout.sampleRate;
        // The small subtraction keeps rounding just above a whole number from adding a frame. From
        // 0 to 1 at 30 per second, span 30 gives 31 frames, the last at 1; a stop of 1.01 gives
        // span 30.3 and 32 frames, the last near 1.033. A zero-length clip gets one frame.
        layout.denseFrames = SInt32(std::ceil(span - 0.0001f)) + 1;
        // Samples are stored frame by frame, with all dense curves of a frame adjacent: with 2
        // curves, curve 1 of frame 3 is sample 7.
        for (SInt32 f = 0; f < layout.denseFrames; ++f)
        {
            // Computed from the frame number rather than summed up, so rounding does not
            // accumulate over a long clip.
            const float time = layout.start + float(f) / layout.sampleRate;
            for (CompiledBinding& binding : layout.bindings)
                if (binding.group == kDense)
                    for (AnimationCurve& curve : binding.components)
                        layout.denseSamples.push_back(ValueAt(curve, time));
        }
    }

    MeasuringAllocator measure;
    BuildConstant(layout, measure);
    const UInt32 size = measure.GetBytes();

    // The first change to the clip. The layout holds its own copies of the curves, so nothing
    // below reads them from the clip again.
    clip.ClearMuscleClip();
    ChainedBlockAllocator& allocator = clip.GetClipAllocator();
    allocator.Reserve(size);
    clip.SetMuscleClip(BuildConstant(layout, allocator), size);
    AnimationClipBindingConstant& constant = clip.GetBindingConstant();
    // One element per binding, not per curve: a position and a float make two bindings but four
    // curves, so matching the two lists means counting components.
    for (const CompiledBinding& binding : layout.bindings)
        constant.genericBindings.push_back(binding.binding);
    constant.pptrCurveMapping = mapping;
    clip.SetAnimationType(settings.animationType);
    if (!settings.keepLegacyCurves)
    {
        clip.GetRotationCurves().clear();
        clip.GetPositionCurves().clear();
        clip.GetScaleCurves().clear();
        clip.GetFloatCurves().clear();
        clip.GetPPtrCurves().clear();
    }
    // Comes last, when the constant, bindings, type and remaining curves are all in their final
    // state.
    clip.Changed();
    return true;
}
