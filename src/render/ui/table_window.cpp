/*
 * Runs the table as a window: pointer input becomes an aim, a spin, a power or a cue ball
 * placement, shots are played with their drawing and sounds, and recorded games are stepped
 * through. A timer wobbles the aim and fills the power gauge; the button release turns both into
 * shot parameters, which go to an active match or straight to the shot routine. That routine
 * returns only after the shot has ended but handles events on the way, so other handlers can run
 * inside it, and state.shotRunning is the flag they test or clear. Positions are drawn into the
 * back buffer first, and the paint handler then presents it and lays the gauge, status items and
 * lines on top.
 */
#include "render/ui/table_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QGroupBox>
#include <QFrame>
#include <QProgressBar>
#include <QVBoxLayout>
#include <QWindow>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QToolButton>
#include <QRandomGenerator>
#include <QTextEdit>
#include <QThread>
#include <QTimer>
#include <optional>
#include <tuple>

#include "irc/chat_text.h"
#include "irc/ui/chat_input.h"
#include "irc/ui/chat_view.h"
#include "render/gl_support.h"
#include "render/ui/gl_table_view.h"
#include "render/ui/software_renderer.h"
#include "render/ui/sound_player.h"
#include "render/ui/status_painter.h"
#include "files/replay.h"
#include "files/snapshot.h"
#include "rules/shot_end.h"
#include "sim/aiming.h"
#include "sim/geometry.h"
#include "sim/physics.h"
#include "sim/rack.h"
#include "sim/shot.h"
#include "text/captions.h"
#include "text/cp1257.h"
#include "text/messages.h"
#include "text/ui/message_dialog.h"
#include "text/ui/qt_text.h"

namespace qv::render {

namespace {

QString fromCp1257(const std::string& s) { return QString::fromStdString(text::cp1257ToUtf8(s)); }

// A record names the players, not their nicks: the archive takes registered
// names ("bob"), not "bob^1480_".
std::string playerName(std::string_view nick) { return std::string(nick.substr(0, nick.find('^'))); }

constexpr int MsgFoulChoice = 0;  // "Your opponent has fouled. Would you like give to him next turn?"

// Waits while the window keeps handling its events.
void waitProcessingEvents(int ms) {
  // The nested event loop lets paints, timers and clicks run during the wait, so a caller has to
  // expect that the table state or the replay position has changed when this returns.
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

}  // namespace

// Holds the window's state and serves as the callback side of a shot: it receives the start,
// sound, frame and pause events, and answers the foul question when no match does. The widgets are
// raw pointers owned by their Qt parents. The match control and the uploader are borrowed and may
// be null.
struct TableWindow::Impl final : public sim::ShotListener, public rules::FoulChooser {
  TableWindow* q;
  files::Settings& settings;
  sim::TableState state;
  SoftwareRenderer renderer;
  SoundPlayer sounds;

  QTimer aimTimer;
  irc::ui::ChatView* chatBox = nullptr;
  irc::ui::ChatInput* chatInput = nullptr;
  QPushButton* restartButton = nullptr;
  QPushButton* exitButton = nullptr;
  QPushButton* drawOfferButton = nullptr;
  QPushButton* opponentInfoButton = nullptr;
  QPushButton* kickObserversButton = nullptr;
  MatchControl* match = nullptr;
  sim::ShotParams lastShot;  // the current shot text, for the record's last node
  QLabel* checksumLabel = nullptr;
  QLineEdit* shotBox = nullptr;  // the hidden test panel's shot text

  // The replay group, in the chat's place while a record is shown.
  QGroupBox* chatGroup = nullptr;
  QGroupBox* replayGroup = nullptr;
  QLabel* replayPositionLabel = nullptr;
  QScrollBar* replayPositionBar = nullptr;
  QSlider* replaySpeedBar = nullptr;
  QLabel* replaySpeedLabel = nullptr;
  QTextEdit* replayInfoBox = nullptr;
  QPushButton* toStartButton = nullptr;
  QPushButton* backButton = nullptr;
  QPushButton* playButton = nullptr;
  QPushButton* forwardButton = nullptr;
  QPushButton* toEndButton = nullptr;
  QToolButton* openAnotherButton = nullptr;
  files::ReplayCursor replay;
  std::string replayName1, replayName2;
  int replayGroupOfPlayer1 = 0;
  // Cleared by the replay buttons that send a running shot back to the start. play() reads it once
  // its shot has ended and sets it to true again, so one interruption affects one play.
  bool advanceAfterPlay = true;
  // While true, refreshReplay() returns at once, so the scroll bar can change its range or value
  // without a position being applied to the table.
  bool refreshSuppressed = false;

  // The speed calibration: how long a test shot may take, and the notice
  // shown over the status panel while it measures.
  int calibrationBudgetMs = 300;
  bool calibrating = false;
  QFrame* calibrationNotice = nullptr;
  QLabel* calibrationText = nullptr;

  // Aiming state (shot input).
  std::optional<sim::Point> mouseAim;  // the pointer over the table
  std::optional<sim::Point> coneAim;   // the wobbled aim last drawn
  sim::IntPoint spinPoint{sim::SpinCentreX, sim::SpinCentreY};
  std::optional<QPoint> spinHover;
  // The gauge's fill. It grows while charging, shows the power of a shot being run, and in a
  // replay shows the recorded shot's value.
  int powerBar = 0;
  bool charging = false;
  bool dragging = false;
  // Set by runShot() for a stroke and cleared just before the balls start moving. Both the window
  // painting and the OpenGL inputs read it.
  std::optional<std::pair<sim::Point, sim::Point>> shotLine;
  float wobbleDivisor = 3000.0f;
  std::optional<sim::Point> tickedAim;  // the aim point the cone was last wobbled for
  QPoint lastWindowPos;
  // The cue sound is asked for when the stroke is set up, but belongs to the
  // moment the ball starts moving: it is held until then.
  bool holdCueSound = false;
  std::optional<int> heldCueSound;

  // The game's positions and shots, written as the game record at its end.
  files::SnapshotList gameRecord;
  files::RecordUploader* uploader = nullptr;
  float aimSpread = 0.0f;

  // The OpenGL view over the table area while drawing through OpenGL.
  GlTableView* glView = nullptr;
  bool glFallbackReported = false;

  // The spread is computed from wobbleDivisor, which has its default of 3000 by then because it is
  // declared earlier. Swapping the two members would read the divisor before it is initialised.
  Impl(TableWindow* owner, files::Settings& s)
      : q(owner), settings(s), sounds(s), aimSpread(sim::usableAim({s.aimSpread, wobbleDivisor}).spread) {}

  // Gives 0 to n - 1, so random(10) yields 0..9. Zero or a negative n yields 0, since the
  // generator needs a positive bound.
  int random(int n) { return n > 0 ? static_cast<int>(QRandomGenerator::global()->bounded(n)) : 0; }

  // ShotListener: the window side of the shot loop (after the rules' hooks).
  void shotStart(const sim::ShotParams& params) override {
    // Replayed and calibration shots stay out of the record, which would otherwise gain shots that
    // nobody played in the game.
    if (!state.replayMode && !state.calibrationMode) files::takeSnapshot(gameRecord, state, params);
  }
  void sound(int id) override {
    // Only the set-up of a stroke runs with the hold on. A second request during that time
    // replaces the first, and runShot() plays what is left once its waits are over.
    if (holdCueSound) {
      heldCueSound = id;
      return;
    }
    playSound(id);
  }
  // The signal goes out before the player decides, so its listeners also hear of sounds that stay
  // silent because of the setting, the calibration or the rate limit.
  void playSound(int id) {
    emit q->soundRequested(id);
    sounds.play(id);
  }

