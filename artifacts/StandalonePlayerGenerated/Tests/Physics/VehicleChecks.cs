// The character controller and the wheel collider as a script meets them:
// a capsule dropped onto a slab, a wheel held above one.
using System;
using KavioEngine;

namespace PhysicsTests
{
    public static class VehicleChecks
    {
        static string Near(float actual, float expected, float tolerance, string what)
        {
            return Math.Abs(actual - expected) <= tolerance ? "" : what + ": " + actual + " instead of " + expected + "; ";
        }
        static string Same(object actual, object expected, string what)
        {
            return Equals(actual, expected) ? "" : what + ": " + actual + " instead of " + expected + "; ";
        }
        static BoxCollider Slab(string name, Vector3 position)
        {
            GameObject go = new GameObject(name);
            go.transform.position = position;
            BoxCollider box = go.AddComponent<BoxCollider>();
            box.size = new Vector3(10, 0.2f, 10);
            return box;
        }

        // A slab whose top is at y 0.1 under a capsule of height 2 whose foot
        // starts at 0.5: a move of 1 down stops one skin width (0.08) above
        // the slab.
        public static string ACapsuleMovesOntoASlab()
        {
            string failures = "";
            BoxCollider slab = Slab("Floor", new Vector3(600, 0, 0));
            GameObject go = new GameObject("Walker");
            go.transform.position = new Vector3(600, 1.5f, 0);
            CharacterController controller = go.AddComponent<CharacterController>();
            controller.radius = 0.4f;
            controller.height = 2.0f;
            controller.stepOffset = 0.2f;
            controller.slopeLimit = 30.0f;
            controller.center = new Vector3(0, 0, 0);
            controller.detectCollisions = false;
            failures += Near(controller.radius, 0.4f, 0, "radius");
            failures += Near(controller.height, 2.0f, 0, "height");
            failures += Near(controller.stepOffset, 0.2f, 0, "step offset");
            failures += Near(controller.slopeLimit, 30.0f, 0, "slope limit");
            failures += Same(controller.detectCollisions, false, "detect collisions");
            controller.detectCollisions = true;
            failures += Same(controller.isGrounded, false, "grounded before the move");

            CollisionFlags flags = controller.Move(new Vector3(0, -1, 0));
            failures += Same(flags, CollisionFlags.Below, "flags of the move");
            failures += Same(controller.collisionFlags, CollisionFlags.Below, "stored flags");
            failures += Same(controller.isGrounded, true, "grounded after the move");
            float y = go.transform.position.y;
            failures += Near(y, 0.1f + 1.0f + 0.08f, 0.01f, "where the capsule stopped");
            float dt = Time.deltaTime;
            float perSecond = dt > 0.00001f ? 1.0f / dt : 1.0f;
            failures += Near(controller.velocity.y, (y - 1.5f) * perSecond, 1e-3f * perSecond, "velocity");
            failures += Near(controller.velocity.x, 0.0f, 1e-4f * perSecond, "velocity x");

            controller.isTrigger = true;
            failures += Same(controller.isTrigger, false, "never a trigger");
            KavioEngine.Object.DestroyImmediate(go);
            KavioEngine.Object.DestroyImmediate(slab.gameObject);
            return failures;
        }

        public static string EveryCallOnADestroyedControllerRaises()
        {
            GameObject go = new GameObject("Gone");
            CharacterController controller = go.AddComponent<CharacterController>();
            KavioEngine.Object.DestroyImmediate(go);
            try { controller.Move(Vector3.zero); return "Move did not raise"; }
            catch (NullReferenceException) {}
            try { float r = controller.radius; return "radius did not raise " + r; }
            catch (NullReferenceException) {}
            return "";
        }

        static WheelCollider s_Wheel;
        static BoxCollider s_Ground;

