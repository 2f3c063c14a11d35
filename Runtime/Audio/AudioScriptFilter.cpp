/*
 * Runs a script's audio callback inside the kit's mixing. CreateDSP registers Read with the filter
 * as user data; Read attaches the thread and splits the block to fit shared buffer B, and
 * ProcessPiece copies each piece into the managed array, calls the script and copies the result
 * out. When the script can't run, input is copied to output and the sound goes on unprocessed. The
 * shared buffers are made and freed under a lock, because the main and mixer threads both ask for
 * them.
 */
#include "Runtime/Audio/AudioScriptFilter.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Core/Utilities/LogAssert.h"
#include "Runtime/Core/Utilities/MainThread.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptingLayout.h"
#include "Runtime/Mono/ScriptingUtility.h"

using namespace AudioKit;

namespace
{
// The collector sizes a small object from its stored length when it sweeps
// the young generation; a shortened length would hand the array's tail to
// new objects. Arrays of this many floats and more are large objects, sized
// by their own record instead, so their visible length may change.
const int kMinimumBufferElements = 4096;

// Pins the new array so that the collector neither moves nor frees it while native code writes to
// it. The handle keeps it alive; 0 means there is no array.
MonoArray* NewPinnedFloats(int count, uint32_t& handle)
{
    MonoArray* array = Scripting::NewArray(KAVIO_RUNTIME.mono_get_single_class(), count);
    handle = array ? Scripting::NewPinnedGCHandle(reinterpret_cast<MonoObject*>(array)) : 0;
    return array;
}
} // namespace

namespace
{
// The attach a kit thread keeps from its first script call to its end.
struct KeptAttachment
{
    bool held = false;
    ~KeptAttachment()
    {
        // The runtime may already be gone when the thread ends, and then there is nothing to
        // detach from.
        if (held && KAVIO_RUNTIME.module)
            Scripting::DetachCurrentThreadCounted();
    }
};
thread_local KeptAttachment t_KeptAttachment;
} // namespace

// Without a runtime or domain, or on the main thread, nothing is attached and IsUsable stays true.
// Otherwise a thread's first call counts twice, once kept and once for the call; the destructor
// goes from 2 back to 1, and later blocks move between 1 and 2.
ScriptCallAttachment::ScriptCallAttachment(MonoDomain* domain)
{
    if (!KAVIO_RUNTIME.module || CurrentThreadIsMainThread() || !domain)
        return;
    // Tried on each call until it succeeds, so one failed attach doesn't bar the thread for good.
    if (!t_KeptAttachment.held)
        t_KeptAttachment.held = Scripting::AttachCurrentThreadCounted(domain) != 0;
    m_Attached = Scripting::AttachCurrentThreadCounted(domain) != 0;
    m_Usable = m_Attached;
}

ScriptCallAttachment::~ScriptCallAttachment()
{
    if (m_Attached)
        Scripting::DetachCurrentThreadCounted();
}

// Old samples are not cleared, so the caller must fill the first count elements itself.
MonoArray* AudioScriptBuffers::Present(bool b, int count) const
{
    const uint32_t handle = b ? handleB : handleA;
    const int capacity = b ? capacityB : capacityA;
    if (!handle || count < 0 || count > capacity)
        return nullptr;
    MonoArray* array = reinterpret_cast<MonoArray*>(Scripting::GetGCHandleTarget(handle));
    const int32_t length = count;
    // Writes the length into the array's own header, so the script sees exactly count elements.
    std::memcpy(reinterpret_cast<char*>(array) + GetScriptingLayout().arrayLengthOffset, &length, sizeof(length));
    return array;
}

// Makes the buffers once and then returns the same ones. A null result isn't remembered, so a
// later call tries again.
AudioScriptBuffers* AudioManager::GetScriptBuffers()
{
    std::lock_guard<std::mutex> lock(m_ScriptBuffersLock);
    if (m_ScriptBuffers || !KAVIO_RUNTIME.module || !m_System)
        return m_ScriptBuffers;
    int outputChannels = 0, inputChannels = 0;
    unsigned length = 0;
    m_System->getSoftwareFormat(nullptr, nullptr, &outputChannels, &inputChannels, nullptr, nullptr);
    m_System->getDSPBufferSize(&length, nullptr);
    AudioScriptBuffers* buffers = new AudioScriptBuffers();
    buffers->capacityA = AudioClipScriptHost::kReadBufferElements;
    // With 2 output channels, 6 input channels and 1024 frames this gives 6144.
    buffers->capacityB = std::max(outputChannels, inputChannels) * int(length);
    NewPinnedFloats(std::max(buffers->capacityA, kMinimumBufferElements), buffers->handleA);
    // The capacity keeps the computed size even when the allocation is larger: 2 channels of 512
    // frames mean a capacity of 1024 in an array of 4096.
    NewPinnedFloats(std::max(buffers->capacityB, kMinimumBufferElements), buffers->handleB);
    if (!buffers->handleA || !buffers->handleB)
    {
        Scripting::FreeGCHandle(buffers->handleA);
        Scripting::FreeGCHandle(buffers->handleB);
        delete buffers;
        return nullptr;
    }
    m_ScriptBuffers = buffers;
    return m_ScriptBuffers;
}

// The lock guards the pointer, not a caller still using the struct, so no script callback may be
// running here.
void AudioManager::FreeScriptBuffers()
{
    std::lock_guard<std::mutex> lock(m_ScriptBuffersLock);
    if (!m_ScriptBuffers)
        return;
    if (KAVIO_RUNTIME.module)
    {
        Scripting::FreeGCHandle(m_ScriptBuffers->handleA);
        Scripting::FreeGCHandle(m_ScriptBuffers->handleB);
    }
    delete m_ScriptBuffers;
    m_ScriptBuffers = nullptr;
}

