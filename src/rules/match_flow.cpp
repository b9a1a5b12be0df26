/*
 * Runs an online game between two clients, from the start through shots, confirmations and
 * questions to the result. Each entry point takes one event, changes the shared table state and
 * the flow's own flags, and returns an Output of lines to send and effects for the caller to carry
 * out. A shot opens with beginShot and closes with shotFinished; network and lobby events that
 * arrive in between are deferred and replayed afterwards, so they are judged against a settled
 * table. Both sides number their shots and exchange position checksums, and a difference ends the
 * game as a draw. Observers join through a request that both players handle, and their
 * confirmations then count towards the next move.
 */
#include "rules/match_flow.h"

#include <algorithm>

#include "rules/observer_flow.h"
#include <charconv>

#include "irc/commands.h"
#include "irc/message.h"
#include "sim/aiming.h"
#include "sim/contract.h"
#include "sim/table.h"
#include "web/result_report.h"

namespace qv::match {

namespace {

// These numbers are passed to text::messageIn through msg(). Texts that begin with a space are
// appended to "* " and a nick, and those that end in an open bracket need the reason and a closing
// bracket added by the caller.
constexpr int MsgEscaped = 9;          // " has escaped, you can write him/her a message"
constexpr int MsgLeft = 10;            // " has left, you can write him/her a message"
constexpr int MsgObserverLeft = 14;    // "* observer %s has left."
constexpr int MsgObserverJoined = 16;  // "* observer %s is now observing your game(chat is not visible)"
constexpr int MsgObserverQuit = 28;    // "* observer %s has left."
constexpr int MsgObserverKicked = 35;  // "* observer %s was kicked"
constexpr int MsgObserversKicked = 39; // "* all observers were kicked"
constexpr int MsgLostIdle = 12;        // "* you have lost because of long inactivity"
constexpr int MsgEndedIdle = 13;       // "* the game has ended because of long inactivity"
constexpr int MsgBusy = 25;            // "This player is already playing"
constexpr int MsgQuit = 27;            // " has left ("
constexpr int MsgOpponentKicked = 33;  // "* your opponent %s was kicked ("
constexpr int MsgOwnKicked = 34;       // "* you were kicked ("
constexpr int MsgDrawAccepted = 37;
constexpr int MsgDrawRefused = 38;
constexpr int MsgOfferingDraw = 46;
constexpr int MsgDrawNotNow = 47;

// The mismatch notice has no number of its own: the position check is this
// client's addition to the game's lines.
std::string desyncText(text::Language lang, int shot, std::string_view own, std::string_view theirs) {
  const std::string n = std::to_string(shot);
  if (lang == text::Language::Lithuanian)
    // "* stalai po N smūgio nesutampa (mano X, priešininko Y): žaidimas baigtas lygiosiomis"
    return "* stalai po " + n + " sm\xFB" "gio nesutampa (mano " + std::string(own) + ", prie\xF0ininko " +
           std::string(theirs) + "): \xFE" "aidimas baigtas lygiosiomis";
  return "* the tables differ after shot " + n + " (mine " + std::string(own) + ", the opponent's " +
         std::string(theirs) + "): the game ends as a draw";
}

// A kick that no operator made ends the game unrated; `kicked` is the
// opponent's nick text, empty for this client itself.
std::string unratedKickText(text::Language lang, std::string_view kicked, std::string_view by,
                            std::string_view reason) {
  // A kicker whose nick carries the client suffix is shown without it; any other nick is shown as
  // it came.
  const std::string kicker(irc::withoutSuffix(by).value_or(by));
  const std::string why(reason);
  if (lang == text::Language::Lithuanian) {
    // "* priešininką X išmetė (...) ne operatorius Y: žaidimas baigtas be reitingo"
    const std::string who = kicked.empty() ? "* tave" : "* prie\xF0inink\xE0 " + std::string(kicked);
    // The literal is split after \xFE because the next letter, a, is a hex digit and would
    // otherwise be read as part of the escape.
    return who + " i\xF0met\xEB (" + why + ") ne operatorius " + kicker + ": \xFE" "aidimas baigtas be reitingo";
  }
  const std::string who = kicked.empty() ? "* you were" : "* your opponent " + std::string(kicked) + " was";
  return who + " kicked (" + why + ") by " + kicker + ", who is not an operator: the game ends unrated";
}

bool samePlayerNick(const irc::PlayerNick& a, const irc::PlayerNick& b) { return irc::sameNick(a.text(), b.text()); }

// The observing lines a player's client handles.
bool isPlayersObserverKeyword(std::string_view k) {
  // peerLine tests these before it asks whether the sender is the opponent, since some of them
  // come from people who are not in the game. observerLine then checks the sender for each
  // keyword.
  return k == "koordinates?:" || k == "siuskkoordinates1:" || k == "stebetojonickas:" ||
         k == "isejauisstebejimo:" || k == "spirtistebetojus:";
}

int unpottedOfGroup(const sim::TableState& s, int group) {
  int n = 0;
  for (int i = 1; i < s.ballCount(); ++i)
    if (!s.balls[i].potted && sim::groupOf(s.kind(), i) == group) ++n;
  return n;
}

int balanceChange(const sim::TableState& s) {
  if (s.kind() == sim::GameKind::Snooker) return web::snookerBalanceChange(s.myScore, s.opponentScore);
  if (s.myGroup == 0) return 0;  // open table: 7 left on each side
  return web::eightBallBalanceChange(unpottedOfGroup(s, s.myGroup), unpottedOfGroup(s, sim::oppositeGroup(s.myGroup)));
}

}  // namespace

// Keeps the order within both lists, so the place where a caller appends decides what is sent and
// carried out first. The two lists carry no order relative to each other.
void Output::append(Output&& other) {
  for (auto& l : other.lines) lines.push_back(std::move(l));
  for (auto& e : other.effects) effects.push_back(std::move(e));
}

// The last branch takes whatever the others do not name and reads `what` and `why`. A new effect
// type without a branch of its own therefore fails to compile unless it has those two members.
std::string describe(const Effect& effect) {
  return std::visit(
      [](const auto& e) -> std::string {
        using T = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<T, effect::RunShot>)
          return std::string("RunShot ") + (e.origin == sim::ShotOrigin::Own ? "own " : "other ") +
                 sim::formatShotText(e.params);
        else if constexpr (std::is_same_v<T, effect::CueBallPlaced>)
          return "CueBallPlaced " + std::to_string(e.x) + "," + std::to_string(e.y);
        else if constexpr (std::is_same_v<T, effect::ShotDone>)
          return "ShotDone " + e.shotText + " " + e.checksum + (e.foul ? " foul" : "");
        else if constexpr (std::is_same_v<T, effect::ReportResult>)
          return "ReportResult " + std::to_string(static_cast<int>(e.result)) + " " + e.opponentNick;
        else if constexpr (std::is_same_v<T, effect::WriteRecord>)
          return "WriteRecord " + std::to_string(static_cast<int>(e.result));
        else if constexpr (std::is_same_v<T, effect::AppendPendingLoss>)
          return "AppendPendingLoss " + e.opponentNick;
        else if constexpr (std::is_same_v<T, effect::Ask>)
          return "Ask " + std::to_string(static_cast<int>(e.question));
        else if constexpr (std::is_same_v<T, effect::CloseQuestion>)
          return "CloseQuestion " + std::to_string(static_cast<int>(e.question));
        else if constexpr (std::is_same_v<T, effect::ChatLine>)
          return "ChatLine " + e.text;
        else if constexpr (std::is_same_v<T, effect::Warning>)
          return "Warning " + std::to_string(e.message);
        else if constexpr (std::is_same_v<T, effect::StatusChanged>)
          return "StatusChanged";
        else if constexpr (std::is_same_v<T, effect::TurnNotice>)
          return "TurnNotice";
        else if constexpr (std::is_same_v<T, effect::DrawOffer>)
          return std::string("DrawOffer") + (e.fromOpponent ? " from opponent" : "") +
                 (e.answer ? (e.accepted ? " accepted" : " refused") : "");
        else if constexpr (std::is_same_v<T, effect::FoulChoiceMade>)
          return std::string("FoulChoiceMade ") + (e.byOpponent ? "by opponent " : "") +
                 (e.answer == rules::FoulAnswer::GiveTurn ? "give" : "take");
        else if constexpr (std::is_same_v<T, effect::Desync>)
          return "Desync " + std::to_string(e.shotNumber) + " " + e.ownChecksum + " " + e.opponentChecksum;
        else if constexpr (std::is_same_v<T, effect::TableClosed>)
          return "TableClosed";
        else if constexpr (std::is_same_v<T, effect::ObserveStarted>)
          return "ObserveStarted " + e.player1 + " " + e.player2;
        else if constexpr (std::is_same_v<T, effect::ObserveEnded>)
          return "ObserveEnded " + std::to_string(static_cast<int>(e.reason));
        else if constexpr (std::is_same_v<T, effect::ObserversChanged>)
          return "ObserversChanged " + std::to_string(e.count);
        else
          return "Refused " + e.what + ": " + e.why;
      },
      effect);
}

