/*
 * Turns a sound id into playback: the player asks the gate whether the sound may start, then hands
 * it to the sink, which looks up the prepared effect and starts it. The effects are built once in
 * the sink's constructor, so playing does no file work itself. A null sink or clock is ignored,
 * which keeps the defaults from the player's constructor in place.
 */
#include "sound_player.h"

#include <QAudioDevice>
#include <QFile>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QUrl>

namespace qv::render {

EffectSoundSink::EffectSoundSink(QObject* parent) : QObject(parent) {
  if (QMediaDevices::audioOutputs().isEmpty()) return;  // no device: silently no sound
  folder_ = std::make_unique<QTemporaryDir>();
  if (!folder_->isValid()) return;
  for (int id : text::SoundIds) {
    const std::vector<std::uint8_t> bytes = text::synthesiseSound(id);
    const QString path = folder_->filePath(QStringLiteral("%1.wav").arg(id));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size())) !=
            static_cast<qint64>(bytes.size()))
      continue;  // that one sound stays silent
    // Flushes the buffered bytes, so the effect finds a complete file when it opens the path.
    file.close();
    auto* effect = new QSoundEffect(this);
    effect->setSource(QUrl::fromLocalFile(path));  // loads in the background
    effects_[id] = effect;
  }
}

EffectSoundSink::~EffectSoundSink() = default;

void EffectSoundSink::start(int id, float volume) {
  const auto found = effects_.find(id);
  if (found == effects_.end()) return;
  if (playing_ && playing_->isPlaying()) playing_->stop();
  playing_ = found->second;
  playing_->setVolume(volume);
  playing_->play();
}

SoundPlayer::SoundPlayer(const files::Settings& settings)
    : settings_(settings), sink_(std::make_unique<EffectSoundSink>()) {
  elapsed_.start();
  now_ = [this] { return static_cast<std::int64_t>(elapsed_.elapsed()); };
}

SoundPlayer::~SoundPlayer() = default;

void SoundPlayer::setSink(std::unique_ptr<SoundSink> sink) {
  if (sink) sink_ = std::move(sink);
}

void SoundPlayer::setClock(std::function<std::int64_t()> nowMs) {
  if (nowMs) now_ = std::move(nowMs);
}

void SoundPlayer::play(int id) {
  // Refreshed at each call, before the gate is asked, so a changed setting or calibration state
  // counts for this very sound.
  gate_.setMuted(settings_.soundOn == 0 || calibration_);
  if (!gate_.admit(id, now_())) return;
  if (text::hasSound(id)) sink_->start(id, Volume);
}

}  // namespace qv::render
