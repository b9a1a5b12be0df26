// The simulation's own elementary functions. Results depend only on IEEE
// arithmetic, never on the platform's maths library, so two clients built by
// different compilers or C libraries compute identical values.
#pragma once

#include "strict_float.h"

namespace qv::sim::fm {

inline constexpr double Pi = 3.14159265358979323846;
inline constexpr float PiF = 3.14159265358979323846f;
inline constexpr float TwoPiF = 6.28318530717958647692f;

// Correctly rounded by IEEE 754 on every conforming machine.
inline float sqrt(float x) { return __builtin_sqrtf(x); }
inline double sqrt(double x) { return __builtin_sqrt(x); }

float sin(float x);
float cos(float x);
float acos(float x);  // argument clamped into [-1, 1]; NaN gives NaN

double sinD(double x);
double cosD(double x);
double log(double x);   // natural logarithm, x > 0
double exp(double x);
double pow(double base, double e);  // base > 0

// Truncation towards zero, saturating at the int range; NaN gives 0.
int truncToInt(float v);
int truncToInt(double v);

}  // namespace qv::sim::fm
