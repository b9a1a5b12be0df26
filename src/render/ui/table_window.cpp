#include "render/ui/table_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QGroupBox>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QToolButton>
#include <QRandomGenerator>
#include <QTextEdit>
#include <QThread>
#include <QTimer>
#include <optional>

#include "render/ui/software_renderer.h"
#include "render/ui/sound_player.h"
#include "render/ui/status_painter.h"
#include "files/replay.h"
#include "rules/shot_end.h"
#include "sim/aiming.h"
#include "sim/geometry.h"
#include "sim/physics.h"
#include "sim/rack.h"
#include "sim/shot.h"
#include "text/captions.h"
#include "text/cp1257.h"
#include "text/messages.h"

namespace qv::render {

namespace {

QString fromCp1257(const std::string& s) { return QString::fromStdString(text::cp1257ToUtf8(s)); }

// How long a test shot of the speed calibration may take.
int calibrationBudgetMs() {
  bool ok = false;
  const int v = qEnvironmentVariableIntValue("QUORVANTA_CALIBRATION_BUDGET_MS", &ok);
  return ok && v > 0 ? v : 300;
}

// Waits while the window keeps handling its events.
void waitProcessingEvents(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

}  // namespace

struct TableWindow::Impl final : public sim::ShotListener {
  TableWindow* q;
  files::Settings& settings;
  sim::TableState state;
  SoftwareRenderer renderer;
  SoundPlayer sounds;

  QTimer aimTimer;
  QTextEdit* chat = nullptr;
  QLineEdit* chatInput = nullptr;
  QPushButton* restartButton = nullptr;
  QPushButton* exitButton = nullptr;
  QLabel* checksumLabel = nullptr;

  // The replay group, in the chat's place while a record is shown.
  QGroupBox* chatGroup = nullptr;
  QGroupBox* replayGroup = nullptr;
  QLabel* replayLabel = nullptr;
  QScrollBar* replayScroll = nullptr;
  QSlider* replaySpeed = nullptr;
  QLabel* speedLabel = nullptr;
  QTextEdit* replayInfo = nullptr;
  QPushButton* replayButtons[5] = {};  // start, back, play, forward, end
  QToolButton* openAnother = nullptr;
  files::ReplayCursor replay;
  std::string replayName1, replayName2;
  int replayGroupOfPlayer1 = 0;
  bool advanceAfterPlay = true;
  bool refreshSuppressed = false;

  // Aiming state (shot input).
  std::optional<sim::Point> mouseAim;  // the pointer over the table
  std::optional<sim::Point> coneAim;   // the wobbled aim last drawn
  sim::IntPoint spinPoint{sim::SpinCentreX, sim::SpinCentreY};
  std::optional<QPoint> spinHover;
  int powerBar = 0;
  bool charging = false;
  bool dragging = false;
  std::optional<std::pair<sim::Point, sim::Point>> shotLine;
  float wobbleDivisor = 3000.0f;
  float aimSpread = 0.0f;

  Impl(TableWindow* owner, files::Settings& s)
      : q(owner), settings(s), sounds(s), aimSpread(sim::usableAim({s.aimSpread, wobbleDivisor}).spread) {}

  int random(int n) { return n > 0 ? static_cast<int>(QRandomGenerator::global()->bounded(n)) : 0; }

  // ShotListener: the window side of the shot loop (after the rules' hooks).
  void sound(int id) override { sounds.play(id); }
  void frameDue(int) override {
    renderer.drawShotFrame(state);
    q->repaint(0, 0, PresentedWidth, PresentedHeight);
  }
  void pauseDue(int) override {
    if (state.pauseMs > 0) QThread::msleep(static_cast<unsigned long>(state.pauseMs));
    QCoreApplication::processEvents();
  }

  void takePacingFromSettings() {
    state.stepsPerFrame = std::max(1, settings.stepsPerFrameSetting);
    state.pauseMs = std::max(0, settings.pauseMsSetting);
    state.stepsPerPause = 30;
  }

  void newGame(sim::GameKind kind, int seed) {
    sim::newRack(state, kind, seed, [this](int n) { return random(n); });
    state.appearance = sim::Appearance::Marker;
    takePacingFromSettings();
    spinPoint = {sim::SpinCentreX, sim::SpinCentreY};
    mouseAim.reset();
    coneAim.reset();
    charging = dragging = false;
    powerBar = 0;
    if (state.opponentNick.empty()) state.peersReady = true;
    renderer.drawTable(state);
    refreshStatus();
  }

