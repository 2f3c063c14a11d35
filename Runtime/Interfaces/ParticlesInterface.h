#pragma once

// Owner: particles (particle systems and the legacy emitters). Null: no
// particle system exists, so a frame update has nothing to do. Main thread
// only.

class ParticlesInterface
{
public:
    virtual ~ParticlesInterface() = default;
    // One frame update of every particle system: start, then finish.
    virtual void StartFrame() {}
    virtual void FinishFrame() {}
    // Every legacy particle emitter updated once.
    virtual void UpdateAllEmitters() {}
    // Waits for the frame's particle jobs and finishes the systems they
    // updated; nothing when none are pending.
    virtual void SyncJobs() {}
};

ParticlesInterface& GetParticlesInterface();
void SetParticlesInterface(ParticlesInterface* owner);
