// The 3D physics calls as a script meets them: each check builds its own
// colliders and bodies (far from every other check's), asks, tears them
// down and answers "" or what went wrong.
using System;
using KavioEngine;

namespace PhysicsTests
{
    public static class Checks
    {
        static string Near(float actual, float expected, float tolerance, string what)
        {
            return Math.Abs(actual - expected) <= tolerance ? "" : what + ": " + actual + " instead of " + expected + "; ";
        }
        static string Same(object actual, object expected, string what)
        {
            return Equals(actual, expected) ? "" : what + ": " + actual + " instead of " + expected + "; ";
        }
        static BoxCollider Box(string name, Vector3 position)
        {
            GameObject go = new GameObject(name);
            go.transform.position = position;
            return go.AddComponent<BoxCollider>();
        }
        static void Remove(params Component[] components)
        {
            foreach (Component component in components)
                KavioEngine.Object.DestroyImmediate(component.gameObject);
        }

        // A unit box at (300, 0, 0); rays from 5 above.
        public static string RaysHitTheBoxTopAndShortDirectionsRunNothing()
        {
            string failures = "";
            BoxCollider box = Box("Target", new Vector3(300, 0, 0));
            Vector3 origin = new Vector3(300, 5, 0);
            RaycastHit hit;
            failures += Same(Physics.Raycast(origin, new Vector3(0, -3, 0), out hit), true, "a ray down hits");
            failures += Near(hit.point.x, 300.0f, 1e-4f, "point x");
            failures += Near(hit.point.y, 0.5f, 1e-5f, "point y");
            failures += Near(hit.normal.y, 1.0f, 1e-6f, "normal");
            failures += Near(hit.distance, 4.5f, 1e-5f, "distance");
            failures += Same(hit.collider == box, true, "the collider");
            failures += Same(hit.transform == box.transform, true, "the transform");
            failures += Same(hit.rigidbody == null, true, "no body");
            failures += Same(hit.textureCoord, new Vector2(0, 0), "a box's uv");
            failures += Same(Physics.Raycast(origin, new Vector3(0, -1, 0), 4.0f), false, "too short a ray");
            failures += Same(Physics.Raycast(origin, new Vector3(0, -1, 0), 10.0f, 0), false, "mask 0");
            RaycastHit[] all = Physics.RaycastAll(new Ray(origin, new Vector3(0, -1, 0)));
            failures += Same(all.Length, 1, "all hits");
            if (all.Length == 1)
            {
                failures += Same(all[0].collider == box, true, "all's collider");
                failures += Near(all[0].distance, 4.5f, 1e-5f, "all's distance");
            }
            // Directions no longer than 0.00001 run no query.
            failures += Same(Physics.Raycast(origin, new Vector3(0, -0.000009f, 0), out hit), false, "a short direction");
            failures += Same(hit.collider == null, true, "a short direction's collider");
            RaycastHit[] none = Physics.RaycastAll(origin, new Vector3(0, 0.000001f, 0));
            failures += Same(none != null && none.Length == 0, true, "a short direction's empty array");
            failures += Same(Physics.RaycastAll(origin, new Vector3(0, 1, 0)).Length, 0, "a ray away");
            failures += Same(Physics.Linecast(origin, new Vector3(300, -5, 0)), true, "a line through");
            Remove(box);
            failures += Same(Physics.Raycast(origin, new Vector3(0, -1, 0)), false, "the box is gone");
            return failures;
        }

