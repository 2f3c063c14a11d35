#pragma once

// The clip compiler: turns the legacy curves of an AnimationClip into the
// compiled form an animator plays, the ClipMuscleConstant in the clip's own
// allocator and the bindings of its curves, for the data-folder writer and
// for tests that need compiled clips.
//
// What it makes, curve by curve (a transform's position or scale is three
// curves, its rotation four, every float or object-reference curve one):
// - A binding whose every key holds one value with flat (or stepped)
//   tangents goes to the constant part.
// - Every other binding goes to the key stream, or with `dense` to the dense
//   part, sampled at the clip's sample rate from its start to its stop time
//   (the last frame at or past the stop).
// - The key stream holds, for each curve, one cubic per key segment from
//   its left key's time on (the segment's Hermite form expanded in
//   u = t - key time), a key holding the first value from the clip's start
//   when the curve starts later, a key holding the last value from its last
//   key on, and, last of all, a frame of no keys at +infinity, past every
//   time a sampler reaches.
// - Object-reference curves are stepped: their values are indices into the
//   clip's object table (pptrCurveMapping), one entry per distinct object.
// - Bindings: transforms by path hash with attribute 1, 2 or 3; float curves
//   through the custom binding handler of their class that accepts the
//   attribute (blend shapes, material properties, a script's enabled flag,
//   sprites, material references), else as a field by the hash of its
//   attribute; curves of class 21 (a renderer's material) bind to the
//   renderer (25). Object-reference curves need a handler.
// - The value descriptor has one float entry per curve, the first of a
//   transform's curves carrying "PositionX", "QuaternionX" or "ScaleX" as its
//   kind and the others the next named values; each curve's start and stop
//   value; the clip's range as start and stop time; every humanoid index -1.
//
// The clip keeps its legacy curves unless `keepLegacyCurves` is false; its
// type becomes `animationType`. Main thread (the binding registry).

#include <string>

class AnimationClip;

struct ClipCompilerSettings
{
    bool dense = false;
    bool loopTime = false;
    int animationType = 2;
    bool keepLegacyCurves = true;
};

// False, with the reason, when a curve cannot be bound (an object-reference
// curve no handler takes); the clip is then unchanged.
bool CompileAnimationClip(AnimationClip& clip, const ClipCompilerSettings& settings, std::string& error);