  void refreshStatus() {
    StatusInputs in;
    in.foulReason = state.foulReason;
    if (state.replayMode) {
      in.replayName1 = replayName1;
      in.replayName2 = replayName2;
      in.replayGroup = replayGroupOfPlayer1;
      in.replayStatusCode = replay.current().statusCode;
    }
    in.currentCaption = text::utf8ToCp1257(q->windowTitle().toStdString());
    in.windowActive = q->isActiveWindow();
    const StatusView v = statusView(state, in);
    if (state.calibrationMode) return;
    q->setWindowTitle(fromCp1257(v.caption));
    if (v.notify) {
      if (settings.turnNotify == 1 || settings.turnNotify == 2) QApplication::beep();
      if (settings.turnNotify == 1 || settings.turnNotify == 3) QApplication::alert(q);
      if (settings.activateOnTurn == 1) q->showNormal();
    }
    statusItems = v.items;
    q->update();
  }
  std::vector<StatusItem> statusItems;

  // Runs one shot with its window side: shot line, waits, frames, sounds,
  // then the rules and the redraw.
  void runShot(sim::ShotOrigin origin, const sim::ShotParams& params) {
    if (state.shotRunning) return;
    aimTimer.stop();
    renderer.recreateBackBuffer();
    rules::RulesListener rulesListener(state, origin, this);
    sim::ShotRunner runner(state, &rulesListener);
    sounds.setCalibrationMode(state.calibrationMode);
    runner.begin(origin, params);
    powerBar = sim::barForPower(runner.params().power);
    const sim::Ball& cue = state.balls[0];
    if (params.power != 0)
      shotLine = std::make_pair(sim::Point{cue.x, cue.y},
                                sim::Point{static_cast<float>(params.aimX), static_cast<float>(params.aimY)});
    mouseAim.reset();
    coneAim.reset();
    renderer.drawTable(state);
    refreshStatus();
    q->repaint();
    if (!state.replayMode && !state.calibrationMode) {
      waitProcessingEvents(300);
      if (origin == sim::ShotOrigin::Other && params.power != 0) waitProcessingEvents(700);
    }
    shotLine.reset();
    runner.runToRest();
    powerBar = 0;
    rules::finishShot(state, origin, runner.params(), rules::EndOfShotHooks{});
    spinPoint = {sim::SpinCentreX, sim::SpinCentreY};
    checksumLabel->setText(QStringLiteral("Teis. kodas: ") + QString::fromStdString(sim::positionChecksum(state)));
    renderer.drawTable(state);
    refreshStatus();
    q->setCursor(state.myTurn ? Qt::BlankCursor : Qt::ArrowCursor);
    aimTimer.start(20);
  }

  // The aiming timer: wobble, cone, power charging.
  void tick() {
    if (charging && mayCharge()) {
      if (!q->isActiveWindow()) {
        charging = false;
        powerBar = 0;
      } else if (powerBar < sim::PowerBarMax) {
        ++powerBar;
      }
      q->update();
    }
    if (!sim::mayAct(state) || charging || dragging || !mouseAim) return;
    const sim::Ball& cue = state.balls[0];
    coneAim = sim::wobbleAim({cue.x, cue.y}, *mouseAim, wobbleDivisor, [this](int n) { return random(n); });
    q->update(0, 0, PresentedWidth, PresentedHeight);
  }
  bool mayCharge() const { return !state.shotRunning && state.shotConfirmed; }

  void stopAllBalls() {
    for (int i = 0; i < state.ballCount(); ++i) {
      sim::Ball& b = state.balls[i];
      b.vx = b.vy = b.speed = b.spinX = b.spinY = 0.0f;
    }
  }

  // Shows the position the scroll bar selects.
  void refreshReplay() {
    if (refreshSuppressed || replay.empty()) return;
    replay.setPosition(replayScroll->value());
    replayLabel->setText(QString::fromStdString(replay.label()));
    replay.applyTo(state);
    powerBar = replay.gauge();
    const auto [sx, sy] = replay.spinPoint();
    spinPoint = {sx, sy};
    renderer.drawTable(state);
    refreshStatus();
  }
  void moveReplayTo(int p) {
    if (replayScroll->value() == p) refreshReplay();
    else replayScroll->setValue(p);  // refreshes through valueChanged
  }

