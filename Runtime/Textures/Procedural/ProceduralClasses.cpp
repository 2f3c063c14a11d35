// The procedural classes' registration. The archive's registration carries
// the system's start-up and clean-up callbacks.

#include "Runtime/Core/Objects/ClassRegistry.h"
#include "Runtime/Textures/Procedural/ProceduralClasses.h"
#include "Runtime/Textures/Procedural/ProceduralMaterial.h"
#include "Runtime/Textures/Procedural/ProceduralTexture.h"
#include "Runtime/Textures/Procedural/SubstanceArchive.h"
#include "Runtime/Textures/Procedural/SubstanceSystem.h"

namespace
{
void RegisterClass_SubstanceArchive()
{
    // The parent goes first, because the call below names NamedObject as the base by its class
    // number.
    EnsureClassRegistered(ClassID::NamedObject);
    Object::RegisterClass(int(ClassID::SubstanceArchive), int(ClassID::NamedObject), "SubstanceArchive",
                          sizeof(SubstanceArchive), ProduceObjectOfClass<SubstanceArchive>, false);
}

void RegisterClass_ProceduralTexture()
{
    EnsureClassRegistered(ClassID::Texture);
    Object::RegisterClass(int(ClassID::ProceduralTexture), int(ClassID::Texture), "ProceduralTexture",
                          sizeof(ProceduralTexture), ProduceObjectOfClass<ProceduralTexture>, false);
}
} // namespace

void RegisterProceduralClasses()
{
    // Only this entry fills the start-up and clean-up slots, so the system lives and dies with the
    // archive class. The material code can run without a system, and for that reason it tests
    // GetSubstanceSystem for null before use.
    RegisterClassImplementation(int(ClassID::SubstanceArchive),
                                ClassCallbacks {RegisterClass_SubstanceArchive, CreateSubstanceSystem, nullptr,
                                                DestroySubstanceSystem});
    // This callback is defined beside its class in ProceduralMaterial.cpp, while the other two are
    // local to this unit. Null slots mean that the class has no start-up or clean-up work.
    RegisterClassImplementation(int(ClassID::ProceduralMaterial),
                                ClassCallbacks {RegisterClass_ProceduralMaterial, nullptr, nullptr, nullptr});
    RegisterClassImplementation(int(ClassID::ProceduralTexture),
                                ClassCallbacks {RegisterClass_ProceduralTexture, nullptr, nullptr, nullptr});
}
