// The script side of the particle binding benchmark: GetParticles of the
// system on "Bench" into an array of 10,000.
using KavioEngine;

namespace ParticleBindingBench
{
    public static class Copier
    {
        static ParticleSystem s_System;
        static ParticleSystem.Particle[] s_Array;

        public static int Setup()
        {
            s_System = GameObject.Find("Bench").GetComponent<ParticleSystem>();
            s_Array = new ParticleSystem.Particle[10000];
            return s_System.particleCount;
        }

        public static int Copy() { return s_System.GetParticles(s_Array); }
    }
}
