#include "fmath.h"

#include <cstdint>
#include <cstring>
#include <limits>

// Every function here is a fixed sequence of IEEE double operations (add,
// multiply, divide, sqrt), each correctly rounded on every conforming machine,
// so the results are the same bits everywhere. Working in double and rounding
// once to float keeps the float results within an ulp of the true values.

namespace qv::sim::fm {
namespace {

constexpr double HalfPi = 1.57079632679489661923;
// pi/2 split for Cody-Waite reduction: HalfPiHi has few significant bits so
// k * HalfPiHi is exact for the k that occur.
constexpr double HalfPiHi = 1.57079632673412561417e+00;  // 0x3FF921FB54400000
constexpr double HalfPiLo = 6.07710050650619224932e-11;  // pi/2 - HalfPiHi
constexpr double TwoOverPi = 0.63661977236758134308;

bool isNan(double x) { return x != x; }

double roundHalfAway(double x) {
  // Values here are small (|x| < 2^31); truncation through int64 is exact.
  const double r = static_cast<double>(static_cast<std::int64_t>(x < 0 ? x - 0.5 : x + 0.5));
  return r;
}

// sin and cos of r, |r| <= pi/4, by their Taylor series (to x^19 / x^18):
// the remainder is below 1e-19 on that interval.
double sinKernel(double r) {
  const double r2 = r * r;
  double p = -1.0 / 121645100408832000.0;  // -1/19!
  p = p * r2 + 1.0 / 355687428096000.0;    // 1/17!
  p = p * r2 - 1.0 / 1307674368000.0;      // -1/15!
  p = p * r2 + 1.0 / 6227020800.0;         // 1/13!
  p = p * r2 - 1.0 / 39916800.0;           // -1/11!
  p = p * r2 + 1.0 / 362880.0;             // 1/9!
  p = p * r2 - 1.0 / 5040.0;               // -1/7!
  p = p * r2 + 1.0 / 120.0;                // 1/5!
  p = p * r2 - 1.0 / 6.0;                  // -1/3!
  return r + r * r2 * p;
}

double cosKernel(double r) {
  const double r2 = r * r;
  double p = 1.0 / 6402373705728000.0;  // 1/18!
  p = p * r2 - 1.0 / 20922789888000.0;  // -1/16!
  p = p * r2 + 1.0 / 87178291200.0;     // 1/14!
  p = p * r2 - 1.0 / 479001600.0;       // -1/12!
  p = p * r2 + 1.0 / 3628800.0;         // 1/10!
  p = p * r2 - 1.0 / 40320.0;           // -1/8!
  p = p * r2 + 1.0 / 720.0;             // 1/6!
  p = p * r2 - 1.0 / 24.0;              // -1/4!
  p = p * r2 + 0.5;                     // 1/2!
  return 1.0 - r2 * p;
}

// Reduces x to r in [-pi/4, pi/4] with x = r + q * pi/2; returns q mod 4.
int reduce(double x, double& r) {
  const double k = roundHalfAway(x * TwoOverPi);
  r = (x - k * HalfPiHi) - k * HalfPiLo;
  const auto q = static_cast<std::int64_t>(k);
  return static_cast<int>(((q % 4) + 4) % 4);
}

// Arguments beyond this are not angles of the simulation; they are folded
// into range by repeated subtraction of 2pi-multiples in double, which is
// deterministic though not accurate.
constexpr double ReduceLimit = 1.0e9;

double foldLarge(double x) {
  constexpr double TwoPi = 6.28318530717958647692;
  const double turns = static_cast<double>(static_cast<std::int64_t>(x / TwoPi));
  return x - turns * TwoPi;
}

// asin(z) for |z| <= 0.5 by its series; 30 terms leave a remainder < 1e-19.
double asinSmall(double z) {
  const double z2 = z * z;
  double term = z;
  double sum = z;
  for (int n = 1; n < 30; ++n) {
    // term_n = term_{n-1} * z^2 * (2n-1)^2 / ((2n)(2n+1)) in the odd-power form
    const double a = static_cast<double>(2 * n - 1);
    term = term * z2 * a * a / (static_cast<double>(2 * n) * static_cast<double>(2 * n + 1));
    sum += term;
  }
  return sum;
}

}  // namespace

double sinD(double x) {
  if (isNan(x) || x - x != 0.0) return std::numeric_limits<double>::quiet_NaN();
  if (x > ReduceLimit || x < -ReduceLimit) x = foldLarge(x);
  double r;
  switch (reduce(x, r)) {
    case 0: return sinKernel(r);
    case 1: return cosKernel(r);
    case 2: return -sinKernel(r);
    default: return -cosKernel(r);
  }
}

double cosD(double x) {
  if (isNan(x) || x - x != 0.0) return std::numeric_limits<double>::quiet_NaN();
  if (x > ReduceLimit || x < -ReduceLimit) x = foldLarge(x);
  double r;
  switch (reduce(x, r)) {
    case 0: return cosKernel(r);
    case 1: return -sinKernel(r);
    case 2: return -cosKernel(r);
    default: return sinKernel(r);
  }
}

float sin(float x) { return static_cast<float>(sinD(static_cast<double>(x))); }
float cos(float x) { return static_cast<float>(cosD(static_cast<double>(x))); }

float acos(float xf) {
  double x = static_cast<double>(xf);
  if (isNan(x)) return std::numeric_limits<float>::quiet_NaN();
  if (x > 1.0) x = 1.0;
  if (x < -1.0) x = -1.0;
  double r;
  if (x <= 0.5 && x >= -0.5) {
    r = HalfPi - asinSmall(x);
  } else if (x > 0.5) {
    r = 2.0 * asinSmall(sqrt((1.0 - x) * 0.5));
  } else {
    r = Pi - 2.0 * asinSmall(sqrt((1.0 + x) * 0.5));
  }
  return static_cast<float>(r);
}

double log(double x) {
  if (isNan(x) || x < 0.0) return std::numeric_limits<double>::quiet_NaN();
  if (x == 0.0) return -std::numeric_limits<double>::infinity();
  if (x - x != 0.0) return x;  // +inf
  // x = m * 2^e with m in [sqrt(1/2), sqrt(2)).
  std::uint64_t bits;
  std::memcpy(&bits, &x, sizeof bits);
  int e = static_cast<int>((bits >> 52) & 0x7FF);
  if (e == 0) {  // subnormal: scale up first
    x *= 18014398509481984.0;  // 2^54
    std::memcpy(&bits, &x, sizeof bits);
    e = static_cast<int>((bits >> 52) & 0x7FF) - 54;
  }
  e -= 1023;
  bits = (bits & 0x000FFFFFFFFFFFFFull) | 0x3FF0000000000000ull;
  double m;
  std::memcpy(&m, &bits, sizeof m);
  if (m > 1.41421356237309504880) {
    m *= 0.5;
    e += 1;
  }
  // log(m) = 2 atanh(s), s = (m - 1) / (m + 1), |s| < 0.172.
  const double s = (m - 1.0) / (m + 1.0);
  const double s2 = s * s;
  double p = 0.0;
  for (int k = 27; k >= 1; k -= 2) p = p * s2 + 1.0 / static_cast<double>(k);
  const double logm = 2.0 * s * p;
  constexpr double Ln2Hi = 6.93147180369123816490e-01;
  constexpr double Ln2Lo = 1.90821492927058770002e-10;
  const double de = static_cast<double>(e);
  return de * Ln2Hi + (logm + de * Ln2Lo);
}

double exp(double x) {
  if (isNan(x)) return x;
  if (x > 709.0) return std::numeric_limits<double>::infinity();
  if (x < -745.0) return 0.0;
  constexpr double Ln2Hi = 6.93147180369123816490e-01;
  constexpr double Ln2Lo = 1.90821492927058770002e-10;
  constexpr double InvLn2 = 1.44269504088896338700;
  const double k = roundHalfAway(x * InvLn2);
  const double r = (x - k * Ln2Hi) - k * Ln2Lo;  // |r| <= ~0.347
  // Taylor series to r^20: remainder < 1e-20.
  double p = 1.0;
  for (int n = 20; n >= 1; --n) p = 1.0 + p * r / static_cast<double>(n);
  // Scale by 2^k in two halves so intermediate results stay normal.
  const auto ki = static_cast<int>(k);
  const int k1 = ki / 2;
  const int k2 = ki - k1;
  auto pow2 = [](int n) {
    const std::uint64_t b = static_cast<std::uint64_t>(n + 1023) << 52;
    double d;
    std::memcpy(&d, &b, sizeof d);
    return d;
  };
  return p * pow2(k1) * pow2(k2);
}

double pow(double base, double e) {
  if (base == 1.0 || e == 0.0) return 1.0;
  if (!(base > 0.0)) return std::numeric_limits<double>::quiet_NaN();
  return exp(e * log(base));
}

int truncToInt(double v) {
  if (isNan(v)) return 0;
  if (v >= 2147483647.0) return std::numeric_limits<int>::max();
  if (v <= -2147483648.0) return std::numeric_limits<int>::min();
  return static_cast<int>(v);
}

int truncToInt(float v) { return truncToInt(static_cast<double>(v)); }

}  // namespace qv::sim::fm