// ---- shot texts -----------------------------------------------------------

std::optional<sim::ShotParams> parseShotTextStrict(std::string_view text) {
  // The text is five decimal numbers, each closed by a dot: "412.230.0.0.0." is read, while the
  // same text without the last dot is refused because the fifth search finds none.
  int fields[5] = {};
  std::size_t pos = 0;
  for (int& field : fields) {
    const std::size_t dot = text.find('.', pos);
    if (dot == std::string_view::npos) return std::nullopt;
    const std::string_view digits = text.substr(pos, dot - pos);
    // Nine digits reach at most 999999999, which fits a 32-bit int, so the conversion below cannot
    // overflow and its result needs no test.
    if (digits.empty() || digits.size() > 9) return std::nullopt;
    if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
    std::from_chars(digits.data(), digits.data() + digits.size(), field);
    pos = dot + 1;
  }
  // After the fifth dot nothing may follow, so a sixth field or trailing characters refuse the
  // whole text.
  if (pos != text.size()) return std::nullopt;
  return sim::ShotParams{fields[0], fields[1], fields[2], fields[3], fields[4]};
}

bool isPlayableShot(const sim::ShotParams& p) {
  if (p.power < 0 || p.power > sim::contract::MaxPower) return false;
  // Power 0 marks a cue-ball placement, which has no spin: both values must be 0 or both must be
  // at the centre.
  if (p.power == 0) return (p.spinX == 0 && p.spinY == 0) || (p.spinX == sim::SpinCentreX && p.spinY == sim::SpinCentreY);
  // Spin must lie within the selector circle, edge included. An offset of 3 and 4 gives 9 + 16 =
  // 25, which a reach of 5 still accepts and a reach of 4 refuses.
  const long dx = p.spinX - sim::SpinCentreX, dy = p.spinY - sim::SpinCentreY;
  const long reach = static_cast<long>(sim::SpinSelectorRadius);
  return dx * dx + dy * dy <= reach * reach;
}

// Asks where the cue ball would end up if dragged to the spot and accepts only an unchanged
// answer. A spot that the placing rules would shift is refused and not corrected, so the ball lies
// exactly where the shot text says.
bool placementAllowed(const sim::TableState& s, int x, int y) {
  const float fx = static_cast<float>(x), fy = static_cast<float>(y);
  const std::optional<sim::Point> t = sim::dragTarget(s, fx, fy);
  return t && t->x == fx && t->y == fy;
}

// ---- the flow ---------------------------------------------------------------

MatchFlow::MatchFlow(sim::TableState& state, text::Language language) : s_(state), language_(language) {}

std::string MatchFlow::msg(int index, std::initializer_list<std::string_view> args) const {
  return text::messageIn(language_, index, args);
}

void MatchFlow::chat(Output& out, irc::ChatColour colour, std::string text) const {
  out.effects.push_back(effect::ChatLine{colour, std::move(text)});
}

void MatchFlow::refuse(Output& out, std::string what, std::string why) const {
  out.effects.push_back(effect::Refused{std::move(what), std::move(why)});
}

void MatchFlow::send(Output& out, const std::string& target, std::string_view text) const {
  // With no opponent the target is empty and nothing is sent, which lets callers send without
  // testing first. A text for which privmsgLine gives no line is dropped too.
  if (target.empty()) return;
  if (auto line = irc::privmsgLine(target, text)) out.lines.push_back(std::move(*line));
}

std::string MatchFlow::opponentTarget() const { return opponent_ ? opponent_->ircNick() : std::string(); }

std::string MatchFlow::opponentTargets() const {
  // Builds one comma-separated target, opponent first. Without an opponent the list is empty even
  // if observers are still seated.
  std::string targets = opponentTarget();
  if (targets.empty()) return targets;
  for (const std::string& observer : s_.observerSlots)
    if (!observer.empty()) targets += "," + observer + std::string(irc::NickSuffix);
  // Requesters on their way in get the shots too, so that no shot made
  // between the positions and their arrival passes them by.
  for (const auto* pending : {&forwarded_, &answered_}) {
    if (!*pending) continue;
    // A requester who has taken a slot is already in the list from the loop above; the test keeps
    // the same line from going to it twice. Slots hold nick texts while requests hold full IRC
    // nicks, hence the suffix handling.
    const auto text = irc::withoutSuffix((*pending)->ircNick);
    std::size_t slot = 0;
    if (text && !slotOf(*text, slot)) targets += "," + (*pending)->ircNick;
  }
  return targets;
}

bool MatchFlow::fromOpponent(const irc::PlayerNick& from) const {
  return opponent_ && samePlayerNick(from, *opponent_);
}

// With no observers the opponent's confirmation is enough. Each filled slot adds one more that
// must be in, looked up by nickKey, the same key used when it was stored.
bool MatchFlow::confirmationsComplete() const {
  if (!opponentConfirmed_) return false;
  for (const std::string& observer : s_.observerSlots)
    if (!observer.empty() && !observersConfirmed_.count(irc::nickKey(observer))) return false;
  return true;
}

// Besides the turn, this needs the last shot settled here and confirmed by the others, and no
// decision outstanding on either side. Both shoot and placeCueBall rely on it as their gate.
bool MatchFlow::mayShoot() const {
  return s_.onlineGame && ready_ && s_.myTurn && s_.shotConfirmed && s_.peersReady && !s_.shotRunning &&
         !shotInProgress_ && !question_ && !awaitingFoulAnswer_;
}

// Callers settle a running game first, because endGame needs opponent_ to build its report.
// shotInProgress_ is left alone: a shot still on the table ends through shotFinished, which stops
// early when it finds no opponent.
void MatchFlow::forgetOpponent() {
  opponent_.reset();
  opponentLobbyNick_.reset();
  s_.opponentNick.clear();
  ready_ = false;
  queuedShots_.clear();
  deferred_.clear();
  deferredLines_ = 0;
  question_.reset();
  ownOfferPending_ = false;
  awaitingFoulAnswer_ = false;
  opponentIdleSinceMs_.reset();
  ownIdleSinceMs_.reset();
  forwarded_.reset();
  waiting_.reset();
  answered_.reset();
  silentObserverSinceMs_.reset();
}

Output MatchFlow::start(const GameStart& game, const sim::RandomInt& random) {
  Output out;
  // The rack comes first, and the flags set below are then laid over the fresh table.
  sim::newRack(s_, game.kind, game.seed, random);
  s_.replayMode = false;
  s_.observing = false;
  s_.ownNick = game.own.text();
  irc::PlayerNick playing = game.opponent;
  // Two forms of the opponent's nick are kept. Game lines go to and are accepted from the playing
  // one, while the lobby one is what nickChanged expects to see changing when the opponent becomes
  // ready.
  playing.playing = true;
  irc::PlayerNick lobby = game.opponent;
  lobby.playing = false;
  opponent_ = playing;
  opponentLobbyNick_ = lobby;
  opponentRatingAtStart_ = game.opponent.rating;
  s_.opponentNick = playing.text();
  s_.onlineGame = true;
  s_.myTurn = game.ownBreaks;
  s_.foulFlag = true;  // the break is played with the cue ball in hand
  s_.shotConfirmed = true;
  // Together with ready_ being false this holds back the break until nickChanged sees the opponent
  // take its playing nick.
  s_.peersReady = false;
  s_.confirmationCount = 0;
  s_.gameStartTime = 0;
  ready_ = false;
  resultReported_ = false;
  rulesResult_.reset();
  drawOffered_ = false;
  opponentOfferedDraw_ = false;
  ownOfferPending_ = false;
  awaitingFoulAnswer_ = false;
  // Tracks whether the opponent may place the cue ball, which runQueued checks for each placement
  // it receives. It starts true when the opponent breaks.
  opponentInHand_ = !game.ownBreaks;
  shotInProgress_ = false;
  question_.reset();
  queuedShots_.clear();
  deferred_.clear();
  deferredLines_ = 0;
  opponentConfirmed_ = true;  // nothing to confirm before the first shot
  observersConfirmed_.clear();
  shotNumber_ = 0;
  ownChecks_.clear();
  opponentChecks_.clear();
  desynced_ = false;
  opponentIdleSinceMs_.reset();
  ownIdleSinceMs_.reset();
  forwarded_.reset();
  waiting_.reset();
  answered_.reset();
  silentObserverSinceMs_.reset();
  kickedObservers_.clear();
  // Gives the untouched rack a checksum, so that an observer who asks before the first shot can be
  // sent shot number 0 with a matching sum.
  lastChecksum_ = sim::positionChecksum(s_);
  out.effects.push_back(effect::StatusChanged{});
  return out;
}

