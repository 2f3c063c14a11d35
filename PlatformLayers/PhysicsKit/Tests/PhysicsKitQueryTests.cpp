// The kit's closest ray beside Bullet's own on the same rotated boxes: the
// same rays hit, at the same distance within Bullet's convex-cast
// tolerance (the kit meets boxes exactly). Rays that start inside a box or
// within 0.01 of one, and rays Bullet finds on a box they pass within its
// cast's tolerance, are left out: there Bullet's answer is not the box's.

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include <btBulletDynamicsCommon.h>

#include "PlatformLayers/PhysicsKit/Tests/KitTestSupport.h"

namespace kit_query_tests
{
using namespace kittest;

TEST_F(KitTest, ClosestRaysAgreeWithBulletsOwn)
{
    const int side = 6;
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher(&configuration);
    btDbvtBroadphase broadphase;
    btCollisionWorld world(&dispatcher, &broadphase, &configuration);
    btBoxShape shape(btVector3(0.5f, 0.5f, 0.5f));
    std::vector<std::unique_ptr<btCollisionObject>> objects;
    for (int i = 0; i < side * side * side; ++i)
    {
        const float x = float(i % side) * 3.0f, y = float(i / side % side) * 3.0f, z = float(i / (side * side)) * 3.0f;
        const float angle = 0.1f * float(i % 7);
        ShapeDesc box;
        box.dimensions = V(0.5f, 0.5f, 0.5f);
        const ShapeDesc* shapes[] = {&box};
        ActorDesc actor;
        actor.globalPose.position = V(x, y, z);
        actor.globalPose.rotation = Quat {0.0f, std::sin(angle / 2), 0.0f, std::cos(angle / 2)};
        actor.shapes = shapes;
        actor.shapeCount = 1;
        ASSERT_NE(scene->CreateActor(actor), nullptr);
        objects.emplace_back(new btCollisionObject());
        objects.back()->setCollisionShape(&shape);
        objects.back()->setWorldTransform(btTransform(btQuaternion(btVector3(0, 1, 0), angle), btVector3(x, y, z)));
        world.addCollisionObject(objects.back().get());
    }
    world.updateAabbs();
    const float extent = float(side - 1) * 3.0f, reach = 30.0f;
    int rays = 0, hits = 0;
    for (int i = 0; i < 2000; ++i)
    {
        const float a = float(i) * 0.618034f, b = float(i) * 0.381966f, c = float(i) * 0.7548777f;
        const btVector3 origin((a - std::floor(a)) * extent, (b - std::floor(b)) * extent, (c - std::floor(c)) * extent);
        const float theta = float(i) * 2.3999632f, z = 1.0f - 2.0f * (float(i) + 0.5f) / 2000.0f;
        const float r = std::sqrt(1.0f - z * z);
        const btVector3 direction(r * std::cos(theta), r * std::sin(theta), z);
        bool nearBox = false;
        for (const auto& object : objects)
        {
            const btVector3 local = object->getWorldTransform().inverse() * origin;
            nearBox = nearBox || (std::fabs(local.x()) < 0.51f && std::fabs(local.y()) < 0.51f &&
                                  std::fabs(local.z()) < 0.51f);
        }
        if (nearBox)
            continue;
        btCollisionWorld::ClosestRayResultCallback raw(origin, origin + direction * reach);
        world.rayTest(origin, origin + direction * reach, raw);
        // Bullet's convex cast also meets boxes it passes within about 0.01,
        // and a ray along an edge meets the box or not by rounding: such rays
        // say nothing.
        if (raw.hasHit())
        {
            const btVector3 local = raw.m_collisionObject->getWorldTransform().inverse() * raw.m_hitPointWorld;
            float c[3] = {std::fabs(local.x()), std::fabs(local.y()), std::fabs(local.z())};
            std::sort(c, c + 3);
            // Off the box, or along one of its edges (where a ray grazes it).
            if (c[2] > 0.501f || c[1] > 0.499f)
            {
                continue;
            }
        }
        Ray ray;
        ray.origin = V(origin.x(), origin.y(), origin.z());
        ray.direction = V(direction.x(), direction.y(), direction.z());
        RaycastHit hit;
        const bool kit = scene->RaycastClosestShape(ray, kAllShapes, hit, 0xFFFFFFFFu, reach) != nullptr;
        ++rays;
        hits += kit;
        ASSERT_EQ(kit, raw.hasHit()) << "ray " << i << " from " << origin.x() << " " << origin.y() << " " << origin.z()
                                     << " raw fraction " << raw.m_closestHitFraction;
        if (kit)
            EXPECT_NEAR(hit.distance, raw.m_closestHitFraction * reach, 0.02f) << "ray " << i;
    }
    EXPECT_GT(hits, rays / 4);
}
} // namespace kit_query_tests
