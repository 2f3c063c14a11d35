// The texture classes' registration and the textures' owner interface.

#include "Runtime/Core/Objects/ClassRegistry.h"
#include "Runtime/Interfaces/TexturesInterface.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/RenderBufferManager.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/SparseTexture.h"
#include "Runtime/Textures/Texture3D.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
// The quality settings' anisotropy mode and texture quality reach every
// texture through here.
class TexturesOwner : public TexturesInterface
{
public:
    void SetAnisotropyMode(int mode) override { Texture::SetAnisotropicFilteringMode(mode); }
    void SetMasterTextureLimit(int limit) override { Texture::SetMasterTextureLimit(limit, true); }
};

void RegisterClass_Texture()
{
    // The base goes first, because the registration below names NamedObject as its parent. Each
    // function here opens the same way, so asking for one class brings in its chain: Cubemap pulls
    // in Texture2D, that pulls in Texture, and that NamedObject.
    EnsureClassRegistered(ClassID::NamedObject);
    // Texture is only a base: it gets the abstract producer and true as the last argument, where
    // the concrete classes pass ProduceObjectOfClass and false.
    Object::RegisterClass(int(ClassID::Texture), int(ClassID::NamedObject), "Texture", sizeof(Texture),
                          ProduceAbstractClass, true);
    // A function-local static lives until the program ends, so the pointer handed over below stays
    // valid after this function returns. Registering Texture is thus also what installs the
    // textures' interface.
    static TexturesOwner s_Owner;
    SetTexturesInterface(&s_Owner);
}
} // namespace

void RegisterClass_Texture2D()
{
    EnsureClassRegistered(ClassID::Texture);
    Object::RegisterClass(int(ClassID::Texture2D), int(ClassID::Texture), "Texture2D", sizeof(Texture2D),
                          ProduceObjectOfClass<Texture2D>, false);
}

void RegisterClass_Cubemap()
{
    // The parent is Texture2D, not Texture, and must match the parent id passed below.
    EnsureClassRegistered(ClassID::Texture2D);
    Object::RegisterClass(int(ClassID::Cubemap), int(ClassID::Texture2D), "Cubemap", sizeof(Cubemap),
                          ProduceObjectOfClass<Cubemap>, false);
}

void RegisterClass_RenderTexture()
{
    EnsureClassRegistered(ClassID::Texture);
    Object::RegisterClass(int(ClassID::RenderTexture), int(ClassID::Texture), "RenderTexture", sizeof(RenderTexture),
                          ProduceObjectOfClass<RenderTexture>, false);
}

void RegisterClass_Texture3D()
{
    EnsureClassRegistered(ClassID::Texture);
    // The id, the name, the size and the producer's template argument must all name the same
    // class; a new class copied from this pattern has to change all four.
    Object::RegisterClass(int(ClassID::Texture3D), int(ClassID::Texture), "Texture3D", sizeof(Texture3D),
                          ProduceObjectOfClass<Texture3D>, false);
}

void RegisterClass_SparseTexture()
{
    EnsureClassRegistered(ClassID::Texture);
    Object::RegisterClass(int(ClassID::SparseTexture), int(ClassID::Texture), "SparseTexture", sizeof(SparseTexture),
                          ProduceObjectOfClass<SparseTexture>, false);
}

void RegisterTextureClasses()
{
    // Only the first callback, the registering function, is given for the texture classes; the
    // other three slots stay null. A new texture class needs an entry here besides its
    // RegisterClass function.
    RegisterClassImplementation(int(ClassID::Texture), ClassCallbacks {RegisterClass_Texture, nullptr, nullptr, nullptr});
    RegisterClassImplementation(int(ClassID::Texture2D),
                                ClassCallbacks {RegisterClass_Texture2D, nullptr, nullptr, nullptr});
    RegisterClassImplementation(int(ClassID::Cubemap), ClassCallbacks {RegisterClass_Cubemap, nullptr, nullptr, nullptr});
    RegisterClassImplementation(int(ClassID::RenderTexture),
                                ClassCallbacks {RegisterClass_RenderTexture, nullptr, nullptr, nullptr});
    RegisterClassImplementation(int(ClassID::Texture3D),
                                ClassCallbacks {RegisterClass_Texture3D, nullptr, nullptr, nullptr});
    RegisterClassImplementation(int(ClassID::SparseTexture),
                                ClassCallbacks {RegisterClass_SparseTexture, nullptr, nullptr, nullptr});
}
