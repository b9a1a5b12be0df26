/*
 * Turns the decisions of the match flow and the observer into actions on the table window, the
 * lobby and the connection. Lobby effects, the table window's requests, ticks and answered
 * questions go into flow_ or observer_, which both work on the table window's one table state.
 * Each of those calls returns an Output, and carry() sends its lines and then performs its
 * effects. An effect may open a question, whose answer goes back into the flow and yields the next
 * Output.
 */
#include "lobby/ui/match_link.h"

#include <QColor>
#include <QMessageBox>
#include <QTimer>
#include <type_traits>
#include <utility>
#include <variant>

#include "files/local_lists.h"
#include "irc/ui/chat_view.h"
#include "lobby/ui/chat_panel.h"
#include "lobby/ui/lobby_link.h"
#include "lobby/ui/lobby_window.h"
#include "lobby/ui/web_session.h"
#include "text/messages.h"
#include "text/ui/message_dialog.h"
#include "text/ui/qt_text.h"
#include "web/ui/account.h"
#include "web/ui/player_info_window.h"

namespace qv::lobby {
namespace {

// Message indices for the three questions of ask(), not codes sent to the opponent.
constexpr int MsgFoulChoice = 0;
constexpr int MsgDrawOffered = 36;
constexpr int MsgIdleClaim = 153;

// Draw is the fallback, so a further value of match::Result would need its own case here.
web::ResultKind kindOf(match::Result r) {
  return r == match::Result::Won ? web::ResultKind::Won
         : r == match::Result::Lost ? web::ResultKind::Lost
                                    : web::ResultKind::Draw;
}

}  // namespace

// The lobby, link and table window are used by reference and must outlive this object; the
// destructor still calls the table window.
MatchLink::MatchLink(LobbyWindow& lobby, LobbyLink& link, render::TableWindow& table)
    : QObject(&link),
      lobby_(lobby),
      link_(link),
      table_(table),
      flow_(table.tableState(), text::language()),
      observer_(table.tableState(), text::language()) {
  clock_.start();
  table_.setMatchControl(this);
}

// The question box is a child of the table window, so it would stay on screen after this object if
// it were not closed here.
MatchLink::~MatchLink() {
  closeQuestionBox();
  table_.setMatchControl(nullptr);
}

// The order matters: an old table closes while the flow still holds the old state, then the effect
// is routed, and the table is shown once the flow has taken in the new game.
void MatchLink::lobbyEffect(const irc::Effect& effect, const irc::PlayerNick& ownNick) {
  const auto* started = std::get_if<irc::effect::GameStarted>(&effect);
  // A practice game, a replay or the last game's table gives way first.
  if (started && table_.isVisible()) table_.close();
  // The table of the positions replaces a practice game that is shown, for
  // positions the observer takes only: a forged answer leaves it alone.
  if (const auto* line = std::get_if<irc::effect::PeerLine>(&effect);
      line && !flow_.hasOpponent() && table_.isVisible() && !table_.tableState().shotRunning &&
      observer_.acceptsPositions(*line, flow_.running(), nowMs()))
    table_.close();
  // Only the value 2 means snooker; any other stored value gives eight-ball.
  const sim::GameKind kind =
      lobby_.settings().gameChoice == 2 ? sim::GameKind::Snooker : sim::GameKind::EightBall;
  // Refreshed before routing, so the effect is handled under the current settings and not those of
  // the last tick.
  takeObserverSettings();
  carry(match::routeLobbyEffect(flow_, observer_, effect, kind, ownNick, nowMs()));
  if (started) {
    table_.showOnlineGame();
    lobby_.onlineGameStarted();
  }
}

void MatchLink::tick() {
  takeObserverSettings();
  carry(flow_.tick(nowMs()));
  carry(observer_.tick(nowMs()));
}

// The setting forbids observers while the flow takes a permission, so it is inverted: 0 allows
// them, 1 does not.
void MatchLink::takeObserverSettings() {
  const files::Settings& s = lobby_.settings();
  flow_.setObserverOptions(s.noObservers == 0, s.observerKickSeconds);
}

// Dropped silently during an own game or while already observing, since both would need the one
// table state.
void MatchLink::observe(const irc::PlayerNick& player, const irc::PlayerNick& ownNick) {
  if (flow_.running() || observer_.observing()) return;
  carry(observer_.ask(player, ownNick, nowMs()));
}

void MatchLink::kickObserversPressed() { carry(flow_.kickObservers(nowMs())); }

// Nothing moves yet: the table runs the shot when the flow answers with a RunShot effect.
void MatchLink::shotRequested(const sim::ShotParams& params) { carry(flow_.shoot(params, nowMs())); }

bool MatchLink::placementRequested(int x, int y) {
  match::Output out = flow_.placeCueBall(x, y, nowMs());
  // Looked up before carry() takes the output away. carryEffect() has no branch for CueBallPlaced;
  // it serves as the return value here.
  const bool placed = std::any_of(out.effects.begin(), out.effects.end(), [](const match::Effect& e) {
    return std::holds_alternative<match::effect::CueBallPlaced>(e);
  });
  carry(std::move(out));
  return placed;
}

// A shot being observed belongs to the observer and must not reach the flow, which would count it
// as one of an own game.
void MatchLink::shotEnded(sim::ShotOrigin origin, const sim::ShotParams& params, const rules::ShotOutcome& outcome) {
  if (observer_.shotInProgress()) {
    carry(observer_.shotFinished(params, outcome, nowMs()));
    return;
  }
  carry(flow_.shotFinished(origin, params, outcome, nowMs()));
}

void MatchLink::drawOfferPressed() { carry(flow_.offerDraw()); }

void MatchLink::opponentInfoPressed() {
  if (const auto& opponent = flow_.opponent()) lobby_.web().playerInformation().showInformation(opponent->name, &table_);
}

// An observer just leaves; in every other case the flow is told, without a check here that a game
// is running.
void MatchLink::tableClosing() {
  if (observer_.observing()) {
    carry(observer_.leave());
    lobby_.refreshLobbyButtons();
    return;
  }
  carry(flow_.leave());
}

// Lines go out before the effects, so they are handed to the link before an effect such as
// TableClosed ends the game there.
void MatchLink::carry(match::Output out) {
  for (const std::string& line : out.lines) link_.sendLine(line);
  for (const match::Effect& effect : out.effects) carryEffect(effect);
}

// An effect type without a branch is ignored without a compile error, so a new one needs its
// branch here.
void MatchLink::carryEffect(const match::Effect& effect) {
  namespace fx = match::effect;
  std::visit(
      [this](const auto& e) {
        using E = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<E, fx::RunShot>) {
          // Never inside the caller's handling (it may be a shot's pause):
          // from the event loop, once.
          QTimer::singleShot(0, this, [this, e] { table_.runMatchShot(e.origin, e.params); });
        } else if constexpr (std::is_same_v<E, fx::ReportResult>) {
          reportResult(e);
        } else if constexpr (std::is_same_v<E, fx::WriteRecord>) {
          table_.writeGameRecord(e.opponentNick);
        } else if constexpr (std::is_same_v<E, fx::AppendPendingLoss>) {
          files::appendPendingLoss(lobby_.web().account().pendingLossFile(), e.opponentNick);
        } else if constexpr (std::is_same_v<E, fx::Ask>) {
          ask(e.question);
        } else if constexpr (std::is_same_v<E, fx::CloseQuestion>) {
          closeQuestionBox();
        } else if constexpr (std::is_same_v<E, fx::ChatLine>) {
          lobby_.showChatLine(irc::ChatTarget::Game, QString(), ui::toQString(e.text), irc::ui::chatColour(e.colour));
        } else if constexpr (std::is_same_v<E, fx::Warning>) {
          ui::showMessage(e.message, ui::DialogIcon::Warning);
        } else if constexpr (std::is_same_v<E, fx::StatusChanged> || std::is_same_v<E, fx::TurnNotice>) {
          table_.refreshStatus();
        } else if constexpr (std::is_same_v<E, fx::TableClosed>) {
          closeQuestionBox();
          // Hidden, not closed: hide() sends no close event, so the table's closing is not run
          // from here.
          if (table_.isVisible()) table_.hide();
          link_.tableClosed();
        } else if constexpr (std::is_same_v<E, fx::ObserveStarted>) {
          table_.showOnlineGame();
          lobby_.refreshLobbyButtons();
        } else if constexpr (std::is_same_v<E, fx::ObserveEnded> || std::is_same_v<E, fx::ObserversChanged>) {
          table_.refreshStatus();
          lobby_.refreshLobbyButtons();
        } else if constexpr (std::is_same_v<E, fx::Desync>) {
          lobby_.chatPanel().appendRawLine(ui::toQString(match::describe(e)));
        } else if constexpr (std::is_same_v<E, fx::Refused>) {
          lobby_.chatPanel().appendRawLine(ui::toQString("### " + e.what + " (" + e.why + ")"));
        }
      },
      effect);
}