  // FoulChooser: the opponent fouled and left the cue ball on the table.
  rules::FoulAnswer chooseAfterOpponentFoul(const sim::TableState&) override {
    // Every answer other than Yes counts as taking the turn.
    const ui::DialogResult r = ui::showMessage(MsgFoulChoice, ui::DialogIcon::Confirmation, ui::DialogButtons::YesNo);
    return r == ui::DialogResult::Yes ? rules::FoulAnswer::GiveTurn : rules::FoulAnswer::TakeTurn;
  }
  // Uses repaint() because it paints at once. update() would wait for the next event handling and
  // could merge several simulation frames into one visible picture.
  void frameDue(int) override {
    if (glActive()) {
      glView->repaint();
      return;
    }
    renderer.drawShotFrame(state);
    q->repaint(0, 0, PresentedWidth, PresentedHeight);
  }

  // A view that exists but is not ready leaves the drawing to the software renderer, so the two
  // checks are needed together.
  bool glActive() const { return glView && glView->ready(); }
  // The OpenGL view turns the balls by their axes, the software one moves
  // the rolling marker.
  sim::Appearance appearanceMode() const { return glView ? sim::Appearance::Axes : sim::Appearance::Marker; }
  void refreshGl() {
    if (glView) glView->update();
  }
  // What the OpenGL view draws over the frame: the starting shot's line, the
  // replay's next shot, or the aiming cone's line.
  GlFrameInputs glInputs() const {
    // One line at most is chosen, in the order starting shot, next replay shot, aiming cone. The
    // last number is the line's kind: 2 for a starting shot, 1 for a recorded placement (power 0)
    // and 0 for a recorded stroke. Coordinates are cut to whole pixels, so 231.7 becomes 231.
    GlFrameInputs in;
    const sim::Ball& cue = state.balls[0];
    const int cx = static_cast<int>(cue.x), cy = static_cast<int>(cue.y);
    if (shotLine) {
      in.line = {cx, cy, static_cast<int>(shotLine->second.x), static_cast<int>(shotLine->second.y), 2};
    } else if (state.replayMode && !state.shotRunning && !replay.empty() && !replay.atEnd()) {
      const sim::ShotParams& shot = replay.current().shot;
      in.line = {cx, cy, shot.aimX, shot.aimY, shot.power == 0 ? 1 : 0};
    } else if (coneAim && sim::mayAct(state) && !dragging) {
      in.line = aimCone(cue.x, cue.y, coneAim->x, coneAim->y, aimSpread).overlay;
    }
    in.myTurn = state.myTurn;
    in.shotRunning = state.shotRunning;
    in.dragging = dragging;
    in.replayMode = state.replayMode;
    in.reflections = settings.glReflections != 0;
    return in;
  }
  // OpenGL cannot draw here: the software renderer goes on, said once.
  void reportGlFallback(const QString& why) {
    if (glFallbackReported) return;
    glFallbackReported = true;
    qWarning("OpenGL drawing unavailable (%s); the table is drawn without it", qPrintable(why));
    chatBox->appendChatLine(ui::messageText(files::MessageSimpleDrawingUsed), irc::ui::ChatRed);
  }
  void dropGlView() {
    delete glView;
    glView = nullptr;
    // The way the balls turn is switched between shots only; a running shot keeps the mode it
    // started with.
    if (!state.shotRunning) state.appearance = sim::Appearance::Marker;
    // While OpenGL was drawing, the shot frames bypassed the back buffer, so the whole table is
    // drawn again before the window presents it.
    renderer.drawTable(state);
    q->update();
  }
  // Checks the platform, then a trial context, then whether that context is a software rasteriser,
  // and creates the view only when all three pass. Each failure leaves the software renderer
  // drawing. A call with a view already present changes nothing.
  void startGl() {
    if (glView) return;
    if (!GlTableView::platformSupportsOpenGl()) {
      reportGlFallback(QStringLiteral("the platform shows no OpenGL windows"));
      return;
    }
    const GlProbe probe = GlTableView::probe();
    if (!probe.contextCreated) {
      reportGlFallback(QStringLiteral("no OpenGL context"));
      return;
    }
    if (isSoftwareRasteriser(probe.vendor, probe.renderer) && !GlTableView::softwareRasteriserAllowed()) {
      reportGlFallback(QString::fromStdString("a software rasteriser: " + probe.renderer));
      return;
    }
    // The view gets its lines through the callback, which reads the aiming and replay state at the
    // time it is called. A change of aim therefore needs just a refresh of the view, not a push of
    // new data.
    glView = new GlTableView(state, [this] { return glInputs(); }, q);
    QObject::connect(glView, &GlTableView::unusable, q, [this](const QString& why) {
      dropGlView();
      reportGlFallback(why);
    });
    glView->show();
    if (!state.shotRunning) state.appearance = sim::Appearance::Axes;
  }
  // Besides pacing the shot, this is where waiting events are handled while the balls move, so a
  // close or a replay button takes effect here. Events are handled even when the pause is 0.
  void pauseDue(int) override {
    if (state.pauseMs > 0) QThread::msleep(static_cast<unsigned long>(state.pauseMs));
    QCoreApplication::processEvents();
  }

  void takePacingFromSettings() {
    // At least one step per frame, because reportFrameRate() divides by this value; a setting of 0
    // becomes 1. A negative pause counts as none.
    state.stepsPerFrame = std::max(1, settings.stepsPerFrameSetting);
    state.pauseMs = std::max(0, settings.pauseMsSetting);
    state.stepsPerPause = 30;
  }

  // Racks the balls and then resets the window's side: appearance, pacing, spin, aim, gauge and
  // record. Whose turn it is and whether the cue ball is in hand are left to the caller, which
  // sets them after this returns.
  void newGame(sim::GameKind kind, int seed) {
    sim::newRack(state, kind, seed, [this](int n) { return random(n); });
    state.appearance = appearanceMode();
    takePacingFromSettings();
    spinPoint = {sim::SpinCentreX, sim::SpinCentreY};
    mouseAim.reset();
    coneAim.reset();
    tickedAim.reset();
    lastWindowPos = q->pos();
    charging = dragging = false;
    powerBar = 0;
    // Without an opponent there is nobody to wait for. With one, the caller decides when the peers
    // are ready.
    if (state.opponentNick.empty()) state.peersReady = true;
    // A new game: its record starts empty and its duration counts from now.
    files::freeSnapshots(gameRecord);
    state.gameStartTime = QDateTime::currentSecsSinceEpoch();
    renderer.drawTable(state);
    refreshStatus();
  }

  // Gathers the names and the window's state, lets statusView() work out caption, items and
  // notification, and applies them. The caption is converted to code page 1257 for that call and
  // back to Unicode for Qt.
  void refreshStatus() {
    StatusInputs in;
    if (state.replayMode) {
      in.replayName1 = replayName1;
      in.replayName2 = replayName2;
      in.replayGroup = replayGroupOfPlayer1;
      in.replayStatusCode = replay.current().statusCode;
    }
    if (state.observing && match) std::tie(in.observedName1, in.observedName2) = match->watchedPlayers();
    in.currentCaption = text::utf8ToCp1257(q->windowTitle().toStdString());
    in.windowActive = q->isActiveWindow();
    const StatusView v = statusView(state, in);
    // During calibration the result is dropped, so the test shots change neither the title nor the
    // panel and raise no notification.
    if (state.calibrationMode) return;
    q->setWindowTitle(fromCp1257(v.caption));
    if (v.notify) {
      // A turnNotify of 1 both beeps and flashes the window, 2 only beeps and 3 only flashes;
      // other values do neither.
      if (settings.turnNotify == 1 || settings.turnNotify == 2) QApplication::beep();
      if (settings.turnNotify == 1 || settings.turnNotify == 3) QApplication::alert(q);
      if (settings.activateOnTurn == 1) q->showNormal();
    }
    statusItems = v.items;
    refreshGameButtons();
    q->update();
    refreshGl();
  }
  std::vector<StatusItem> statusItems;

