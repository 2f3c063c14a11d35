#pragma once

// The shader objects' tests: the pass-runtime fixture with the object
// classes registered (shaders, materials, compute shaders, textures), a
// built-in resource stand-in that makes the error and clear shaders from
// the project's own texts on first request, and makers of shaders,
// materials and a ScriptMapper in its slot.

#include <string>

#include "Runtime/Core/GameObjects/GameManager.h"
#include "Runtime/Core/Objects/BaseObject.h"
#include "Runtime/Interfaces/BuiltinResourcesInterface.h"
#include "Runtime/Serialize/Loading/LoadingClassStartup.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderClasses.h"
#include "Runtime/Shaders/Tests/ShaderPassTestSupport.h"
#include "Runtime/Textures/Texture.h"
#include "Tools/BuiltinResourcesWriter/BuiltinResourcesWriter.h"

// The built-in shaders, each made once from its text when first asked for
// (and again after it was destroyed); `available` false answers null.
class TestBuiltinShaders final : public BuiltinResourcesInterface
{
public:
    Object* Find(int classID, const char* name) override
    {
        ++finds;
        if (!available || classID != int(ClassID::Shader))
            return nullptr;
        const std::string text = GetBuiltinShaderText(name);
        if (text.empty())
            return nullptr;
        int& id = std::string(name) == "Internal-ErrorShader.shader" ? errorShaderID : clearShaderID;
        if (Object* existing = Object::FindByInstanceID(id))
            return existing;
        Shader* shader = static_cast<Shader*>(Object::Produce(ClassID::Shader, 0, kMemShader, kCreateObjectDefault));
        shader->Reset();
        shader->SetName(name);
        shader->SetScript(text);
        id = shader->GetInstanceID();
        return shader;
    }
    bool available = true;
    int finds = 0;
    int errorShaderID = 0;
    int clearShaderID = 0;
};

class ShaderObjectTest : public ShaderPassTest
{
protected:
    void SetUp() override
    {
        ShaderPassTest::SetUp();
        struct Startup : LoadingClassStartup
        {
            void RegisterClassOwners() override
            {
                LoadingClassStartup::RegisterClassOwners();
                RegisterTextureClasses();
                RegisterShaderClasses();
            }
        } startup;
        RunClassStartup(startup);
        SetBuiltinResourcesInterface(&m_Builtins);
    }
    void TearDown() override
    {
        SetBuiltinResourcesInterface(nullptr);
        ShaderPassTest::TearDown();
    }

    // The plain log starts again (closed first: a removed file that is
    // still open would take the lines).
    static void RestartLog()
    {
        PlainLog();
        GfxLog::Listen();
    }

    template <class T>
    T* Make()
    {
        T* object = static_cast<T*>(Object::Produce(T::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        object->Reset();
        object->AwakeAfterLoad(AwakeFromLoadMode::kInstantiateOrCreate);
        return object;
    }
    Shader* MakeShader(const std::string& text)
    {
        Shader* shader = static_cast<Shader*>(Object::Produce(ClassID::Shader, 0, kMemShader, kCreateObjectDefault));
        shader->Reset();
        shader->SetScript(text);
        return shader;
    }
    ScriptMapper& InstallScriptMapper()
    {
        ScriptMapper* mapper = Make<ScriptMapper>();
        SetGameManagerAt(kScriptMapperSlot, mapper);
        return *mapper;
    }
    // A shader registered in the ScriptMapper under the name its text declares.
    Shader* AddMappedShader(ScriptMapper& mapper, const std::string& text)
    {
        Shader* shader = MakeShader(text);
        mapper.AddShader(shader, shader->GetShaderName());
        return shader;
    }

    TestBuiltinShaders m_Builtins;
};
