// The scripts' random numbers against a generator written here by hand from
// its rules (seeding, next word, unit float, ranged value), so that the
// engine's own implementation is checked, not repeated.
using System;
using KavioEngine;
using Random = KavioEngine.Random;

namespace InputTests
{
    // The rules, by hand.
    struct HandXorshift
    {
        public uint x, y, z, w;

        public HandXorshift(uint seed)
        {
            x = seed;
            y = unchecked(x * 1812433253u + 1u);
            z = unchecked(y * 1812433253u + 1u);
            w = unchecked(z * 1812433253u + 1u);
        }

        public uint Next()
        {
            uint t = x ^ (x << 11);
            x = y; y = z; z = w;
            w = w ^ (w >> 19) ^ t ^ (t >> 8);
            return w;
        }

        public static float Unit(uint word) { return (float)((double)(word & 0x7FFFFFu) * 1.1920930376163597e-07); }
        public float Value() { return Unit(Next()); }
    }

    public static class RandomScripts
    {
        // Before any draw the x word is the seed, given at process start from
        // the calendar time in seconds.
        public static bool SeedIsCalendarTimeAtStart()
        {
            long now = DateTimeOffset.UtcNow.ToUnixTimeSeconds();
            long seed = (uint)Random.seed;
            return seed <= now && seed >= now - 3600;
        }

        // 0 when every check passed, else the number of the first failed one.
        public static int SeedZeroGivesTheRulesSequence()
        {
            Random.seed = 0;
            if (Random.seed != 0) return 1;
            HandXorshift hand = new HandXorshift(0);
            if (hand.y != 1u || hand.z != 1812433254u || hand.w != 1900727103u) return 2;
            float first = Random.value;
            if (first != hand.Value()) return 3;
            if (Math.Abs(first - 0.58413965f) > 1e-7f) return 4;
            // After one draw the x word is the old y.
            if (Random.seed != 1) return 5;
            for (int i = 0; i < 50; ++i)
                if (Random.value != hand.Value()) return 6;

            Random.seed = 0;
            if (Math.Abs(Random.Range(0f, 10f) - 4.1586037f) > 1e-6f) return 7;
            Random.seed = 0;
            if (Random.Range(0, 10) != 6) return 8;

            Random.seed = 12345;
            Random.Range(0, 100);
            if ((uint)Random.seed != unchecked(12345u * 1812433253u + 1u)) return 9;
            return 0;
        }

        // The first seed from `start` on whose first word has these low bits.
        static int FindSeed(uint lowBits, uint mask, int start)
        {
            for (int seed = start; seed < start + (1 << 27); ++seed)
            {
                HandXorshift hand = new HandXorshift((uint)seed);
                if ((hand.Next() & mask) == lowBits)
                    return seed;
            }
            return -1;
        }

        public static int FloatRangesReachBothEnds()
        {
            int one = FindSeed(0x7FFFFFu, 0x7FFFFFu, 0);
            int zero = FindSeed(0u, 0x7FFFFFu, 1);
            if (one < 0 || zero < 0) return 1;
            Random.seed = one;
            if (Random.value != 1f) return 2;
            Random.seed = one;
            if (Random.Range(2f, 5f) != 2f) return 3; // a unit value of 1 gives min
            Random.seed = zero;
            if (Random.value != 0f) return 4;
            Random.seed = zero;
            if (Random.Range(2f, 5f) != 5f) return 5; // 0 gives max
            Random.seed = zero;
            if (Random.Range(5f, 2f) != 2f) return 6; // min > max allowed

            // Equal ends answer them and still draw.
            Random.seed = 3;
            if (Random.Range(1f, 1f) != 1f) return 7;
            if (Random.seed == 3) return 8;

            // Between the ends: (1 - u) max + u min.
            Random.seed = 77;
            HandXorshift hand = new HandXorshift(77);
            for (int i = 0; i < 20; ++i)
            {
                double u = hand.Value();
                float expected = (float)((1.0 - u) * -3.0 + u * 8.0);
                float got = Random.Range(8f, -3f);
                if (Math.Abs(got - expected) > 1e-6f) return 9;
            }
            return 0;
        }

        public static int IntRangesKeepTheirEnds()
        {
            // min < max: max excluded, min reachable.
            bool sawMin = false, sawTop = false;
            Random.seed = 99;
            for (int i = 0; i < 2000; ++i)
            {
                int r = Random.Range(0, 10);
                if (r < 0 || r >= 10) return 1;
                sawMin |= r == 0;
                sawTop |= r == 9;
            }
            if (!sawMin || !sawTop) return 2;

            // min > max: a result in (max, min].
            bool sawHigh = false;
            for (int i = 0; i < 2000; ++i)
            {
                int r = Random.Range(3, 0);
                if (r <= 0 || r > 3) return 3;
                sawHigh |= r == 3;
            }
            if (!sawHigh) return 4;

            // Equal ends: that value, without a draw.
            Random.seed = 5;
            if (Random.Range(5, 5) != 5) return 5;
            if (Random.seed != 5) return 6;

            // The extreme ints do not overflow: min + word mod (max - min).
            Random.seed = 1;
            HandXorshift hand = new HandXorshift(1);
            int wide = Random.Range(int.MinValue, int.MaxValue);
            if (wide != unchecked((int)((uint)int.MinValue + hand.Next() % 0xFFFFFFFFu))) return 7;
            return 0;
        }

        // Each sampler takes its number of draws and stays on its shape.
        public static int SamplersDrawAndStayOnTheirShapes()
        {
            Random.seed = 11;
            Vector3 on = Random.onUnitSphere;
            if (Math.Abs(Math.Sqrt(on.x * on.x + on.y * on.y + on.z * on.z) - 1.0) > 1e-5) return 1;
            HandXorshift hand = new HandXorshift(11);
            hand.Next(); hand.Next();
            if ((uint)Random.seed != hand.x) return 2;

            Vector3 inside = Random.insideUnitSphere;
            if (Math.Sqrt(inside.x * inside.x + inside.y * inside.y + inside.z * inside.z) > 1.00001) return 3;
            hand.Next(); hand.Next(); hand.Next();
            if ((uint)Random.seed != hand.x) return 4;

            Vector2 circle = Random.insideUnitCircle;
            if (Math.Sqrt(circle.x * circle.x + circle.y * circle.y) > 1.00001) return 5;
            hand.Next(); hand.Next();
            if ((uint)Random.seed != hand.x) return 6;

            Quaternion uniform = Random.rotationUniform;
            double length = Math.Sqrt(uniform.x * uniform.x + uniform.y * uniform.y + uniform.z * uniform.z + uniform.w * uniform.w);
            if (Math.Abs(length - 1.0) > 1e-5 || uniform.w < 0) return 7;
            hand.Next(); hand.Next(); hand.Next();
            if ((uint)Random.seed != hand.x) return 8;

            Quaternion rotation = Random.rotation;
            length = Math.Sqrt(rotation.x * rotation.x + rotation.y * rotation.y + rotation.z * rotation.z + rotation.w * rotation.w);
            if (Math.Abs(length - 1.0) > 1e-5 || rotation.w < 0) return 9;
            hand.Next(); hand.Next(); hand.Next(); hand.Next();
            if ((uint)Random.seed != hand.x) return 10;

            // onUnitSphere's z is Range(-1, 1) = 1 - 2u of the first draw.
            Random.seed = 11;
            HandXorshift fresh = new HandXorshift(11);
            float z = Random.onUnitSphere.z;
            double u1 = fresh.Value();
            if (Math.Abs(z - (1.0 - 2.0 * u1)) > 1e-6) return 11;
            return 0;
        }
    }
}