        // Capsule casts, overlaps and the ignored pairs and layers.
        public static string CapsulesOverlapsAndIgnoredPairs()
        {
            string failures = "";
            BoxCollider box = Box("Block", new Vector3(400, 0, 0));
            RaycastHit hit;
            failures += Same(Physics.CapsuleCast(new Vector3(399, 5, 0), new Vector3(401, 5, 0), 0.5f, new Vector3(0, -1, 0), out hit, 10.0f), true, "a capsule down");
            failures += Near(hit.distance, 4.0f, 1e-3f, "the capsule's distance");
            failures += Same(hit.collider == box, true, "the capsule's collider");
            failures += Same(Physics.SphereCast(new Ray(new Vector3(400, 5, 0), new Vector3(0, -1, 0)), 0.5f, out hit, 10.0f), true, "a sphere down");
            failures += Near(hit.distance, 4.0f, 1e-3f, "the sphere's distance");
            failures += Same(Physics.CapsuleCastAll(new Vector3(399, 5, 0), new Vector3(401, 5, 0), 0.5f, new Vector3(0, -1, 0)).Length, 1, "all capsule hits");
            failures += Same(Physics.CapsuleCastAll(new Vector3(399, 5, 0), new Vector3(401, 5, 0), 0.5f, Vector3.zero).Length, 0, "a zero direction");
            failures += Same(Physics.CheckSphere(new Vector3(400, 1.2f, 0), 0.5f), false, "a sphere above");
            failures += Same(Physics.CheckSphere(new Vector3(400, 1.2f, 0), 0.8f), true, "a sphere touching");
            failures += Same(Physics.CheckCapsule(new Vector3(398, 1.2f, 0), new Vector3(402, 1.2f, 0), 0.8f), true, "a capsule touching");
            Collider[] found = Physics.OverlapSphere(new Vector3(400, 0, 0), 1.0f);
            failures += Same(found.Length, 1, "overlapping colliders");
            if (found.Length == 1)
                failures += Same(found[0] == box, true, "the overlapping collider");
            Physics.IgnoreLayerCollision(3, 5, true);
            failures += Same(Physics.GetIgnoreLayerCollision(5, 3), true, "an ignored layer pair");
            Physics.IgnoreLayerCollision(3, 5, false);
            failures += Same(Physics.GetIgnoreLayerCollision(5, 3), false, "the pair collides again");
            try
            {
                Physics.IgnoreCollision(box, null);
                failures += "IgnoreCollision with null did not raise; ";
            }
            catch (NullReferenceException)
            {
            }
            failures += Same(Physics.penetrationPenaltyForce, 0.0f, "no penalty force");
            int iterations = Physics.solverIterationCount;
            Physics.solverIterationCount = 1000;
            failures += Same(Physics.solverIterationCount, 100, "iterations clamped");
            Physics.solverIterationCount = iterations;
            Remove(box);
            return failures;
        }

        public static string BodiesKeepTheirSettings()
        {
            string failures = "";
            GameObject go = new GameObject("Body");
            go.transform.position = new Vector3(500, 5, 0);
            go.AddComponent<BoxCollider>();
            Rigidbody body = go.AddComponent<Rigidbody>();
            BoxCollider ground = Box("Ground", new Vector3(500, 0, 0));
            body.constraints = (RigidbodyConstraints)0x7F;
            failures += Same((int)body.constraints, 0x7E, "constraints 0x7F");
            body.constraints = RigidbodyConstraints.None;
            body.mass = 2.0f;
            failures += Near(body.mass, 2.0f, 1e-6f, "mass");
            body.drag = 0.5f;
            failures += Near(body.drag, 0.5f, 1e-6f, "drag");
            body.velocity = new Vector3(1, 2, 3);
            failures += Near(body.velocity.z, 3.0f, 1e-6f, "velocity");
            body.collisionDetectionMode = CollisionDetectionMode.Continuous;
            failures += Same(body.collisionDetectionMode, CollisionDetectionMode.Continuous, "collision detection");
            body.solverIterationCount = 9;
            failures += Same(body.solverIterationCount, 9, "the actor's iterations");
            body.detectCollisions = false;
            failures += Same(body.detectCollisions, false, "collisions off");
            body.detectCollisions = true;
            body.velocity = Vector3.zero;
            RaycastHit hit;
            failures += Same(body.SweepTest(new Vector3(0, -1, 0), out hit, 10.0f), true, "a sweep down");
            failures += Near(hit.distance, 4.0f, 1e-3f, "the sweep's distance");
            failures += Same(hit.collider == ground, true, "the sweep's collider");
            failures += Same(body.SweepTestAll(new Vector3(0, -1, 0)).Length, 1, "all sweep hits");
            failures += Same(body.SweepTest(Vector3.zero, out hit), false, "a zero sweep");
            body.position = new Vector3(500, 7, 0);
            failures += Near(body.position.y, 7.0f, 1e-6f, "position");
            body.isKinematic = true;
            failures += Same(body.isKinematic, true, "kinematic");
            body.MovePosition(new Vector3(500, 8, 0));
            body.WakeUp();
            failures += Same(body.IsSleeping(), false, "awake");
            Remove(body, ground);
            return failures;
        }