        // A body held in place at (700, 1, 0) with a wheel of radius 0.3 and
        // travel 0.5; the ground's top at y 0.4 is within the ray's reach of
        // 0.8 below the wheel's centre.
        public static string AWheelKeepsItsSettings()
        {
            string failures = "";
            s_Ground = Slab("Road", new Vector3(700, 0.3f, 0));
            GameObject go = new GameObject("Car");
            go.transform.position = new Vector3(700, 1, 0);
            Rigidbody body = go.AddComponent<Rigidbody>();
            body.constraints = RigidbodyConstraints.FreezeAll;
            body.useGravity = false;
            WheelCollider wheel = go.AddComponent<WheelCollider>();
            wheel.radius = 0.3f;
            wheel.suspensionDistance = 0.5f;
            failures += Near(wheel.radius, 0.3f, 0, "radius");
            failures += Near(wheel.suspensionDistance, 0.5f, 0, "travel");
            wheel.center = new Vector3(0, 0, 0);
            JointSpring spring = new JointSpring();
            spring.spring = 500; spring.damper = 20; spring.targetPosition = 0.25f;
            wheel.suspensionSpring = spring;
            failures += Same(wheel.suspensionSpring.targetPosition, 0.25f, "spring target");
            failures += Same(wheel.suspensionSpring.spring, 500.0f, "spring");
            wheel.mass = 0;
            failures += Same(wheel.mass, 0.00001f, "mass 0 stores the least mass");
            WheelFrictionCurve curve = new WheelFrictionCurve();
            curve.extremumSlip = 1.5f; curve.extremumValue = 2; curve.asymptoteSlip = 3; curve.asymptoteValue = 4; curve.stiffness = 5;
            wheel.forwardFriction = curve;
            curve.stiffness = 6;
            wheel.sidewaysFriction = curve;
            failures += Same(wheel.forwardFriction.stiffness, 5.0f, "forward stiffness");
            failures += Same(wheel.forwardFriction.extremumSlip, 1.5f, "forward extremum slip");
            failures += Same(wheel.sidewaysFriction.stiffness, 6.0f, "sideways stiffness");
            failures += Same(wheel.sidewaysFriction.asymptoteValue, 4.0f, "sideways asymptote value");
            wheel.steerAngle = 30;
            failures += Near(wheel.steerAngle, 30.0f, 1e-4f, "steer angle");
            wheel.motorTorque = 12;
            wheel.brakeTorque = 3;
            failures += Same(wheel.motorTorque, 12.0f, "motor torque");
            failures += Same(wheel.brakeTorque, 3.0f, "brake torque");
            wheel.motorTorque = 0;
            wheel.brakeTorque = 0;
            // No step has run: no contact, and the record is left alone.
            WheelHit hit = new WheelHit();
            hit.force = -7;
            failures += Same(wheel.GetGroundHit(out hit), false, "no contact before a step");
            failures += Same(hit.force, -7.0f, "the record left alone");
            failures += Same(wheel.isGrounded, false, "not grounded before a step");
            s_Wheel = wheel;
            return failures;
        }

        // After steps: the ray met the ground's top.
        public static string AWheelStandsOnTheGround()
        {
            string failures = "";
            WheelHit hit;
            failures += Same(s_Wheel.isGrounded, true, "grounded");
            failures += Same(s_Wheel.GetGroundHit(out hit), true, "a contact");
            failures += Same(hit.collider == s_Ground, true, "the ground's collider");
            failures += Near(hit.point.x, 700.0f, 1e-3f, "point x");
            failures += Near(hit.point.y, 0.4f, 1e-4f, "point y");
            failures += Near(hit.normal.y, 1.0f, 1e-5f, "normal");
            failures += Near(hit.forwardDir.magnitude, 1.0f, 1e-4f, "forward direction");
            failures += Near(hit.sidewaysDir.magnitude, 1.0f, 1e-4f, "sideways direction");
            failures += Near(Vector3.Dot(hit.forwardDir, hit.sidewaysDir), 0.0f, 1e-4f, "directions at right angles");
            failures += Same(hit.force >= 0, true, "force not negative");
            KavioEngine.Object.DestroyImmediate(s_Wheel.gameObject);
            KavioEngine.Object.DestroyImmediate(s_Ground.gameObject);
            s_Wheel = null;
            s_Ground = null;
            return failures;
        }

        public static string AWheelWithoutABodyReadsZero()
        {
            string failures = "";
            GameObject go = new GameObject("Loose");
            WheelCollider wheel = go.AddComponent<WheelCollider>();
            wheel.steerAngle = 30;
            failures += Same(wheel.steerAngle, 0.0f, "steer angle without a shape");
            failures += Same(wheel.rpm, 0.0f, "rpm");
            failures += Same(wheel.isGrounded, false, "grounded");
            KavioEngine.Object.DestroyImmediate(go);
            return failures;
        }
    }
}