  // Runs one shot with its window side: shot line, waits, frames, sounds,
  // then the rules and the redraw.
  bool matchActive() const { return match && match->matchActive(); }

  // Plays a shot from set-up to the final redraw and returns what the rules made of it. The order
  // is set-up, shot line and waits, simulation, rules, then clearing of spin and aim. A call
  // during a running shot returns an empty outcome and changes nothing. Because events are handled
  // inside, the caller's other state may have changed on return.
  rules::ShotOutcome runShot(sim::ShotOrigin origin, const sim::ShotParams& params) {
    if (state.shotRunning) return {};
    aimTimer.stop();
    renderer.recreateBackBuffer();
    rules::RulesListener rulesListener(state, origin, this);
    sim::ShotRunner runner(state, &rulesListener);
    sounds.setCalibrationMode(state.calibrationMode);
    heldCueSound.reset();
    // The hold covers begin() alone. Sounds that arise later, while the balls move, go out at
    // once.
    holdCueSound = true;
    runner.begin(origin, params);
    holdCueSound = false;
    shotBox->setText(QString::fromStdString(sim::formatShotText(runner.params())));
    powerBar = sim::barForPower(runner.params().power);
    const sim::Ball& cue = state.balls[0];
    // A power of 0 marks a cue ball put down by hand, which gets neither a line nor the longer
    // wait below.
    if (params.power != 0)
      shotLine = std::make_pair(sim::Point{cue.x, cue.y},
                                sim::Point{static_cast<float>(params.aimX), static_cast<float>(params.aimY)});
    mouseAim.reset();
    coneAim.reset();
    renderer.drawTable(state);
    refreshStatus();
    q->repaint();
    // An own shot waits 300 ms and another player's stroke 300 + 700 = 1000 ms with its line on
    // screen. Replays and calibration go on without waiting; for calibration the wait would also
    // spoil the measured time.
    if (!state.replayMode && !state.calibrationMode) {
      waitProcessingEvents(300);
      if (origin == sim::ShotOrigin::Other && params.power != 0) waitProcessingEvents(700);
    }
    shotLine.reset();
    if (heldCueSound) playSound(*heldCueSound);
    heldCueSound.reset();
    // Started after the waits, so the reported frame rate covers the simulation loop alone.
    QElapsedTimer loopClock;
    loopClock.start();
    const sim::ShotSummary summary = runner.runToRest();
    reportFrameRate(summary.steps, loopClock.elapsed());
    powerBar = 0;
    // This window answers the foul question by default. With an active match the whole set of
    // hooks is replaced, including the chooser set here.
    rules::EndOfShotHooks hooks;
    hooks.foulChooser = this;
    if (matchActive()) hooks = match->shotEndHooks();  // the match asks and reports
    // Kept beyond this call, because runMatchShot() and writeGameRecord() read it after the shot.
    lastShot = runner.params();
    const rules::ShotOutcome outcome = rules::finishShot(state, origin, runner.params(), hooks);
    if (outcome.recordDue && !matchActive()) writeRecordAtGameEnd(runner.params());
    spinPoint = {sim::SpinCentreX, sim::SpinCentreY};
    checksumLabel->setText(QStringLiteral("Teis. kodas: ") + QString::fromStdString(sim::positionChecksum(state)));
    // The next aim is taken from wherever the pointer rests now.
    mouseAim.reset();
    coneAim.reset();
    tickedAim.reset();
    renderer.drawTable(state);
    refreshStatus();
    q->setCursor(state.myTurn ? Qt::BlankCursor : Qt::ArrowCursor);
    aimTimer.start(20);
    return outcome;
  }

  // The game buttons: draw offer and opponent information while there is an
  // opponent, restart without one; none while replaying or observing.
  void refreshGameButtons() {
    const bool watching = state.replayMode || state.observing;
    const bool opponent = !state.opponentNick.empty();
    drawOfferButton->setVisible(opponent && !watching);
    // The offer button stays visible but greyed while the match accepts no offer. matchActive() is
    // tested first because the match pointer may be null.
    drawOfferButton->setEnabled(matchActive() && match->drawOfferAvailable());
    opponentInfoButton->setVisible(opponent && !watching);
    kickObserversButton->setVisible(opponent && !watching && matchActive() && match->kickObserversAvailable());
    restartButton->setVisible(!opponent && !watching);
  }

  // A line typed into the game chat.
  void chatLineEntered(const QString& line) {
    // Observing is tested first, so an observer without an opponent's nick is not treated as a
    // practising player.
    const irc::GameChatMode mode = state.observing                                 ? irc::GameChatMode::Observing
                                   : state.opponentNick.empty() || state.replayMode ? irc::GameChatMode::Practising
                                                                                    : irc::GameChatMode::Opponent;
    const irc::GameInput action = irc::classifyGameInput(ui::fromQString(line), mode);
    switch (action.kind) {
      case irc::GameInputKind::Clear:
        chatBox->clear();
        break;
      case irc::GameInputKind::CodeRequest:
        emit q->codeRequestEntered();
        break;
      case irc::GameInputKind::Help:
        chatBox->appendChatLine(ui::messageText(irc::MsgChatHelp), irc::ui::ChatGreen);
        break;
      case irc::GameInputKind::PractisingNote:
        chatBox->appendChatLine(ui::messageText(irc::MsgPractising), irc::ui::ChatNavy);
        break;
      case irc::GameInputKind::ObservingNote:
        chatBox->appendChatLine(ui::messageText(irc::MsgObserving), irc::ui::ChatNavy);
        break;
      case irc::GameInputKind::Send:
        // The connection shows the own line once it has been sent.
        emit q->gameChatEntered(action.text);
        break;
      case irc::GameInputKind::Nothing:
        break;
    }
  }

  // "/a" in the chat input: the frames per second the last shot was drawn at.
  void reportFrameRate(int steps, qint64 elapsedMs) {
    // Frames are steps divided by steps per frame: 600 steps in 2000 ms at 3 steps per frame give
    // 600 / (2000 * 3) * 1000 = 100 frames per second. An elapsed time of 0 is left out because it
    // would be the divisor.
    if (chatInput->text() != QStringLiteral("/a") || steps < 1 || elapsedMs == 0) return;
    const double rate = double(steps) / (double(elapsedMs) * double(state.stepsPerFrame)) * 1000.0;
    chatBox->appendChatLine(QString::number(rate, 'g', 15), irc::ui::ChatBlack);
  }

  // The game ended in a win or a loss: the final position joins the record,
  // which is written (and uploaded by the winner), and the list is freed.
  void writeRecordAtGameEnd(const sim::ShotParams& finalShot) { writeRecordAtGameEnd(finalShot, state.opponentNick); }
  // Takes one reading of the clock and uses it for the file name and the record's time, so the two
  // agree. The list is freed afterwards, so the next game does not inherit these positions.
  void writeRecordAtGameEnd(const sim::ShotParams& finalShot, const std::string& opponentNick) {
    files::takeSnapshot(gameRecord, state, finalShot);
    const QDateTime now = QDateTime::currentDateTime();
    const QDate day = now.date();
    const QTime time = now.time();
    files::RecordWriteOptions options;
    options.now = {day.year(), day.month(), day.day(), time.hour(), time.minute(), time.second()};
    options.nowEpochSeconds = now.toSecsSinceEpoch();
    // 0 selects Nothing, 2 selects Games, and every other value selects GamesAndChat.
    options.keeping = settings.recordKeeping == 0   ? files::RecordKeeping::Nothing
                      : settings.recordKeeping == 2 ? files::RecordKeeping::Games
                                                    : files::RecordKeeping::GamesAndChat;
    options.showStatistics = settings.showStatistics != 0;
    options.upload = state.endResult == 1;
    options.uploader = uploader;
    // A system that writes decimals with a comma gets a comma in the record; any other decimal
    // sign becomes a full stop.
    const QString point = QLocale().decimalPoint();
    options.decimalSeparator = point == QStringLiteral(",") ? ',' : '.';
    const files::GameRecordInfo info =
        files::recordInfoFrom(state, playerName(state.ownNick), playerName(opponentNick),
                              ui::fromQString(chatBox->toPlainText()));
    const files::RecordWriteResult written =
        files::writeGameRecord(gameRecord, files::makeRecordFileName(options.now, opponentNick), info, options);
    files::freeSnapshots(gameRecord);
    if (written.uploadAttempted) q->activateWindow();
    if (written.showStatistics) {
      ui::showMessageDialog(written.statistics, text::message(files::MessageStatisticsCaption),
                            ui::DialogIcon::Information, ui::DialogButtons::Ok);
      if (q->isVisible()) q->activateWindow();
    }
  }

