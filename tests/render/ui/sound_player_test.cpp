// The sound player through a recording sink, so nothing depends on the
// machine's audio: which sound starts for which event and strength, the rate
// limit, the setting and the calibration; and that the table window hands
// every sound of a shot to the player.
#include "render/ui/sound_player.h"

#include <QAudioDevice>
#include <QMediaDevices>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "files/game_record.h"
#include "files/snapshot.h"
#include "render/ui/table_window.h"
#include "sim/rack.h"
#include "sim/shot.h"

namespace qv::render {
namespace {

struct Started {
  int id;
  float volume;
  bool operator==(const Started&) const = default;
};

class RecordingSink : public SoundSink {
 public:
  explicit RecordingSink(std::vector<Started>& out) : out_(out) {}
  void start(int id, float volume) override { out_.push_back({id, volume}); }
  bool available() const override { return true; }

 private:
  std::vector<Started>& out_;
};

std::vector<int> ids(const std::vector<Started>& started) {
  std::vector<int> out;
  for (const Started& s : started) out.push_back(s.id);
  return out;
}

// A player whose sounds are recorded and whose clock the test sets.
struct RecordedPlayer {
  explicit RecordedPlayer(const files::Settings& settings) : player(settings) {
    player.setSink(std::make_unique<RecordingSink>(started));
    player.setClock([this] { return now; });
  }
  std::vector<Started> started;
  std::int64_t now = 1000;
  SoundPlayer player;
};

TEST(SoundPlayer, TheRealSinkBuildsWithOrWithoutAnAudioDevice) {
  files::Settings settings;
  SoundPlayer player(settings);
  EXPECT_EQ(player.available(), !QMediaDevices::audioOutputs().isEmpty());
  player.play(200);  // plays or stays silent, never fails
}

TEST(SoundPlayer, RateLimitSettingAndCalibration) {
  struct Request {
    std::int64_t atMs;
    int id;
  };
  const struct {
    const char* name;
    int soundOn;
    bool calibration;
    std::vector<Request> requests;
    std::vector<int> heard;
  } cases[] = {
      {"two contacts 10 ms apart: only the first", 1, false, {{0, 103}, {10, 104}}, {103}},
      {"two contacts 30 ms apart: both", 1, false, {{0, 103}, {31, 104}}, {103, 104}},
      {"a pocket 10 ms after a contact is heard", 1, false, {{0, 103}, {10, 200}}, {103, 200}},
      {"a pocket holds other sounds back for 90 ms", 1, false, {{0, 200}, {60, 401}, {91, 402}}, {200, 402}},
      {"pockets are never held back", 1, false, {{0, 200}, {5, 200}}, {200, 200}},
      {"a class-0 contact is silent but holds others back", 1, false, {{0, 100}, {20, 305}, {31, 305}}, {305}},
      {"class-0 cue and cushion ids are silent too", 1, false, {{0, 300}, {40, 400}}, {}},
      {"an id without a sound is silent", 1, false, {{0, 999}, {40, 150}}, {}},
      {"sounds unticked: nothing", 0, false, {{0, 103}, {100, 200}}, {}},
      {"calibration: nothing", 1, true, {{0, 301}, {100, 200}}, {}},
  };
  for (const auto& c : cases) {
    files::Settings settings;
    settings.soundOn = c.soundOn;
    RecordedPlayer rec(settings);
    rec.player.setCalibrationMode(c.calibration);
    for (const Request& r : c.requests) {
      rec.now = 1000 + r.atMs;
      rec.player.play(r.id);
    }
    EXPECT_EQ(ids(rec.started), c.heard) << c.name;
    for (const Started& s : rec.started) EXPECT_EQ(s.volume, SoundPlayer::Volume) << c.name;
  }
}

TEST(SoundPlayer, MutedTimeDoesNotHoldTheNextSoundBack) {
  files::Settings settings;
  settings.soundOn = 0;
  RecordedPlayer rec(settings);
  rec.player.play(200);
  settings.soundOn = 1;
  rec.now += 5;
  rec.player.play(102);
  EXPECT_EQ(ids(rec.started), (std::vector<int>{102}));
}

// Forwards the sounds of a shot to the player, as the table window does.
struct SoundsOfShot : sim::ShotListener {
  explicit SoundsOfShot(RecordedPlayer& r) : rec(r) {}
  void sound(int id) override {
    rec.now += 1000;  // far apart: the rate limit holds nothing back
    rec.player.play(id);
  }
  RecordedPlayer& rec;
};

// An eight-ball table with only the cue ball and, when given, ball 1 on it.
sim::TableState table(sim::Point cue, std::optional<sim::Point> object = std::nullopt) {
  sim::TableState s;
  sim::newRack(s, sim::GameKind::EightBall, 1);
  for (int i = 1; i < s.ballCount(); ++i) {
    s.balls[i].x = 15.0f;
    s.balls[i].y = 40.0f + 22.0f * static_cast<float>(i);
  }
  s.balls[0].x = cue.x;
  s.balls[0].y = cue.y;
  if (object) {
    s.balls[1].x = object->x;
    s.balls[1].y = object->y;
  }
  return s;
}

std::vector<int> soundsOf(sim::TableState s, const sim::ShotParams& shot) {
  files::Settings settings;
  settings.soundOn = 1;
  RecordedPlayer rec(settings);
  SoundsOfShot listener(rec);
  s.shotRunning = true;
  sim::ShotRunner runner(s, &listener);
  runner.begin(sim::ShotOrigin::Own, shot);
  runner.runToRest();
  return ids(rec.started);
}

int first(const std::vector<int>& heard, int hundreds) {
  const auto it = std::find_if(heard.begin(), heard.end(), [&](int id) { return id / 100 == hundreds; });
  return it == heard.end() ? 0 : *it;
}

TEST(SoundPlayer, EachEventHasItsSoundGradedByStrength) {
  // Too soft a stroke is not heard, and the ball stops short of the cushion.
  EXPECT_TRUE(soundsOf(table({700, 231}), {831, 231, 2, 490, 485}).empty());
  // The cue ball alone, straight at the right cushion: the stroke, then the cushion.
  const struct {
    int power;
    int cue;
  } strokes[] = {{5, 301}, {10, 302}, {30, 303}, {95, 304}};
  int previousCushion = 0;
  for (const auto& c : strokes) {
    const std::vector<int> heard = soundsOf(table({700, 231}), {831, 231, c.power, 490, 485});
    ASSERT_FALSE(heard.empty()) << c.power;
    EXPECT_EQ(heard.front(), c.cue) << "the stroke comes first, power " << c.power;
    const int cushion = first(heard, 4);
    EXPECT_GE(cushion, 401) << c.power;
    EXPECT_GE(cushion, previousCushion) << "a harder stroke meets the cushion no softer, power " << c.power;
    EXPECT_EQ(first(heard, 1), 0) << "no ball to meet, power " << c.power;
    EXPECT_EQ(first(heard, 2), 0) << "nothing potted, power " << c.power;
    previousCushion = cushion;
  }
  EXPECT_GT(previousCushion, 401);

  // Straight onto ball 1: the contact is louder for a harder stroke.
  const int softContact = first(soundsOf(table({231, 231}, sim::Point{431, 231}), {431, 231, 10, 490, 485}), 1);
  const int hardContact = first(soundsOf(table({231, 231}, sim::Point{431, 231}), {431, 231, 95, 490, 485}), 1);
  EXPECT_GE(softContact, 101);
  EXPECT_GT(hardContact, softContact);

  // Ball 1 sent into the top-left pocket: the pocket sound.
  const std::vector<int> pot = soundsOf(table({150, 150}, sim::Point{80, 80}), {80, 80, 40, 490, 485});
  EXPECT_EQ(first(pot, 2), 200);
  EXPECT_NE(first(pot, 1), 0);  // the contact that sent it there
}

TEST(SoundPlayer, TheTableWindowHandsEverySoundOfAShotToThePlayer) {
  QTemporaryDir home;
  ASSERT_TRUE(home.isValid());
  qputenv("QUORVANTA_HOME", home.path().toUtf8());
  files::Settings settings;
  settings.soundOn = 1;
  settings.stepsPerFrameSetting = 50;
  settings.pauseMsSetting = 0;
  TableWindow window(settings);

  // A one-shot record (the break), replayed in the window.
  sim::TableState s;
  sim::newRack(s, sim::GameKind::EightBall, 33);
  s.onlineGame = true;
  s.myTurn = true;
  s.foulFlag = true;
  s.opponentNick = "Rival^1500_";
  const sim::ShotParams breakShot = sim::parseShotText("651.232.95.490.485.");
  files::SnapshotList list;
  files::takeSnapshot(list, s, breakShot);
  files::takeSnapshot(list, s, {0, 0, 0, 0, 0});
  files::RecordWriteOptions options;
  options.keeping = files::RecordKeeping::Games;
  const std::filesystem::path path = std::filesystem::path(home.path().toStdString()) / "g.qvnt";
  ASSERT_TRUE(files::writeGameRecord(list, path, files::recordInfoFrom(s, "Me^1500", "Rival^1500"), options).kept);
  files::RecordReadResult record = files::readGameRecord(path, files::ReadMode::Full);
  ASSERT_TRUE(record.ok) << record.detail;
  window.openReplay(std::move(record), "info");

  std::vector<Started> started;
  std::int64_t now = 0;
  window.soundPlayer().setSink(std::make_unique<RecordingSink>(started));
  window.soundPlayer().setClock([&now] { return now += 1000; });

  // What the simulation asks for on the same position.
  std::vector<int> expected;
  {
    struct Collect : sim::ShotListener {
      std::vector<int>& out;
      explicit Collect(std::vector<int>& o) : out(o) {}
      void sound(int id) override {
        if (text::hasSound(id)) out.push_back(id);
      }
    } collect(expected);
    sim::TableState headless = window.tableState();
    headless.shotRunning = true;
    sim::ShotRunner runner(headless, &collect);
    runner.begin(sim::ShotOrigin::Other, breakShot);
    runner.runToRest();
  }
  ASSERT_GT(expected.size(), 3u);

  window.setReplaySpeed(5);
  window.replayPlay();
  EXPECT_EQ(ids(started), expected);
  EXPECT_EQ(started.front().id, 304);  // the break at full power
}

}  // namespace
}  // namespace qv::render