Output MatchFlow::opponentBusy() {
  Output out;
  if (!hasOpponent()) return out;
  // Has to run before forgetOpponent, since endGame returns without a report once opponent_ is
  // empty. The game counts as a draw and no record is written.
  if (s_.onlineGame) out.append(endGame(Result::Draw, false));
  out.effects.push_back(effect::Warning{MsgBusy});
  forgetOpponent();
  out.effects.push_back(effect::TableClosed{});
  return out;
}

Output MatchFlow::leave() {
  Output out;
  if (s_.onlineGame) {
    // A running game is given up with this line, which the receiver scores as its own win; the
    // line in the other branch only produces a chat message there. Both go out before
    // forgetOpponent empties the target list.
    send(out, opponentTargets(), "pabegau:1");
    s_.endResult = 2;
    out.append(endGame(Result::Lost, true));
  } else if (hasOpponent()) {
    send(out, opponentTargets(), "isejau:1");
  }
  forgetOpponent();
  out.effects.push_back(effect::TableClosed{});
  return out;
}

Output MatchFlow::endAsDraw() {
  Output out;
  if (!s_.onlineGame) return out;
  // Ends the game on this side alone; no line is sent to the opponent from here.
  s_.endResult = 3;
  out.append(endGame(Result::Draw, false));
  return out;
}

// ---- the end of a game --------------------------------------------------

void MatchFlow::reportResult(bool lost, bool won, bool draw) {
  // Called by the rules inside finishShot; the effects go out from shotFinished.
  if (!s_.onlineGame || resultReported_) {
    // Without a running game, or after the result went out, a call just takes the turn away and
    // leaves the stored result as it was.
    s_.myTurn = false;
    return;
  }
  // The game is marked as over while the shot is still being closed, and the result is parked in
  // rulesResult_. shotFinished picks it up and lets endGame produce the effects. Code that runs
  // between the two must test rulesResult_ as well as onlineGame.
  s_.onlineGame = false;
  s_.myTurn = false;
  rulesResult_ = won ? Result::Won : lost ? Result::Lost : Result::Draw;
  (void)draw;
}

// Ends the game at most once: resultReported_ stays set until the next start, so several causes
// arriving together give one report. A repeated call still clears myTurn.
Output MatchFlow::endGame(Result result, bool writeRecord) {
  Output out;
  s_.myTurn = false;
  if (resultReported_ || !opponent_) return out;
  resultReported_ = true;
  s_.onlineGame = false;
  // The codes are 1 won, 2 lost and 3 draw. A value already set by the caller or by the rules is
  // kept.
  if (s_.endResult == 0) s_.endResult = result == Result::Won ? 1 : result == Result::Lost ? 2 : 3;
  queuedShots_.clear();
  ownOfferPending_ = false;
  awaitingFoulAnswer_ = false;
  out.append(closeQuestion());
  effect::ReportResult report;
  report.result = result;
  // Uses the nick from the start of the game because opponent_ may have been replaced by a later
  // nick with a new rating. The optional is filled whenever opponent_ is, as start and
  // forgetOpponent set and clear the two together.
  irc::PlayerNick atStart = *opponentLobbyNick_;
  atStart.playing = true;
  report.opponentNick = atStart.text();
  report.opponentRating = opponentRatingAtStart_;
  report.shotsWithPower = s_.shotCount;
  report.ownBallsPotted = s_.stats[0].potted;
  report.ownShots = s_.stats[0].shots;
  report.balanceChange = balanceChange(s_);
  // Copied before the report is moved away, since the record below needs the same nick.
  const std::string opponentAtStart = report.opponentNick;
  out.effects.push_back(std::move(report));
  if (writeRecord) out.effects.push_back(effect::WriteRecord{result, opponentAtStart});
  out.effects.push_back(effect::StatusChanged{});
  return out;
}

// Tells the outside to close a question that was overtaken by events. The answer functions reset
// question_ themselves and send no such effect, because there the question was answered.
Output MatchFlow::closeQuestion() {
  Output out;
  if (question_) out.effects.push_back(effect::CloseQuestion{*question_});
  question_.reset();
  return out;
}

// ---- lines from the opponent ------------------------------------------

Output MatchFlow::peerLine(const irc::effect::PeerLine& line, std::int64_t nowMs) {
  Output out;
  const std::string what = line.from.text() + " " + line.keyword + line.payload;
  if (line.toChannel) {
    refuse(out, what, "game line sent to the channel");
    return out;
  }
  // While a shot runs, every line waits, confirmations and further shots included. shotFinished
  // replays them in order, when turn, fouls and shot number are up to date.
  if (shotInProgress_) {
    defer(line, out);
    return out;
  }
  // Done before the line is looked at, so that a request that has run out cannot block a new one.
  expireRequests(nowMs);
  if (isPlayersObserverKeyword(line.keyword)) return observerLine(line, nowMs);
  // An observer's confirmation counts once per shot, by nick.
  if (line.keyword == "patvirtinimas:" && !fromOpponent(line.from)) {
    const bool observer = std::any_of(s_.observerSlots.begin(), s_.observerSlots.end(), [&](const std::string& o) {
      return !o.empty() && irc::sameNick(o, line.from.text());
    });
    if (!observer) return refuse(out, what, "confirmation from neither the opponent nor an observer"), out;
    // insert reports whether the nick was new, so a repeated confirmation from one observer
    // neither counts twice nor triggers confirm() again.
    if (observersConfirmed_.insert(irc::nickKey(line.from.text())).second) out.append(confirm());
    return out;
  }
  if (!fromOpponent(line.from)) {
    refuse(out, what, hasOpponent() ? "not from the opponent's playing nick" : "no game");
    return out;
  }
  updateIdleClocks(nowMs);
  const std::string_view k = line.keyword;
  if (k == "smugis:") return receiveShot(line.payload, nowMs);
  if (k == "patvirtinimas:") {
    // Later duplicates are ignored, which also keeps them from restarting the opponent's idle
    // clock.
    if (!opponentConfirmed_) {
      opponentConfirmed_ = true;
      out.append(confirm());
      // Its turn, if it is one, counts from now.
      opponentIdleSinceMs_.reset();
      updateIdleClocks(nowMs);
    }
    return out;
  }
  if (k == CheckKeyword) return receiveCheck(line.payload);
  if (k == "tavoejimas:" || k == "manoejimas:") {
    // The answer is taken once, and only after shotFinished has marked it as awaited. Otherwise a
    // stray line could change the turn.
    if (!s_.onlineGame || !awaitingFoulAnswer_) {
      refuse(out, what, "no foul answer awaited");
      return out;
    }
    const auto answer = k == "tavoejimas:" ? rules::FoulAnswer::GiveTurn : rules::FoulAnswer::TakeTurn;
    awaitingFoulAnswer_ = false;
    rules::applyOpponentFoulAnswer(s_, answer);
    out.effects.push_back(effect::FoulChoiceMade{true, answer});
    out.effects.push_back(effect::StatusChanged{});
    if (s_.myTurn && s_.shotConfirmed) out.effects.push_back(effect::TurnNotice{});
    // If the choice leaves the opponent to move after a foul, it may also place the cue ball. An
    // earlier permission is kept.
    if (!s_.myTurn) opponentInHand_ = s_.foulFlag || opponentInHand_;
    updateIdleClocks(nowMs);
    return out;
  }
  if (k == "naujas:") {
    refuse(out, what, "a game is never restarted from the network");
    return out;
  }
  if (k == "siulaulygiasias:") {
    if (!s_.onlineGame || !ready_) return refuse(out, what, "no running game"), out;
    // One offer a game, as for the own side: a refused offer is not asked again.
    if (opponentOfferedDraw_) return refuse(out, what, "a draw was offered in this game already"), out;
    if (question_) return refuse(out, what, "another question is open"), out;
    opponentOfferedDraw_ = true;
    question_ = Question::DrawOffer;
    out.effects.push_back(effect::DrawOffer{true, false, false});
    out.effects.push_back(effect::Ask{Question::DrawOffer});
    return out;
  }
  if (k == "Sutinkulygiosiom:" || k == "nesutinkulygiosiom:") {
    // Accepted and refused answers alike use up the pending offer. drawOffered_ stays set, so
    // offerDraw will not make a second one in this game.
    if (!s_.onlineGame || !ownOfferPending_) return refuse(out, what, "no draw offer of this client pending"), out;
    ownOfferPending_ = false;
    const bool accepted = k == "Sutinkulygiosiom:";
    out.effects.push_back(effect::DrawOffer{true, accepted, true});
    if (accepted) {
      s_.endResult = 3;
      out.append(endGame(Result::Draw, false));
      chat(out, irc::ChatColour::Teal, msg(MsgDrawAccepted));
    } else {
      chat(out, irc::ChatColour::Teal, msg(MsgDrawRefused));
    }
    return out;
  }
  if (k == "tupralaimejai?:") {
    if (!s_.onlineGame || !ready_) return refuse(out, what, "no running game"), out;
    // Scored as a loss only when this side's turn has really been idle that long.
    const bool reallyIdle = ownIdleSinceMs_ && nowMs - *ownIdleSinceMs_ >= IdleClaimMs - IdleClaimToleranceMs;
    if (reallyIdle) {
      chat(out, irc::ChatColour::Red, msg(MsgLostIdle));
      s_.endResult = 2;
      out.append(endGame(Result::Lost, false));
    } else {
      chat(out, irc::ChatColour::Red, msg(MsgEndedIdle));
      s_.endResult = 3;
      out.append(endGame(Result::Draw, false));
    }
    return out;
  }
  if (k == "pabegau:") {
    // The opponent gave up a running game, so it is won and recorded. Once the game is over the
    // line is refused and changes nothing.
    if (!s_.onlineGame) return refuse(out, what, "no running game"), out;
    s_.endResult = 1;
    out.append(endGame(Result::Won, true));
    chat(out, irc::ChatColour::Red, "* " + line.from.text() + msg(MsgEscaped));
    return out;
  }
  if (k == "isejau:") {
    chat(out, irc::ChatColour::Teal, "* " + line.from.text() + msg(MsgLeft));
    return out;
  }
  refuse(out, what, "not a line of a running game");
  return out;
}

