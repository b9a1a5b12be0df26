// The game's sound effects, synthesised by our own code as 16-bit mono PCM
// WAVE files, and the rate limit that keeps a burst of contacts in one
// simulation step from piling up sounds. Pure C++: no Qt, no clock, no I/O.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace qv::text {

// The sixteen sounds: ball-to-ball impact 101..105, pocket drop 200, cue
// strike 301..305, cushion or jaw 401..405 (classes 1 softest .. 5 hardest).
// Ids 100, 300 and 400 (class 0) have no sound.
inline constexpr std::array<int, 16> SoundIds = {101, 102, 103, 104, 105, 200, 301, 302,
                                                 303, 304, 305, 401, 402, 403, 404, 405};
inline constexpr int PocketSoundId = 200;
inline constexpr int SoundSampleRate = 44100;

bool hasSound(int id);

// The complete WAVE file of a sound ("RIFF" header, one "fmt " and one "data"
// chunk); empty for an id without a sound. Deterministic.
std::vector<std::uint8_t> synthesiseSound(int id);

// The start-of-sound rule. Sounds of the 200s are never held back; any other
// sound is held back until the blocking time has passed. Every admitted id
// moves the blocking time: 90 ms on for the pocket sound, 30 ms for every
// other id, including the silent class-0 ids. While muted nothing is admitted
// and the blocking time stays as it was.
class SoundGate {
 public:
  static constexpr std::int64_t PocketBlockMs = 90;
  static constexpr std::int64_t OtherBlockMs = 30;

  // True when the sound `id` may start at `nowMs` (any steady millisecond clock).
  bool admit(int id, std::int64_t nowMs);

  void setMuted(bool muted) { muted_ = muted; }
  bool muted() const { return muted_; }

 private:
  // No blocking before the first sound, whatever the clock's origin.
  std::int64_t blockedUntil_ = INT64_MIN;
  bool muted_ = false;
};

}  // namespace qv::text
