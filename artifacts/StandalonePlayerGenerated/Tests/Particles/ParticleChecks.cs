// The particle system calls as a script meets them: each check makes its
// own system from code (emission off, so that only the particles it puts in
// live), asks, destroys it and answers "" or what went wrong.
using System;
using System.Runtime.InteropServices;
using KavioEngine;

namespace ParticleTests
{
    public static class Checks
    {
        static string Same(object actual, object expected, string what)
        {
            return Equals(actual, expected) ? "" : what + ": " + actual + " instead of " + expected + "; ";
        }
        static string Near(float actual, float expected, string what)
        {
            return Math.Abs(actual - expected) <= 1e-6f ? "" : what + ": " + actual + " instead of " + expected + "; ";
        }

        static ParticleSystem NewSystem(string name)
        {
            GameObject go = new GameObject(name);
            ParticleSystem system = go.AddComponent<ParticleSystem>();
            system.enableEmission = false;
            return system;
        }

        static ParticleSystem.Particle[] Particles(int n)
        {
            ParticleSystem.Particle[] particles = new ParticleSystem.Particle[n];
            for (int i = 0; i < n; ++i)
            {
                particles[i].position = new Vector3(i, 0, 0);
                particles[i].size = 1;
                particles[i].lifetime = 4;
                particles[i].startLifetime = 5;
            }
            return particles;
        }

        // The records as the runtime lays them out.
        public static string RecordsHaveTheEnginesLayout()
        {
            string failures = "";
            Type particle = typeof(ParticleSystem.Particle);
            failures += Same(Marshal.SizeOf(particle), 84, "Particle size");
            failures += Same(Marshal.OffsetOf(particle, "m_Position").ToInt32(), 0, "position");
            failures += Same(Marshal.OffsetOf(particle, "m_AxisOfRotation").ToInt32(), 36, "axis");
            failures += Same(Marshal.OffsetOf(particle, "m_Rotation").ToInt32(), 48, "rotation");
            failures += Same(Marshal.OffsetOf(particle, "m_Size").ToInt32(), 56, "size");
            failures += Same(Marshal.OffsetOf(particle, "m_Color").ToInt32(), 60, "color");
            failures += Same(Marshal.OffsetOf(particle, "m_RandomSeed").ToInt32(), 64, "seed");
            failures += Same(Marshal.OffsetOf(particle, "m_Lifetime").ToInt32(), 68, "lifetime");
            failures += Same(Marshal.OffsetOf(particle, "m_EmitAccumulator1").ToInt32(), 80, "last accumulator");
            Type collision = typeof(ParticleSystem.CollisionEvent);
            failures += Same(Marshal.SizeOf(collision), 40, "CollisionEvent size");
            failures += Same(Marshal.OffsetOf(collision, "m_Velocity").ToInt32(), 24, "velocity");
            failures += Same(Marshal.OffsetOf(collision, "m_ColliderInstanceID").ToInt32(), 36, "collider");
            return failures;
        }

        // SetParticles with -1 and past the array takes the whole array;
        // GetParticles copies at most what the array holds.
        public static string ParticleArraysCrossByTheirCounts()
        {
            string failures = "";
            ParticleSystem system = NewSystem("Arrays");
            system.SetParticles(Particles(25), -1);
            failures += Same(system.particleCount, 25, "size -1");
            system.SetParticles(Particles(7), 100);
            failures += Same(system.particleCount, 7, "size past the array");
            system.SetParticles(Particles(25), 3);
            failures += Same(system.particleCount, 3, "size 3");
            system.SetParticles(Particles(25), 25);
            ParticleSystem.Particle[] ten = new ParticleSystem.Particle[10];
            failures += Same(system.GetParticles(ten), 10, "10 of 25");
            failures += Near(ten[9].position.x, 9.0f, "tenth particle");
            ParticleSystem.Particle[] hundred = new ParticleSystem.Particle[100];
            failures += Same(system.GetParticles(hundred), 25, "25 into 100");
            failures += Near(hundred[24].position.x, 24.0f, "last particle");
            failures += Same(hundred[30].size, 0.0f, "beyond the particles");
            failures += Same(system.GetParticles(null), 0, "null array");
            KavioEngine.Object.DestroyImmediate(system.gameObject);
            return failures;
        }