// Checks what can be judged from the text alone. Whose turn it is and whether a placement fits the
// table are left to runQueued, because the table may still change before the shot's turn comes.
std::optional<sim::ShotParams> MatchFlow::acceptableShot(std::string_view payload, std::string& why) const {
  const std::optional<sim::ShotParams> p = parseShotTextStrict(payload);
  if (!p) return why = "malformed shot text", std::nullopt;
  if (!isPlayableShot(*p)) return why = "power or spin out of reach", std::nullopt;
  return p;
}

Output MatchFlow::receiveShot(std::string_view payload, std::int64_t nowMs) {
  Output out;
  const std::string what = "smugis:" + std::string(payload);
  std::string why;
  const std::optional<sim::ShotParams> p = acceptableShot(payload, why);
  if (!p) return refuse(out, what, why), out;
  if (!s_.onlineGame || !ready_) return refuse(out, what, "no running game"), out;
  // The limit bounds how much an opponent can pile up while the table is busy; shots past it are
  // refused, not stored.
  if (shotInProgress_ || s_.shotRunning) {
    // Checked against the table once the shot before it has ended.
    if (queuedShots_.size() >= MaxQueuedShots) return refuse(out, what, "too many shots waiting"), out;
    queuedShots_.push_back(*p);
    return out;
  }
  // Even with the table free the shot passes through the queue, so it cannot overtake one that was
  // already waiting and it gets the same checks.
  queuedShots_.push_back(*p);
  out.append(runQueued(nowMs));
  return out;
}

// Starts at most one shot, since beginShot sets shotInProgress_ and ends the loop. Refused shots
// are dropped and the next one is tried, so a bad entry does not block those behind it.
Output MatchFlow::runQueued(std::int64_t nowMs) {
  Output out;
  while (!queuedShots_.empty() && !shotInProgress_) {
    const sim::ShotParams p = queuedShots_.front();
    queuedShots_.pop_front();
    const std::string what = "smugis:" + sim::formatShotText(p);
    if (!s_.onlineGame) return refuse(out, what, "the game has ended"), out;
    // An open foul choice or an awaited answer means that the turn is undecided, so a shot is
    // refused even though myTurn is false.
    if (s_.myTurn || question_ == Question::FoulChoice || awaitingFoulAnswer_) {
      refuse(out, what, "not the opponent's turn");
      continue;
    }
    // A placement needs both the ball in hand and a spot the rules leave unchanged. The test uses
    // the table as it is now, which is why it cannot be made when the shot is queued.
    if (p.power == 0 && !(opponentInHand_ && placementAllowed(s_, p.aimX, p.aimY))) {
      refuse(out, what, opponentInHand_ ? "the placing rules refuse the spot" : "the cue ball is not in hand");
      continue;
    }
    out.append(beginShot(sim::ShotOrigin::Other, p, nowMs));
  }
  return out;
}

Output MatchFlow::beginShot(sim::ShotOrigin origin, const sim::ShotParams& params, std::int64_t nowMs) {
  Output out;
  // Earlier confirmations belong to the previous shot and are wiped before the new one goes out.
  // Left in place, they would let the next move start without waiting for anyone.
  opponentConfirmed_ = false;
  observersConfirmed_.clear();
  s_.confirmationCount = 0;
  s_.shotConfirmed = false;
  shotInProgress_ = true;
  // The opponent's shots are not sent back. An own shot goes to the observers as well, through the
  // shared target list.
  if (origin == sim::ShotOrigin::Own) send(out, opponentTargets(), "smugis:" + sim::formatShotText(params));
  out.effects.push_back(effect::RunShot{origin, params});
  out.effects.push_back(effect::StatusChanged{});
  updateIdleClocks(nowMs);
  return out;
}

Output MatchFlow::confirm() {
  Output out;
  // The opponent counts as 10 and each observer as 1, so 12 means the opponent and two observers
  // have confirmed. Whether the set is complete is decided separately, by confirmationsComplete.
  s_.confirmationCount = (opponentConfirmed_ ? 10 : 0) + static_cast<int>(observersConfirmed_.size());
  if (!confirmationsComplete() || shotInProgress_) return out;
  // Once both flags are set, further calls stop here, so the turn is announced once and not again
  // for each late confirmation.
  if (s_.shotConfirmed && s_.peersReady) return out;
  s_.shotConfirmed = true;
  s_.peersReady = true;
  out.effects.push_back(effect::StatusChanged{});
  if (s_.onlineGame && s_.myTurn) out.effects.push_back(effect::TurnNotice{});
  out.append(sendWaitingPositions());
  return out;
}

Output MatchFlow::receiveCheck(std::string_view payload) {
  Output out;
  const std::size_t bar = payload.find('|');
  int shot = 0;
  // Without a bar, find gives npos and this takes the whole payload; the sum then stays empty and
  // the check is refused. "7|12.5" gives shot 7 and sum "12.5".
  const std::string_view number = payload.substr(0, bar);
  const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), shot);
  const std::string_view sum = bar == std::string_view::npos ? std::string_view() : payload.substr(bar + 1);
  const bool sumOk = !sum.empty() && sum.size() <= 24 &&
                     std::all_of(sum.begin(), sum.end(), [](char c) { return (c >= '0' && c <= '9') || c == '.' || c == '-'; });
  // The number must be used up to its last character, so "7x|12.5" is refused. Shot 0 is refused
  // too, because numbering of played shots starts at 1.
  if (ec != std::errc() || end != number.data() + number.size() || shot < 1 || !sumOk) {
    refuse(out, std::string(CheckKeyword) + std::string(payload), "malformed position check");
    return out;
  }
  // Only checks of shots this client has run or is about to run are kept.
  if (shot > shotNumber_ + 1 || desynced_) return out;
  opponentChecks_[shot] = std::string(sum);
  out.append(compareChecks());
  return out;
}

// Either side's check may come first. The function is called both when the opponent's arrives and
// when an own one is stored, and whichever is second completes the pair.
Output MatchFlow::compareChecks() {
  Output out;
  for (auto it = opponentChecks_.begin(); it != opponentChecks_.end();) {
    const auto own = ownChecks_.find(it->first);
    // No own sum for this shot yet, so the opponent's is kept until there is one.
    if (own == ownChecks_.end()) {
      ++it;
      continue;
    }
    // The first difference is the one reported; desynced_ blocks any later one. If the game has
    // already ended, the difference is still announced but the result stays.
    if (own->second != it->second && !desynced_) {
      desynced_ = true;
      out.effects.push_back(effect::Desync{it->first, own->second, it->second});
      chat(out, irc::ChatColour::Red, desyncText(language_, it->first, own->second, it->second));
      if (s_.onlineGame) {
        s_.endResult = 3;
        out.append(endGame(Result::Draw, true));
      }
    }
    // Compared pairs leave both maps whether they agreed or not, so a shot is compared once.
    ownChecks_.erase(own);
    it = opponentChecks_.erase(it);
  }
  // Own checks the opponent never answers (an older client) stay few.
  while (ownChecks_.size() > 8) ownChecks_.erase(ownChecks_.begin());
  return out;
}

// ---- what the lobby reports -------------------------------------------

