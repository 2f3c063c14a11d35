#pragma once

// Key editing above the curve types: keys added and moved with automatic
// tangents, tangent smoothing (plain, across a loop, per quaternion
// component), quaternion continuity, the shape-preserving key inside a
// segment, time ranges cut out of curves and clips, loops closed, and one
// component curve merged into a vector or quaternion curve.
//
// The forms for vector and quaternion curves work per component. A slope
// of +infinity marks a stepped segment. Every operation that changes keys
// leaves the curve's evaluation caches invalid. Nothing here logs; refusals
// answer -1 or false. Main thread (curves are not shared across threads).

#include "Runtime/Core/Math/AnimationCurve.h"

class AnimationClip;

// A key with zero slopes, then the slopes of it and its neighbours smoothed
// (weight 0); -1 and no change when a key has exactly that time.
int AddKeySmoothed(AnimationCurve& curve, float time, float value);
// Removes the key and adds `key` in its place, at its old time when the
// new time lies within 0.00001 of another key; the index it lands at.
int MoveKeyKeepingTimes(AnimationCurve& curve, int index, const Keyframe& key);
// Both slopes of key `index`: the segment slope at the ends, inside
// (1 - weight) / 2 of the next segment's slope plus (1 + weight) / 2 of the
// previous one's (a segment shorter than 0.00001 counts 0).
void SmoothKeyTangents(AnimationCurve& curve, int index, float weight);
void SmoothQuaternionKeyTangents(AnimationCurveQuat& curve, int index, float weight);
// As SmoothKeyTangents with the neighbours taken across the loop: key 0's
// previous key is key count - 2, the last key's next is key 1.
template <class T>
void SmoothLoopKeyTangents(AnimationCurveTpl<T>& curve, int index, float weight);
// Keys turned to one hemisphere (key 0 keeps its sign, every later key the
// sign nearer its predecessor), then every tangent smoothed.
void EnsureQuaternionContinuity(AnimationCurveQuat& curve);

// The key at `time` that leaves the segment's shape as it is (Hermite
// value and derivative); outside the segment the nearer end's value with
// zero slopes; a stepped component holds the left value with slope
// +infinity. Quaternion values are not normalised.
template <class T>
KeyframeTpl<T> InsertKeyInSegment(const KeyframeTpl<T>& left, const KeyframeTpl<T>& right, float time);
// The key nearest the time (the earlier one on a tie); the last key past
// the end.
template <class T>
int FindNearestKey(const AnimationCurveTpl<T>& curve, float time);
// The keys of [start, end] (clamped to the source's keys) into
// `destination`, shifted so that `start` becomes 0; false, destination
// unchanged, for fewer than two keys or a range shorter than 0.001.
template <class T>
bool CopyCurveRange(const AnimationCurveTpl<T>& source, AnimationCurveTpl<T>& destination, float start, float end);
// Every rotation, position, scale and float curve of the source cut to
// [start, end] and appended to the destination's lists (clamped infinity;
// with addLoopFrame closed into a loop one frame after the end); curves too
// short to cut, object-reference curves and events are left out.
void CopyClipRange(AnimationClip& source, AnimationClip& destination, float start, float end, bool addLoopFrame);
// A key at `time` repeating the first key, then the loop's ends smoothed
// (a quaternion end also brought to its neighbour's hemisphere).
template <class T>
void AddLoopKey(AnimationCurveTpl<T>& curve, float time);
// The float curve written into one component (0 x .. 3 w) of a vector or
// quaternion curve: keys added where either has them, the other
// components' shape kept.
template <class T>
void MergeComponentCurve(const AnimationCurve& component, int index, AnimationCurveTpl<T>& curve);
