// The particle system and its renderer as scripts see them. Every call of
// ParticleSystem that touches the component waits first for the particle
// jobs of the frame; the collision-event reads and the renderer's calls do
// not.
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace KavioEngine
{
    public sealed partial class ParticleSystem : Component
    {
        // The engine's 84-byte particle record, field for field.
        [StructLayout(LayoutKind.Sequential)]
        public struct Particle
        {
            Vector3 m_Position, m_Velocity, m_AnimatedVelocity, m_AxisOfRotation;
            float m_Rotation, m_AngularVelocity, m_Size;
            Color32 m_Color;
            uint m_RandomSeed;
            float m_Lifetime, m_StartLifetime, m_EmitAccumulator0, m_EmitAccumulator1;

            public Vector3 position { get { return m_Position; } set { m_Position = value; } }
            public Vector3 velocity { get { return m_Velocity; } set { m_Velocity = value; } }
            public Vector3 axisOfRotation { get { return m_AxisOfRotation; } set { m_AxisOfRotation = value; } }
            // Radians, as stored.
            public float rotation { get { return m_Rotation; } set { m_Rotation = value; } }
            public float angularVelocity { get { return m_AngularVelocity; } set { m_AngularVelocity = value; } }
            public float size { get { return m_Size; } set { m_Size = value; } }
            public Color32 color { get { return m_Color; } set { m_Color = value; } }
            public uint randomSeed { get { return m_RandomSeed; } set { m_RandomSeed = value; } }
            public float lifetime { get { return m_Lifetime; } set { m_Lifetime = value; } }
            public float startLifetime { get { return m_StartLifetime; } set { m_StartLifetime = value; } }
        }

        // The engine's 40-byte collision event.
        [StructLayout(LayoutKind.Sequential)]
        public struct CollisionEvent
        {
            Vector3 m_Intersection, m_Normal, m_Velocity;
            int m_ColliderInstanceID;

            public Vector3 intersection { get { return m_Intersection; } }
            public Vector3 normal { get { return m_Normal; } }
            public Vector3 velocity { get { return m_Velocity; } }
            public Component collider { get { return InstanceIDToCollider(m_ColliderInstanceID) as Component; } }
        }

        public extern float startDelay { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float duration { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern float time { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float playbackSpeed { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool loop { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool playOnAwake { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        // 0 local, anything else world.
        public extern int simulationSpace { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern int randomSeed { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern int maxParticles { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool isPlaying { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern bool isStopped { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern bool isPaused { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern int particleCount { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern bool enableEmission { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float emissionRate { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float startSpeed { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float startSize { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float startRotation { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float startLifetime { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float gravityModifier { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern int safeCollisionEventSize { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        public Color startColor { get { Color value; INTERNAL_get_startColor(out value); return value; } set { INTERNAL_set_startColor(ref value); } }
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_get_startColor(out Color value);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void INTERNAL_set_startColor(ref Color value);

        // size below 0 or past the array: the whole array.
        [MethodImpl(MethodImplOptions.InternalCall)] public extern void SetParticles(Particle[] particles, int size);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern int GetParticles(Particle[] particles);
        [MethodImpl(MethodImplOptions.InternalCall)] public extern int GetCollisionEvents(GameObject go, CollisionEvent[] collisionEvents);

        public void Simulate(float t) { Internal_Simulate(t, true); }
        public void Simulate(float t, bool restart) { Internal_Simulate(t, restart); }
        public void Play() { Internal_Play(); }
        public void Stop() { Internal_Stop(); }
        public void Pause() { Internal_Pause(); }
        public void Clear() { Internal_Clear(); }
        public bool IsAlive() { return Internal_IsAlive(); }
        public void Emit(int count) { INTERNAL_CALL_Emit(this, count); }
        public void Emit(Particle particle) { Internal_Emit(ref particle); }

        [MethodImpl(MethodImplOptions.InternalCall)] extern void Internal_Simulate(float t, bool restart);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void Internal_Play();
        [MethodImpl(MethodImplOptions.InternalCall)] extern void Internal_Stop();
        [MethodImpl(MethodImplOptions.InternalCall)] extern void Internal_Pause();
        [MethodImpl(MethodImplOptions.InternalCall)] extern void Internal_Clear();
        [MethodImpl(MethodImplOptions.InternalCall)] extern bool Internal_IsAlive();
        [MethodImpl(MethodImplOptions.InternalCall)] static extern void INTERNAL_CALL_Emit(ParticleSystem self, int count);
        [MethodImpl(MethodImplOptions.InternalCall)] extern void Internal_Emit(ref Particle particle);
        [MethodImpl(MethodImplOptions.InternalCall)] static extern Object InstanceIDToCollider(int instanceID);
    }

    public sealed partial class ParticleSystemRenderer : Renderer
    {
        // 0 billboard, 1 stretched, 2 horizontal, 3 vertical, 4 mesh.
        public extern int renderMode { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float lengthScale { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float velocityScale { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float cameraVelocityScale { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern float maxParticleSize { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern Mesh mesh { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
    }
}