        public static string ValuesAreConvertedAsStored()
        {
            string failures = "";
            ParticleSystem system = NewSystem("Values");
            system.simulationSpace = 5;
            failures += Same(system.simulationSpace, 1, "simulation space 5");
            system.simulationSpace = 0;
            failures += Same(system.simulationSpace, 0, "simulation space 0");
            system.startColor = new Color(2.0f, -1.0f, 0.5f, 1.0f);
            Color c = system.startColor;
            failures += Near(c.r, 1.0f, "red past 1");
            failures += Near(c.g, 0.0f, "green below 0");
            failures += Near(c.b, 128.0f / 255.0f, "blue of one half");
            failures += Near(c.a, 1.0f, "alpha");
            system.Emit(0);
            failures += Same(system.particleCount, 0, "Emit 0");
            system.Emit(3);
            failures += Same(system.particleCount, 3, "Emit 3");
            failures += Same(system.isPlaying, true, "playing after Emit");
            system.startSize = 2.5f;
            failures += Same(system.startSize, 2.5f, "start size");
            system.maxParticles = -4;
            failures += Same(system.maxParticles, -4, "max particles unclamped");
            ParticleSystemRenderer renderer = system.GetComponent<ParticleSystemRenderer>();
            failures += Same(renderer != null, true, "the renderer the system adds");
            if (renderer != null)
            {
                renderer.renderMode = 7;
                failures += Same(renderer.renderMode, 7, "render mode unchecked");
                renderer.maxParticleSize = -2;
                failures += Same(renderer.maxParticleSize, -2.0f, "max size unchecked");
                failures += Same(renderer.mesh == null, true, "no mesh");
            }
            KavioEngine.Object.DestroyImmediate(system.gameObject);
            return failures;
        }

        // A destroyed system raises NullReferenceException.
        public static string DestroyedSystemRaises()
        {
            ParticleSystem system = NewSystem("Gone");
            KavioEngine.Object.DestroyImmediate(system.gameObject);
            try
            {
                int count = system.particleCount;
                return "no exception: " + count;
            }
            catch (NullReferenceException)
            {
                return "";
            }
        }

        public static string CollisionEventsAndColliders()
        {
            string failures = "";
            ParticleSystem system = NewSystem("Events");
            failures += Same(system.safeCollisionEventSize, 0, "no events");
            ParticleSystem.CollisionEvent[] events = new ParticleSystem.CollisionEvent[4];
            failures += Same(system.GetCollisionEvents(system.gameObject, events), 0, "none for the object");
            failures += Same(events[0].collider == null, true, "instance id 0 is no collider");
            try
            {
                system.GetCollisionEvents(null, events);
                failures += "a null game object did not raise; ";
            }
            catch (NullReferenceException)
            {
            }
            KavioEngine.Object.DestroyImmediate(system.gameObject);
            return failures;
        }

        // A unit box whose top face is y = 0 and a system the test sets to
        // collide with the world; after the frame of the hit the system holds
        // the event for the box's game object.
        static ParticleSystem s_Hitter;
        static GameObject s_Floor;
        public static void StartCollisionScene()
        {
            s_Floor = new GameObject("Floor");
            s_Floor.transform.position = new Vector3(0, -0.5f, 0);
            s_Floor.AddComponent<BoxCollider>();
            s_Hitter = NewSystem("Hitter");
        }

        public static string EventAfterTheHit()
        {
            string failures = "";
            ParticleSystem.CollisionEvent[] events = new ParticleSystem.CollisionEvent[4];
            failures += Same(s_Hitter.safeCollisionEventSize, 1, "one event");
            failures += Same(s_Hitter.GetCollisionEvents(s_Floor, events), 1, "one for the floor");
            failures += Same(events[0].collider == s_Floor.GetComponent<BoxCollider>(), true, "the floor's box");
            failures += Same(events[0].normal == new Vector3(0, 1, 0), true, "normal up: " + events[0].normal);
            failures += Same(Mathf.Abs(events[0].intersection.y) < 1e-3f, true, "on the face: " + events[0].intersection);
            failures += Same(Mathf.Abs(events[0].velocity.y + 10) < 1e-3f, true, "velocity before: " + events[0].velocity);
            failures += Same(s_Hitter.GetCollisionEvents(s_Hitter.gameObject, events), 0, "none for the system");
            KavioEngine.Object.DestroyImmediate(s_Hitter.gameObject);
            KavioEngine.Object.DestroyImmediate(s_Floor);
            return failures;
        }

        // Made and playing, for the test to run its jobs.
        static ParticleSystem s_Running;
        public static void StartRunningSystem()
        {
            s_Running = NewSystem("Running");
            s_Running.enableEmission = true;
            s_Running.emissionRate = 1000;
            s_Running.startLifetime = 100;
            s_Running.maxParticles = 100000;
            s_Running.Play();
        }
        public static int RunningCount() { return s_Running.particleCount; }
        public static void StopRunningSystem() { KavioEngine.Object.DestroyImmediate(s_Running.gameObject); }
    }
}