  // The next shot of the replay as a line: solid yellow for a stroke, dotted
  // white for a cue ball put down by hand.
  void paintNextShot(QPainter& p) {
    if (!state.replayMode || state.shotRunning || replay.empty() || replay.atEnd()) return;
    const sim::ShotParams& shot = replay.current().shot;
    const sim::Ball& cue = state.balls[0];
    const QPoint from(static_cast<int>(cue.x), static_cast<int>(cue.y)), to(shot.aimX, shot.aimY);
    p.save();
    if (shot.power != 0) {
      p.setPen(QPen(QColor(255, 255, 0), 1));
    } else {
      p.setBackground(QColor(0, 128, 0));
      p.setBackgroundMode(Qt::OpaqueMode);
      p.setPen(QPen(Qt::white, 1, Qt::DotLine));
    }
    p.drawLine(from, to);
    p.restore();
  }

  void play() {
    bool stoppedAShot = false;
    if (state.shotRunning) {
      stopAllBalls();
      state.shotRunning = false;
      stoppedAShot = true;
      moveReplayTo(replay.position() + 1);
      waitProcessingEvents(300);
    }
    if (replay.atEnd()) return;
    const sim::ShotParams shot = replay.current().shot;
    runShot(sim::ShotOrigin::Other, sim::parseShotText("smugis:" + sim::formatShotText(shot)));
    if (!stoppedAShot && advanceAfterPlay) moveReplayTo(replay.position() + 1);
    else if (!advanceAfterPlay) refreshReplay();
    advanceAfterPlay = true;
  }

