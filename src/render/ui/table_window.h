// TableWindow: the game table window. It owns the table state, the software
// renderer and the shot loop's window side (drawing, sounds, event processing
// during a shot), the aiming input and the status panel. Created once at
// start-up and shown whenever a game, a practice game or a replay runs. A
// game's positions are kept as record snapshots and written as the game
// record when the game is won or lost.
#pragma once

#include <QColor>
#include <QPointF>
#include <QUrl>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <string_view>

#include "files/game_record.h"
#include "files/settings.h"
#include "rules/shot_end.h"
#include "sim/aiming.h"
#include "sim/table_state.h"

namespace qv::render {

class SoundPlayer;
class GlTableView;

// What the table of an online game asks of the game's match flow (the
// lobby's match link). While it is active the table's strokes, placements,
// buttons and closing go through it, and shots run only when it says so.
class MatchControl {
 public:
  virtual ~MatchControl() = default;
  // An opponent is known: the moves belong to the match.
  virtual bool matchActive() const = 0;
  // The draw button: an offer is still possible in this game.
  virtual bool drawOfferAvailable() const = 0;
  virtual void shotRequested(const sim::ShotParams& params) = 0;
  // The cue ball in hand put down at (x, y); false when refused (the ball
  // goes back to where the drag started).
  virtual bool placementRequested(int x, int y) = 0;
  virtual rules::EndOfShotHooks shotEndHooks() = 0;
  virtual void shotEnded(sim::ShotOrigin origin, const sim::ShotParams& params, const rules::ShotOutcome& outcome) = 0;
  virtual void drawOfferPressed() = 0;
  virtual void opponentInfoPressed() = 0;
  // The player closes the table (escape or goodbye).
  virtual void tableClosing() = 0;
  // "Išspirti stebėtojus": shown during a game with observers.
  virtual bool kickObserversAvailable() const { return false; }
  virtual void kickObserversPressed() {}
  // While observing: the watched players' nick texts, each ending in the
  // playing mark (the one who sent the table first).
  virtual std::pair<std::string, std::string> watchedPlayers() const { return {}; }
};

class TableWindow : public QWidget {
  Q_OBJECT
 public:
  explicit TableWindow(files::Settings& settings, QWidget* parent = nullptr);
  ~TableWindow() override;

  // A practice game of the given kind: a new rack with a fresh random seed;
  // shows and raises the window.
  void startPractice(sim::GameKind kind);

  // A game against an opponent: a new rack from the agreed seed, the local
  // player to break with the cue ball in hand when `localBreaks`. The match
  // flow calls it once both clients are ready.
  void startGame(sim::GameKind kind, int rackSeed, const std::string& ownNick, const std::string& opponentNick,
                 bool localBreaks);
  // The opponent's shot as it arrived ("smugis:" and the five numbers); it
  // starts after the opponent's cue line has been seen for a second.
  void playReceivedShot(std::string_view line);
  // The match of online games; none plays every shot here (practice).
  void setMatchControl(MatchControl* control);
  // The match set up a game on the table state: show it from its start.
  void showOnlineGame();
  // Runs a shot the match asked for and hands its outcome back.
  void runMatchShot(sim::ShotOrigin origin, const sim::ShotParams& params);
  // The match's game against `opponentNick` is over: write its record now
  // (state.endResult says the result; a win is uploaded).
  void writeGameRecord(const std::string& opponentNick);
  // The status panel, the caption and the game buttons follow the state.
  void refreshStatus();
  // Where the winner's record goes to the archive; none skips the upload.
  void setRecordUploader(files::RecordUploader* uploader);

  // The speed calibration (first run, and "Nustatyti automatiškai"): finds
  // the smallest steps-per-frame whose test shot still draws within the
  // budget and stores both pacing values in the settings. The window shows
  // itself in front of the others with a wait notice while it measures and
  // closes again when it was closed before; the other windows stay as they
  // are. Returns the number of test shots; 0 when refused: during a game, a
  // replay or another calibration.
  int runSpeedCalibration();
  // How long a test shot may take; 300 ms unless set.
  void setCalibrationBudget(int ms);
  bool calibrating() const;

  // Shows a record read in full as a replay at its first position. The
  // caller has checked that no game is being played or observed.
  void openReplay(files::RecordReadResult record, const std::string& infoText);
  // Replay controls, as their buttons do.
  int replayPosition() const;
  int replayCount() const;
  void replayToStart();
  void replayBack();
  void replayPlay();
  void replayForward();
  void replayToEnd();
  void setReplaySpeed(int speed);

  // A game is being played or watched: no replay may replace it.
  bool busyWithGame() const;

  // A line in the game chat (plain text, the first web address a link).
  void appendGameChatLine(const QString& line, const QColor& colour);
  // Who opens a web address pressed in the game chat.
  void setLinkOpener(std::function<void(const QUrl&)> opener);

  // Re-applies captions after a language switch.
  void applyLanguage();

  sim::TableState& tableState();
  // The physics and aiming numbers of the web service's settings reply; out
  // of bounds they fall back to the built-in ones (sim::usablePhysics,
  // sim::usableAim). Shots from the next one on use them.
  void applyServiceSettings(const sim::PhysicsSettings& physics, const sim::AimSettings& aim);
  sim::AimSettings aimSettings() const;
  // The point picked on the spin selector.
  QPoint spinPoint() const;
  // The power gauge, 0 ... 100: it fills while the button is held.
  int powerGauge() const;
  // The wobbled aim the cone points at, none while no cone is shown.
  std::optional<QPointF> coneAim() const;
  // The player of the shots' sounds.
  SoundPlayer& soundPlayer();

  // Drawing through OpenGL on or off. On, the OpenGL view draws the table
  // when the platform, the driver and its shaders allow it; otherwise the
  // software renderer goes on and the game chat says so once.
  void setOpenGlDrawing(bool on);
  // The OpenGL view draws the frames.
  bool openGlActive() const;
  // The OpenGL view while one exists.
  GlTableView* openGlView() const;

 signals:
  // "Atidaryti kitą": the saved-games browser should open.
  void openAnotherGameRequested();
  // Every sound the table asks for, when it asks (the player may still hold
  // it back: sounds off, rate limit).
  void soundRequested(int id);
  // A test shot of the speed calibration has run; `count` so far.
  void calibrationShotDone(int count);
  // Chat text for the opponent, already shown here as the own line; the
  // shell only sends it.
  void gameChatEntered(const std::string& text);
  // "/kodas": the opponent is to be asked for its position checksum.
  void codeRequestEntered();

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

 private:
  struct Impl;
  std::unique_ptr<Impl> d_;
};

}  // namespace qv::render