// Joins the manager's list even when the kit isn't running; GetOrCreateDSP can make the DSP later.
AudioScriptFilter::AudioScriptFilter(MonoBehaviour* behaviour) : m_Owner(behaviour)
{
    CreateDSP();
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->AddScriptFilter(*this);
}

// The kit holds this object as user data, so the DSP has to go before the object does.
AudioScriptFilter::~AudioScriptFilter()
{
    ReleaseDSP();
    m_FilterNode.RemoveFromList();
}

bool AudioScriptFilter::IsBehaviourEnabled()
{
    return m_Owner && m_Owner->GetEnabled();
}

void AudioScriptFilter::CreateDSP()
{
    if (m_DSP)
        return;
    AudioManager* manager = GetAudioManagerPtr();
    if (!manager || !manager->IsRunning())
        return;
    DSPDescription description {};
    // The zeroed struct and the size less one keep the name terminated.
    std::strncpy(description.name, "Script filter", sizeof(description.name) - 1);
    description.read = Read;
    description.userData = this;
    const Result result = manager->GetSystem()->createDSP(&description, &m_DSP);
    if (result != kOK)
    {
        AudioManager::ReportFMODError("Creating a script filter failed", result);
        m_DSP = nullptr;
        return;
    }
    SetBypass(true);
    // Written while the filter is disabled; the release store in SetBypass(false) then makes it
    // visible to Read's acquire load.
    m_Domain = KAVIO_RUNTIME.module ? KAVIO_RUNTIME.mono_domain_get() : nullptr;
    // Made on the main thread here, not by the first block on the mixer's.
    manager->GetScriptBuffers();
}

DSP* AudioScriptFilter::GetOrCreateDSP()
{
    CreateDSP();
    return m_DSP;
}

void AudioScriptFilter::ReleaseDSP()
{
    if (!m_DSP)
        return;
    if (AudioSource* source = m_PlayingSource)
    {
        // Cleared before Stop, so code that Stop reaches finds no playing source here.
        m_PlayingSource = nullptr;
        source->Stop(true);
    }
    const Result result = m_DSP->release();
    if (result != kOK)
        AudioManager::ReportFMODError("Releasing a script filter failed", result);
    m_DSP = nullptr;
}

// Sets the flag even without a DSP, but CreateDSP bypasses each new one, so enabling must come
// after creation.
void AudioScriptFilter::SetBypass(bool bypass)
{
    m_Enabled.store(!bypass, std::memory_order_release);
    if (m_DSP)
        m_DSP->setBypass(bypass);
}

AudioScriptFilter* AudioScriptFilter::FromDSP(DSP* dsp)
{
    AudioManager* manager = GetAudioManagerPtr();
    return dsp && manager ? static_cast<AudioScriptFilter*>(manager->FindScriptFilter(dsp)) : nullptr;
}

// Handles at most one buffer's worth: 512 stereo frames reach the script as 1024 interleaved
// floats, changed in place. Each path fills the whole of out.
void AudioScriptFilter::ProcessPiece(const float* in, float* out, unsigned frames, int channels)
{
    const int count = int(frames) * channels;
    AudioManager* manager = GetAudioManagerPtr();
    AudioScriptBuffers* buffers = manager ? manager->GetScriptBuffers() : nullptr;
    MonoArray* array = buffers ? buffers->Present(true, count) : nullptr;
    if (!array || !m_Owner || !m_Owner->GetInstance())
    {
        std::memcpy(out, in, sizeof(float) * size_t(count));
        return;
    }
    float* samples = static_cast<float*>(Scripting::GetArrayElementAddress(array, sizeof(float), 0));
    std::memcpy(samples, in, sizeof(float) * size_t(count));
    // A thrown exception is logged by the call; the block then passes
    // through as it came.
    if (m_Owner->CallOnAudioFilterRead(array, channels))
        std::memcpy(out, samples, sizeof(float) * size_t(count));
    else
        std::memcpy(out, in, sizeof(float) * size_t(count));
}

Result AudioScriptFilter::Read(DSPState* state, float* in, float* out, unsigned length, int inChannels, int)
{
    void* userData = nullptr;
    state->instance->getUserData(&userData);
    AudioScriptFilter* self = static_cast<AudioScriptFilter*>(userData);
    const size_t count = size_t(length) * size_t(std::max(inChannels, 0));
    if (!self || !self->m_Enabled.load(std::memory_order_acquire) || inChannels <= 0)
    {
        std::memcpy(out, in, sizeof(float) * count);
        return kOK;
    }
    self->m_InCallback.store(true, std::memory_order_relaxed);
    ScriptCallAttachment attachment(self->m_Domain);
    if (!attachment.IsUsable())
        std::memcpy(out, in, sizeof(float) * count); // no attach slot left: unprocessed
    else
    {
        // A block larger than the shared buffer goes to the script in pieces.
        AudioManager* manager = GetAudioManagerPtr();
        AudioScriptBuffers* buffers = manager ? manager->GetScriptBuffers() : nullptr;
        // Rounds down to whole frames: a capacity of 2048 with 6 channels gives 341, so 1024
        // frames go as 341, 341, 341 and 1. The capacity check prevents a piece of 0, which would
        // never end the loop.
        const unsigned piece = buffers && buffers->capacityB >= inChannels ? unsigned(buffers->capacityB / inChannels)
                                                                           : length;
        for (unsigned done = 0; done < length;)
        {
            const unsigned frames = std::min(piece, length - done);
            self->ProcessPiece(in + size_t(done) * inChannels, out + size_t(done) * inChannels, frames, inChannels);
            done += frames;
        }
    }
    self->m_InCallback.store(false, std::memory_order_relaxed);
    return kOK;
}
