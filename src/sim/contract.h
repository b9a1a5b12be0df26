// What two clients must compute identically, where the rules of the table
// leave room for more than one reading. Each choice is made once, here, with
// its reason; changing any of them changes the results of shots and splits
// clients of different versions. The functions that apply them cite the name.
#pragma once

namespace qv::sim::contract {

// AngleBias: angleOf adds 0.00001 to both components of a direction before
// taking arccos(x / length), so a zero vector has the angle of (1, 1), pi/4,
// not 0. The formula is what every client has always computed; the informal
// "a zero vector has angle 0" is only approximately true of it.
inline constexpr float AngleBias = 0.00001f;

// Arithmetic: all state and every stage of the step are IEEE 32-bit floats in
// the written order, with no fused multiply-add. sqrt is the IEEE correctly
// rounded square root. sin, cos, arccos and pow are our own (fmath.cpp):
// computed in IEEE double by fixed operation sequences, rounded once to float.

// RollingDrag: the absolute drag is formed once as float(decay * 0.01f) and
// applied as (vx / |v|) * drag, i.e. the factors are grouped as
// (vx / |v|) * (decay * 0.01), not ((vx / |v|) * decay) * 0.01.

// SlidingScale: when |v - spin| exceeds the sliding step, d is scaled as
// d * (slidingStep / |d|) (one division, then two multiplications).

// PerpendicularFoot: the nearest point of a segment AB to P is
// A + t (B - A) with t = ((P - A) . (B - A)) / |B - A|^2, all in float, then
// clamped to the end point whose x it passes (no segment here is vertical).

// SignedLineDistance: with m = (y2 - y1) / (x2 - x1 + 0.00001), the signed
// distance is (m (px - x1) - (py - y1)) / sqrt(m^2 + 1). Only its "< R" quick
// rejection is used, which any ball within R of the segment passes.

// JitterProduct: u(k) takes f = float(pow(seed * 20, e)) with
// e = 1.0f / float(k + 3) (one float division) and forms f * 10 000 000 in
// double, where it is exact (24 + 24 bits), so no digit of f is lost before
// trunc and mod 10 000. u = float(m) / 10000.0f.

// Hundredths: positions are reduced to the nearest hundredth with ties
// (x.xx5 exactly, e.g. 0.125) rounded away from zero, decided on the exact
// binary value: float * 100 is exact in double. The reduced value is the
// float nearest to m / 100 (float(double(m) / 100.0) is that float: m / 100
// is never close enough to a float midpoint for the double step to matter).

// Checksum: the position checksum is the exact sum of the hundredths of every
// x and y of the balls in play (64-bit integers), so it is exact whatever the
// number of balls; it is shown with two decimals and "." as separator.

// ShotTextBounds: the shot-text reader accumulates digits of each field
// and skips every character that is neither a digit nor '.'; a field stops
// growing at 9 digits' worth (999 999 999) so no value overflows. Fields that
// are missing read as 0, except the spin point, which reads as the centre of
// the spin selector. Power above 95 reads as 95: no client can produce more
// and a larger value only makes shots that take forever to come to rest.
inline constexpr int ShotFieldMax = 999'999'999;
inline constexpr int MaxPower = 95;

// SpinReach: the length |spin point - centre| that sets the amount of spin is
// capped at the spin selector's radius (20): a point outside the selector is
// read as the point on its rim in the same direction (the angle is kept).
// Local input never leaves the selector.

// NoDirection: a stroke whose aim point equals the cue ball's position has no
// direction; the cue ball then gets neither velocity nor spin (it counts as a
// shot with power: the rules see no contact).

// StepCap: a shot that has not come to rest after this many steps is stopped
// as if aborted (balls stop where they are). A full-power break needs about
// ten thousand, so real shots never reach it; it bounds hostile input.
inline constexpr int MaxShotSteps = 400'000;

}  // namespace qv::sim::contract