  void buildReplayGroup() {
    replayGroup = new QGroupBox(q);
    replayGroup->setObjectName(QStringLiteral("GroupBox1"));
    replayGroup->setGeometry(4, 464, 440, 182);
    replayLabel = new QLabel(replayGroup);
    replayLabel->setObjectName(QStringLiteral("Label2"));
    replayLabel->setGeometry(8, 20, 60, 22);
    const char* names[5] = {"Button9", "Button7", "Button6", "Button8", "Button10"};
    const char* glyphs[5] = {"|<", "<", ">", ">>", ">|"};
    for (int i = 0; i < 5; ++i) {
      replayButtons[i] = new QPushButton(QString::fromLatin1(glyphs[i]), replayGroup);
      replayButtons[i]->setObjectName(QString::fromLatin1(names[i]));
      replayButtons[i]->setGeometry(70 + 44 * i, 18, 40, 26);
    }
    openAnother = new QToolButton(replayGroup);
    openAnother->setObjectName(QStringLiteral("SpeedButton1"));
    openAnother->setGeometry(294, 18, 138, 26);
    replayScroll = new QScrollBar(Qt::Horizontal, replayGroup);
    replayScroll->setObjectName(QStringLiteral("ScrollBar1"));
    replayScroll->setGeometry(8, 50, 270, 18);
    speedLabel = new QLabel(replayGroup);
    speedLabel->setGeometry(284, 48, 56, 22);
    replaySpeed = new QSlider(Qt::Horizontal, replayGroup);
    replaySpeed->setObjectName(QStringLiteral("TrackBar1"));
    replaySpeed->setRange(1, 5);
    replaySpeed->setValue(3);
    replaySpeed->setGeometry(342, 48, 90, 22);
    replayScroll->setRange(1, 1);
    replayInfo = new QTextEdit(replayGroup);
    replayInfo->setObjectName(QStringLiteral("Memo1"));
    replayInfo->setReadOnly(true);
    replayInfo->setFont(QFont(QStringLiteral("Courier New"), 8));
    replayInfo->setGeometry(8, 74, 424, 102);
    replayGroup->hide();
  }
};

TableWindow::TableWindow(files::Settings& settings, QWidget* parent) : QWidget(parent), d_(std::make_unique<Impl>(this, settings)) {
  setObjectName(QStringLiteral("TForm1"));
  setFixedSize(884, 648);
  setMouseTracking(true);
  setWindowTitle(QStringLiteral("Quorvanta"));

  d_->chatGroup = new QGroupBox(this);
  d_->chatGroup->setObjectName(QStringLiteral("GroupBox2"));
  d_->chatGroup->setGeometry(0, 464, 448, 184);
  d_->chatGroup->setFlat(true);
  d_->chat = new QTextEdit(d_->chatGroup);
  d_->chat->setReadOnly(true);
  d_->chat->setGeometry(4, 4, 440, 146);
  d_->chat->setObjectName(QStringLiteral("Memo1"));
  d_->chatInput = new QLineEdit(d_->chatGroup);
  d_->chatInput->setGeometry(4, 154, 440, 26);
  d_->chatInput->setObjectName(QStringLiteral("Edit1"));
  d_->buildReplayGroup();
  d_->restartButton = new QPushButton(this);
  d_->restartButton->setObjectName(QStringLiteral("restartButton"));
  d_->restartButton->setGeometry(700, 616, 86, 28);
  d_->exitButton = new QPushButton(this);
  d_->exitButton->setObjectName(QStringLiteral("exitButton"));
  d_->exitButton->setGeometry(792, 616, 86, 28);
  d_->checksumLabel = new QLabel(this);
  d_->checksumLabel->setObjectName(QStringLiteral("checksumLabel"));
  d_->checksumLabel->hide();  // the hidden test panel's label
  applyLanguage();

  connect(d_->restartButton, &QPushButton::pressed, this, [this] { d_->aimTimer.stop(); });
  connect(d_->restartButton, &QPushButton::clicked, this, [this] {
    if (d_->state.shotRunning) return;
    startPractice(d_->state.kind());
  });
  connect(d_->exitButton, &QPushButton::pressed, this, [this] { d_->aimTimer.stop(); });
  connect(d_->exitButton, &QPushButton::clicked, this, &QWidget::close);
  connect(&d_->aimTimer, &QTimer::timeout, this, [this] { d_->tick(); });
  connect(d_->replayScroll, &QScrollBar::valueChanged, this, [this] { d_->refreshReplay(); });
  connect(d_->replayButtons[0], &QPushButton::clicked, this, &TableWindow::replayToStart);
  connect(d_->replayButtons[1], &QPushButton::clicked, this, &TableWindow::replayBack);
  connect(d_->replayButtons[2], &QPushButton::clicked, this, &TableWindow::replayPlay);
  connect(d_->replayButtons[3], &QPushButton::clicked, this, &TableWindow::replayForward);
  connect(d_->replayButtons[4], &QPushButton::clicked, this, &TableWindow::replayToEnd);
  connect(d_->replaySpeed, &QSlider::valueChanged, this, &TableWindow::setReplaySpeed);
  connect(d_->openAnother, &QToolButton::clicked, this, &TableWindow::openAnotherGameRequested);

  // A table to show before any game: the eight-ball rack.
  d_->state.stepsPerPause = 30;
  d_->newGame(sim::GameKind::EightBall, 1);
  d_->state.myTurn = false;
}

TableWindow::~TableWindow() = default;

sim::TableState& TableWindow::tableState() { return d_->state; }

void TableWindow::applyServiceSettings(const sim::PhysicsSettings& physics, const sim::AimSettings& aim) {
  d_->state.physics = sim::usablePhysics(physics);
  const sim::AimSettings usable = sim::usableAim(aim);
  d_->aimSpread = usable.spread;
  d_->wobbleDivisor = usable.wobbleDivisor;
}

sim::AimSettings TableWindow::aimSettings() const { return {d_->aimSpread, d_->wobbleDivisor}; }

QPoint TableWindow::spinPoint() const { return {d_->spinPoint.x, d_->spinPoint.y}; }

void TableWindow::applyLanguage() {
  const text::Language lang = text::language();
  auto caption = [&](const char* lithuanian) {
    return QString::fromStdString(std::string(text::captionFor(lang, "TForm1", lithuanian)));
  };
  d_->restartButton->setText(caption("Iš naujo"));
  d_->exitButton->setText(caption("Išeiti"));
  d_->chatGroup->setTitle(caption("Pokalbiai"));
  d_->replayGroup->setTitle(caption("Peržiūra"));
  const char* buttonHints[5] = {"Į partijos pradžia", "Vienu ėjimu atgal", nullptr, "Vienu ėjimu į priekį",
                                "Į partijos galą"};
  for (int i = 0; i < 5; ++i)
    if (buttonHints[i]) d_->replayButtons[i]->setToolTip(caption(buttonHints[i]));
  d_->speedLabel->setText(caption("Greitis:"));
  d_->replaySpeed->setToolTip(caption("Smūgio greitis"));
  d_->replayInfo->setToolTip(caption("Informacija apie partiją"));
  d_->openAnother->setText(caption("Atidaryti kitą"));
  d_->openAnother->setToolTip(caption("Atidaryti kitą partiją"));
  d_->refreshStatus();
}

void TableWindow::startPractice(sim::GameKind kind) {
  if (d_->state.shotRunning) return;
  sim::TableState& s = d_->state;
  s.onlineGame = false;
  s.replayMode = false;
  s.opponentNick.clear();
  d_->replayGroup->hide();
  d_->chatGroup->show();
  d_->newGame(kind, d_->random(1000) + 1);
  s.myTurn = true;
  s.foulFlag = true;  // the cue ball in hand anywhere
  s.shotConfirmed = true;
  d_->restartButton->show();
  d_->refreshStatus();
  show();
  raise();
  activateWindow();
  d_->aimTimer.start(20);
}

void TableWindow::runSpeedCalibration() {
  sim::TableState& s = d_->state;
  // The other windows stay out of the way while the table is measured.
  QList<QWidget*> hidden;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w != this && w->isVisible()) {
      hidden.push_back(w);
      w->hide();
    }
  show();
  setEnabled(false);
  d_->chat->append(QString::fromStdString(text::cp1257ToUtf8(text::message(2))));
  s.myTurn = false;
  s.foulFlag = false;
  s.calibrationMode = true;
  s.pauseMs = 0;
  const int budget = calibrationBudgetMs();
  bool done = false;
  while (!done) {
    for (s.stepsPerFrame = 30; s.stepsPerFrame > 3 && !done;) {
      s.stepsPerFrame -= 1;
      const int steps = s.stepsPerFrame, pause = s.pauseMs;
      sim::newRack(s, s.kind(), 1);
      s.calibrationMode = true;
      s.stepsPerFrame = steps;
      s.pauseMs = pause;
      s.appearance = sim::Appearance::Marker;
      s.balls[0].x = sim::TableLeft + 500.0f;
      QElapsedTimer timer;
      timer.start();
      d_->runShot(sim::ShotOrigin::Other, sim::parseShotText("smugis:831.231.30.490.485."));
      const qint64 elapsed = timer.elapsed();
      d_->chat->append(QStringLiteral("%1, %2)%3").arg(s.pauseMs).arg(s.stepsPerFrame).arg(elapsed));
      if (elapsed > budget) {
        s.stepsPerFrame += 1;  // the last value that was still fast
        done = true;
      }
    }
    if (!done) s.pauseMs += 5;
  }
  s.calibrationMode = false;
  d_->settings.stepsPerFrameSetting = s.stepsPerFrame;
  d_->settings.pauseMsSetting = s.pauseMs;
  setEnabled(true);
  hide();
  for (QWidget* w : hidden) w->show();
  d_->newGame(sim::GameKind::EightBall, 1);
  s.myTurn = false;
}

void TableWindow::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), palette().window());
  d_->renderer.presentBackBuffer(p);
  d_->renderer.drawPowerGauge(p, d_->powerBar);
  paintStatusItems(p, d_->renderer, d_->state.kind(), d_->statusItems, d_->spinPoint, d_->spinHover);
  const sim::Ball& cue = d_->state.balls[0];
  d_->paintNextShot(p);
  if (d_->shotLine)
    SoftwareRenderer::drawShotLine(p, QPointF(double(d_->shotLine->first.x), double(d_->shotLine->first.y)),
                                   QPointF(double(d_->shotLine->second.x), double(d_->shotLine->second.y)));
  if (d_->coneAim && sim::mayAct(d_->state) && !d_->charging && !d_->dragging)
    d_->renderer.overlayLine = SoftwareRenderer::drawAimCone(p, QPointF(double(cue.x), double(cue.y)),
                                                             QPointF(double(d_->coneAim->x), double(d_->coneAim->y)),
                                                             d_->aimSpread);
}