// Without a running game the facts keep the values the caller gave them.
void MatchLink::fillTickFacts(trn::TickFacts& facts) const {
  if (!flow_.running()) return;
  facts.gameInProgress = true;
  facts.ownTurn = flow_.mayShoot();
  facts.peersReady = !flow_.shotInProgress();
  if (flow_.opponent()) facts.gameOpponent = flow_.opponent()->name;
}

// The id is kept until the next reportResult(), which uses it up; without a game or an opponent it
// is ignored.
void MatchLink::markTournamentPairing(const std::string& id) {
  if (flow_.running() || flow_.hasOpponent()) tournamentPairing_ = id;
}

void MatchLink::reportResult(const match::effect::ReportResult& report) {
  web::GameInProgress game;
  game.opponentNick = report.opponentNick;
  game.opponentRating = report.opponentRating;
  game.shotsWithPower = report.shotsWithPower;
  game.ownBallsPotted = report.ownBallsPotted;
  game.ownShots = report.ownShots;
  game.balanceChange = report.balanceChange;
  const bool pairing = !tournamentPairing_.empty();
  game.tournamentPairing = pairing;
  // Taken and cleared in one step, so the next game is not reported under this pairing. The flag
  // above must be read first.
  game.tournamentNumber = std::exchange(tournamentPairing_, {});
  lobby_.web().account().reportResult(kindOf(report.result), game);
  if (pairing) link_.tournaments().gameReported();
  link_.gameEnded();
  table_.refreshStatus();
  lobby_.refreshLobbyButtons();
}