Output MatchFlow::nickChanged(const irc::PlayerNick& from, const irc::PlayerNick& to, std::int64_t nowMs) {
  Output out;
  if (!opponent_) return out;
  // Held back with the lines of the same time, so that a nick change keeps its place among them:
  // lines sent after it come from the new nick and are checked against opponent_.
  if (shotInProgress_) {
    defer(irc::effect::NickChanged{from, to}, out);
    return out;
  }
  // Readiness: the player of the challenge takes its playing nick.
  if (!ready_ && s_.onlineGame && opponentLobbyNick_ && samePlayerNick(from, *opponentLobbyNick_) &&
      samePlayerNick(to, *opponent_)) {
    // The game can be played from here on. Shots and draw offers are refused while ready_ is
    // false, and mayShoot blocks the local player as well.
    ready_ = true;
    s_.peersReady = true;
    s_.shotConfirmed = true;
    out.effects.push_back(effect::StatusChanged{});
    updateIdleClocks(nowMs);
    if (s_.myTurn) out.effects.push_back(effect::TurnNotice{});
    // An observer's request that came before the opponent was ready has been waiting, because a
    // line to the playing nick would have been lost. The sent flag keeps it from going out twice.
    if (forwarded_ && !forwarded_->sent) {
      forwarded_->sent = true;
      send(out, opponentTarget(), "siuskkoordinates1:" + forwarded_->ircNick);
    }
    return out;
  }
  // Afterwards the opponent's nick is followed (a new rating after the game).
  if (ready_ && samePlayerNick(from, *opponent_)) {
    // opponentLobbyNick_ is deliberately not changed here, since the report names the opponent as
    // it was at the start.
    opponent_ = to;
    s_.opponentNick = to.text();
  }
  return out;
}

Output MatchFlow::playerLeft(const irc::effect::PlayerLeft& left) {
  Output out;
  if (!opponent_) return out;
  if (shotInProgress_) {
    defer(left, out);
    return out;
  }
  std::size_t slot = 0;
  // Observers are looked for first and their departure ends here, without touching the result of
  // the game.
  if (slotOf(left.player.text(), slot)) {
    const bool kicked = left.how == irc::effect::Leave::Kick;
    return removeObserver(left.player.text(), kicked ? MsgObserverKicked : MsgObserverQuit, irc::ChatColour::Teal);
  }
  // Someone whose request is still open has gone, so the place is freed for another requester.
  for (auto* pending : {&forwarded_, &waiting_, &answered_})
    if (*pending && irc::sameNick((*pending)->ircNick, left.player.ircNick())) pending->reset();
  if (!s_.onlineGame) return out;
  const bool isOpponent = samePlayerNick(left.player, *opponent_) ||
                          (!ready_ && opponentLobbyNick_ && samePlayerNick(left.player, *opponentLobbyNick_));
  // Other ways of leaving do not decide the game; the opponent then has to act in time or the idle
  // clock deals with it.
  if (!isOpponent || (left.how != irc::effect::Leave::Quit && left.how != irc::effect::Leave::Kick)) return out;
  if (!ready_) {
    // Gone before the game began: nothing is scored.
    chat(out, irc::ChatColour::Teal, "* " + left.player.text() + msg(MsgQuit) + left.reason + ")");
    out.append(endGame(Result::Draw, false));
    return out;
  }
  // Tested before the win is set, so that such a kick gives a draw and no record is written.
  if (left.how == irc::effect::Leave::Kick && !left.byOperator) {
    // Anyone who got the channel's operator status could kick: only an operator's kick decides.
    s_.endResult = 3;
    out.append(endGame(Result::Draw, false));
    chat(out, irc::ChatColour::Red, unratedKickText(language_, left.player.text(), left.by, left.reason));
    return out;
  }
  s_.endResult = 1;
  if (left.how == irc::effect::Leave::Quit) {
    out.append(endGame(Result::Won, true));
    chat(out, irc::ChatColour::Teal, "* " + left.player.text() + msg(MsgQuit) + left.reason + ")");
  } else {
    out.append(endGame(Result::Won, true));
    chat(out, irc::ChatColour::Red, msg(MsgOpponentKicked, {left.player.text()}) + left.reason + ")");
  }
  return out;
}

Output MatchFlow::ownKicked(const irc::effect::Kicked& kicked) {
  Output out;
  // The running shot may still decide the game, so the kick waits until its result is known. If
  // the shot ended the game, the replayed kick finds no game and does nothing.
  if (shotInProgress_ && s_.onlineGame) {
    defer(kicked, out);
    return out;
  }
  if (!s_.onlineGame) return out;
  if (!kicked.byOperator) {
    s_.endResult = 3;
    out.append(endGame(Result::Draw, false));
    chat(out, irc::ChatColour::Red, unratedKickText(language_, {}, kicked.by, kicked.reason));
    return out;
  }
  s_.endResult = 2;
  out.append(endGame(Result::Lost, true));
  chat(out, irc::ChatColour::Red, msg(MsgOwnKicked) + kicked.reason + ")");
  return out;
}

Output MatchFlow::connectionLost() {
  Output out;
  if (shotInProgress_ && s_.onlineGame) {
    defer(ConnectionEnd{}, out);
    return out;
  }
  if (!s_.onlineGame) return out;
  s_.endResult = 2;
  // Scored as a loss but without a record, unlike a kick by an operator.
  out.append(endGame(Result::Lost, false));
  return out;
}

// Only peer lines are counted against the limit. Nick changes, departures, kicks and a lost
// connection are kept regardless, because they can decide the game and must not be crowded out by
// lines.
bool MatchFlow::defer(Deferred event, Output& out) {
  if (auto* line = std::get_if<irc::effect::PeerLine>(&event)) {
    if (deferredLines_ >= MaxDeferredLines)
      return refuse(out, line->from.text() + " " + line->keyword + line->payload, "too many lines during a shot"),
             false;
    ++deferredLines_;
  }
  deferred_.push_back(std::move(event));
  return true;
}

Output MatchFlow::handleDeferred(std::int64_t nowMs) {
  Output out;
  // A line that starts another shot stops here: the rest wait for that one.
  while (!deferred_.empty() && !shotInProgress_) {
    // Taken out of the queue before it is handled, because the handler works on the same object
    // and must not find its own event still waiting.
    Deferred next = std::move(deferred_.front());
    deferred_.pop_front();
    std::visit(
        [&](const auto& e) {
          using E = std::decay_t<decltype(e)>;
          if constexpr (std::is_same_v<E, irc::effect::PeerLine>) {
            --deferredLines_;
            out.append(peerLine(e, nowMs));
          } else if constexpr (std::is_same_v<E, irc::effect::NickChanged>) {
            out.append(nickChanged(e.from, e.to, nowMs));
          } else if constexpr (std::is_same_v<E, irc::effect::PlayerLeft>) {
            out.append(playerLeft(e));
          } else if constexpr (std::is_same_v<E, irc::effect::Kicked>) {
            out.append(ownKicked(e));
          } else {
            // The remaining kind is the lost connection.
            out.append(connectionLost());
          }
        },
        next);
  }
  return out;
}

// The game waits for the opponent: its playing nick, its confirmation of the
// last shot, or its move. Withholding any of them is inactivity.
bool MatchFlow::waitingForOpponent() const {
  if (!s_.onlineGame || shotInProgress_ || s_.shotRunning) return false;
  // A game that never became ready, a missing confirmation and an unplayed turn are treated alike,
  // so an opponent cannot avoid the idle claim by holding back its confirmation.
  return !ready_ || !opponentConfirmed_ || (!s_.myTurn && s_.shotConfirmed);
}

// Each clock stores the moment its wait began and is cleared as soon as the wait is over. A wait
// first seen at 5000 keeps that start, so a call at 9000 leaves 4000 ms on it. Callers run this
// after changing the turn, a question or a confirmation; otherwise a stale start would be carried
// into the next wait.
void MatchFlow::updateIdleClocks(std::int64_t nowMs) {
  const bool settled = s_.onlineGame && ready_ && !shotInProgress_ && !s_.shotRunning;
  // An open question on this side stops the opponent's clock, since the opponent may be waiting
  // for that answer.
  const bool opponentsTurn = waitingForOpponent() && !question_;
  // The own clock stops while the opponent's draw offer waits for an answer:
  // the player cannot shoot until it is answered.
  const bool ownTurn = settled && opponentConfirmed_ &&
                       ((s_.myTurn && s_.shotConfirmed && !question_) || question_ == Question::FoulChoice);
  if (!opponentsTurn) opponentIdleSinceMs_.reset();
  else if (!opponentIdleSinceMs_) opponentIdleSinceMs_ = nowMs;
  if (!ownTurn) ownIdleSinceMs_.reset();
  else if (!ownIdleSinceMs_) ownIdleSinceMs_ = nowMs;
}