void TableWindow::mousePressEvent(QMouseEvent* e) {
  const QPointF pos = e->position();
  const float x = static_cast<float>(pos.x()), y = static_cast<float>(pos.y());
  sim::TableState& s = d_->state;
  if (sim::withinSpinSelector(x, y)) {
    if (s.shotRunning || !s.myTurn || !s.peersReady) return;
    const bool right = e->button() == Qt::RightButton;
    d_->spinPoint = sim::snapSpinPoint({static_cast<int>(x), static_cast<int>(y)}, right,
                                       e->modifiers() & Qt::ShiftModifier, e->modifiers() & Qt::ControlModifier);
    update();
    return;
  }
  if (e->button() != Qt::LeftButton || (e->modifiers() & Qt::ShiftModifier) || d_->dragging) return;
  switch (sim::pressAction(s, x, y)) {
    case sim::PressAction::Drag:
      d_->dragging = true;
      s.savedBalls = s.balls;
      break;
    case sim::PressAction::Charge:
      if (!d_->mouseAim) d_->mouseAim = sim::Point{x, y};
      d_->charging = true;
      d_->powerBar = 0;
      d_->aimTimer.start(30);
      break;
    case sim::PressAction::None:
      break;
  }
}

void TableWindow::mouseMoveEvent(QMouseEvent* e) {
  const QPointF pos = e->position();
  const float x = static_cast<float>(pos.x()), y = static_cast<float>(pos.y());
  sim::TableState& s = d_->state;
  const bool hover = sim::withinSpinSelector(x, y) && !s.shotRunning && s.myTurn && s.peersReady;
  if (hover || d_->spinHover) {
    d_->spinHover = hover ? std::optional<QPoint>(QPoint(static_cast<int>(x), static_cast<int>(y))) : std::nullopt;
    update();
  }
  if (d_->dragging) {
    if (!s.foulFlag || !s.myTurn || s.shotRunning || !sim::inDragArea(x, y)) return;
    if (const auto t = sim::dragTarget(s, x, y)) {
      s.balls[0].x = t->x;
      s.balls[0].y = t->y;
      d_->mouseAim = *t;
      d_->renderer.drawTable(s);
      update();
    }
    return;
  }
  if (s.foulFlag && s.myTurn) {
    const sim::Ball& cue = s.balls[0];
    const bool nearCue = sim::distance(x, y, cue.x, cue.y) <= 2.0f * s.table.radius;
    setCursor(nearCue ? Qt::OpenHandCursor : (s.myTurn ? Qt::BlankCursor : Qt::ArrowCursor));
  }
  if (!d_->charging && sim::inTableArea(x, y)) {
    d_->mouseAim = sim::Point{x, y};
    if (s.myTurn && !(s.foulFlag && sim::distance(x, y, s.balls[0].x, s.balls[0].y) <= 2.0f * s.table.radius))
      setCursor(Qt::BlankCursor);
    if (!d_->aimTimer.isActive() || d_->aimTimer.interval() != 5) d_->aimTimer.start(5);
  } else if (!sim::inTableArea(x, y)) {
    setCursor(Qt::ArrowCursor);
  }
}

