// Plays the game's sound effects without ever blocking the shot loop.
//
// The sixteen sounds are synthesised at start (text/sounds.h) and written once
// as WAVE files into a private temporary folder, from which one QSoundEffect
// per sound preloads them; play() then only starts an effect that is already
// in memory. A new sound stops the one still playing. With no audio output
// device the player stays silent and creates nothing.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTemporaryDir>
#include <map>
#include <memory>

#include "files/settings.h"
#include "text/sounds.h"

class QSoundEffect;

namespace qv::render {

class SoundPlayer : public QObject {
  Q_OBJECT
 public:
  // `settings` is read at every play, so unticking the sounds takes effect at once.
  explicit SoundPlayer(const files::Settings& settings, QObject* parent = nullptr);
  ~SoundPlayer() override;

  // Starts sound `id` (101..105, 200, 301..305, 401..405) unless the sounds
  // are off, the speed calibration runs or the rate limit holds it back.
  void play(int id);

  void setCalibrationMode(bool running) { calibration_ = running; }

  // False when there is no output device or the sounds could not be prepared.
  bool available() const { return !effects_.empty(); }
  // The id of the sound last started, 0 before any (for tests and the debug panel).
  int lastStarted() const { return lastStarted_; }

 private:
  const files::Settings& settings_;
  bool calibration_ = false;
  text::SoundGate gate_;
  QElapsedTimer clock_;
  std::unique_ptr<QTemporaryDir> folder_;
  std::map<int, QSoundEffect*> effects_;  // children of this object
  QSoundEffect* playing_ = nullptr;
  int lastStarted_ = 0;
};

}  // namespace qv::render