Output MatchFlow::tick(std::int64_t nowMs) {
  Output out;
  // Brought up to date first, so that the claim test at the end does not act on a wait that is
  // already over.
  updateIdleClocks(nowMs);
  expireRequests(nowMs);
  // A silent observer may hold up the own turn only so long.
  const bool heldUp = s_.onlineGame && s_.myTurn && opponentConfirmed_ && !shotInProgress_ &&
                      observerCount() > 0 && !confirmationsComplete();
  if (!heldUp) {
    silentObserverSinceMs_.reset();
  } else if (!silentObserverSinceMs_) {
    silentObserverSinceMs_ = nowMs;
  } else if (nowMs - *silentObserverSinceMs_ >= static_cast<std::int64_t>(kickSeconds_) * 1000) {
    // Cleared before the kick, which empties the slots; confirm() then no longer waits for the
    // silent observers and the turn can begin.
    silentObserverSinceMs_.reset();
    out.append(kickObservers(nowMs));
  }
  // The clock runs only while no question is open, so this one cannot replace another. Clearing it
  // means a new full wait if the player chooses not to claim.
  if (opponentIdleSinceMs_ && nowMs - *opponentIdleSinceMs_ >= IdleClaimMs) {
    opponentIdleSinceMs_.reset();
    question_ = Question::IdleClaim;
    out.effects.push_back(effect::Ask{Question::IdleClaim});
  }
  return out;
}

// ---- the local player ----------------------------------------------------

Output MatchFlow::shoot(const sim::ShotParams& params, std::int64_t nowMs) {
  Output out;
  const std::string what = "shot " + sim::formatShotText(params);
  if (!mayShoot()) return refuse(out, what, "not this player's move now"), out;
  // Power 0 would be a placement, which has its own path with the ball-in-hand test.
  if (params.power < 1 || !isPlayableShot(params)) return refuse(out, what, "power or spin out of reach"), out;
  out.append(beginShot(sim::ShotOrigin::Own, params, nowMs));
  return out;
}

// Moves the ball at once, with no RunShot, so it does here the bookkeeping that shotFinished does
// for a shot: confirmation line, number, checksum and effects. foulFlag stays set, so the ball may
// be placed again once the others have confirmed.
Output MatchFlow::placeCueBall(int x, int y, std::int64_t nowMs) {
  Output out;
  const sim::ShotParams p{x, y, 0, 0, 0};
  const std::string what = "placement " + sim::formatShotText(p);
  if (!mayShoot() || !s_.foulFlag) return refuse(out, what, "the cue ball is not in hand"), out;
  // Negative coordinates are refused here because the shot text has no minus sign and the receiver
  // would reject it.
  if (x < 0 || y < 0 || !placementAllowed(s_, x, y)) return refuse(out, what, "the placing rules refuse the spot"), out;
  s_.balls[0].x = static_cast<float>(x);
  s_.balls[0].y = static_cast<float>(y);
  // The placement needs confirming like a shot, so the player cannot shoot until the others have
  // the new position.
  opponentConfirmed_ = false;
  observersConfirmed_.clear();
  s_.confirmationCount = 0;
  s_.shotConfirmed = false;
  s_.peersReady = false;
  send(out, opponentTargets(), "smugis:" + sim::formatShotText(p));
  send(out, opponentTarget(), "patvirtinimas:1");
  // The receiver plays the placement as a shot of power 0 and counts it in shotFinished. Counting
  // it here too keeps the numbers of both sides in step for the checks.
  ++shotNumber_;
  // Taken after the ball was moved, so that it describes the position the other side should also
  // reach.
  const std::string sum = sim::positionChecksum(s_);
  ownChecks_[shotNumber_] = sum;
  lastChecksum_ = sum;
  sendCheck(out);
  out.effects.push_back(effect::CueBallPlaced{x, y});
  out.effects.push_back(effect::ShotDone{sim::ShotOrigin::Own, sim::formatShotText(p), sum, false, {}});
  out.effects.push_back(effect::StatusChanged{});
  out.append(compareChecks());
  updateIdleClocks(nowMs);
  return out;
}

Output MatchFlow::offerDraw() {
  Output out;
  // An offer is made on the own turn and once a game. A refused attempt only shows a message and
  // does not use up the offer.
  if (!s_.onlineGame || !ready_ || !s_.myTurn || drawOffered_) {
    chat(out, irc::ChatColour::Red, msg(MsgDrawNotNow));
    return out;
  }
  drawOffered_ = true;
  ownOfferPending_ = true;
  send(out, opponentTarget(), "siulaulygiasias:1");
  chat(out, irc::ChatColour::Teal, msg(MsgOfferingDraw));
  out.effects.push_back(effect::DrawOffer{false, false, false});
  out.effects.push_back(effect::StatusChanged{});
  return out;
}

Output MatchFlow::answerDrawOffer(bool accept) {
  Output out;
  if (question_ != Question::DrawOffer) return refuse(out, "draw answer", "no draw offer open"), out;
  // Cleared before endGame, which would otherwise ask for the closing of a question that has just
  // been answered.
  question_.reset();
  // The game may have ended while the question was open; then no answer is sent.
  if (!s_.onlineGame) return out;
  out.effects.push_back(effect::DrawOffer{false, accept, true});
  if (accept) {
    send(out, opponentTarget(), "Sutinkulygiosiom:1");
    s_.endResult = 3;
    out.append(endGame(Result::Draw, false));
  } else {
    send(out, opponentTarget(), "nesutinkulygiosiom:1");
  }
  return out;
}

Output MatchFlow::answerIdleClaim(bool scoreLoss, std::int64_t nowMs) {
  Output out;
  if (question_ != Question::IdleClaim) return refuse(out, "idle claim answer", "no idle question open"), out;
  question_.reset();
  if (!s_.onlineGame) return out;
  updateIdleClocks(nowMs);
  // The opponent may have moved while the question was open.
  const bool stillIdle = waitingForOpponent();
  // Claims the win only if the opponent is still the one being waited for. The opponent's client
  // checks the claim against its own clock and may record a draw.
  if (scoreLoss && stillIdle) {
    send(out, opponentTarget(), "tupralaimejai?:1");
    s_.endResult = 1;
    out.append(endGame(Result::Won, false));
  } else {
    // Dropping the start and updating again makes the opponent's wait count from now, so the
    // question does not come back on the next tick.
    opponentIdleSinceMs_.reset();
    updateIdleClocks(nowMs);
  }
  return out;
}

Output MatchFlow::answerFoulChoice(rules::FoulAnswer answer, std::int64_t nowMs) {
  Output out;
  if (question_ != Question::FoulChoice) return refuse(out, "foul choice", "no foul choice open"), out;
  question_.reset();
  if (!s_.onlineGame) return out;
  // shotFinished took the turn away while the choice was open; the rules now set it according to
  // the answer, and the opponent is told so that it can do the same.
  rules::applyOwnFoulAnswer(s_, answer);
  send(out, opponentTarget(), answer == rules::FoulAnswer::GiveTurn ? "tavoejimas:1" : "manoejimas:1");
  out.effects.push_back(effect::FoulChoiceMade{false, answer});
  out.effects.push_back(effect::StatusChanged{});
  updateIdleClocks(nowMs);
  return out;
}

// ---- the end of a shot ---------------------------------------------------

