/*
 * Builds the class registry before each test and resets the engine state after it. SetUp first
 * resets that state, listens to the log and empties the static record list, then runs a startup
 * that adds Mesh and the probe class to the base classes and attaches the probe's handlers. From
 * then on a mesh message delivered to a probe lands in the shared list in order of arrival, and
 * tests read it back through RecordTexts or Records. Probes and meshes are made after SetUp,
 * because producing them needs their classes registered.
 */
#pragma once

// A fresh class registry per test with the real Mesh class and a probe user
// class (MeshFilter, 33) that records the mesh messages it receives; the log
// reports captured; meshes made as code makes them.

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Core/GameObjects/Component.h"
#include "Runtime/Core/GameObjects/GameObjectClasses.h"
#include "Runtime/Core/GameObjects/MessageHandler.h"
#include "Runtime/Core/GameObjects/MessageIdentifier.h"
#include "Runtime/Core/Objects/ClassRegistry.h"
#include "Runtime/Core/Objects/StartupCallbacks.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Serialize/Tests/LogCapture.h"

namespace meshtest
{
// A mesh user: records "<name>:<message>" for every mesh message with the
// mesh it came from, and may run a hook on delivery.
class MeshUserProbe : public Kavio::Component
{
public:
    static constexpr ClassID kClassID = ClassID(33);
    MeshUserProbe(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode), link(this) {}
    int GetClassID() const override { return 33; }

    std::string label;
    MeshObjectUser link;
    std::function<void(MeshUserProbe&)> onMessage;

    struct Record
    {
        std::string text;
        Object* mesh;
    };
    // One list serves every probe, so the order of messages between several users can be checked.
    // It outlives a test, which is why SetUp clears it.
    static std::vector<Record>& Records()
    {
        static std::vector<Record> s_Records;
        return s_Records;
    }
    static void Register()
    {
        // The parent class has to be known before the next call names its ID as the base of class
        // 33.
        EnsureClassRegistered(int(ClassID::Component));
        Object::RegisterClass(33, int(ClassID::Component), "MeshFilter", sizeof(MeshUserProbe),
                              ProduceObjectOfClass<MeshUserProbe>, false);
    }
    static void Handle(Object* receiver, int messageID, MessageData& data)
    {
        MeshUserProbe* self = static_cast<MeshUserProbe*>(receiver);
        // The record is stored before the hook runs, so a hook that causes further messages finds
        // its own first in the list. The mesh is kept as a plain pointer: after a delete message,
        // compare it but do not read through it.
        Records().push_back({self->label + ":" + GetMessageHandler().GetMessageName(messageID), data.GetObject()});
        if (self->onMessage)
            self->onMessage(*self);
    }
    static void RegisterHandlers()
    {
        RegisterMessageHandler(33, kDidModifyMesh, Handle, kDidModifyMesh.parameterKind);
        RegisterMessageHandler(33, kDidModifyBounds, Handle, kDidModifyBounds.parameterKind);
        RegisterMessageHandler(33, kDidDeleteMesh, Handle, kDidDeleteMesh.parameterKind);
    }
};

class MeshTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetEngineStateForTests();
        m_Log.Listen();
        MeshUserProbe::Records().clear();
        struct Startup : GameObjectClassStartup
        {
            void RegisterClassOwners() override
            {
                GameObjectClassStartup::RegisterClassOwners();
                RegisterMeshClass();
                RegisterClassImplementation(33, ClassCallbacks {MeshUserProbe::Register, nullptr, nullptr, nullptr});
            }
            void AfterInitializeClasses() override
            {
                MeshUserProbe::RegisterHandlers();
                GameObjectClassStartup::AfterInitializeClasses();
            }
        } startup;
        RunClassStartup(startup);
    }
    void TearDown() override { ResetEngineStateForTests(); }

    static Mesh* NewMesh() { return CreateMeshFromCode(); }
    static Mesh* ProduceMesh()
    {
        return static_cast<Mesh*>(Object::Produce(ClassID::Mesh, 0, kMemBaseObject, kCreateObjectDefault));
    }
    static MeshUserProbe* NewUser(const char* label)
    {
        // The cast holds because class 33 was registered with the probe's own factory.
        MeshUserProbe* user =
            static_cast<MeshUserProbe*>(Object::Produce(ClassID(33), 0, kMemBaseObject, kCreateObjectDefault));
        user->label = label;
        return user;
    }
    // Whether a report containing `text` was logged.
    size_t Logged(const std::string& text) const { return m_Log.Count(text); }
    static std::vector<std::string> RecordTexts()
    {
        std::vector<std::string> texts;
        for (const MeshUserProbe::Record& record : MeshUserProbe::Records())
            texts.push_back(record.text);
        return texts;
    }

    // A unit quad in the xy plane: positions, normals, colours, uv0, two
    // triangles.
    static void FillQuad(Mesh& mesh)
    {
        const Vector3f positions[4] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(1, 1, 0)};
        const Vector3f normals[4] = {Vector3f(0, 0, 1), Vector3f(0, 0, 1), Vector3f(0, 0, 1), Vector3f(0, 0, 1)};
        const ColorRGBA32 colors[4] = {ColorRGBA32(255, 0, 0, 255), ColorRGBA32(0, 255, 0, 255),
                                       ColorRGBA32(0, 0, 255, 255), ColorRGBA32(1, 2, 3, 4)};
        const Vector2f uvs[4] = {Vector2f(0, 0), Vector2f(1, 0), Vector2f(0, 1), Vector2f(1, 1)};
        // Both triangles use vertices 1 and 2, so six indices cover four vertices.
        const uint32_t triangles[6] = {0, 2, 1, 2, 3, 1};
        // Positions come first and indices last, so that the vertices 0 to 3 which the triangles
        // name are there. Each channel passes the same count of 4.
        mesh.SetVertices(positions, 4);
        mesh.SetNormals(normals, 4);
        mesh.SetColors32(colors, 4);
        mesh.SetUv(0, uvs, 4);
        mesh.SetIndices32(triangles, 6, 0, kTopologyTriangles);
    }

    LogCapture m_Log;
};
} // namespace meshtest
