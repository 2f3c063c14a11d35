// The cloth step, once per rendered frame: the cloth-driven skinned meshes
// are skinned and hand their vertices to their cloths, each cloth scene is
// stepped by the smoothed frame time on a job worker (its gravity and every
// cloth's acceleration scaled from the fixed step's to the frame's), each
// cloth writes its result back, and the main thread waits for the jobs.
// Each job touches only its own scene and the cloths in it; the main thread
// does not use the cloth scenes between the two halves.

#include <algorithm>
#include <thread>
#include <vector>

#include "Runtime/Core/Threads/JobScheduler.h"
#include "Runtime/Interfaces/TimeInterface.h"
#include "Runtime/Meshes/Renderers/SkinnedMeshRenderer.h"
#include "Runtime/Physics/PhysicsKitLink.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/SkinnedCloth.h"
#include "PlatformLayers/PhysicsKit/PhysicsKitCloth.h"

namespace
{
std::vector<PhysicsKit::Scene*> s_ClothScenes;

struct ClothSceneJob
{
    PhysicsKit::Scene* scene;
    Vector3f gravity;
    float fixedDelta;
    float frameTime;
};
std::vector<ClothSceneJob> s_ClothJobs;

int StepClothScene(void* data)
{
    const ClothSceneJob& job = *static_cast<const ClothSceneJob*>(data);
    PhysicsKit::Scene& scene = *job.scene;
    const float ratio = job.frameTime > 0.0f ? job.fixedDelta / job.frameTime : 1.0f;
    scene.SetGravity(ToKit(job.gravity * ratio));
    const int count = PhysicsKit::GetClothCount(scene);
    for (int i = 0; i < count; ++i)
    {
        PhysicsKit::Cloth& cloth = *PhysicsKit::GetCloths(scene)[i];
        cloth.SetExternalAcceleration(ToKit(FromKit(cloth.GetExternalAcceleration()) * ratio));
    }
    scene.Simulate(job.frameTime);
    scene.FlushStream();
    scene.FetchResults();
    for (int i = 0; i < count; ++i)
        if (SkinnedCloth* cloth = static_cast<SkinnedCloth*>(PhysicsKit::GetCloths(scene)[i]->userData))
            cloth->WriteBackSimulation();
    return 0;
}
} // namespace

std::vector<PhysicsKit::Scene*>& GetClothScenes()
{
    return s_ClothScenes;
}

void ReleaseClothScenes()
{
    if (PhysicsKit::SDK* sdk = GetPhysicsSDK())
        for (PhysicsKit::Scene* scene : s_ClothScenes)
            if (scene)
                sdk->ReleaseScene(*scene);
    s_ClothScenes.clear();
}

PhysicsKit::Scene* PhysicsManager::ChooseClothScene()
{
    PhysicsKit::SDK* sdk = GetPhysicsSDK();
    if (!sdk)
        return nullptr;
    // Four scenes a processor, at most 32, so that the cloth jobs spread.
    if (s_ClothScenes.empty())
        s_ClothScenes.resize(size_t(std::clamp(4 * int(std::thread::hardware_concurrency()), 1, 32)), nullptr);
    PhysicsKit::Scene* best = nullptr;
    uint64_t bestLoad = 0;
    for (PhysicsKit::Scene*& scene : s_ClothScenes)
    {
        if (!scene)
        {
            PhysicsKit::SceneDesc desc;
            desc.flags = 0x40;
            desc.gravity = PhysicsKit::Vec3 {0.0f, -9.81f, 0.0f};
            scene = sdk->CreateScene(desc);
            if (!scene)
                continue;
            scene->SetTiming(1.0f, 8, 1);
        }
        // The particles of a scene's cloths measure its load.
        uint64_t load = 0;
        for (int i = 0; i < PhysicsKit::GetClothCount(*scene); ++i)
            load += PhysicsKit::GetCloths(*scene)[i]->GetNumberOfParticles();
        if (!best || load < bestLoad)
        {
            best = scene;
            bestLoad = load;
        }
        if (load == 0)
            break;
    }
    return best;
}

void PhysicsManager::BeginClothStep()
{
    const float delta = GetTimeInterface().GetDeltaTime();
    m_SmoothedClothFrameTime =
        m_SmoothedClothFrameTime == 0.0f ? delta : 0.01f * delta + 0.99f * m_SmoothedClothFrameTime;
    m_ClothJobGroup = -1;
    if (s_ClothScenes.empty())
        return;
    SkinnedMeshRenderer::UpdateAllSkinnedMeshes(0, &m_ClothSkinnedMeshes);
    s_ClothJobs.clear();
    s_ClothJobs.reserve(s_ClothScenes.size());
    for (PhysicsKit::Scene*& scene : s_ClothScenes)
    {
        if (!scene)
            continue;
        if (PhysicsKit::GetClothCount(*scene) == 0)
        {
            if (PhysicsKit::SDK* sdk = GetPhysicsSDK())
                sdk->ReleaseScene(*scene);
            scene = nullptr;
            continue;
        }
        s_ClothJobs.push_back(
            ClothSceneJob {scene, m_Gravity, GetTimeInterface().GetFixedDeltaTime(), m_SmoothedClothFrameTime});
    }
    if (s_ClothJobs.empty() || !(m_SmoothedClothFrameTime > 0.0f))
    {
        s_ClothJobs.clear();
        return;
    }
    JobScheduler* scheduler = GetJobScheduler();
    m_ClothJobGroup = scheduler ? scheduler->BeginGroup(int(s_ClothJobs.size())) : -1;
    for (ClothSceneJob& job : s_ClothJobs)
        if (m_ClothJobGroup < 0 || !scheduler->SubmitJob(m_ClothJobGroup, StepClothScene, &job, nullptr))
            StepClothScene(&job);
}

void PhysicsManager::EndClothStep()
{
    if (m_ClothJobGroup >= 0)
        if (JobScheduler* scheduler = GetJobScheduler())
            scheduler->WaitForGroup(m_ClothJobGroup);
    m_ClothJobGroup = -1;
    s_ClothJobs.clear();
    SkinnedMeshRenderer::CopyClothSkinningResults(m_ClothSkinnedMeshes);
    m_ClothSkinnedMeshes.clear();
}