void TableWindow::mouseReleaseEvent(QMouseEvent*) {
  sim::TableState& s = d_->state;
  if (d_->dragging) {
    d_->dragging = false;
    if (!s.foulFlag) return;
    // The cue ball is put down: a placement shot that the other clients run.
    s.shotConfirmed = false;
    const sim::ShotParams placement{static_cast<int>(s.balls[0].x), static_cast<int>(s.balls[0].y), 0, 0, 0};
    (void)placement;  // sent to the other clients once games are online
    d_->mouseAim.reset();
    d_->coneAim.reset();
    d_->checksumLabel->setText(QStringLiteral("Teis. kodas: ") + QString::fromStdString(sim::positionChecksum(s)));
    if (!s.onlineGame) s.shotConfirmed = true;
    d_->refreshStatus();
    setCursor(Qt::BlankCursor);
    return;
  }
  if (d_->charging) {
    d_->charging = false;
    if (!d_->mayCharge() || !s.myTurn) return;
    const sim::Ball& cue = s.balls[0];
    const sim::Point aim = d_->coneAim.value_or(d_->mouseAim.value_or(sim::Point{cue.x + 100.0f, cue.y}));
    sim::ShotParams p;
    p.aimX = static_cast<int>(aim.x);
    p.aimY = static_cast<int>(aim.y);
    p.power = sim::powerFromBar(d_->powerBar);
    p.spinX = d_->spinPoint.x;
    p.spinY = d_->spinPoint.y;
    d_->runShot(sim::ShotOrigin::Own, p);
  }
}

