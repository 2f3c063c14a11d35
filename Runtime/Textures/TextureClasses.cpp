// The texture classes' registration and the textures' owner interface.

#include "Runtime/Core/Objects/ClassRegistry.h"
#include "Runtime/Interfaces/TexturesInterface.h"
#include "Runtime/Textures/Cubemap.h"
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
    EnsureClassRegistered(ClassID::NamedObject);
    Object::RegisterClass(int(ClassID::Texture), int(ClassID::NamedObject), "Texture", sizeof(Texture),
                          ProduceAbstractClass, true);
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
    EnsureClassRegistered(ClassID::Texture2D);
    Object::RegisterClass(int(ClassID::Cubemap), int(ClassID::Texture2D), "Cubemap", sizeof(Cubemap),
                          ProduceObjectOfClass<Cubemap>, false);
}

void RegisterTextureClasses()
{
    RegisterClassImplementation(int(ClassID::Texture), ClassCallbacks {RegisterClass_Texture, nullptr, nullptr, nullptr});
    RegisterClassImplementation(int(ClassID::Texture2D),
                                ClassCallbacks {RegisterClass_Texture2D, nullptr, nullptr, nullptr});
    RegisterClassImplementation(int(ClassID::Cubemap), ClassCallbacks {RegisterClass_Cubemap, nullptr, nullptr, nullptr});
}