        // A hinge tied to the world, its limits through the script (one bound
        // out of range: logged once, read back as set), a new spring joint's
        // values, and a destroyed joint raising.
        public static string JointsCrossTheirRecords()
        {
            string failures = "";
            GameObject go = new GameObject("Hinged");
            go.transform.position = new Vector3(700, 0, 0);
            go.AddComponent<SphereCollider>();
            go.AddComponent<Rigidbody>();
            HingeJoint hinge = go.AddComponent<HingeJoint>();
            JointLimits limits = new JointLimits();
            limits.min = -400;
            limits.max = 30;
            limits.minBounce = 0.25f;
            hinge.limits = limits;
            hinge.useLimits = true;
            failures += Same(hinge.limits.min, -400.0f, "the limits read back as set");
            failures += Same(hinge.limits.minBounce, 0.25f, "the bounce");
            failures += Same(hinge.useLimits, true, "limits on");
            JointMotor motor = new JointMotor();
            motor.targetVelocity = 45;
            motor.force = 3;
            motor.freeSpin = true;
            hinge.motor = motor;
            failures += Same(hinge.motor.freeSpin, true, "free spin");
            failures += Same(hinge.motor.force, 3.0f, "motor force");
            failures += Same(hinge.breakForce, float.PositiveInfinity, "unbreakable");
            failures += Near(hinge.angle, 0.0f, 1e-3f, "angle at rest");
            hinge.anchor = new Vector3(0, 1, 0);
            failures += Same(hinge.anchor, new Vector3(0, 1, 0), "anchor");
            SpringJoint spring = new GameObject("Sprung").AddComponent<SpringJoint>();
            failures += Same(spring.minDistance, 0.0f, "spring's minimum");
            failures += Same(spring.maxDistance, 0.5f, "spring's maximum");
            failures += Same(spring.spring, 2.0f, "spring's spring");
            failures += Same(spring.damper, 0.2f, "spring's damper");
            KavioEngine.Object.DestroyImmediate(hinge);
            try
            {
                float angle = hinge.angle;
                failures += "a destroyed hinge answered " + angle + "; ";
            }
            catch (NullReferenceException)
            {
            }
            KavioEngine.Object.DestroyImmediate(go);
            KavioEngine.Object.DestroyImmediate(spring.gameObject);
            return failures;
        }

        public static string EveryCallOnADestroyedBodyRaises()
        {
            string failures = "";
            GameObject go = new GameObject("Doomed");
            go.transform.position = new Vector3(600, 0, 0);
            Rigidbody body = go.AddComponent<Rigidbody>();
            KavioEngine.Object.DestroyImmediate(body);
            RaycastHit hit;
            // A zero direction answers before the body is looked up.
            failures += Same(body.SweepTest(Vector3.zero, out hit), false, "a zero sweep of a destroyed body");
            failures += Same(hit.collider == null, true, "its collider");
            Vector3 v = Vector3.one;
            Quaternion q = Quaternion.identity;
            Action[] calls = {
                () => v = body.velocity, () => body.velocity = v, () => v = body.angularVelocity, () => body.angularVelocity = v,
                () => v.x = body.drag, () => body.drag = 1, () => v.x = body.angularDrag, () => body.angularDrag = 1,
                () => v.x = body.mass, () => body.mass = 1, () => body.SetDensity(1),
                () => v.x = body.useGravity ? 1 : 0, () => body.useGravity = true, () => v.x = body.isKinematic ? 1 : 0,
                () => body.isKinematic = true, () => v.x = body.freezeRotation ? 1 : 0, () => body.freezeRotation = true,
                () => v.x = (int)body.constraints, () => body.constraints = 0, () => v.x = (int)body.collisionDetectionMode,
                () => body.collisionDetectionMode = 0, () => body.AddForce(v), () => body.AddRelativeForce(v),
                () => body.AddTorque(v), () => body.AddRelativeTorque(v), () => body.AddForceAtPosition(v, v),
                () => body.AddExplosionForce(1, v, 1), () => v = body.ClosestPointOnBounds(v),
                () => v = body.GetRelativePointVelocity(v), () => v = body.GetPointVelocity(v),
                () => v = body.centerOfMass, () => body.centerOfMass = v, () => v = body.worldCenterOfMass,
                () => q = body.inertiaTensorRotation, () => body.inertiaTensorRotation = q, () => v = body.inertiaTensor,
                () => body.inertiaTensor = v, () => v.x = body.detectCollisions ? 1 : 0, () => body.detectCollisions = true,
                () => v.x = body.useConeFriction ? 1 : 0, () => body.useConeFriction = true, () => v = body.position,
                () => body.position = v, () => q = body.rotation, () => body.rotation = q, () => body.MovePosition(v),
                () => body.MoveRotation(q), () => v.x = (int)body.interpolation, () => body.interpolation = 0,
                () => body.Sleep(), () => v.x = body.IsSleeping() ? 1 : 0, () => body.WakeUp(),
                () => v.x = body.solverIterationCount, () => body.solverIterationCount = 4, () => v.x = body.sleepVelocity,
                () => body.sleepVelocity = 1, () => v.x = body.sleepAngularVelocity, () => body.sleepAngularVelocity = 1,
                () => v.x = body.maxAngularVelocity, () => body.maxAngularVelocity = 1,
                () => body.SweepTest(Vector3.up, out hit), () => body.SweepTestAll(Vector3.up),
            };
            for (int i = 0; i < calls.Length; ++i)
            {
                try
                {
                    calls[i]();
                    failures += "call " + i + " did not raise; ";
                }
                catch (NullReferenceException)
                {
                }
            }
            failures += Same(calls.Length, 62, "every call");
            KavioEngine.Object.DestroyImmediate(go);
            return failures;
        }
    }
}