  // The aiming timer: wobble, cone, power charging.
  void tick() {
    // A moved window: the aim is taken from the pointer again.
    if (q->pos() != lastWindowPos) {
      lastWindowPos = q->pos();
      mouseAim.reset();
      coneAim.reset();
      tickedAim.reset();
      renderer.drawTable(state);
      refreshStatus();
    }
    // Each tick adds one step, and mousePressEvent() sets the timer to 30 ms for this, so 50 steps
    // take about 1.5 s. If the window loses activation the charge is dropped, and the later button
    // release then plays nothing.
    if (charging && mayCharge()) {
      if (!q->isActiveWindow()) {
        charging = false;
        powerBar = 0;
      } else if (powerBar < sim::PowerBarMax) {
        ++powerBar;
      }
      q->update();
    }
    // Returning while charging freezes the cone's aim, so the shot goes to the point the player
    // last saw.
    if (!sim::mayAct(state) || charging || dragging) return;
    // The aim is empty after a shot, a placement or a moved window. Reading the pointer directly
    // brings the cone back without waiting for a mouse move.
    if (!mouseAim) mouseAim = pointerAim();
    // With the default divisor the wobble of a resting aim is always the same:
    // nothing to redraw.
    const bool aimUnchanged = tickedAim && tickedAim->x == mouseAim->x && tickedAim->y == mouseAim->y;
    // A divisor below 3000, a changed aim or a missing cone goes on to a new wobble, so with a
    // smaller divisor the cone is redrawn even while the pointer rests.
    if (coneAim && wobbleDivisor >= 3000.0f && aimUnchanged) return;
    tickedAim = mouseAim;
    const sim::Ball& cue = state.balls[0];
    coneAim = sim::wobbleAim({cue.x, cue.y}, *mouseAim, wobbleDivisor, [this](int n) { return random(n); });
    q->update(0, 0, PresentedWidth, PresentedHeight);
    refreshGl();
  }
  // The pointer's position over the window, kept within the cloth's range.
  sim::Point pointerAim() const {
    // The pointer may be anywhere on the screen, since no mouse event is needed here. A pointer 40
    // pixels left of the window gives x = -40, which is raised to TableLeft.
    const QPoint p = q->mapFromGlobal(QCursor::pos());
    return {std::clamp(static_cast<float>(p.x()), sim::TableLeft, sim::TableRight),
            std::clamp(static_cast<float>(p.y()), sim::TableTop, sim::TableBottom)};
  }
  bool mayCharge() const { return !state.shotRunning && state.shotConfirmed; }

  void stopAllBalls() {
    // Clears motion and spin but keeps the positions, so the balls rest where they are.
    for (int i = 0; i < state.ballCount(); ++i) {
      sim::Ball& b = state.balls[i];
      b.vx = b.vy = b.speed = b.spinX = b.spinY = 0.0f;
    }
  }

  // Shows the position the scroll bar selects.
  void refreshReplay() {
    // The one path from a replay position to the screen. The cursor moves first, because the
    // label, balls, gauge and spin point are all read from it afterwards. An empty record leaves
    // the table alone.
    if (refreshSuppressed || replay.empty()) return;
    replay.setPosition(replayPositionBar->value());
    replayPositionLabel->setText(QString::fromStdString(replay.label()));
    replay.applyTo(state);
    powerBar = replay.gauge();
    const auto [sx, sy] = replay.spinPoint();
    spinPoint = {sx, sy};
    renderer.drawTable(state);
    refreshStatus();
  }
  void moveReplayTo(int p) {
    // setValue() reports a change only when the value differs, so an unchanged position has to be
    // refreshed directly. The scroll bar also keeps the value within its range, so a request for
    // position 0 ends at 1.
    if (replayPositionBar->value() == p) refreshReplay();
    else replayPositionBar->setValue(p);  // refreshes through valueChanged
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
      // In opaque mode the gaps between the dots are filled with this green. The surrounding save
      // and restore keep that mode away from what is painted later.
      p.setBackground(QColor(0, 128, 0));
      p.setBackgroundMode(Qt::OpaqueMode);
      p.setPen(QPen(Qt::white, 1, Qt::DotLine));
    }
    p.drawLine(from, to);
    p.restore();
  }

  // Plays the shot of the current replay position. Pressed during a shot, it stops that shot,
  // shows the next position for 300 ms and plays on from there; the interrupted call is still
  // waiting further down the stack meanwhile.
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
    // The recorded shot is written as text and parsed again, so it enters the simulation by the
    // same road as a shot line received from another player.
    runShot(sim::ShotOrigin::Other, sim::parseShotText("smugis:" + sim::formatShotText(shot)));
    // A play that interrupted another leaves the final step to the interrupted call. If shot 3 is
    // stopped, the inner call moves to 4 and plays it, and the outer call then advances to 5;
    // stepping in both would skip a position. When a button has already chosen the position, it is
    // only shown again, because the ended shot left the balls elsewhere.
    if (!stoppedAShot && advanceAfterPlay) moveReplayTo(replay.position() + 1);
    else if (!advanceAfterPlay) refreshReplay();
    advanceAfterPlay = true;
  }

  void buildCalibrationNotice() {
    calibrationNotice = new QFrame(q);
    calibrationNotice->setObjectName(QStringLiteral("calibrationNotice"));
    calibrationNotice->setFrameShape(QFrame::StyledPanel);
    calibrationNotice->setAutoFillBackground(true);
    calibrationNotice->setGeometry(470, 520, 380, 70);
    auto* layout = new QVBoxLayout(calibrationNotice);
    calibrationText = new QLabel(calibrationNotice);
    QFont bold = calibrationText->font();
    bold.setBold(true);
    calibrationText->setFont(bold);
    layout->addWidget(calibrationText);
    auto* bar = new QProgressBar(calibrationNotice);
    bar->setRange(0, 0);  // busy: how many test shots it takes is not known beforehand
    bar->setTextVisible(false);
    layout->addWidget(bar);
    calibrationNotice->hide();
  }

  // Chat, buttons and replay controls; the calibration leaves them alone.
  void setGameControlsEnabled(bool on) {
    chatGroup->setEnabled(on);
    replayGroup->setEnabled(on);
    restartButton->setEnabled(on);
    exitButton->setEnabled(on);
  }

  // Frames drawn before the window is on screen cost nothing and would make
  // the first test shots look fast.
  void waitUntilExposed() {
    // Gives up after 3 seconds, so a window that never reaches the screen cannot hold up the
    // calibration for good. Events are handled during the wait, since the exposure itself arrives
    // as one.
    QElapsedTimer waited;
    waited.start();
    while (!(q->windowHandle() && q->windowHandle()->isExposed()) && waited.elapsed() < 3000)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }

  void buildReplayGroup() {
    replayGroup = new QGroupBox(q);
    replayGroup->setObjectName(QStringLiteral("GroupBox1"));
    replayGroup->setGeometry(4, 464, 440, 182);
    replayPositionLabel = new QLabel(replayGroup);
    replayPositionLabel->setObjectName(QStringLiteral("Label2"));
    replayPositionLabel->setGeometry(8, 20, 60, 22);
    // The buttons are 40 wide and start 44 apart, which leaves gaps of 4. Slot 4 starts at 70 + 44
    // * 4 = 246 and ends at 286, just before the button at 294.
    auto stepButton = [this](const char* glyph, const char* name, int slot) {
      auto* b = new QPushButton(QString::fromLatin1(glyph), replayGroup);
      b->setObjectName(QString::fromLatin1(name));
      b->setGeometry(70 + 44 * slot, 18, 40, 26);
      return b;
    };
    toStartButton = stepButton("|<", "Button9", 0);
    backButton = stepButton("<", "Button7", 1);
    playButton = stepButton(">", "Button6", 2);
    forwardButton = stepButton(">>", "Button8", 3);
    toEndButton = stepButton(">|", "Button10", 4);
    openAnotherButton = new QToolButton(replayGroup);
    openAnotherButton->setObjectName(QStringLiteral("SpeedButton1"));
    openAnotherButton->setGeometry(294, 18, 138, 26);
    replayPositionBar = new QScrollBar(Qt::Horizontal, replayGroup);
    replayPositionBar->setObjectName(QStringLiteral("ScrollBar1"));
    replayPositionBar->setGeometry(8, 50, 270, 18);
    replaySpeedLabel = new QLabel(replayGroup);
    replaySpeedLabel->setGeometry(284, 48, 56, 22);
    replaySpeedBar = new QSlider(Qt::Horizontal, replayGroup);
    replaySpeedBar->setObjectName(QStringLiteral("TrackBar1"));
    replaySpeedBar->setRange(1, 5);
    replaySpeedBar->setValue(3);
    replaySpeedBar->setGeometry(342, 48, 90, 22);
    // Positions count from 1. openReplay() sets the real upper end once a record is loaded.
    replayPositionBar->setRange(1, 1);
    replayInfoBox = new QTextEdit(replayGroup);
    replayInfoBox->setObjectName(QStringLiteral("replayInfoBox"));
    replayInfoBox->setReadOnly(true);
    replayInfoBox->setFont(QFont(QStringLiteral("Courier New"), 8));
    replayInfoBox->setGeometry(8, 74, 424, 102);
    replayGroup->hide();
  }
};

TableWindow::TableWindow(files::Settings& settings, QWidget* parent) : QWidget(parent), d_(std::make_unique<Impl>(this, settings)) {
  setObjectName(QStringLiteral("TForm1"));
  setFixedSize(884, 648);
  // Without tracking, Qt reports pointer moves only while a button is held, and neither the aim
  // nor the spin selector's hover mark would follow the pointer.
  setMouseTracking(true);
  setWindowTitle(QStringLiteral("Quorvanta"));

  d_->chatGroup = new QGroupBox(this);
  d_->chatGroup->setObjectName(QStringLiteral("GroupBox2"));
  // The same place as the replay group; the layout keeps the box and the
  // input below the group's title.
  d_->chatGroup->setGeometry(4, 464, 440, 182);
  auto* chatLayout = new QVBoxLayout(d_->chatGroup);
  chatLayout->setContentsMargins(6, 4, 6, 6);
  chatLayout->setSpacing(4);
  d_->chatBox = new irc::ui::ChatView(d_->chatGroup);
  d_->chatBox->setObjectName(QStringLiteral("Memo1"));
  chatLayout->addWidget(d_->chatBox, 1);
  d_->chatInput = new irc::ui::ChatInput(d_->chatGroup);
  d_->chatInput->setObjectName(QStringLiteral("Edit1"));
  chatLayout->addWidget(d_->chatInput);
  connect(d_->chatInput, &irc::ui::ChatInput::lineEntered, this, [this](const QString& line) { d_->chatLineEntered(line); });
  connect(d_->chatBox, &irc::ui::ChatView::released, this, [this] { d_->chatInput->setFocus(); });
  d_->buildReplayGroup();
  d_->buildCalibrationNotice();
  d_->restartButton = new QPushButton(this);
  d_->restartButton->setObjectName(QStringLiteral("restartButton"));
  d_->restartButton->setGeometry(700, 616, 86, 28);
  d_->exitButton = new QPushButton(this);
  d_->exitButton->setObjectName(QStringLiteral("exitButton"));
  d_->exitButton->setGeometry(792, 616, 86, 28);
  d_->drawOfferButton = new QPushButton(this);
  d_->drawOfferButton->setObjectName(QStringLiteral("drawOfferButton"));
  d_->drawOfferButton->setGeometry(468, 616, 112, 28);
  d_->drawOfferButton->hide();
  d_->opponentInfoButton = new QPushButton(this);
  d_->opponentInfoButton->setObjectName(QStringLiteral("opponentInfoButton"));
  d_->opponentInfoButton->setGeometry(584, 616, 112, 28);
  d_->opponentInfoButton->hide();
  d_->kickObserversButton = new QPushButton(this);
  d_->kickObserversButton->setObjectName(QStringLiteral("kickObserversButton"));
  // In the restart button's place: that one shows only without an opponent.
  d_->kickObserversButton->setGeometry(700, 616, 88, 28);
  d_->kickObserversButton->hide();
  d_->checksumLabel = new QLabel(this);
  d_->checksumLabel->setObjectName(QStringLiteral("checksumLabel"));
  d_->checksumLabel->hide();  // the hidden test panel's label
  d_->shotBox = new QLineEdit(this);
  d_->shotBox->setObjectName(QStringLiteral("shotBox"));
  d_->shotBox->hide();
  // Needs every captioned widget, the replay group and the calibration notice included, and ends
  // in a status refresh that shows and hides the game buttons. It therefore has to stay below
  // their creation.
  applyLanguage();
  // Hints stay up for 6 seconds, as the lobby's do.
  for (QWidget* w : findChildren<QWidget*>()) w->setToolTipDuration(6000);

  // The press stops the aiming ticks and the click does the work. The draw offer and opponent
  // buttons start the timer again at 20 ms after their click, and a pointer move over the table
  // starts it as well.
  connect(d_->restartButton, &QPushButton::pressed, this, [this] { d_->aimTimer.stop(); });
  connect(d_->restartButton, &QPushButton::clicked, this, [this] {
    if (d_->state.shotRunning) return;
    startPractice(d_->state.kind());
  });
  connect(d_->exitButton, &QPushButton::pressed, this, [this] { d_->aimTimer.stop(); });
  connect(d_->drawOfferButton, &QPushButton::pressed, this, [this] { d_->aimTimer.stop(); });
  connect(d_->opponentInfoButton, &QPushButton::pressed, this, [this] { d_->aimTimer.stop(); });
  connect(d_->kickObserversButton, &QPushButton::clicked, this, [this] {
    if (d_->matchActive()) d_->match->kickObserversPressed();
  });
  connect(d_->drawOfferButton, &QPushButton::clicked, this, [this] {
    if (d_->matchActive()) d_->match->drawOfferPressed();
    d_->aimTimer.start(20);
  });
  connect(d_->opponentInfoButton, &QPushButton::clicked, this, [this] {
    if (d_->matchActive()) d_->match->opponentInfoPressed();
    d_->aimTimer.start(20);
  });
  connect(d_->exitButton, &QPushButton::clicked, this, &QWidget::close);
  connect(&d_->aimTimer, &QTimer::timeout, this, [this] { d_->tick(); });
  connect(d_->replayPositionBar, &QScrollBar::valueChanged, this, [this] { d_->refreshReplay(); });
  connect(d_->toStartButton, &QPushButton::clicked, this, &TableWindow::replayToStart);
  connect(d_->backButton, &QPushButton::clicked, this, &TableWindow::replayBack);
  connect(d_->playButton, &QPushButton::clicked, this, &TableWindow::replayPlay);
  connect(d_->forwardButton, &QPushButton::clicked, this, &TableWindow::replayForward);
  connect(d_->toEndButton, &QPushButton::clicked, this, &TableWindow::replayToEnd);
  connect(d_->replaySpeedBar, &QSlider::valueChanged, this, &TableWindow::setReplaySpeed);
  connect(d_->openAnotherButton, &QToolButton::clicked, this, &TableWindow::openAnotherGameRequested);

  // A table to show before any game: the eight-ball rack.
  d_->state.stepsPerPause = 30;
  d_->newGame(sim::GameKind::EightBall, 1);
  // Nobody has the turn before a game starts, so the spin selector ignores clicks and a release
  // plays no shot.
  d_->state.myTurn = false;
}

