#include "sounds.h"

#include <algorithm>
#include <cmath>

namespace qv::text {

namespace {

constexpr double Pi = 3.14159265358979323846;
constexpr double Rate = SoundSampleRate;

// A small deterministic noise source: the same bytes on every machine.
class Noise {
 public:
  explicit Noise(std::uint32_t seed) : state_(seed ? seed : 0x9E3779B9u) {}
  double next() {  // uniform in [-1, 1)
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return static_cast<double>(state_ & 0xFFFFFFu) / 8388608.0 - 1.0;
  }
  double between(double lo, double hi) { return lo + (hi - lo) * (next() + 1.0) / 2.0; }

 private:
  std::uint32_t state_;
};

using Samples = std::vector<double>;

std::size_t sampleAt(double seconds) { return static_cast<std::size_t>(std::max(0.0, seconds) * Rate); }

// A struck resonance: a decaying sine with a 0.3 ms attack so it does not click.
void addMode(Samples& s, double start, double frequency, double decay, double amplitude) {
  const std::size_t first = sampleAt(start);
  const std::size_t last = std::min(s.size(), first + sampleAt(decay * 7.0));
  for (std::size_t i = first; i < last; ++i) {
    const double t = static_cast<double>(i - first) / Rate;
    const double attack = std::min(1.0, t / 0.0003);
    s[i] += amplitude * attack * std::exp(-t / decay) * std::sin(2.0 * Pi * frequency * t);
  }
}

// A decaying noise burst through a one-pole low-pass (smoothing 0 = white,
// near 1 = dull rumble).
void addNoise(Samples& s, Noise& noise, double start, double decay, double amplitude, double smoothing) {
  const std::size_t first = sampleAt(start);
  const std::size_t last = std::min(s.size(), first + sampleAt(decay * 7.0));
  double filtered = 0.0;
  // The low-pass loses level as it smooths; give it back.
  const double gain = 1.0 / std::sqrt(std::max(1.0 - smoothing, 1e-3));
  for (std::size_t i = first; i < last; ++i) {
    const double t = static_cast<double>(i - first) / Rate;
    filtered = smoothing * filtered + (1.0 - smoothing) * noise.next();
    s[i] += amplitude * gain * std::exp(-t / decay) * filtered;
  }
}

// A low thud whose pitch sinks as it dies away, like a soft body hit.
void addThud(Samples& s, double start, double frequency, double decay, double amplitude) {
  const std::size_t first = sampleAt(start);
  const std::size_t last = std::min(s.size(), first + sampleAt(decay * 6.0));
  double phase = 0.0;
  for (std::size_t i = first; i < last; ++i) {
    const double t = static_cast<double>(i - first) / Rate;
    const double f = frequency * (0.75 + 0.25 * std::exp(-t / (decay * 0.5)));
    phase += 2.0 * Pi * f / Rate;
    const double attack = std::min(1.0, t / 0.001);
    s[i] += amplitude * attack * std::exp(-t / decay) * std::sin(phase);
  }
}

// Two hard resin balls: a bright, very short click; harder hits ring higher.
Samples ballClick(int strength, Noise& noise) {
  Samples s(sampleAt(0.075), 0.0);
  const double bright = 0.45 + 0.14 * strength;
  addMode(s, 0.0, 2450.0, 0.0090, 1.0);
  addMode(s, 0.0, 3930.0, 0.0062, 0.75 * bright);
  addMode(s, 0.0, 5610.0, 0.0041, 0.55 * bright * bright);
  addMode(s, 0.0, 7380.0, 0.0028, 0.35 * bright * bright);
  addNoise(s, noise, 0.0, 0.0007, 0.5 * bright, 0.1);
  return s;
}

// The leather tip on the cue ball: a rounder "tock" with a woody body.
Samples cueStrike(int strength, Noise& noise) {
  Samples s(sampleAt(0.13), 0.0);
  const double bright = 0.5 + 0.12 * strength;
  addMode(s, 0.0, 1180.0, 0.013, 1.0);
  addMode(s, 0.0, 640.0, 0.022, 0.8);
  addMode(s, 0.0, 2480.0, 0.006, 0.45 * bright);
  addThud(s, 0.0, 190.0, 0.018, 0.5);
  addNoise(s, noise, 0.0, 0.0025, 0.6 * bright, 0.55);
  return s;
}

// A ball on the rubber cushion or a jaw: a dull thump, a little click when hard.
Samples cushionThump(int strength, Noise& noise) {
  Samples s(sampleAt(0.17), 0.0);
  addThud(s, 0.0, 150.0, 0.034, 1.0);
  addThud(s, 0.0, 270.0, 0.020, 0.55);
  addNoise(s, noise, 0.0, 0.010, 0.55, 0.85);
  addMode(s, 0.0, 1850.0, 0.004, 0.06 * strength);
  return s;
}

// A ball dropping into a pocket: it strikes the pocket's leather, rattles
// against the balls already there and rolls to a stop with a final knock.
Samples pocketDrop(Noise& noise) {
  Samples s(sampleAt(0.78), 0.0);
  addThud(s, 0.0, 115.0, 0.060, 1.0);
  addNoise(s, noise, 0.0, 0.018, 0.5, 0.9);
  addMode(s, 0.0, 2700.0, 0.006, 0.45);
  const double rattle[] = {0.062, 0.108, 0.150, 0.196, 0.251, 0.318, 0.392};
  double level = 0.55;
  for (double at : rattle) {
    const double f = noise.between(2100.0, 3400.0);
    addMode(s, at, f, 0.0055, level);
    addMode(s, at, f * noise.between(1.55, 1.7), 0.0035, level * 0.5);
    addThud(s, at, noise.between(160.0, 230.0), 0.015, level * 0.45);
    level *= 0.78;
  }
  // Rolling down the return channel, then the knock against the other balls.
  const std::size_t rollFrom = sampleAt(0.20), rollTo = std::min(s.size(), sampleAt(0.74));
  double filtered = 0.0;
  for (std::size_t i = rollFrom; i < rollTo; ++i) {
    const double t = static_cast<double>(i - rollFrom) / Rate;
    filtered = 0.985 * filtered + 0.015 * noise.next();
    const double swell = std::sin(Pi * std::min(1.0, t / 0.54));
    const double wobble = 0.75 + 0.25 * std::sin(2.0 * Pi * 23.0 * t);
    s[i] += 3.2 * swell * wobble * filtered;
  }
  addThud(s, 0.47, 95.0, 0.05, 0.75);
  addMode(s, 0.47, 2250.0, 0.005, 0.3);
  return s;
}

// Peak level of each strength class and of the pocket sound.
double peakLevel(int id) {
  static constexpr double Class[6] = {0.0, 0.16, 0.28, 0.45, 0.66, 0.90};
  if (id == PocketSoundId) return 0.80;
  return Class[id % 100];
}

void putLe(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>((value >> (8 * i)) & 0xFFu));
}

std::vector<std::uint8_t> wave(const Samples& samples, double peak) {
  double loudest = 0.0;
  for (double v : samples) loudest = std::max(loudest, std::abs(v));
  const double scale = loudest > 0.0 ? peak * 32767.0 / loudest : 0.0;
  const auto dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
  std::vector<std::uint8_t> out;
  out.reserve(44 + dataBytes);
  out.insert(out.end(), {'R', 'I', 'F', 'F'});
  putLe(out, 36 + dataBytes, 4);
  out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  putLe(out, 16, 4);                      // fmt chunk size
  putLe(out, 1, 2);                       // PCM
  putLe(out, 1, 2);                       // mono
  putLe(out, SoundSampleRate, 4);
  putLe(out, SoundSampleRate * 2, 4);     // bytes per second
  putLe(out, 2, 2);                       // block align
  putLe(out, 16, 2);                      // bits per sample
  out.insert(out.end(), {'d', 'a', 't', 'a'});
  putLe(out, dataBytes, 4);
  // The last 3 ms fade out so the sound ends without a click.
  const std::size_t fade = std::min(samples.size(), sampleAt(0.003));
  for (std::size_t i = 0; i < samples.size(); ++i) {
    double v = samples[i] * scale;
    const std::size_t left = samples.size() - i;
    if (left <= fade) v *= static_cast<double>(left - 1) / static_cast<double>(fade);
    const auto pcm = static_cast<std::int16_t>(std::lround(std::clamp(v, -32767.0, 32767.0)));
    putLe(out, static_cast<std::uint16_t>(pcm), 2);
  }
  return out;
}

}  // namespace

bool hasSound(int id) { return std::find(SoundIds.begin(), SoundIds.end(), id) != SoundIds.end(); }

std::vector<std::uint8_t> synthesiseSound(int id) {
  if (!hasSound(id)) return {};
  Noise noise(static_cast<std::uint32_t>(id) * 2654435761u);
  const int strength = id % 100;
  switch (id / 100) {
    case 1: return wave(ballClick(strength, noise), peakLevel(id));
    case 2: return wave(pocketDrop(noise), peakLevel(id));
    case 3: return wave(cueStrike(strength, noise), peakLevel(id));
    default: return wave(cushionThump(strength, noise), peakLevel(id));
  }
}

bool SoundGate::admit(int id, std::int64_t nowMs) {
  if (muted_) return false;
  const bool pocket = id >= 200 && id <= 299;
  if (!pocket && nowMs <= blockedUntil_) return false;
  blockedUntil_ = nowMs + (id == PocketSoundId ? PocketBlockMs : OtherBlockMs);
  return true;
}

}  // namespace qv::text
