#pragma once

// What the kit's tests share: an allocator that counts what is live, an
// output stream that keeps every report, and a fixture that makes the SDK
// and one scene with the gravity the tests give.

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "PlatformLayers/PhysicsKit/PhysicsKit.h"

namespace kittest
{
using namespace PhysicsKit;

class CountingAllocator : public Allocator
{
public:
    void* Allocate(size_t size, size_t alignment) override
    {
        ++live;
        ++made;
        return std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
    }
    void Free(void* memory) override
    {
        --live;
        std::free(memory);
    }
    long live = 0;
    long made = 0;
};

struct Report
{
    ErrorCode code;
    std::string message;
};

class RecordingOutput : public OutputStream
{
public:
    void ReportError(ErrorCode code, const char* message, const char*, int) override
    {
        reports.push_back(Report {code, message});
    }
    int ReportAssertViolation(const char* message, const char*, int) override
    {
        reports.push_back(Report {kErrorAssertion, message});
        return 0;
    }
    void Print(const char*) override {}
    std::vector<Report> reports;
};

// One allocator for the process: blocks Bullet makes for its own statics
// while an SDK lives are freed through it whenever Bullet frees them.
inline CountingAllocator& ProcessAllocator()
{
    static CountingAllocator* allocator = new CountingAllocator();
    return *allocator;
}

// A stream over a byte vector: stores append, reads run from the front and
// read nothing past the bytes held.
class ByteStream : public Stream
{
public:
    std::vector<unsigned char> bytes;
    size_t position = 0;
    template <class T>
    T Read()
    {
        T value {};
        ReadBuffer(&value, sizeof(value));
        return value;
    }
    template <class T>
    ByteStream& Store(T value)
    {
        StoreBuffer(&value, sizeof(value));
        return *this;
    }
    uint8_t ReadByte() override { return Read<uint8_t>(); }
    uint16_t ReadWord() override { return Read<uint16_t>(); }
    uint32_t ReadDword() override { return Read<uint32_t>(); }
    float ReadFloat() override { return Read<float>(); }
    double ReadDouble() override { return Read<double>(); }
    bool ReadBuffer(void* buffer, size_t size) override
    {
        if (size > bytes.size() - position)
            return false;
        if (size)
            std::memcpy(buffer, bytes.data() + position, size);
        position += size;
        return true;
    }
    Stream& StoreByte(uint8_t value) override { return Store(value); }
    Stream& StoreWord(uint16_t value) override { return Store(value); }
    Stream& StoreDword(uint32_t value) override { return Store(value); }
    Stream& StoreFloat(float value) override { return Store(value); }
    Stream& StoreDouble(double value) override { return Store(value); }
    Stream& StoreBuffer(const void* buffer, size_t size) override
    {
        const unsigned char* at = static_cast<const unsigned char*>(buffer);
        bytes.insert(bytes.end(), at, at + size);
        return *this;
    }
};

inline Vec3 V(float x, float y, float z)
{
    return Vec3 {x, y, z};
}

inline Pose At(float x, float y, float z)
{
    Pose pose;
    pose.position = V(x, y, z);
    return pose;
}

class KitTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        sdk = CreateSDK(kKitVersion, ProcessAllocator(), output);
        ASSERT_NE(sdk, nullptr);
        SceneDesc desc;
        desc.gravity = V(0, -9.81f, 0);
        scene = sdk->CreateScene(desc);
        ASSERT_NE(scene, nullptr);
    }
    void TearDown() override
    {
        if (sdk)
            ReleaseSDK(*sdk);
    }

    // A dynamic box of half extents h at `pose` with mass m.
    Actor* Box(const Pose& pose, float mass = 1.0f, Vec3 halfExtents = V(0.5f, 0.5f, 0.5f), uint16_t group = 0)
    {
        ShapeDesc shape;
        shape.type = kShapeBox;
        shape.dimensions = halfExtents;
        shape.group = group;
        const ShapeDesc* shapes[] = {&shape};
        BodyDesc body;
        body.mass = mass;
        ActorDesc actor;
        actor.globalPose = pose;
        actor.body = &body;
        actor.shapes = shapes;
        actor.shapeCount = 1;
        Actor* made = scene->CreateActor(actor);
        if (made)
            made->UpdateMassFromShapes(0.0f, mass);
        return made;
    }
    // A body without shapes (gravity and forces only).
    Actor* Body(const Pose& pose, float mass)
    {
        BodyDesc body;
        body.mass = mass;
        ActorDesc actor;
        actor.globalPose = pose;
        actor.body = &body;
        return scene->CreateActor(actor);
    }
    Actor* Ground()
    {
        ShapeDesc plane;
        plane.type = kShapePlane;
        plane.normal = V(0, 1, 0);
        plane.distance = 0.0f;
        const ShapeDesc* shapes[] = {&plane};
        ActorDesc actor;
        actor.shapes = shapes;
        actor.shapeCount = 1;
        return scene->CreateActor(actor);
    }
    void Step(float dt = 0.02f, int count = 1)
    {
        for (int i = 0; i < count; ++i)
        {
            scene->Simulate(dt);
            scene->FlushStream();
            scene->FetchResults();
        }
    }

    RecordingOutput output;
    SDK* sdk = nullptr;
    Scene* scene = nullptr;
};
} // namespace kittest