// The OpenGL view reads the table state: it goes before the state does.
TableWindow::~TableWindow() { delete d_->glView; }

sim::TableState& TableWindow::tableState() { return d_->state; }

// Both sets pass through the usable...() functions before they take effect, so aimSettings() may
// return other values than the ones passed in here.
void TableWindow::applyServiceSettings(const sim::PhysicsSettings& physics, const sim::AimSettings& aim) {
  d_->state.physics = sim::usablePhysics(physics);
  const sim::AimSettings usable = sim::usableAim(aim);
  d_->aimSpread = usable.spread;
  d_->wobbleDivisor = usable.wobbleDivisor;
}

sim::AimSettings TableWindow::aimSettings() const { return {d_->aimSpread, d_->wobbleDivisor}; }

QPoint TableWindow::spinPoint() const { return {d_->spinPoint.x, d_->spinPoint.y}; }
int TableWindow::powerGauge() const { return d_->powerBar; }

std::optional<QPointF> TableWindow::coneAim() const {
  if (!d_->coneAim) return std::nullopt;
  return QPointF(double(d_->coneAim->x), double(d_->coneAim->y));
}

void TableWindow::setRecordUploader(files::RecordUploader* uploader) { d_->uploader = uploader; }

SoundPlayer& TableWindow::soundPlayer() { return d_->sounds; }

// Switching on can leave the software renderer in charge when a check in startGl() fails, so a
// caller that needs to know has to ask openGlActive() afterwards.
void TableWindow::setOpenGlDrawing(bool on) {
  if (on) d_->startGl();
  else if (d_->glView) d_->dropGlView();
}

bool TableWindow::openGlActive() const { return d_->glActive(); }

GlTableView* TableWindow::openGlView() const { return d_->glView; }

void TableWindow::applyLanguage() {
  const text::Language lang = text::language();
  // The Lithuanian texts below are the keys of the lookup as well as captions, so changing the
  // spelling of one changes what is looked up in every language.
  auto caption = [&](const char* lithuanian) {
    return QString::fromStdString(std::string(text::captionFor(lang, "TForm1", lithuanian)));
  };
  d_->restartButton->setText(caption("Iš naujo"));
  d_->drawOfferButton->setText(caption("Siūlyti lygiąsias"));
  d_->opponentInfoButton->setText(caption("Informacija apie priešininką"));
  d_->kickObserversButton->setText(caption("Išspirti stebėtojus"));
  d_->kickObserversButton->setToolTip(d_->kickObserversButton->text());
  d_->exitButton->setText(caption("Išeiti"));
  d_->chatGroup->setTitle(caption("Pokalbiai"));
  d_->replayGroup->setTitle(caption("Peržiūra"));
  d_->toStartButton->setToolTip(caption("Į partijos pradžia"));
  d_->backButton->setToolTip(caption("Vienu ėjimu atgal"));
  d_->forwardButton->setToolTip(caption("Vienu ėjimu į priekį"));
  d_->toEndButton->setToolTip(caption("Į partijos galą"));
  d_->replaySpeedLabel->setText(caption("Greitis:"));
  d_->calibrationText->setText(fromCp1257(text::message(2)));
  d_->replaySpeedBar->setToolTip(caption("Smūgio greitis"));
  d_->replayInfoBox->setToolTip(caption("Informacija apie partiją"));
  d_->openAnotherButton->setText(caption("Atidaryti kitą"));
  d_->openAnotherButton->setToolTip(caption("Atidaryti kitą partiją"));
  d_->refreshStatus();
}

