// The shader object classes' registration and the materials' owner
// interface.

#include "Runtime/Shaders/ShaderClasses.h"

#include "Runtime/Core/Objects/ClassRegistry.h"
#include "Runtime/Interfaces/MaterialInterface.h"
#include "Runtime/Shaders/CGProgram.h"
#include "Runtime/Shaders/ComputeShader.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"

namespace
{
// Forwards calls made through MaterialInterface to Material, Shader and the global property sheet.
// Objects arrive as plain Object pointers, so each method that takes one casts it and decides what
// a wrong type means.
class MaterialOwner final : public MaterialInterface
{
public:
    Object* GetDefaultMaterial() override { return Material::GetDefaultMaterial(); }
    void ClearPropertyCache(Object* object) override
    {
        // An object that is null or not a material is ignored.
        if (Material* material = dynamic_cast<Material*>(object))
            material->InvalidateProperties();
    }
    void ReleasePendingParsedShaders() override { Shader::ReleasePendingParsedShaders(); }
    void ReloadAllShaders() override { Shader::ReloadAllShaders(); }
    void SetGlobalTexture(const char* name, Object* texture) override
    {
        if (!name)
            return;
        PropertySheet& sheet = GetGlobalProperties();
        const ShaderPropertyName id(name);
        sheet.SetTexture(id, dynamic_cast<Texture*>(texture));
        // Looked up only after the texture is set, and may still be null; when there is an
        // environment, its matrix is reset for the new texture.
        if (TexEnv* environment = sheet.GetTexEnv(id))
            environment->ResetMatrix();
    }
    Object* CreateInstanceCopy(Object* object, Object& owner, bool /*quiet*/) override
    {
        Material* material = dynamic_cast<Material*>(object);
        // A non-null object of another class is handed back uncopied. Null passes this test and
        // goes on to Material::CreateInstanceCopy as a null material.
        if (object && !material)
            return object;
        return Material::CreateInstanceCopy(material, &owner);
    }
};

void RegisterClass_Shader()
{
    // The base class is registered first because the next call names it as the parent.
    EnsureClassRegistered(ClassID::TextAsset);
    Object::RegisterClass(int(ClassID::Shader), int(ClassID::TextAsset), "Shader", sizeof(Shader),
                          ProduceObjectOfClass<Shader>, false);
    // Static, so the installed pointer stays valid after this function returns, until the clean-up
    // replaces it with null.
    static MaterialOwner s_Owner;
    SetMaterialInterface(&s_Owner);
}

void CleanupClass_Shader()
{
    // The runtime is shut down while the material interface is still installed; only then is the
    // interface removed.
    CleanupShaderRuntime();
    SetMaterialInterface(nullptr);
}

void RegisterClass_CGProgram()
{
    EnsureClassRegistered(ClassID::TextAsset);
    Object::RegisterClass(int(ClassID::CGProgram), int(ClassID::TextAsset), "CGProgram", sizeof(CGProgram),
                          ProduceObjectOfClass<CGProgram>, false);
}
} // namespace

// Only hands over callbacks: the material interface is installed when the Shader callback runs,
// not here. Shader alone also supplies a clean-up, in the fourth slot.
void RegisterShaderClasses()
{
    RegisterClassImplementation(int(ClassID::Shader),
                                ClassCallbacks {RegisterClass_Shader, nullptr, nullptr, CleanupClass_Shader});
    RegisterClassImplementation(int(ClassID::ScriptMapper),
                                ClassCallbacks {RegisterClass_ScriptMapper, nullptr, nullptr, nullptr});
    RegisterClassImplementation(int(ClassID::CGProgram),
                                ClassCallbacks {RegisterClass_CGProgram, nullptr, nullptr, nullptr});
    RegisterClassImplementation(int(ClassID::Material),
                                ClassCallbacks {RegisterClass_Material, nullptr, nullptr, nullptr});
    RegisterClassImplementation(int(ClassID::ComputeShader),
                                ClassCallbacks {RegisterClass_ComputeShader, nullptr, nullptr, nullptr});
}
