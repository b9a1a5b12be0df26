/*
 * Puts the calling thread's floating point control register into the mode the shots depend on, and
 * words the outcome for the user. The target architecture selects one of three definitions of
 * enforceStrictFloatEnvironment. The two with a register to manage record the offending bits,
 * clear them if needed and read the register back. describe works only from the resulting record,
 * so it can be called later or on another thread.
 */
#include "strict_float.h"

#if defined(__x86_64__) || defined(_M_X64)
#include <xmmintrin.h>
#endif

namespace qv::sim {

#if defined(__x86_64__) || defined(_M_X64)

namespace {
constexpr unsigned FlushToZeroBit = 1u << 15;     // MXCSR.FTZ
constexpr unsigned DenormalsAreZeroBit = 1u << 6;  // MXCSR.DAZ
constexpr unsigned RoundingBits = 3u << 13;        // MXCSR.RC, 00 = to nearest
}  // namespace

FloatEnvironmentCheck enforceStrictFloatEnvironment() {
  FloatEnvironmentCheck c;
  const unsigned before = _mm_getcsr();
  c.flushToZeroWasOn = (before & FlushToZeroBit) != 0;
  c.denormalsAreZeroWasOn = (before & DenormalsAreZeroBit) != 0;
  c.roundingWasOff = (before & RoundingBits) != 0;
  // The write is skipped when nothing differs, and the inverted mask leaves the register's other
  // bits as they were.
  if (c.changed()) _mm_setcsr(before & ~(FlushToZeroBit | DenormalsAreZeroBit | RoundingBits));
  // Read back instead of assumed: strict is true only if the register really holds zeros in these
  // bits.
  c.strict = (_mm_getcsr() & (FlushToZeroBit | DenormalsAreZeroBit | RoundingBits)) == 0;
  return c;
}

#elif defined(__aarch64__)

namespace {
constexpr unsigned long FlushToZeroBit = 1ul << 24;  // FPCR.FZ (inputs and outputs)
constexpr unsigned long RoundingBits = 3ul << 22;    // FPCR.RMode, 00 = to nearest

unsigned long readFpcr() {
  unsigned long v;
  __asm__ __volatile__("mrs %0, fpcr" : "=r"(v));
  return v;
}
void writeFpcr(unsigned long v) { __asm__ __volatile__("msr fpcr, %0" : : "r"(v)); }
}  // namespace

FloatEnvironmentCheck enforceStrictFloatEnvironment() {
  FloatEnvironmentCheck c;
  const unsigned long before = readFpcr();
  // FZ covers inputs as well as outputs here, so denormalsAreZeroWasOn keeps its default of false
  // on this target.
  c.flushToZeroWasOn = (before & FlushToZeroBit) != 0;
  c.roundingWasOff = (before & RoundingBits) != 0;
  if (c.changed()) writeFpcr(before & ~(FlushToZeroBit | RoundingBits));
  c.strict = (readFpcr() & (FlushToZeroBit | RoundingBits)) == 0;
  return c;
}

#else

// The default record has no findings and strict set, which describe turns into an empty string.
FloatEnvironmentCheck enforceStrictFloatEnvironment() { return {}; }

#endif

std::string describe(const FloatEnvironmentCheck& c) {
  if (!c.changed() && c.strict) return {};
  std::string what;
  auto add = [&](const char* s) {
    if (!what.empty()) what += ", ";
    what += s;
  };
  if (c.flushToZeroWasOn) add("flush-to-zero was on");
  if (c.denormalsAreZeroWasOn) add("denormals-are-zero was on");
  if (c.roundingWasOff) add("rounding was not to nearest");
  if (!c.strict)
    return "the processor's floating point mode cannot be set to IEEE gradual underflow and rounding to nearest" +
           (what.empty() ? std::string{} : " (" + what + ")") + "; shots would not match other clients";
  return what + "; set back to IEEE gradual underflow and rounding to nearest";
}

}  // namespace qv::sim