// Starts a game without an opponent, in which the player always has the first shot. Ignored while
// a shot runs, because the new rack would replace the balls that are still moving.
void TableWindow::startPractice(sim::GameKind kind) {
  if (d_->state.shotRunning) return;
  sim::TableState& s = d_->state;
  s.onlineGame = false;
  s.replayMode = false;
  // Has to be empty before newGame(), which takes an empty nick as the sign that the peers are
  // ready.
  s.opponentNick.clear();
  d_->replayGroup->hide();
  d_->chatGroup->show();
  // random(1000) gives 0..999, so the rack seed lies between 1 and 1000.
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

// Unlike practice, the rack seed comes from the caller, and localBreaks decides who has the first
// turn. Ignored while a shot runs.
void TableWindow::startGame(sim::GameKind kind, int rackSeed, const std::string& ownNick,
                            const std::string& opponentNick, bool localBreaks) {
  if (d_->state.shotRunning) return;
  sim::TableState& s = d_->state;
  s.onlineGame = true;
  s.replayMode = false;
  s.observing = false;
  s.ownNick = ownNick;
  s.opponentNick = opponentNick;
  d_->replayGroup->hide();
  d_->chatGroup->show();
  d_->newGame(kind, rackSeed);
  s.myTurn = localBreaks;
  s.foulFlag = true;  // the break is played with the cue ball in hand
  s.shotConfirmed = true;
  // newGame() sets this only when there is no opponent, so here it has to be set explicitly.
  s.peersReady = true;
  d_->restartButton->hide();
  d_->refreshStatus();
  show();
  raise();
  activateWindow();
  d_->aimTimer.start(20);
}

// A line that arrives during a shot is ignored and not queued, so the caller has to hold it back
// until the shot has ended.
void TableWindow::playReceivedShot(std::string_view line) {
  if (d_->state.shotRunning) return;
  d_->runShot(sim::ShotOrigin::Other, sim::parseShotText(line));
}

void TableWindow::setMatchControl(MatchControl* control) { d_->match = control; }

// Shows a game whose position is already in the table state. Unlike newGame() it racks nothing and
// leaves the turn and foul flags alone; only the window's side is reset: chat, pacing, aim, spin,
// gauge, record and start time.
void TableWindow::showOnlineGame() {
  if (d_->state.shotRunning) return;
  sim::TableState& s = d_->state;
  d_->replayGroup->hide();
  d_->chatGroup->show();
  d_->chatBox->clear();
  s.appearance = d_->appearanceMode();
  d_->takePacingFromSettings();
  d_->spinPoint = {sim::SpinCentreX, sim::SpinCentreY};
  d_->mouseAim.reset();
  d_->coneAim.reset();
  d_->tickedAim.reset();
  d_->lastWindowPos = pos();
  d_->charging = d_->dragging = false;
  d_->powerBar = 0;
  files::freeSnapshots(d_->gameRecord);
  s.gameStartTime = QDateTime::currentSecsSinceEpoch();
  d_->renderer.drawTable(s);
  d_->refreshStatus();
  show();
  raise();
  activateWindow();
  d_->aimTimer.start(20);
}

// The match is told last, after the rules have run and the table has been redrawn. It gets the
// parameters the runner used, kept in lastShot, not the ones passed in.
void TableWindow::runMatchShot(sim::ShotOrigin origin, const sim::ShotParams& params) {
  if (d_->state.shotRunning || !d_->match) return;
  const rules::ShotOutcome outcome = d_->runShot(origin, params);
  d_->match->shotEnded(origin, d_->lastShot, outcome);
}

void TableWindow::writeGameRecord(const std::string& opponentNick) {
  d_->writeRecordAtGameEnd(d_->lastShot, opponentNick);
}

void TableWindow::refreshStatus() { d_->refreshStatus(); }

// A negative budget becomes 0. With 0 the first test shot already takes too long, and the
// calibration ends at 29 + 1 = 30 steps per frame.
void TableWindow::setCalibrationBudget(int ms) { d_->calibrationBudgetMs = std::max(0, ms); }

bool TableWindow::calibrating() const { return d_->calibrating; }

// Looks for the fewest simulation steps per frame whose test shot still fits the time budget. Each
// round tries 29, 28 and so on down to 3; if even 3 is fast enough, the pause grows by 5 ms and
// the next round begins at 29 again. If 12 steps take too long, 13 is kept. Returns the number of
// test shots, or 0 when the calibration may not run now.
int TableWindow::runSpeedCalibration() {
  sim::TableState& s = d_->state;
  // Never over a game, a replay or another calibration: it sets up its own racks.
  if (d_->calibrating || s.shotRunning || s.replayMode || busyWithGame()) return 0;
  d_->calibrating = true;
  // The table is measured where the player sees it, in front of the other
  // windows, which stay as they are. Modal while it runs: nothing else may
  // start a game on it meanwhile.
  const bool wasVisible = isVisible();
  // Qt applies a changed modality when a window is next shown, so it is set before show() and only
  // for a window that was hidden.
  if (!wasVisible) setWindowModality(Qt::ApplicationModal);
  d_->setGameControlsEnabled(false);
  d_->calibrationNotice->show();
  show();
  raise();
  d_->waitUntilExposed();
  s.myTurn = false;
  s.foulFlag = false;
  s.calibrationMode = true;
  s.pauseMs = 0;
  // Widened before the multiplication: a 32-bit product would overflow above 2147 ms. The default
  // of 300 ms gives 300000000 ns.
  const qint64 budgetNs = static_cast<qint64>(d_->calibrationBudgetMs) * 1000000;
  int testShots = 0;
  bool done = false;
  while (!done) {
    for (s.stepsPerFrame = 30; s.stepsPerFrame > 3 && !done;) {
      s.stepsPerFrame -= 1;
      // Carried across newRack() and written back, so the pacing under test holds whatever the new
      // rack sets.
      const int steps = s.stepsPerFrame, pause = s.pauseMs;
      sim::newRack(s, s.kind(), 1);
      s.calibrationMode = true;
      s.stepsPerFrame = steps;
      s.pauseMs = pause;
      s.appearance = d_->appearanceMode();
      // The rack seed, the cue ball's place and the shot text are the same for each test, so the
      // measured times differ by the pacing and not by the shot.
      s.balls[0].x = sim::TableLeft + 500.0f;
      QElapsedTimer timer;
      timer.start();
      d_->runShot(sim::ShotOrigin::Other, sim::parseShotText("smugis:831.231.30.490.485."));
      const qint64 elapsed = timer.nsecsElapsed();
      ++testShots;
      emit calibrationShotDone(testShots);
      if (elapsed > budgetNs) {
        s.stepsPerFrame += 1;  // the last value that was still fast
        done = true;
      }
    }
    if (!done) s.pauseMs += 5;
  }
  s.calibrationMode = false;
  // Stored before the newGame() call below, which reads the pacing back from the settings.
  d_->settings.stepsPerFrameSetting = s.stepsPerFrame;
  d_->settings.pauseMsSetting = s.pauseMs;
  d_->calibrationNotice->hide();
  d_->setGameControlsEnabled(true);
  if (!wasVisible) {
    hide();
    setWindowModality(Qt::NonModal);
  }
  d_->newGame(sim::GameKind::EightBall, 1);
  s.myTurn = false;
  d_->calibrating = false;
  return testShots;
}

// Paints from bottom to top: background, table, gauge, status items, then the lines. The lines
// never enter the back buffer, so a repaint without them removes them. The cone inverts the pixels
// beneath it and therefore relies on the table having been presented afresh in the same paint.
void TableWindow::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), palette().window());
  // Under the OpenGL view only its one-pixel black border shows.
  if (d_->glActive()) p.fillRect(d_->renderer.presentedRect(), Qt::black);
  else d_->renderer.presentBackBuffer(p);
  d_->renderer.drawPowerGauge(p, d_->powerBar);
  paintStatusItems(p, d_->renderer, d_->state.kind(), d_->statusItems, d_->spinPoint, d_->spinHover);
  const sim::Ball& cue = d_->state.balls[0];
  d_->paintNextShot(p);
  if (d_->shotLine)
    SoftwareRenderer::drawShotLine(p, QPointF(double(d_->shotLine->first.x), double(d_->shotLine->first.y)),
                                   QPointF(double(d_->shotLine->second.x), double(d_->shotLine->second.y)));
  // The cone stays while the power charges.
  if (d_->coneAim && sim::mayAct(d_->state) && !d_->dragging)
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
    // The left button picks the point, the right one takes the spin off.
    if (e->button() != Qt::LeftButton && e->button() != Qt::RightButton) return;
    const bool right = e->button() == Qt::RightButton;
    d_->spinPoint = sim::snapSpinPoint({static_cast<int>(x), static_cast<int>(y)}, right,
                                       e->modifiers() & Qt::ShiftModifier, e->modifiers() & Qt::ControlModifier);
    update();
    return;
  }
  // Outside the spin selector only a left press without Shift counts, and a press during a drag is
  // ignored so that the saved positions are not overwritten halfway.
  if (e->button() != Qt::LeftButton || (e->modifiers() & Qt::ShiftModifier) || d_->dragging) return;
  switch (sim::pressAction(s, x, y)) {
    case sim::PressAction::Drag:
      d_->dragging = true;
      // Remembers where the drag began; the release puts the cue ball back from here when the
      // match refuses the placement.
      s.savedBalls = s.balls;
      break;
    case sim::PressAction::Charge:
      // An aim that is already known is kept. The press point serves only when there is none yet.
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
  // Also entered when the pointer has just left the selector, to wipe the old mark. With no mark
  // before or now, the repaint is spared.
  if (hover || d_->spinHover) {
    d_->spinHover = hover ? std::optional<QPoint>(QPoint(static_cast<int>(x), static_cast<int>(y))) : std::nullopt;
    update();
  }
  if (d_->dragging) {
    if (!s.foulFlag || !s.myTurn || s.shotRunning || !sim::inDragArea(x, y)) return;
    // Without a target for this pointer position the cue ball stays where it was last put.
    if (const auto t = sim::dragTarget(s, x, y)) {
      s.balls[0].x = t->x;
      s.balls[0].y = t->y;
      d_->mouseAim = *t;
      d_->renderer.drawTable(s);
      update();
      d_->refreshGl();
    }
    return;
  }
  if (s.foulFlag && s.myTurn) {
    const sim::Ball& cue = s.balls[0];
    // The hand appears within two ball radii of the cue ball's centre. The same distance is tested
    // again below, so the blank aiming cursor does not replace the hand there.
    const bool nearCue = sim::distance(x, y, cue.x, cue.y) <= 2.0f * s.table.radius;
    setCursor(nearCue ? Qt::OpenHandCursor : (s.myTurn ? Qt::BlankCursor : Qt::ArrowCursor));
  }
  // The aim does not follow the pointer while charging, so a hand movement during the stroke
  // cannot shift the target.
  if (!d_->charging && sim::inTableArea(x, y)) {
    d_->mouseAim = sim::Point{x, y};
    if (s.myTurn && !(s.foulFlag && sim::distance(x, y, s.balls[0].x, s.balls[0].y) <= 2.0f * s.table.radius))
      setCursor(Qt::BlankCursor);
    // Starting a running timer again would begin its interval anew, and steady pointer moves could
    // then keep putting off the tick. It is started only when it is stopped or runs at another
    // interval.
    if (!d_->aimTimer.isActive() || d_->aimTimer.interval() != 5) d_->aimTimer.start(5);
  } else if (!sim::inTableArea(x, y)) {
    setCursor(Qt::ArrowCursor);
  }
}

