// TableWindow: the game table window. It owns the table state, the software
// renderer and the shot loop's window side (drawing, sounds, event processing
// during a shot), the aiming input and the status panel. Created once at
// start-up and shown whenever a practice game or a replay runs.
#pragma once

#include <QWidget>
#include <memory>

#include "files/game_record.h"
#include "files/settings.h"
#include "sim/aiming.h"
#include "sim/table_state.h"

namespace qv::render {

class TableWindow : public QWidget {
  Q_OBJECT
 public:
  explicit TableWindow(files::Settings& settings, QWidget* parent = nullptr);
  ~TableWindow() override;

  // A practice game of the given kind: a new rack with a fresh random seed;
  // shows and raises the window.
  void startPractice(sim::GameKind kind);

  // The speed calibration of a first run: finds the smallest steps-per-frame
  // whose test shot still draws in time and stores both pacing values in the
  // settings. The window is shown (disabled) while it runs.
  void runSpeedCalibration();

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

 signals:
  // "Atidaryti kitą": the saved-games browser should open.
  void openAnotherGameRequested();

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