void TableWindow::closeEvent(QCloseEvent* e) {
  // A shot in progress stops where it is; its end still runs.
  d_->state.shotRunning = false;
  d_->aimTimer.stop();
  if (d_->state.replayMode) {
    d_->stopAllBalls();
    d_->moveReplayTo(d_->replay.count());
    d_->state.replayMode = false;
    d_->replayGroup->hide();
    d_->chatGroup->show();
  }
  e->accept();
}

}  // namespace qv::render

namespace qv::render {

bool TableWindow::busyWithGame() const { return d_->state.onlineGame || !d_->state.opponentNick.empty() || d_->state.observing; }

void TableWindow::openReplay(files::RecordReadResult record, const std::string& infoText) {
  sim::TableState& s = d_->state;
  if (s.shotRunning) return;
  const auto kind = record.gameKind == 2 ? sim::GameKind::Snooker : sim::GameKind::EightBall;
  d_->newGame(kind, 1);
  s.replayMode = true;
  s.myTurn = false;
  s.onlineGame = false;
  d_->replayName1 = record.replayName1;
  d_->replayName2 = record.replayName2;
  d_->replayGroupOfPlayer1 = record.replayGroup;
  d_->replay = files::ReplayCursor(std::move(record.snapshots));
  d_->replayInfo->setPlainText(QString::fromStdString(text::cp1257ToUtf8(infoText)));
  d_->chatGroup->hide();
  d_->replayGroup->show();
  d_->restartButton->hide();
  d_->refreshSuppressed = true;
  d_->replayScroll->setRange(1, std::max(1, d_->replay.count()));
  d_->replayScroll->setValue(d_->replay.count());
  d_->refreshSuppressed = false;
  setReplaySpeed(d_->replaySpeed->value());
  show();
  raise();
  d_->moveReplayTo(1);
}

int TableWindow::replayPosition() const { return d_->replay.position(); }
int TableWindow::replayCount() const { return d_->replay.count(); }

void TableWindow::replayToStart() {
  d_->stopAllBalls();
  if (d_->state.shotRunning) d_->advanceAfterPlay = false;
  d_->state.shotRunning = false;
  d_->moveReplayTo(1);
}

void TableWindow::replayBack() {
  d_->stopAllBalls();
  sim::TableState& s = d_->state;
  if (s.shotRunning && d_->replay.position() == 1) {
    d_->advanceAfterPlay = false;  // the interrupted play returns to the start
    s.shotRunning = false;
    return;
  }
  // During a shot the interrupted play advances back to this position.
  d_->refreshSuppressed = s.shotRunning;
  s.shotRunning = false;
  d_->moveReplayTo(d_->replay.position() - 1);
  d_->refreshSuppressed = false;
}

void TableWindow::replayPlay() { d_->play(); }

void TableWindow::replayForward() {
  d_->stopAllBalls();
  // During a shot the interrupted play advances to the position after it.
  if (!d_->state.shotRunning) d_->moveReplayTo(d_->replay.position() + 1);
  d_->state.shotRunning = false;
}

void TableWindow::replayToEnd() {
  d_->stopAllBalls();
  d_->moveReplayTo(d_->replay.count());
}

void TableWindow::setReplaySpeed(int speed) {
  if (!d_->state.replayMode) return;
  const files::ReplayPacing pace =
      files::replayPacing(speed, d_->settings.stepsPerFrameSetting, d_->settings.pauseMsSetting);
  d_->state.stepsPerPause = pace.stepsPerPause;
  d_->state.stepsPerFrame = pace.stepsPerFrame;
  d_->state.pauseMs = pace.pauseMs;
}

}  // namespace qv::render
