// The 2D physics calls as a script meets them: each check builds its own
// static colliders (far from every other check's) from code, asks, tears
// them down and answers "" or what went wrong.
using System;
using KavioEngine;

namespace Physics2DTests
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
        static string Name(Collider2D collider) { return collider == null ? "none" : collider.name; }

        static BoxCollider2D Box(string name, float x, float y, float z)
        {
            GameObject go = new GameObject(name);
            go.transform.position = new Vector3(x, y, z);
            return go.AddComponent<BoxCollider2D>();
        }
        static void Remove(params Component[] components)
        {
            foreach (Component component in components)
                KavioEngine.Object.DestroyImmediate(component.gameObject);
        }

        // Five boxes along +x from (100, 0): their near faces at 101.5,
        // 103.5, ... 109.5, so infinite rays give fractions 1.5, 3.5, ...
        public static string RaycastsCarryTheirCollidersAndFractions()
        {
            string failures = "";
            BoxCollider2D[] boxes = new BoxCollider2D[5];
            for (int i = 0; i < 5; ++i)
                boxes[i] = Box("Box" + i, 102.0f + 2.0f * i, 0.0f, 0.0f);
            Vector2 origin = new Vector2(100.0f, 0.0f);
            RaycastHit2D[] all = Physics2D.RaycastAll(origin, new Vector2(1.0f, 0.0f));
            failures += Same(all.Length, 5, "all hits");
            if (all.Length == 5)
            {
                failures += Same(Name(all[0].collider), "Box0", "first collider");
                failures += Near(all[0].fraction, 1.5f, 1e-3f, "first fraction");
                failures += Near(all[4].fraction, 9.5f, 1e-3f, "last fraction");
                failures += Near(all[0].point.x, 101.5f, 1e-4f, "first point");
                failures += Near(all[0].normal.x, -1.0f, 1e-6f, "first normal");
            }
            RaycastHit2D[] two = new RaycastHit2D[2];
            failures += Same(Physics2D.RaycastNonAlloc(origin, new Vector2(1.0f, 0.0f), two), 2, "into two");
            failures += Same(Name(two[1].collider), "Box1", "second of two");
            RaycastHit2D first = Physics2D.Raycast(origin, new Vector2(1.0f, 0.0f), 20.0f);
            failures += Same(Name(first.collider), "Box0", "first hit");
            failures += Near(first.fraction, 1.5f / 20.0f, 1e-6f, "first hit of a ray of 20");
            failures += Same(first.rigidbody == null, true, "no rigid body");
            RaycastHit2D none = Physics2D.Raycast(origin, new Vector2(-1.0f, 0.0f));
            failures += Same((bool)none, false, "a miss is false");
            failures += Same(Physics2D.LinecastAll(new Vector2(102.0f, 0.0f), new Vector2(106.0f, 0.0f)).Length, 3, "linecast from inside");
            RaycastHit2D inside = Physics2D.Linecast(new Vector2(102.0f, 0.0f), new Vector2(106.0f, 0.0f));
            failures += Same(Name(inside.collider), "Box0", "linecast's first");
            failures += Same(inside.fraction, 0.0f, "linecast from inside at 0");
            failures += Same(Physics2D.BoxCastAll(origin, new Vector2(1.0f, 0.00005f), 0.0f, new Vector2(1.0f, 0.0f)).Length, 0, "thin box cast");
            failures += Same(Physics2D.CircleCastAll(origin, 0.4f, new Vector2(1.0f, 0.0f)).Length, 5, "circle cast");
            RaycastHit2D[] none2 = Physics2D.RaycastAll(origin, new Vector2(-1.0f, 0.0f));
            failures += Same(none2 != null && none2.Length == 0, true, "nothing is an empty array");
            Remove(boxes);
            return failures;
        }

        // Boxes over (200, 0) at z 5 and -2: the lowest comes first, and a
        // camera ray from z = -10 meets them in that order.
        public static string OverlapsAndTheCameraRayComeByDepth()
        {
            string failures = "";
            BoxCollider2D back = Box("Back", 200.0f, 0.0f, 5.0f), front = Box("Front", 200.0f, 0.0f, -2.0f);
            Collider2D[] found = Physics2D.OverlapPointAll(new Vector2(200.0f, 0.0f));
            failures += Same(found.Length, 2, "found");
            if (found.Length == 2)
                failures += Same(Name(found[0]) + " " + Name(found[1]), "Front Back", "order");
            failures += Same(Name(Physics2D.OverlapPoint(new Vector2(200.0f, 0.0f), Physics2D.AllLayers, 0.0f, 10.0f)), "Back", "depth range");
            Collider2D[] one = new Collider2D[1];
            failures += Same(Physics2D.OverlapCircleNonAlloc(new Vector2(201.0f, 0.0f), 1.0f, one), 1, "into one");
            failures += Same(Name(one[0]), "Front", "the one");
            failures += Same(Physics2D.OverlapAreaAll(new Vector2(199.0f, -1.0f), new Vector2(201.0f, 1.0f)).Length, 2, "area");
            Ray ray = new Ray(new Vector3(200.0f, 0.0f, -10.0f), new Vector3(0.0f, 0.0f, 1.0f));
            RaycastHit2D[] hits = Physics2D.GetRayIntersectionAll(ray);
            failures += Same(hits.Length, 2, "ray hits");
            if (hits.Length == 2)
            {
                failures += Same(Name(hits[0].collider) + " " + Name(hits[1].collider), "Front Back", "ray order");
                failures += Near(hits[1].fraction, 15.0f, 1e-4f, "distance to the back");
            }
            failures += Same(Physics2D.GetRayIntersectionAll(new Ray(new Vector3(195.0f, 0.0f, 0.0f), new Vector3(1.0f, 0.0f, 0.0f))).Length, 0, "along x");
            front.isTrigger = true;
            Physics2D.raycastsHitTriggers = false;
            failures += Same(Physics2D.OverlapPointAll(new Vector2(200.0f, 0.0f)).Length, 1, "trigger skipped");
            Physics2D.raycastsHitTriggers = true;
            failures += Same(Physics2D.OverlapPointAll(new Vector2(200.0f, 0.0f)).Length, 2, "trigger found");
            Remove(back, front);
            return failures;
        }

        public static string PathIndicesAndPrimitivesAreChecked()
        {
            string failures = "";
            GameObject go = new GameObject("Polygon");
            go.transform.position = new Vector3(300.0f, 0.0f, 0.0f);
            PolygonCollider2D polygon = go.AddComponent<PolygonCollider2D>();
            failures += Same(polygon.pathCount, 1, "path count");
            failures += Same(polygon.GetTotalPointCount(), 5, "pentagon");
            failures += Same(polygon.points.Length, 5, "points");
            failures += Near(polygon.points[0].y, 1.0f, 0.0f, "top corner");
            foreach (int index in new int[] { -1, 1 })
            {
                try
                {
                    polygon.GetPath(index);
                    failures += "GetPath(" + index + ") did not throw; ";
                }
                catch (ArgumentException e)
                {
                    string expected = index < 0 ? "Path -1 does not exist; negative path index is invalid." : "Path 1 does not exist.";
                    failures += Same(e.Message, expected, "GetPath(" + index + ")");
                }
            }
            try
            {
                polygon.SetPath(-2, new Vector2[0]);
                failures += "SetPath(-2) did not throw; ";
            }
            catch (ArgumentException e)
            {
                failures += Same(e.Message, "Path -2 does not exist; negative path index is invalid.", "SetPath(-2)");
            }
            polygon.CreatePrimitive(2);
            failures += Same(polygon.GetTotalPointCount(), 5, "two sides change nothing");
            polygon.CreatePrimitive(4, new Vector2(0.0f, 1.0f));
            failures += Same(polygon.GetTotalPointCount(), 5, "a zero scale changes nothing");
            polygon.CreatePrimitive(6, new Vector2(2.0f, 2.0f), new Vector2(1.0f, 0.0f));
            failures += Same(polygon.GetTotalPointCount(), 6, "hexagon");
            failures += Near(polygon.GetPath(0)[0].y, 2.0f, 1e-6f, "hexagon's top");
            failures += Same(Name(Physics2D.OverlapPoint(new Vector2(301.0f, 1.9f))), "Polygon", "the hexagon collides");
            polygon.pathCount = 2;
            polygon.SetPath(1, new Vector2[] { new Vector2(5.0f, 0.0f), new Vector2(6.0f, 0.0f), new Vector2(6.0f, 1.0f) });
            failures += Same(polygon.GetTotalPointCount(), 9, "two paths");
            polygon.points = null;
            failures += Same(polygon.pathCount, 1, "null points: one path");
            failures += Same(polygon.points.Length, 0, "of no points");
            Remove(polygon);
            return failures;
        }

        public static string JointsCrossTheirRecords()
        {
            string failures = "";
            GameObject go = new GameObject("Hinged");
            go.transform.position = new Vector3(400.0f, 0.0f, 0.0f);
            go.AddComponent<Rigidbody2D>();
            HingeJoint2D hinge = go.AddComponent<HingeJoint2D>();
            JointMotor2D motor = hinge.motor;
            failures += Same(motor.maxMotorTorque, 10000.0f, "default motor");
            motor.motorSpeed = 180.0f;
            motor.maxMotorTorque = -5.0f;
            hinge.motor = motor;
            failures += Same(hinge.useMotor, true, "a motor turns it on");
            failures += Same(hinge.motor.maxMotorTorque, 0.0f, "clamped force");
            failures += Same(hinge.motor.motorSpeed, 180.0f, "speed");
            JointAngleLimit2D limits = new JointAngleLimit2D();
            limits.min = -30.0f;
            limits.max = 30.0f;
            hinge.limits = limits;
            failures += Same(hinge.limits.max, 30.0f, "limits");
            failures += Same(hinge.limitState, JointLimitState2D.Inactive, "inside the limits");
            failures += Same(hinge.connectedBody == null, true, "on the world");
            hinge.anchor = new Vector2(1.0f, 2.0f);
            failures += Same(hinge.anchor.y, 2.0f, "anchor");

            GameObject other = new GameObject("Wheel");
            other.transform.position = new Vector3(400.0f, -1.0f, 0.0f);
            Rigidbody2D tyre = other.AddComponent<Rigidbody2D>();
            WheelJoint2D wheel = go.AddComponent<WheelJoint2D>();
            failures += Same(wheel.suspension.angle, 90.0f, "default suspension");
            wheel.connectedBody = tyre;
            failures += Same(wheel.connectedBody == tyre, true, "connected");
            JointSuspension2D suspension = wheel.suspension;
            suspension.frequency = 4.0f;
            wheel.suspension = suspension;
            failures += Same(wheel.suspension.frequency, 4.0f, "suspension");
            motor.maxMotorTorque = -5.0f;
            wheel.motor = motor;
            failures += Same(wheel.motor.maxMotorTorque, -5.0f, "a wheel stores its force as given");

            DistanceJoint2D rod = go.AddComponent<DistanceJoint2D>();
            rod.distance = 0.0f;
            failures += Same(rod.distance, 0.005f, "shortest");
            rod.distance = 2000000.0f;
            failures += Same(rod.distance, 1000000.0f, "longest");
            failures += Same(rod.GetReactionForce(0.00005f).x, 0.0f, "reaction for a tiny step");
            SpringJoint2D spring = go.AddComponent<SpringJoint2D>();
            spring.dampingRatio = 1.5f;
            failures += Same(spring.dampingRatio, 1.0f, "damping ratio");
            SliderJoint2D slider = go.AddComponent<SliderJoint2D>();
            slider.angle = 90.0f;
            failures += Same(slider.angle, 90.0f, "slider angle");
            hinge.enabled = false;
            failures += Same(hinge.jointAngle, 0.0f, "no joint, no angle");

            PhysicsMaterial2D ice = new PhysicsMaterial2D("Ice");
            failures += Same(ice.name, "Ice", "material name");
            failures += Near(ice.friction, 0.4f, 1e-6f, "material friction");
            Physics2D.velocityIterations = 1;
            failures += Same(Physics2D.velocityIterations, 1, "iterations");
            Physics2D.velocityIterations = 8;
            Vector2 gravity = Physics2D.gravity;
            Physics2D.gravity = new Vector2(0.0f, -3.0f);
            failures += Same(Physics2D.gravity.y, -3.0f, "gravity");
            Physics2D.gravity = gravity;
            Remove(hinge, tyre);
            KavioEngine.Object.DestroyImmediate(ice);
            return failures;
        }
    }
}