Output MatchFlow::shotFinished(sim::ShotOrigin origin, const sim::ShotParams& params,
                               const rules::ShotOutcome& outcome, std::int64_t nowMs) {
  Output out;
  // A call without a shot begun by beginShot is ignored, so the shot number cannot run ahead of
  // the opponent's.
  if (!shotInProgress_) return out;
  shotInProgress_ = false;
  if (!opponent_) return out;  // the player left during the shot
  ++shotNumber_;
  // A real shot uses up the opponent's ball in hand; a placement leaves it, so the opponent may
  // place again before shooting.
  if (origin == sim::ShotOrigin::Other && params.power != 0) opponentInHand_ = false;
  // If the rules ended the game in this shot, onlineGame is already false. Testing rulesResult_
  // too lets the last shot still be confirmed to the opponent.
  const bool stillRunning = s_.onlineGame || rulesResult_.has_value();
  if (outcome.opponentPlayedDue && opponentLobbyNick_) {
    irc::PlayerNick atStart = *opponentLobbyNick_;
    atStart.playing = true;
    out.effects.push_back(effect::AppendPendingLoss{atStart.text()});
  }
  if (stillRunning) send(out, opponentTarget(), "patvirtinimas:1");
  // Computed once the rules have been applied and before queued shots can start, so it belongs to
  // exactly the shot counted above.
  const std::string sum = sim::positionChecksum(s_);
  ownChecks_[shotNumber_] = sum;
  lastChecksum_ = sum;
  sendCheck(out);
  out.effects.push_back(
      effect::ShotDone{origin, sim::formatShotText(params), sum, outcome.verdict.foul, {}});

  if (rulesResult_) {
    const Result result = *rulesResult_;
    rulesResult_.reset();
    // Whether a record is written comes from the outcome of the shot, not from the result itself.
    out.append(endGame(result, outcome.recordDue));
  } else if (s_.onlineGame) {
    if (outcome.foulChoiceDue) {
      question_ = Question::FoulChoice;
      s_.myTurn = false;  // nobody moves until the choice is made
      out.effects.push_back(effect::Ask{Question::FoulChoice});
    }
    // Blocks both sides: mayShoot refuses local moves and runQueued refuses the opponent's until
    // the answer line arrives.
    if (outcome.awaitingFoulAnswer) awaitingFoulAnswer_ = true;
    // Set only when the turn is settled. While a foul question is open on either side, the
    // permission waits for its answer.
    if (!s_.myTurn && s_.foulFlag && !question_ && !awaitingFoulAnswer_) opponentInHand_ = true;
    if (s_.myTurn) opponentInHand_ = false;
  }
  // Confirmations received during the shot are still in the deferred queue. handleDeferred replays
  // them below, and confirm() then raises these flags and announces the turn.
  s_.shotConfirmed = confirmationsComplete();
  s_.peersReady = s_.shotConfirmed;
  s_.confirmationCount = (opponentConfirmed_ ? 10 : 0) + static_cast<int>(observersConfirmed_.size());
  out.append(compareChecks());
  out.effects.push_back(effect::StatusChanged{});
  if (s_.onlineGame && s_.shotConfirmed && s_.myTurn) out.effects.push_back(effect::TurnNotice{});
  updateIdleClocks(nowMs);
  // The order matters: shots already queued came before the deferred lines, and positions may go
  // out only if no queued shot has started. Deferred lines come last and may start the next shot
  // themselves.
  out.append(runQueued(nowMs));
  out.append(sendWaitingPositions());
  out.append(handleDeferred(nowMs));
  return out;
}

// ---- observers of this game ----------------------------------------------

void MatchFlow::setObserverOptions(bool allowed, int kickSeconds) {
  observersAllowed_ = allowed;
  // Out-of-range settings are moved to the nearest limit, so tick works with a usable waiting
  // time.
  kickSeconds_ = std::clamp(kickSeconds, MinKickSeconds, MaxKickSeconds);
}

int MatchFlow::observerCount() const {
  return static_cast<int>(std::count_if(s_.observerSlots.begin(), s_.observerSlots.end(),
                                        [](const std::string& o) { return !o.empty(); }));
}

bool MatchFlow::observingAllowed() const {
  // Also before the opponent's nick change is seen: a watcher may ask as
  // soon as this client's playing nick shows in the lobby.
  return observersAllowed_ && s_.onlineGame && s_.kind() == sim::GameKind::EightBall;
}

// `slot` is written only when the nick is found; on false the caller's value is unchanged. Empty
// slots are skipped, so an empty text does not match one.
bool MatchFlow::slotOf(std::string_view nickText, std::size_t& slot) const {
  for (std::size_t i = 0; i < s_.observerSlots.size(); ++i)
    if (!s_.observerSlots[i].empty() && irc::sameNick(s_.observerSlots[i], nickText)) return slot = i, true;
  return false;
}

bool MatchFlow::isPending(std::string_view nickText) const {
  // Requests store the full IRC nick while callers pass the nick text, so the suffix is added
  // before comparing.
  const std::string ircNick = std::string(nickText) + std::string(irc::NickSuffix);
  for (const auto* pending : {&forwarded_, &waiting_, &answered_})
    if (*pending && irc::sameNick((*pending)->ircNick, ircNick)) return true;
  return false;
}

void MatchFlow::expireRequests(std::int64_t nowMs) {
  for (auto* pending : {&forwarded_, &waiting_, &answered_})
    if (*pending && nowMs - (*pending)->sinceMs >= ObserverRequestMs) pending->reset();
}

void MatchFlow::sendCheck(Output& out) {
  // The text after the keyword is the shot number, a bar and the sum, the form receiveCheck takes
  // apart. Observers get it as well as the opponent.
  send(out, opponentTargets(), std::string(CheckKeyword) + std::to_string(shotNumber_) + "|" + lastChecksum_);
}

Output MatchFlow::sendWaitingPositions() {
  Output out;
  // Only a table at rest with no shot of the opponent left to run: the
  // opponent's shots sent before it forwarded the request all came before the
  // request, so the positions then hold every shot the requester will not
  // get. The opponent's confirmation is not awaited: it never confirms its
  // own shots, and a long run of them would hold the positions back.
  if (!waiting_ || shotInProgress_ || s_.shotRunning || !queuedShots_.empty() || !opponent_) return out;
  // Slots fill from the front and removeObserver closes gaps, so a used last slot means that all
  // are taken. The request is then dropped without an answer.
  if (!observingAllowed() || s_.observerSlots.back().size() > 0) {
    waiting_.reset();
    return out;
  }
  const std::string to = waiting_->ircNick;
  send(out, to,
       "koordinates:" + formatPositionsPayload(s_, opponent_->ircNick(), s_.myGroup, sim::turnCode(s_)));
  // The shot number of these positions, so that the observer can tell the
  // shots it still needs from those already in them.
  send(out, to, std::string(CheckKeyword) + std::to_string(shotNumber_) + "|" + lastChecksum_);
  // From now on opponentTargets includes the requester, so the next own shot reaches it although
  // it has no slot yet. The original time is kept, so the whole request expires as one.
  answered_ = waiting_;
  waiting_.reset();
  return out;
}

// A watcher asks one player with "koordinates?:". That client names the opponent to the watcher
// and forwards the request to the opponent, who answers with the positions. The watcher then
// announces itself with "stebetojonickas:" and takes a slot. Each client therefore plays either
// the forwarding or the answering part for a given request.
Output MatchFlow::observerLine(const irc::effect::PeerLine& line, std::int64_t nowMs) {
  Output out;
  const std::string what = line.from.text() + " " + line.keyword + line.payload;
  const std::string_view k = line.keyword;
  const bool opponent = fromOpponent(line.from);
  if (k == "spirtistebetojus:") {
    if (!opponent) return refuse(out, what, "not from the opponent's playing nick"), out;
    // Nothing to remove, so no message is shown.
    if (observerCount() == 0 && !forwarded_ && !waiting_ && !answered_) return out;
    out.append(clearObservers());
    chat(out, irc::ChatColour::Red, msg(MsgObserversKicked));
    return out;
  }
  if (k == "siuskkoordinates1:") {
    if (!opponent) return refuse(out, what, "not from the opponent's playing nick"), out;
    if (!observingAllowed()) return refuse(out, what, "observers are not taken in this game"), out;
    // The requester becomes a target of lines: exactly one nick of the lobby's form.
    const std::optional<irc::PlayerNick> requester = irc::parseIrcNick(line.payload);
    if (!requester || requester->ircNick() != line.payload) return refuse(out, what, "not one player's nick"), out;
    if (samePlayerNick(*requester, *opponent_) || irc::sameNick(requester->text(), s_.ownNick) ||
        (opponentLobbyNick_ && samePlayerNick(*requester, *opponentLobbyNick_)))
      return refuse(out, what, "a player of this game cannot observe it"), out;
    if (wasKicked(*requester)) return refuse(out, what, "kicked from this game"), out;
    std::size_t slot = 0;
    if (!s_.observerSlots.back().empty() || slotOf(requester->text(), slot))
      return refuse(out, what, "no observer slot for it"), out;
    // The same requester asking again (its answer may have come too late for
    // it) gets the positions again.
    for (auto* pending : {&waiting_, &answered_})
      if (*pending && irc::sameNick((*pending)->ircNick, requester->ircNick())) pending->reset();
    if (waiting_ || answered_) return refuse(out, what, "another request is waiting"), out;
    // Stored first and then answered by the same function that shotFinished and confirm() use, so
    // a request that arrives at a busy table goes out later without further code.
    waiting_ = ObserverRequest{requester->ircNick(), nowMs};
    out.append(sendWaitingPositions());
    return out;
  }
  if (opponent) return refuse(out, what, "an observer's line from the opponent"), out;
  if (k == "koordinates?:") {
    if (!observingAllowed()) return refuse(out, what, "observers are not taken in this game"), out;
    if (wasKicked(line.from)) return refuse(out, what, "kicked from this game"), out;
    std::size_t slot = 0;
    if (!s_.observerSlots.back().empty() || slotOf(line.from.text(), slot))
      return refuse(out, what, "no observer slot for it"), out;
    // The same requester asking again is forwarded again.
    if (forwarded_ && !irc::sameNick(forwarded_->ircNick, line.from.ircNick()))
      return refuse(out, what, "another request is waiting"), out;
    if (irc::sameNick(line.from.text(), s_.ownNick) ||
        (opponentLobbyNick_ && samePlayerNick(line.from, *opponentLobbyNick_)))
      return refuse(out, what, "a player of this game cannot observe it"), out;
    // The requester takes positions only from this client or the opponent
    // named here, and this line reaches it before the opponent's can.
    send(out, line.from.ircNick(), std::string(ForwardedKeyword) + opponentTarget());
    // Until the opponent is seen taking its playing nick a line to that nick
    // would be lost: the request goes out once it is.
    forwarded_ = ObserverRequest{line.from.ircNick(), nowMs, ready_};
    // If the opponent is not ready, the request was stored with sent false and nickChanged sends
    // this line later.
    if (ready_) send(out, opponentTarget(), "siuskkoordinates1:" + line.from.ircNick());
    // The shot number this table is at: the requester numbers the shots it
    // gets from here on by it.
    send(out, line.from.ircNick(), std::string(CheckKeyword) + std::to_string(shotNumber_) + "|" + lastChecksum_);
    return out;
  }
  if (k == "stebetojonickas:") return takeObserver(line.from, line.payload, nowMs);
  if (k == "isejauisstebejimo:") {
    std::size_t slot = 0;
    if (slotOf(line.from.text(), slot)) return removeObserver(line.from.text(), MsgObserverLeft, irc::ChatColour::Teal);
    if (isPending(line.from.text())) {
      for (auto* pending : {&forwarded_, &waiting_, &answered_})
        if (*pending && irc::sameNick((*pending)->ircNick, line.from.ircNick())) pending->reset();
      return out;
    }
    return refuse(out, what, "not an observer of this game"), out;
  }
  return refuse(out, what, "not a line of a running game"), out;
}

