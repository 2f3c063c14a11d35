// The older particle components as scripts meet them.
using System;
using KavioEngine;
using Object = KavioEngine.Object;

namespace RenderTests
{
    public static class LegacyParticleChecks
    {
        // Negative sizes, energies and rates read back as 0; the angular
        // velocity is kept as given; emission stops at 16,250 particles and a
        // single emitted particle's rotation is stored in radians.
        public static string Emitter()
        {
            Checks check = new Checks();
            GameObject holder = new GameObject("Sparks");
            ParticleEmitter emitter = holder.AddComponent<EllipsoidParticleEmitter>();
            check.That(emitter.minSize == 0.1f && emitter.maxEnergy == 3 && emitter.emit, "defaults");
            emitter.minSize = -2;
            emitter.rndAngularVelocity = -5;
            emitter.angularVelocity = -5;
            emitter.maxEmission = -1;
            check.That(emitter.minSize == 0, "minSize -2 reads 0");
            check.That(emitter.rndAngularVelocity == 0, "rndAngularVelocity -5 reads 0");
            check.That(emitter.angularVelocity == -5, "angularVelocity -5 kept");
            check.That(emitter.maxEmission == 0, "maxEmission -1 reads 0");
            emitter.emit = false;
            emitter.Emit(16200);
            check.That(emitter.particleCount == 16200, "16200 emitted");
            emitter.Emit(100);
            check.That(emitter.particleCount == 16250, "capped at 16250: " + emitter.particleCount);
            emitter.Emit(new Vector3(1, 2, 3), Vector3.zero, 1, 1, Color.white, 180, 0);
            check.That(emitter.particleCount == 16250, "no single particle past the cap");
            emitter.ClearParticles();
            check.That(emitter.particleCount == 0, "cleared");
            emitter.Emit(-4);
            check.That(emitter.particleCount == 0, "a negative count emits nothing");
            emitter.Emit(new Vector3(1, 2, 3), Vector3.zero, 1, 1, Color.white, 180, 0);
            check.That(emitter.particleCount == 1, "one emitted");
            Particle[] read = emitter.particles;
            check.That(read.Length == 1 && read[0].position == new Vector3(1, 2, 3), "read back");
            check.That(Mathf.Abs(read[0].rotation - 180) < 0.001f, "rotation 180 degrees: " + read[0].rotation);
            read[0].energy = 2;
            read[0].startEnergy = 1;
            emitter.particles = new Particle[] {read[0], new Particle()};
            Particle[] written = emitter.particles;
            check.That(written.Length == 1, "the spent particle is dropped");
            check.That(written[0].startEnergy == 2, "start energy raised to the energy");
            emitter.particles = null;
            check.That(emitter.particleCount == 0, "a null array empties");
            Object.DestroyImmediate(holder);
            check.Raises(() => { float unused = emitter.minSize; }, "System.NullReferenceException: ", "destroyed");
            return check.Failures;
        }

        // Five colours or nothing: the text of the refusal begins with a space.
        public static string Animator()
        {
            Checks check = new Checks();
            GameObject holder = new GameObject("Animated");
            ParticleAnimator animator = holder.AddComponent<ParticleAnimator>();
            check.That(animator.damping == 1 && animator.doesAnimateColor && !animator.autodestruct, "defaults");
            animator.damping = 3;
            check.That(animator.damping == 3, "damping stored unclamped");
            animator.autodestruct = true;
            check.That(animator.autodestruct, "autodestruct");
            check.Raises(() => { animator.colorAnimation = new Color[4]; },
                         "KavioEngine.KavioException:  Array needs to contain exactly 5 Colors for colorAnimation.", "four colours");
            check.Raises(() => { animator.colorAnimation = null; }, "System.NullReferenceException: (null)", "null colours");
            Color[] keys = animator.colorAnimation;
            check.That(keys.Length == 5 && keys[0].a == 10 / 255f && keys[2].a == 1, "default keys");
            keys[1] = new Color(2, -1, 0.5f, 1);
            animator.colorAnimation = keys;
            Color stored = animator.colorAnimation[1];
            check.That(stored.r == 1 && stored.g == 0 && stored.b == 128 / 255f && stored.a == 1, "clamped into bytes");
            Object.DestroyImmediate(holder);
            return check.Failures;
        }

        // The tile counts keep at least one tile and rebuild the table, which
        // a script may replace; cycles keep no negative value.
        public static string Renderer()
        {
            Checks check = new Checks();
            GameObject holder = new GameObject("Drawn");
            ParticleRenderer renderer = holder.AddComponent<ParticleRenderer>();
            check.That(renderer.maxParticleSize == 0.25f && renderer.lengthScale == 2 && renderer.uvAnimationXTile == 1,
                       "defaults");
            check.That(renderer.uvTiles.Length == 0, "one tile: no table");
            renderer.particleRenderMode = 7;
            renderer.maxParticleSize = -1;
            check.That(renderer.particleRenderMode == 7 && renderer.maxParticleSize == -1, "stored unchanged");
            renderer.uvAnimationXTile = 4;
            renderer.uvAnimationYTile = 2;
            Rect[] tiles = renderer.uvTiles;
            check.That(tiles.Length == 8, "4 x 2 tiles: " + tiles.Length);
            check.That(tiles[0].x == 0 && tiles[0].y == 0.5f && tiles[0].width == 0.25f && tiles[0].height == 0.5f,
                       "tile 0 at the top left: " + tiles[0]);
            renderer.uvAnimationXTile = -3;
            check.That(renderer.uvAnimationXTile == 1 && renderer.uvTiles.Length == 2, "below 1 becomes 1");
            renderer.uvAnimationCycles = -2;
            check.That(renderer.uvAnimationCycles == 0, "negative cycles read 0");
            renderer.uvTiles = new Rect[] {new Rect(0.5f, 0.5f, 0.5f, 0.5f)};
            check.That(renderer.uvTiles.Length == 1 && renderer.uvTiles[0].x == 0.5f, "tiles replaced");
            check.Raises(() => { renderer.uvTiles = null; }, "System.NullReferenceException: (null)", "null tiles");
            Object.DestroyImmediate(holder);
            check.Raises(() => { float unused = renderer.lengthScale; }, "System.NullReferenceException: ", "destroyed");
            return check.Failures;
        }
    }
}
