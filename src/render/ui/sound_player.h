// Plays the game's sound effects without ever blocking the shot loop.
//
// The player decides whether a sound starts (the sounds setting, the speed
// calibration, the rate limit of text::SoundGate) and hands the ones that do
// to a SoundSink. The program's sink, EffectSoundSink, plays them through
// QSoundEffect; tests put a recording sink in its place.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTemporaryDir>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>

#include "files/settings.h"
#include "text/sounds.h"

class QSoundEffect;

namespace qv::render {

// Where started sounds go.
class SoundSink {
 public:
  virtual ~SoundSink() = default;
  // Starts sound `id` (one of text::SoundIds) at `volume` (0..1) without
  // waiting; a new sound replaces one still playing.
  virtual void start(int id, float volume) = 0;
  // False when nothing can be heard (no output device, sounds not prepared).
  virtual bool available() const = 0;
};

// The sixteen sounds are synthesised at start (text/sounds.h) and written once
// as WAVE files into a private temporary folder, from which one QSoundEffect
// per sound preloads them; start() then only starts an effect that is already
// in memory. With no audio output device the sink stays silent and creates
// nothing.
class EffectSoundSink : public QObject, public SoundSink {
  Q_OBJECT
 public:
  explicit EffectSoundSink(QObject* parent = nullptr);
  ~EffectSoundSink() override;
  void start(int id, float volume) override;
  bool available() const override { return !effects_.empty(); }

 private:
  std::unique_ptr<QTemporaryDir> folder_;
  std::map<int, QSoundEffect*> effects_;  // children of this object
  QSoundEffect* playing_ = nullptr;
};

class SoundPlayer {
 public:
  // Every sound plays at full volume.
  static constexpr float Volume = 1.0f;

  // `settings` is read at every play, so unticking the sounds takes effect at
  // once. The sounds go to an EffectSoundSink.
  explicit SoundPlayer(const files::Settings& settings);
  ~SoundPlayer();

  // Starts sound `id` (101..105, 200, 301..305, 401..405) unless the sounds
  // are off, the speed calibration runs or the rate limit holds it back.
  // Class-0 ids (100, 300, 400) play nothing but still move the rate limit.
  void play(int id);

  void setCalibrationMode(bool running) { calibration_ = running; }

  // Replaces where the sounds go (tests record them).
  void setSink(std::unique_ptr<SoundSink> sink);
  SoundSink& sink() { return *sink_; }
  // Replaces the millisecond clock of the rate limit (tests step it by hand).
  void setClock(std::function<std::int64_t()> nowMs);

  // False when there is no output device or the sounds could not be prepared.
  bool available() const { return sink_->available(); }

 private:
  const files::Settings& settings_;
  bool calibration_ = false;
  text::SoundGate gate_;
  QElapsedTimer elapsed_;
  std::function<std::int64_t()> now_;
  std::unique_ptr<SoundSink> sink_;
};

}  // namespace qv::render