// Seats a watcher whose request passed through this client, either forwarded or answered. Without
// such a request the line is refused, so nobody can take a slot uninvited.
Output MatchFlow::takeObserver(const irc::PlayerNick& from, std::string_view named, std::int64_t nowMs) {
  (void)nowMs;
  Output out;
  const std::string what = from.text() + " stebetojonickas:" + std::string(named);
  if (!observingAllowed()) return refuse(out, what, "observers are not taken in this game"), out;
  // The nick in the line must be the sender's, so one person cannot seat another.
  if (!irc::sameNick(named, from.text())) return refuse(out, what, "names another nick than its sender's"), out;
  if (wasKicked(from)) return refuse(out, what, "kicked from this game"), out;
  // Remembers which request matched so that it is cleared only after a slot has been found; an
  // attempt refused before that leaves the request open.
  std::optional<ObserverRequest>* matched = nullptr;
  for (auto* pending : {&forwarded_, &answered_})
    if (*pending && irc::sameNick((*pending)->ircNick, from.ircNick())) matched = pending;
  if (!matched) return refuse(out, what, "no request of this nick was forwarded or answered"), out;
  std::size_t slot = 0;
  if (slotOf(from.text(), slot)) return refuse(out, what, "already an observer"), out;
  const auto free = std::find_if(s_.observerSlots.begin(), s_.observerSlots.end(),
                                 [](const std::string& o) { return o.empty(); });
  if (free == s_.observerSlots.end()) return refuse(out, what, "three observers already"), out;
  *free = from.text();
  matched->reset();
  // It came in after this client's last shot ended: it owes no confirmation
  // for it. A shot still running here reaches it and is confirmed as usual.
  if (!shotInProgress_) observersConfirmed_.insert(irc::nickKey(from.text()));
  s_.confirmationCount = (opponentConfirmed_ ? 10 : 0) + static_cast<int>(observersConfirmed_.size());
  chat(out, irc::ChatColour::Teal, msg(MsgObserverJoined, {from.text()}));
  out.effects.push_back(effect::ObserversChanged{observerCount()});
  out.effects.push_back(effect::StatusChanged{});
  return out;
}

Output MatchFlow::removeObserver(std::string_view nickText, int message, irc::ChatColour colour) {
  Output out;
  std::size_t slot = 0;
  if (!slotOf(nickText, slot)) return out;
  // Copied first because the shift below overwrites the slot. With A, B and C seated, removing A
  // leaves B, C and an empty last slot, which keeps the test for a full table valid.
  const std::string gone = s_.observerSlots[slot];
  // The rest keep their order and close up.
  for (std::size_t i = slot; i + 1 < s_.observerSlots.size(); ++i) s_.observerSlots[i] = s_.observerSlots[i + 1];
  s_.observerSlots.back().clear();
  // A confirmation left behind would count in confirmationCount and would stand for the same nick
  // if it came back.
  observersConfirmed_.erase(irc::nickKey(gone));
  chat(out, colour, msg(message, {gone}));
  out.append(observersGone());
  return out;
}

bool MatchFlow::wasKicked(const irc::PlayerNick& nick) const {
  // Compares the name alone, so a changed rating does not let a kicked observer back in. start()
  // empties the list for a new game.
  return kickedObservers_.count(irc::nickKey(nick.name)) > 0;
}

Output MatchFlow::clearObservers() {
  Output out;
  // All of them were told they were kicked, those on their way in too: by
  // name, whatever rating or mark they come back under, for this game.
  for (const std::string& observer : s_.observerSlots)
    if (const auto nick = irc::parseNickText(observer)) kickedObservers_.insert(irc::nickKey(nick->name));
  for (const auto* pending : {&forwarded_, &waiting_, &answered_})
    if (*pending)
      if (const auto nick = irc::parseIrcNick((*pending)->ircNick)) kickedObservers_.insert(irc::nickKey(nick->name));
  // Cleared after the names above were collected, and before observersGone, so that confirm() no
  // longer waits for these observers or sends positions to a kicked requester.
  s_.observerSlots = {};
  observersConfirmed_.clear();
  forwarded_.reset();
  waiting_.reset();
  answered_.reset();
  silentObserverSinceMs_.reset();
  out.append(observersGone());
  return out;
}

// Shared end of every removal: recounts, reports the new number and lets the game go on if it was
// held up only by those who went.
Output MatchFlow::observersGone() {
  Output out;
  s_.confirmationCount = (opponentConfirmed_ ? 10 : 0) + static_cast<int>(observersConfirmed_.size());
  out.effects.push_back(effect::ObserversChanged{observerCount()});
  out.effects.push_back(effect::StatusChanged{});
  // The confirmations may be complete without the ones who went.
  out.append(confirm());
  return out;
}

Output MatchFlow::kickObservers(std::int64_t nowMs) {
  Output out;
  expireRequests(nowMs);
  if (!s_.onlineGame || (observerCount() == 0 && !forwarded_ && !answered_))
    return refuse(out, "kick observers", "no observers in a running game"), out;
  // Sent before the slots are cleared, since the target list is built from them; the observers
  // would otherwise not be told.
  send(out, opponentTargets(), "spirtistebetojus:1");
  out.append(clearObservers());
  chat(out, irc::ChatColour::Red, msg(MsgObserversKicked));
  return out;
}

// ---- routing the lobby core's effects -----------------------------------

Output routeLobbyEffect(MatchFlow& flow, const irc::Effect& lobbyEffect, sim::GameKind kind,
                        const irc::PlayerNick& ownNick, std::int64_t nowMs) {
  namespace fx = irc::effect;
  return std::visit(
      [&](const auto& e) -> Output {
        using E = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<E, fx::GameStarted>) {
          GameStart start;
          start.kind = kind;
          start.seed = e.seed;
          start.own = ownNick;
          // The own nick is stored without the playing mark, and observer requests are compared
          // with that text.
          start.own.playing = false;
          start.opponent = e.opponent;
          start.ownBreaks = e.ownBreaks;
          return flow.start(start);
        } else if constexpr (std::is_same_v<E, fx::OpponentBusy>) {
          return flow.opponentBusy();
        } else if constexpr (std::is_same_v<E, fx::PeerLine>) {
          return flow.peerLine(e, nowMs);
        } else if constexpr (std::is_same_v<E, fx::NickChanged>) {
          return flow.nickChanged(e.from, e.to, nowMs);
        } else if constexpr (std::is_same_v<E, fx::PlayerLeft>) {
          return flow.playerLeft(e);
        } else if constexpr (std::is_same_v<E, fx::Kicked>) {
          return flow.ownKicked(e);
        } else if constexpr (std::is_same_v<E, fx::Disconnected>) {
          return flow.connectionLost();
        } else {
          // Lobby effects that do not concern a game give an empty Output.
          return Output{};
        }
      },
      lobbyEffect);
}

}  // namespace qv::match