// The questions stay open while the game goes on: a box that is not modal
// to the application, answered through the flow, which checks the game again.
void MatchLink::ask(match::Question question) {
  // One question at a time: a new one replaces the open box, which then counts as unanswered.
  closeQuestionBox();
  const int index = question == match::Question::DrawOffer   ? MsgDrawOffered
                    : question == match::Question::IdleClaim ? MsgIdleClaim
                                                             : MsgFoulChoice;
  auto* box = new QMessageBox(QMessageBox::Question, QStringLiteral("Quorvanta"), ui::messageText(index),
                              QMessageBox::Yes | QMessageBox::No, &table_);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setWindowModality(Qt::NonModal);
  box->setObjectName(QStringLiteral("matchQuestion"));
  // A box that closeQuestionBox() has let go no longer matches and gives no answer. The pointer is
  // cleared before answer(), because the answer's effects may open the next question. Any result
  // but Yes counts as No.
  connect(box, &QMessageBox::finished, this, [this, question, box](int result) {
    if (questionBox_ != box) return;
    questionBox_ = nullptr;
    answer(question, result == QMessageBox::Yes);
  });
  questionBox_ = box;
  box->show();
  box->raise();
}

void MatchLink::answer(match::Question question, bool yes) {
  switch (question) {
    case match::Question::DrawOffer:
      carry(flow_.answerDrawOffer(yes));
      break;
    case match::Question::IdleClaim:
      carry(flow_.answerIdleClaim(yes, nowMs()));
      break;
    case match::Question::FoulChoice:
      // Yes hands the turn over; No, or dismissing the box, takes it.
      carry(flow_.answerFoulChoice(yes ? rules::FoulAnswer::GiveTurn : rules::FoulAnswer::TakeTurn, nowMs()));
      break;
  }
}

void MatchLink::closeQuestionBox() {
  // Cleared before close(), which emits finished at once: with the pointer still set, closing a
  // draw offer from here would answer it with No.
  QPointer<QMessageBox> box = questionBox_;
  questionBox_ = nullptr;
  if (box) box->close();
}

}  // namespace qv::lobby
