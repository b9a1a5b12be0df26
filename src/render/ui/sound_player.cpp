#include "sound_player.h"

#include <QAudioDevice>
#include <QFile>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QUrl>

namespace qv::render {

SoundPlayer::SoundPlayer(const files::Settings& settings, QObject* parent) : QObject(parent), settings_(settings) {
  clock_.start();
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
    file.close();
    auto* effect = new QSoundEffect(this);
    effect->setSource(QUrl::fromLocalFile(path));  // loads in the background
    effects_[id] = effect;
  }
}

SoundPlayer::~SoundPlayer() = default;

void SoundPlayer::play(int id) {
  gate_.setMuted(settings_.soundOn == 0 || calibration_);
  if (!gate_.admit(id, clock_.elapsed())) return;
  const auto found = effects_.find(id);
  if (found == effects_.end()) return;  // class 0, or no device
  if (playing_ && playing_->isPlaying()) playing_->stop();
  playing_ = found->second;
  playing_->play();
  lastStarted_ = id;
}

}  // namespace qv::render