// Finishes whichever action the press began. A drag ends as a placement of the cue ball, a charge
// ends as a shot; a release without either does nothing.
void TableWindow::mouseReleaseEvent(QMouseEvent*) {
  sim::TableState& s = d_->state;
  if (d_->dragging) {
    d_->dragging = false;
    if (!s.foulFlag) return;
    // The cue ball is put down: a placement shot that the other clients run.
    if (d_->matchActive()) {
      const int px = static_cast<int>(s.balls[0].x), py = static_cast<int>(s.balls[0].y);
      if (!d_->match->placementRequested(px, py)) {
        s.balls[0] = s.savedBalls[0];  // refused: back to where the drag started
      } else {
        files::takePlacementSnapshot(d_->gameRecord, s, px, py);
        // A power of 0 marks this as a placement. Only an accepted one reaches the record and
        // lastShot.
        d_->lastShot = {px, py, 0, 0, 0};
      }
      d_->mouseAim.reset();
      d_->coneAim.reset();
      d_->tickedAim.reset();
      d_->checksumLabel->setText(QStringLiteral("Teis. kodas: ") + QString::fromStdString(sim::positionChecksum(s)));
      d_->renderer.drawTable(s);
      d_->refreshStatus();
      setCursor(Qt::BlankCursor);
      return;
    }
    // Without a match, an offline placement is confirmed again a few lines below. In an online
    // game it stays unconfirmed here, and mayCharge() refuses a stroke until that changes.
    s.shotConfirmed = false;
    if (!s.replayMode)
      files::takePlacementSnapshot(d_->gameRecord, s, static_cast<int>(s.balls[0].x), static_cast<int>(s.balls[0].y));
    d_->mouseAim.reset();
    d_->coneAim.reset();
    d_->tickedAim.reset();
    d_->checksumLabel->setText(QStringLiteral("Teis. kodas: ") + QString::fromStdString(sim::positionChecksum(s)));
    if (!s.onlineGame) s.shotConfirmed = true;
    d_->refreshStatus();
    setCursor(Qt::BlankCursor);
    return;
  }
  if (d_->charging) {
    // Cleared before the checks, so a release that may not shoot still stops the gauge.
    d_->charging = false;
    if (!d_->mayCharge() || !s.myTurn) return;
    const sim::Ball& cue = s.balls[0];
    // Prefers the wobbled aim that was drawn, then the raw pointer aim. With neither, the shot
    // goes 100 pixels to the right: a cue ball at (231, 231) aims at (331, 231).
    const sim::Point aim = d_->coneAim.value_or(d_->mouseAim.value_or(sim::Point{cue.x + 100.0f, cue.y}));
    sim::ShotParams p;
    p.aimX = static_cast<int>(aim.x);
    p.aimY = static_cast<int>(aim.y);
    p.power = sim::powerFromBar(d_->powerBar);
    p.spinX = d_->spinPoint.x;
    p.spinY = d_->spinPoint.y;
    // An active match only receives the request, and no ball moves here; runMatchShot() is the
    // entry for playing it. Without a match the shot runs at once, inside this handler.
    if (d_->matchActive()) d_->match->shotRequested(p);
    else d_->runShot(sim::ShotOrigin::Own, p);
  }
}

void TableWindow::closeEvent(QCloseEvent* e) {
  if (d_->calibrating) {
    e->ignore();  // the measurement needs the window on screen; it closes it itself
    return;
  }
  // A shot in progress stops where it is; its end still runs.
  d_->state.shotRunning = false;
  d_->aimTimer.stop();
  d_->powerBar = 0;
  d_->charging = false;
  if (d_->matchActive()) d_->match->tableClosing();
  if (d_->state.replayMode) {
    d_->stopAllBalls();
    // Done while replayMode is still set, because the status refresh it triggers reads the
    // replay's names and status only in that mode.
    d_->moveReplayTo(d_->replay.count());
    d_->state.replayMode = false;
    d_->replayGroup->hide();
    d_->chatGroup->show();
  }
  e->accept();
}

}  // namespace qv::render

namespace qv::render {

void TableWindow::appendGameChatLine(const QString& line, const QColor& colour) {
  d_->chatBox->appendChatLine(line, colour);
}

void TableWindow::setLinkOpener(std::function<void(const QUrl&)> opener) { d_->chatBox->setLinkOpener(std::move(opener)); }

// runSpeedCalibration() refuses to start while this is true, as its racks would replace the game's
// position.
bool TableWindow::busyWithGame() const { return d_->state.onlineGame || !d_->state.opponentNick.empty() || d_->state.observing; }

// Loads a record and shows its first position. The rack and window are reset by newGame() first,
// and replayMode is set after that; setReplaySpeed() further down does nothing without the flag.
void TableWindow::openReplay(files::RecordReadResult record, const std::string& infoText) {
  sim::TableState& s = d_->state;
  if (s.shotRunning) return;
  // Only 2 means snooker; every other value opens as eight-ball.
  const auto kind = record.gameKind == 2 ? sim::GameKind::Snooker : sim::GameKind::EightBall;
  d_->newGame(kind, 1);
  s.replayMode = true;
  s.myTurn = false;
  s.onlineGame = false;
  d_->replayName1 = record.replayName1;
  d_->replayName2 = record.replayName2;
  d_->replayGroupOfPlayer1 = record.replayGroup;
  d_->replay = files::ReplayCursor(std::move(record.snapshots));
  d_->replayInfoBox->setPlainText(QString::fromStdString(text::cp1257ToUtf8(infoText)));
  d_->chatGroup->hide();
  d_->replayGroup->show();
  d_->restartButton->hide();
  // Changing the range and the value would each trigger a refresh and draw positions in passing.
  // With refreshes held back, the closing moveReplayTo(1) draws once.
  d_->refreshSuppressed = true;
  // The upper end is at least 1, which keeps the range valid for a record without positions.
  d_->replayPositionBar->setRange(1, std::max(1, d_->replay.count()));
  d_->replayPositionBar->setValue(d_->replay.count());
  d_->refreshSuppressed = false;
  setReplaySpeed(d_->replaySpeedBar->value());
  show();
  raise();
  d_->moveReplayTo(1);
}

int TableWindow::replayPosition() const { return d_->replay.position(); }
int TableWindow::replayCount() const { return d_->replay.count(); }

void TableWindow::replayToStart() {
  d_->stopAllBalls();
  // Has to read shotRunning before the next line clears it. The interrupted play then shows the
  // start again instead of stepping past it.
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
  // Cleared after the test above; clearing it first would step here and once more when the
  // interrupted play ends.
  d_->state.shotRunning = false;
}

void TableWindow::replayToEnd() {
  d_->stopAllBalls();
  d_->moveReplayTo(d_->replay.count());
}

void TableWindow::setReplaySpeed(int speed) {
  // Outside a replay the slider must not change the pacing of a live game. openReplay() applies
  // the slider's value itself once replay mode is on.
  if (!d_->state.replayMode) return;
  const files::ReplayPacing pace =
      files::replayPacing(speed, d_->settings.stepsPerFrameSetting, d_->settings.pauseMsSetting);
  d_->state.stepsPerPause = pace.stepsPerPause;
  d_->state.stepsPerFrame = pace.stepsPerFrame;
  d_->state.pauseMs = pace.pauseMs;
}

}  // namespace qv::render
