#include "render/ui/sound_player.h"

#include <QAudioDevice>
#include <QCoreApplication>
#include <QMediaDevices>
#include <gtest/gtest.h>

namespace qv::render {
namespace {

// The player is built on whatever audio the machine has (test machines
// usually have none) and must never fail because of it.
TEST(SoundPlayer, PlaysOrStaysSilentAndObeysTheSetting) {
  files::Settings settings;
  settings.soundOn = 0;
  SoundPlayer player(settings);
  EXPECT_EQ(player.available(), !QMediaDevices::audioOutputs().isEmpty());
  player.play(103);
  EXPECT_EQ(player.lastStarted(), 0);  // sounds off

  settings.soundOn = 1;
  player.setCalibrationMode(true);
  player.play(104);
  EXPECT_EQ(player.lastStarted(), 0);  // calibration runs
  player.setCalibrationMode(false);

  player.play(100);  // class 0: nothing to play
  EXPECT_EQ(player.lastStarted(), 0);
  player.play(200);
  EXPECT_EQ(player.lastStarted(), player.available() ? 200 : 0);
  player.play(9999);  // unknown ids are ignored
  QCoreApplication::processEvents();
}

}  // namespace
}  // namespace qv::render
