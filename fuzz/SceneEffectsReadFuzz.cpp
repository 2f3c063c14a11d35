// Reads arbitrary bytes as one of the scene effects' six stored classes and
// uses what was read. The first byte chooses: bit 0 the byte order; bits
// 1-3 the class (Flare, LensFlare, Halo, Projector, OcclusionArea,
// OcclusionPortal; 6 and 7 read a Flare again); bit 4 the tolerant reader
// against the class's current type tree (a Projector's under the former
// field names when bit 5 is set too) instead of the streamed one. Whatever
// comes in, the object must hold together: a flare's cells, a projector's
// consistency rules and matrices, a portal's state; and the engine's heaps
// stay whole.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/Core/GameObjects/GameObjectClasses.h"
#include "Runtime/Core/Memory/DualThreadAllocator.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Objects/ClassRegistry.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/Lighting/Effects/Flare.h"
#include "Runtime/Lighting/Effects/Halo.h"
#include "Runtime/Lighting/Effects/OcclusionPortal.h"
#include "Runtime/Lighting/Effects/Projector.h"
#include "Runtime/Lighting/Effects/SceneEffects.h"
#include "Runtime/Serialize/Tests/SerializeTestUtilities.h"
#include "Runtime/Serialize/TypeTree.h"
#include "fuzz/FuzzSupport.h"

namespace
{
struct EffectsStartup : GameObjectClassStartup
{
    void RegisterClassOwners() override
    {
        GameObjectClassStartup::RegisterClassOwners();
        RegisterSceneEffectsClasses();
    }
};

template <class T>
void Read(const std::vector<UInt8>& bytes, T& object, bool swap, bool safe, bool oldNames)
{
    if (!safe)
    {
        if (swap)
            ReadFromBytes<true>(bytes, object);
        else
            ReadFromBytes<false>(bytes, object);
        return;
    }
    TypeTree tree;
    BuildTypeTree(object, tree);
    if (oldNames)
        for (TypeTree& child : tree.m_Children)
        {
            if (child.m_Name == "m_Orthographic")
                child.m_Name = "m_IsOrthoGraphic";
            else if (child.m_Name == "m_OrthographicSize")
                child.m_Name = "m_OrthoGraphicSize";
        }
    SafeReadFromBytes(bytes, tree, object, swap ? UInt32(kTransferSwapEndian) : 0u);
}

void UseFlare(Flare& flare)
{
    for (const FlareElement& element : flare.GetElements())
    {
        Vector2f low, high;
        Flare::ComputeTexCoords(element.m_ImageIndex, Vector2f(0.01f, 0.01f), flare.GetTextureLayout(), low,
                                high);
    }
}

void UseProjector(Projector& projector)
{
    projector.CheckConsistency();
    // The rules leave no plane pair or size at zero.
    FUZZ_CHECK(!(std::fabs(projector.GetFieldOfView()) < 1e-8f));
    FUZZ_CHECK(!(std::fabs(projector.GetAspectRatio()) < 1e-8f));
    FUZZ_CHECK(!(std::fabs(projector.GetOrthographicSize()) < 1e-8f));
    Matrix4x4f a, b, c, d;
    projector.GetMatrices(a, b, c, d);
    projector.GetRegistrationQueue();
}

template <class T>
T* Produce()
{
    return static_cast<T*>(Object::Produce(T::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    StartFuzzProcess();
    EffectsStartup startup;
    RunClassStartup(startup);
    SafeBinaryRead::RegisterBuiltinConversions();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t mode = data[0];
    const std::vector<UInt8> bytes(data + 1, data + size);
    const bool swap = (mode & 1) != 0;
    const bool safe = (mode & 0x10) != 0;
    const bool oldNames = (mode & 0x20) != 0;
    Object* object = nullptr;
    switch ((mode >> 1) & 7)
    {
        case 1:
        {
            LensFlare* flare = Produce<LensFlare>();
            Read(bytes, *flare, swap, safe, false);
            flare->GetIgnoreLayers();
            object = flare;
            break;
        }
        case 2:
        {
            Halo* halo = Produce<Halo>();
            Read(bytes, *halo, swap, safe, false);
            object = halo;
            break;
        }
        case 3:
        {
            Projector* projector = Produce<Projector>();
            Read(bytes, *projector, swap, safe, oldNames);
            UseProjector(*projector);
            object = projector;
            break;
        }
        case 4:
        {
            OcclusionArea* area = Produce<OcclusionArea>();
            Read(bytes, *area, swap, safe, false);
            object = area;
            break;
        }
        case 5:
        {
            OcclusionPortal* portal = Produce<OcclusionPortal>();
            Read(bytes, *portal, swap, safe, false);
            FUZZ_CHECK(portal->GetOpen() || portal->GetOpen() == false);
            FUZZ_CHECK(portal->GetPortalIndex() == -1);
            object = portal;
            break;
        }
        default:
        {
            Flare* flare = Produce<Flare>();
            Read(bytes, *flare, swap, safe, false);
            UseFlare(*flare);
            object = flare;
            break;
        }
    }
    Object::DestroyByInstanceID(object->GetInstanceID());
    for (int i = 0; i < GetMemoryManager().GetFamilyCount(); ++i)
        FUZZ_CHECK(GetMemoryManager().GetFamily(i)->CheckIntegrity());
    return 0;
}
