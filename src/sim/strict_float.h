// The floating point the simulation is written for: IEEE 754 single and
// double precision evaluated as written, gradual underflow, round to nearest.
// Two clients reproduce each other's shots only under these conditions, so a
// build or a process that breaks them is stopped here rather than left to
// drift out of step with its opponent. Every header of the simulation
// includes this one.
#pragma once

// Compile time: options that let the compiler reorder or drop floating point
// operations change results between builds.
#if defined(__FAST_MATH__)
#error "the simulation must not be built with fast-math (-ffast-math, -Ofast): results would differ between clients"
#endif
#if defined(__FINITE_MATH_ONLY__) && __FINITE_MATH_ONLY__
#error "the simulation must not be built with -ffinite-math-only: its NaN and infinity checks would be removed"
#endif
#if defined(__ASSOCIATIVE_MATH__) || defined(__RECIPROCAL_MATH__) || defined(__NO_SIGNED_ZEROS__)
#error "the simulation must not be built with -fassociative-math, -freciprocal-math, -fno-signed-zeros or -funsafe-math-optimizations: the order of operations is part of the results"
#endif
#if defined(__FLT_EVAL_METHOD__) && __FLT_EVAL_METHOD__ != 0
#error "the simulation needs float arithmetic evaluated in float (FLT_EVAL_METHOD 0, e.g. SSE rather than x87)"
#endif

#include <string>

namespace qv::sim {

// What enforceStrictFloatEnvironment found on the calling thread and whether
// the environment is right now.
struct FloatEnvironmentCheck {
  bool flushToZeroWasOn = false;      // tiny results were flushed to zero
  bool denormalsAreZeroWasOn = false;  // tiny inputs were read as zero
  bool roundingWasOff = false;         // rounding was not to nearest
  bool strict = true;                  // after the call: gradual underflow and round to nearest
  bool changed() const { return flushToZeroWasOn || denormalsAreZeroWasOn || roundingWasOff; }
};

// Turns flush-to-zero and denormals-are-zero off and rounding to nearest on,
// for the calling thread (threads it starts later inherit the setting), and
// reports what it found. x86-64: the MXCSR register; AArch64: FPCR; other
// targets have nothing to change and report strict. Libraries built with
// fast-math may switch flush-to-zero on when they are loaded, so the shot
// runner calls this at the start of every shot as well.
FloatEnvironmentCheck enforceStrictFloatEnvironment();

// One line for the user: what was wrong and what was done, or why the
// simulation cannot run. Empty when nothing was wrong.
std::string describe(const FloatEnvironmentCheck& check);

}  // namespace qv::sim
