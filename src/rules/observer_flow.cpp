/*
 * Lets this client watch an eight-ball game between two other players by rebuilding their table
 * and replaying their shots. ask() requests the positions, an accepted answer fills the
 * TableState, and shot lines then queue up until runNext() hands one to the shell as
 * effect::RunShot. The shell must report back through shotFinished(), which confirms the shot to
 * both players, compares checksums and starts the next one. Shot numbers tie it all together: shot
 * lines carry none, so they are derived from the position checks each player sends. Calls return
 * lines and effects instead of doing I/O, and end() or reset() drops the whole watch.
 */
#include "rules/observer_flow.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <set>

#include "irc/commands.h"
#include "irc/message.h"
#include "rules/eight_ball.h"
#include "sim/rack.h"

namespace qv::match {

namespace {

// Texts with a leading blank are appended to "* " and a nick. MsgQuit also leaves its bracket
// open, which playerLeft() closes after the reason.
constexpr int MsgEscaped = 9;         // " has escaped, you can write him/her a message"
constexpr int MsgLeftShort = 11;      // " has left"
constexpr int MsgNowObserving = 15;   // "* you are now observing %s vs %s game(chat is not visible)"
constexpr int MsgQuit = 27;           // " has left ("
constexpr int MsgNotAllowed = 40;     // "Players do not allow to observe"
constexpr int MsgObservedGameOver = 286;  // "* the game you were observing has ended"

constexpr std::string_view PositionsMark = "priesonickas:";

// One number of a positions text: digits with at most one "." or ",".
std::optional<float> readNumber(std::string_view token) {
  // An empty token comes from two blanks in a row or a leading blank. The length limit refuses
  // oversized numbers before any conversion.
  if (token.empty() || token.size() > 12) return std::nullopt;
  std::string text(token);
  bool separator = false, digits = false;
  for (char& c : text) {
    if (c == ',' || c == '.') {
      if (separator) return std::nullopt;
      separator = true;
      // std::from_chars accepts only "." as the decimal separator, whatever the locale, so "12,50"
      // has to become "12.50" first.
      c = '.';
    } else if (c >= '0' && c <= '9') {
      digits = true;
    } else {
      return std::nullopt;
    }
  }
  // Catches a lone "." or ",", which passes the character loop.
  if (!digits) return std::nullopt;
  double v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  // The end test makes sure the whole token was consumed, not just a valid beginning.
  if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(v)) return std::nullopt;
  return static_cast<float>(v);
}

// The cloth rectangle is widened by OffClothAllowance on each side, so a ball slightly over the
// edge still counts as lying on it.
bool onCloth(const sim::Point& b) {
  return b.x >= sim::TableLeft - OffClothAllowance && b.x <= sim::TableRight + OffClothAllowance &&
         b.y >= sim::TableTop - OffClothAllowance && b.y <= sim::TableBottom + OffClothAllowance;
}

// The potted column sits left of the cloth, within its height.
bool inPottedColumn(const sim::Point& b) { return b.x >= 0.0f && b.y >= 0.0f && b.y <= sim::TableBottom; }

// Compares the nick texts by irc::sameNick, so the remaining fields of PlayerNick play no part in
// who counts as the same player.
bool sameNickText(const irc::PlayerNick& a, const irc::PlayerNick& b) { return irc::sameNick(a.text(), b.text()); }

// The table differs from a player's: the observer's own notice.
std::string mismatchText(text::Language lang, int shot, std::string_view own, std::string_view theirs) {
  const std::string n = std::to_string(shot);
  // The non-ASCII letters are written as Windows-1257 bytes. The literal is split after \xFE
  // because the "a" that follows would otherwise be read as another hex digit of the escape.
  if (lang == text::Language::Lithuanian)
    // "* stebimas stalas po N smūgio nesutampa su žaidėjų (mano X, žaidėjo Y)"
    return "* stebimas stalas po " + n + " sm\xFB" "gio nesutampa su \xFE" "aid\xEBj\xF8 (mano " + std::string(own) +
           ", \xFE" "aid\xEBjo " + std::string(theirs) + ")";
  return "* the watched table differs from the players' after shot " + n + " (mine " + std::string(own) +
         ", a player's " + std::string(theirs) + ")";
}

}  // namespace

// Writes x and y of every ball in index order, then the mark, the nick, the group digit, a blank
// and the turn digit. With group 1 and turn 2 the text ends in the nick followed directly by "1
// 2"; nothing separates nick and group, so a reader has to count from the end.
std::string formatPositionsPayload(const sim::TableState& s, std::string_view askedIrcNick, int group, int turnCode,
                                   char separator) {
  std::string out;
  for (int i = 0; i < s.ballCount(); ++i) {
    // Every number gets a trailing blank, the last one included; parsePositionsPayload refuses a
    // number without it.
    out += sim::formatTwoDecimals(s.balls[i].x, separator) + " ";
    out += sim::formatTwoDecimals(s.balls[i].y, separator) + " ";
  }
  out += PositionsMark;
  out += askedIrcNick;
  // The clamp keeps the field one character wide, which the fixed layout at the end depends on.
  // The parser is narrower still: group 0 to 2, turn 1 to 4.
  out += static_cast<char>('0' + std::clamp(group, 0, 9));
  out += ' ';
  out += static_cast<char>('0' + std::clamp(turnCode, 0, 9));
  return out;
}

// Returns the first fault found, or an empty string when the balls could be a table at rest.
// OnTableX divides balls in play from potted ones, which must then lie in the column on the left.
std::string tableAtRestFault(const std::vector<sim::Point>& balls, const sim::TableGeometry& table) {
  const auto onTable = [](const sim::Point& b) { return b.x > sim::OnTableX; };
  for (std::size_t i = 0; i < balls.size(); ++i) {
    const sim::Point& b = balls[i];
    const std::string ball = "ball " + std::to_string(i);
    if (onTable(b) && !onCloth(b)) return ball + " lies off the cloth";
    if (!onTable(b) && !inPottedColumn(b)) return ball + " lies off the table and off the potted column";
    // Index 0 is the cue ball. It may not be in the potted column, since a watched table has to
    // start with it in play.
    if (!onTable(b) && i == 0) return "the cue ball is potted";
  }
  // Two touching balls have centres 2R apart; the allowance accepts slightly less, so rounded
  // coordinates of touching balls pass. Squared distances are compared, which spares the square
  // root.
  const float closest = 2.0f * table.radius - OverlapAllowance;
  for (std::size_t i = 0; i < balls.size(); ++i) {
    if (!onTable(balls[i])) continue;
    for (std::size_t j = i + 1; j < balls.size(); ++j) {
      // Potted balls are left out on both sides of the comparison, so their spacing in the column
      // does not matter.
      if (!onTable(balls[j])) continue;
      const float dx = balls[i].x - balls[j].x, dy = balls[i].y - balls[j].y;
      if (dx * dx + dy * dy < closest * closest)
        return "balls " + std::to_string(i) + " and " + std::to_string(j) + " overlap";
    }
  }
  return {};
}

// Splits the payload at the mark, reads the nick part from its end and the numbers from the front.
// Returns nothing on any fault and stores the reason in `why` when the caller passed one; a result
// therefore has exactly ballCount balls, digits in range and a plausible table.
std::optional<PositionsPayload> parsePositionsPayload(std::string_view payload, const sim::TableGeometry& table,
                                                      std::string* why) {
  const int ballCount = table.ballCount;
  auto fail = [&](const char* reason) -> std::optional<PositionsPayload> {
    if (why) *why = reason;
    return std::nullopt;
  };
  const std::size_t mark = payload.find(PositionsMark);
  if (mark == std::string_view::npos) return fail("no \"priesonickas:\"");
  std::string_view tail = payload.substr(mark + PositionsMark.size());
  // nick, group digit, blank, turn digit
  if (tail.size() < 4 || tail[tail.size() - 2] != ' ') return fail("no group and turn after the nick");
  // For a tail ending in "1 2" the last character is the turn, the one before it the blank, and
  // the third from the end the group. The minimum length of 4 leaves at least one character for
  // the nick.
  const char groupDigit = tail[tail.size() - 3];
  const char turnDigit = tail.back();
  if (groupDigit < '0' || groupDigit > '2') return fail("group digit out of range");
  if (turnDigit < '1' || turnDigit > '4') return fail("turn code out of range");
  PositionsPayload p;
  p.group = groupDigit - '0';
  p.turn = turnDigit - '0';
  p.askedIrcNick = std::string(tail.substr(0, tail.size() - 3));
  // Cutting off the last three characters leaves the nick, which must parse on its own.
  if (!irc::parseIrcNick(p.askedIrcNick)) return fail("the asked player's nick is not a player's");

  std::string_view numbers = payload.substr(0, mark);
  std::vector<float> values;
  while (!numbers.empty()) {
    const std::size_t blank = numbers.find(' ');
    if (blank == std::string_view::npos) return fail("a number not followed by a blank");
    const std::optional<float> v = readNumber(numbers.substr(0, blank));
    if (!v) return fail("not a plain decimal number");
    values.push_back(*v);
    // Checked inside the loop so that an overlong payload is dropped early. With 16 balls, the
    // 33rd number ends the parse.
    if (values.size() > static_cast<std::size_t>(2 * ballCount)) return fail("too many numbers");
    numbers.remove_prefix(blank + 1);
  }
  // Only too few can be left here, because the loop already refused too many.
  if (values.size() != static_cast<std::size_t>(2 * ballCount)) return fail("too few numbers");
  for (int i = 0; i < ballCount; ++i)
    p.balls.push_back({values[static_cast<std::size_t>(2 * i)], values[static_cast<std::size_t>(2 * i + 1)]});
  if (std::string fault = tableAtRestFault(p.balls, table); !fault.empty()) {
    if (why) *why = std::move(fault);
    return std::nullopt;
  }
  return p;
}

// ---- the observer ----------------------------------------------------------

ObserverFlow::ObserverFlow(sim::TableState& state, text::Language language) : s_(state), language_(language) {}

std::string ObserverFlow::msg(int index, std::initializer_list<std::string_view> args) const {
  return text::messageIn(language_, index, args);
}

// False unless observing, so a nick matches here only during a running watch. While a request is
// still open, isAsked() does this job.
bool ObserverFlow::isWatched(const irc::PlayerNick& nick) const {
  return observing_ && ((player1_ && sameNickText(nick, *player1_)) || (player2_ && sameNickText(nick, *player2_)));
}

// startObserving() clears asked_ and ask() refuses during a watch, so a request and a watch do not
// exist side by side.
bool ObserverFlow::isAsked(const irc::PlayerNick& nick) const { return asked_ && sameNickText(nick, asked_->player); }

// Builds the comma-separated target list that lets one PRIVMSG reach both players. Empty when
// either of them is unknown.
std::string ObserverFlow::bothPlayers() const {
  if (!player1_ || !player2_) return {};
  return player1_->ircNick() + "," + player2_->ircNick();
}

// Forgets the request and the watch but leaves the balls where they are. shotInProgress_ is also
// left alone: a shot the shell is still running ends in shotFinished(), which finds running_ empty
// and discards it.
void ObserverFlow::reset() {
  asked_.reset();
  observing_ = false;
  player1_.reset();
  player2_.reset();
  awaitingBase_ = false;
  tableNumber_.reset();
  lastNumberFrom_.clear();
  waiting_.clear();
  running_.reset();
  ownChecks_.clear();
  theirChecks_.clear();
  mismatchReported_ = false;
  finalShot_.reset();
  finalCheckers_.clear();
  s_.observing = false;
}

// Decides whether a peer line belongs to the observer or to the match flow. Positions come here
// even with no request open, so that they are refused with a reason; other keywords must come from
// a watched or asked player.
bool ObserverFlow::concerns(const irc::effect::PeerLine& line) const {
  if (line.keyword == "koordinates:") return true;
  if (!active()) return false;
  if (!isWatched(line.from) && !isAsked(line.from)) return false;
  static constexpr std::string_view Kinds[] = {"smugis:",  "patikra:",          "isejau:",
                                               "pabegau:", "spirtistebetojus:", ForwardedKeyword};
  return std::find(std::begin(Kinds), std::end(Kinds), line.keyword) != std::end(Kinds);
}

// Runs the same check as startObserving() without changing anything, so a caller can learn
// beforehand whether the line would start a watch.
bool ObserverFlow::acceptsPositions(const irc::effect::PeerLine& line, bool playing, std::int64_t nowMs) const {
  std::string why;
  return line.keyword == "koordinates:" && !line.toChannel &&
         checkPositions(line.from, line.payload, playing, nowMs, why).has_value();
}

Output ObserverFlow::ask(const irc::PlayerNick& player, const irc::PlayerNick& own, std::int64_t nowMs) {
  Output out;
  lastNowMs_ = nowMs;
  if (observing_ || !player.playing || sameNickText(player, own)) {
    out.effects.push_back(effect::Refused{"observe " + player.text(), "not a playing player, or observing already"});
    return out;
  }
  // Asking the same player again keeps what its first answer already sent.
  if (!asked_ || !sameNickText(asked_->player, player)) reset();
  // The opponent named earlier is copied out before asked_ is overwritten, while the waiting time
  // starts again from now.
  std::optional<irc::PlayerNick> named = asked_ ? asked_->opponent : std::nullopt;
  asked_ = Asked{player, own, nowMs, std::move(named)};
  if (auto line = irc::privmsgLine(player.ircNick(), "koordinates?:1")) out.lines.push_back(std::move(*line));
  return out;
}

// A shot line has no number of its own, so it gets the sender's last known number plus one: after
// "patikra:7|..." the next shot from that nick is 8. Without an earlier check there is no number.
std::optional<int> ObserverFlow::nextNumberFrom(const irc::PlayerNick& from) const {
  const auto it = lastNumberFrom_.find(irc::nickKey(from.text()));
  if (it == lastNumberFrom_.end()) return std::nullopt;
  return it->second + 1;
}

// Sorts lines by keyword. Positions go first because their sender may be an opponent who is
// neither watched nor asked. Checks, shots and forwarded nicks are also taken while the request is
// open; the keywords after that need a running watch.
Output ObserverFlow::peerLine(const irc::effect::PeerLine& line, bool playing, std::int64_t nowMs) {
  Output out;
  lastNowMs_ = nowMs;
  const std::string what = line.from.text() + " " + line.keyword + line.payload;
  auto refuse = [&](const char* why) {
    out.effects.push_back(effect::Refused{what, why});
    return out;
  };
  if (line.toChannel) return refuse("game line sent to the channel");
  const std::string_view k = line.keyword;
  if (k == "koordinates:") return startObserving(line.from, line.payload, playing, nowMs);
  if (!isWatched(line.from) && !isAsked(line.from)) return refuse("not from a watched player");
  if (k == "patikra:") return receiveCheck(line.from, line.payload, nowMs);
  if (k == "smugis:") return receiveShot(line.from, line.payload);
  if (k == ForwardedKeyword) return receiveForwarded(line.from, line.payload);
  if (!observing_) return refuse("not observing yet");
  if (k == "spirtistebetojus:") {
    out.effects.push_back(effect::Warning{MsgNotAllowed});
    // Being kicked closes the table window, unlike the other endings below, which leave the last
    // position visible.
    out.append(end(ObserveEnd::Kicked, true));
    return out;
  }
  if (k == "pabegau:") {
    out.effects.push_back(effect::ChatLine{irc::ChatColour::Red, "* " + line.from.text() + msg(MsgEscaped)});
    out.append(end(ObserveEnd::GameOver, false));
    return out;
  }
  if (k == "isejau:") {
    out.effects.push_back(effect::ChatLine{irc::ChatColour::Teal, "* " + line.from.text() + msg(MsgLeftShort)});
    // A goodbye after the deciding shot is the normal end of a game; before it, the player simply
    // left.
    out.append(end(finalShot_ ? ObserveEnd::GameOver : ObserveEnd::PlayersGone, false));
    return out;
  }
  return refuse("not a line of a watched game");
}

// The asked player may name its opponent before any positions arrive. From then on
// checkPositions() also accepts an answer sent by that opponent.
Output ObserverFlow::receiveForwarded(const irc::PlayerNick& from, std::string_view payload) {
  Output out;
  auto refuse = [&](const char* why) {
    const std::string what = from.text() + " " + std::string(ForwardedKeyword) + std::string(payload);
    out.effects.push_back(effect::Refused{what, why});
    return out;
  };
  if (observing_ || !asked_ || !isAsked(from)) return refuse("not from the player asked, while asking");
  const std::optional<irc::PlayerNick> named = irc::parseIrcNick(payload);
  // Writing the parsed nick back must give the payload exactly, so text that merely contains a
  // nick does not pass.
  if (!named || named->ircNick() != payload || !named->playing) return refuse("not one playing nick");
  if (sameNickText(*named, asked_->player) || sameNickText(*named, asked_->own))
    return refuse("names the asked player or this client");
  asked_->opponent = *named;
  return out;
}

// Decides whether positions answer the open request and works out who the two players are. The
// sender becomes the first player, the nick in the payload the second. Nothing is changed; a
// refusal is explained in `why`.
std::optional<ObserverFlow::Answer> ObserverFlow::checkPositions(const irc::PlayerNick& from,
                                                                 std::string_view payload, bool playing,
                                                                 std::int64_t nowMs, std::string& why) const {
  auto refuse = [&](std::string reason) -> std::optional<Answer> {
    why = std::move(reason);
    return std::nullopt;
  };
  if (playing) return refuse("playing a game");
  if (observing_) return refuse("observing already");
  // The request expires by the clock here as well, so a late answer is refused even if tick() has
  // not cleared it yet.
  if (!asked_ || nowMs - asked_->sinceMs >= AnswerWaitMs) return refuse("no request open");
  const bool fromAsked = sameNickText(from, asked_->player);
  const bool fromNamed = asked_->opponent && sameNickText(from, *asked_->opponent);
  if (!fromAsked && !fromNamed) return refuse("not from the player asked or the opponent it named");
  std::string fault;
  // Watching covers eight-ball only, so the ball count and radius come from that table.
  const std::optional<PositionsPayload> p =
      parsePositionsPayload(payload, sim::makeTableGeometry(sim::GameKind::EightBall), &fault);
  if (!p) return refuse("positions: " + fault);
  // The nick after "priesonickas:" is the sender's opponent: the asked
  // player when the named opponent sends, the named one when the asked
  // player sends (its word about its own game).
  const std::optional<irc::PlayerNick> named = irc::parseIrcNick(p->askedIrcNick);
  if (!named) return refuse("positions name no player");
  if (fromNamed) {
    // The named opponent has to name the asked player back; otherwise its positions could belong
    // to a different game.
    if (!sameNickText(*named, asked_->player)) return refuse("positions name another player than the asked one");
    return Answer{*p, from, asked_->player};
  }
  // When the asked player answers itself, the other nick must be playing and may be neither the
  // sender nor this client.
  if (!named->playing || sameNickText(*named, from) || sameNickText(*named, asked_->own))
    return refuse("positions name no opponent of the asked player");
  if (asked_->opponent && !sameNickText(*named, *asked_->opponent))
    return refuse("positions name another opponent than the one named before");
  return Answer{*p, from, *named};
}

Output ObserverFlow::startObserving(const irc::PlayerNick& from, std::string_view payload, bool playing,
                                    std::int64_t nowMs) {
  Output out;
  std::string why;
  const std::optional<Answer> answer = checkPositions(from, payload, playing, nowMs, why);
  if (!answer) {
    // The log entry keeps the first 40 characters, since a full positions text is long.
    out.effects.push_back(effect::Refused{from.text() + " koordinates:" + std::string(payload.substr(0, 40)), why});
    return out;
  }
  const PositionsPayload* p = &answer->positions;
  // Copied because reset() below clears asked_, and the own nick is still needed for the line to
  // the players.
  const Asked request = *asked_;
  // Shots the asked player sent before the positions came wait for them.
  std::deque<WaitingShot> early = std::move(waiting_);
  std::map<std::string, int> numbers = std::move(lastNumberFrom_);
  reset();
  waiting_ = std::move(early);
  // Shots and numbers collected while asking are put back after the reset, so play that went on in
  // the meantime can be caught up with.
  lastNumberFrom_ = std::move(numbers);
  observing_ = true;
  player1_ = answer->sender;
  player2_ = answer->other;
  // The positions carry no shot number. Nothing runs until their sender's next check supplies it,
  // or its next shot shows that none is coming.
  awaitingBase_ = true;

  // The rack only prepares the table's records. The loop overwrites each ball's place and motion,
  // so the seed does not affect the positions.
  sim::newRack(s_, sim::GameKind::EightBall, 1);
  s_.pottedCounter = 0;
  for (int i = 0; i < s_.ballCount(); ++i) {
    sim::Ball& b = s_.balls[i];
    b.x = p->balls[static_cast<std::size_t>(i)].x;
    b.y = p->balls[static_cast<std::size_t>(i)].y;
    b.vx = b.vy = b.speed = b.spinX = b.spinY = 0.0f;
    // A ball beyond the playing area counts as potted, and the counter is rebuilt from these
    // flags. The cue ball is excluded; the parser has already refused one in the column.
    b.potted = i != 0 && !b.onTable() ? 1 : 0;
    s_.pottedCounter += b.potted;
  }
  s_.observing = true;
  s_.onlineGame = false;
  s_.myTurn = false;
  s_.replayMode = false;
  s_.opponentNick.clear();
  s_.observerGroup = p->group;
  s_.observerTurn = p->turn;
  // Turn codes 3 and 4 stand for a turn after a foul, 1 and 2 for one without.
  s_.foulFlag = p->turn >= 3;
  s_.shotConfirmed = true;
  s_.peersReady = false;
  // The shots before these positions are not known: not the break any more.
  s_.shotCount = 1;

  if (auto line = irc::privmsgLine(player1_->ircNick() + "," + player2_->ircNick(),
                                   "stebetojonickas:" + request.own.text()))
    out.lines.push_back(std::move(*line));
  const std::string one = player1_->text(), two = player2_->text();
  out.effects.push_back(effect::ObserveStarted{one, two});
  // The last character, the playing mark, is cut for display: "bob^1480_" appears as "bob^1480".
  out.effects.push_back(effect::ChatLine{
      irc::ChatColour::Silver, msg(MsgNowObserving, {std::string_view(one).substr(0, one.size() - 1),
                                                     std::string_view(two).substr(0, two.size() - 1)})});
  out.effects.push_back(effect::StatusChanged{});
  return out;
}

// Queues a shot from either player with its derived number. It never starts one directly:
// runNext() decides whether and in which order shots run.
Output ObserverFlow::receiveShot(const irc::PlayerNick& from, std::string_view payload) {
  Output out;
  const std::string what = from.text() + " smugis:" + std::string(payload);
  const std::optional<sim::ShotParams> p = parseShotTextStrict(payload);
  if (!p || !isPlayableShot(*p)) {
    out.effects.push_back(effect::Refused{what, "malformed or unplayable shot text"});
    return out;
  }
  // Before the positions every shot may be needed (they can be old when they
  // arrive); past the limit the oldest, which late positions are likeliest
  // to hold, makes room.
  if (!observing_ && waiting_.size() >= MaxWaitingShots && waiting_.front().number) {
    waiting_.pop_front();
  } else if (waiting_.size() >= MaxWaitingShots) {
    // Reached when the queue is full during a watch, or when the oldest waiting shot has no
    // number. Here the new shot is refused rather than an older one dropped.
    out.effects.push_back(effect::Refused{what, "too many shots waiting"});
    return out;
  }
  if (observing_ && awaitingBase_ && player1_ && sameNickText(from, *player1_)) {
    // The sender of the positions gave no shot number: follow in arrival order.
    awaitingBase_ = false;
  }
  const std::optional<int> number = nextNumberFrom(from);
  // The count moves on with each shot, so two shots without a check between them still get
  // consecutive numbers: after check 7 they are 8 and 9.
  if (number) lastNumberFrom_[irc::nickKey(from.text())] = *number;
  waiting_.push_back({*p, number, from.text()});
  out.append(runNext());
  return out;
}

// Reads "shot|checksum". Besides supplying the sum to compare, the line sets the sender's count
// for numbering its later shots, and the first one from the sender of the positions tells which
// shot they belong to.
Output ObserverFlow::receiveCheck(const irc::PlayerNick& from, std::string_view payload, std::int64_t nowMs) {
  Output out;
  const std::size_t bar = payload.find('|');
  int shot = 0;
  const std::string_view number = payload.substr(0, bar);
  const auto [last, ec] = std::from_chars(number.data(), number.data() + number.size(), shot);
  const std::string_view sum = bar == std::string_view::npos ? std::string_view() : payload.substr(bar + 1);
  const bool sumOk = !sum.empty() && sum.size() <= 24 &&
                     std::all_of(sum.begin(), sum.end(), [](char c) { return (c >= '0' && c <= '9') || c == '.' || c == '-'; });
  // A missing bar leaves the sum empty and is refused here too. The upper limit keeps the
  // additions further down far from integer overflow.
  if (ec != std::errc() || last != number.data() + number.size() || shot < 0 || shot > 1'000'000 || !sumOk) {
    out.effects.push_back(effect::Refused{from.text() + " patikra:" + std::string(payload), "malformed position check"});
    return out;
  }
  // Noted even before the watch starts, because shots that arrive while asking need their numbers
  // as well.
  lastNumberFrom_[irc::nickKey(from.text())] = shot;
  if (!observing_) return out;
  if (awaitingBase_ && player1_ && sameNickText(from, *player1_)) {
    // The number of the positions just received.
    awaitingBase_ = false;
    tableNumber_ = shot;
    // The table as received counts as the own result of that shot, so compare() sets it against
    // the sender's own sum.
    ownChecks_[shot] = sim::positionChecksum(s_);
  }
  // Sums far from the table's number are not stored. With the table at shot 20, a check for 12 is
  // kept and one for 11 is not. runNext() still runs, as this line may have ended the wait for a
  // base number.
  if (!tableNumber_ || shot + 8 < *tableNumber_ || shot > *tableNumber_ + static_cast<int>(MaxWaitingShots) + 1)
    return out.append(runNext()), out;
  auto& theirs = theirChecks_[shot];
  // At most two sums are held per shot, matching the two players.
  if (theirs.size() < 2) theirs.emplace_back(sum);
  // Kept as a set of nick keys, so a repeated check from one player does not count as the second
  // player's.
  if (finalShot_ && shot == *finalShot_) finalCheckers_.insert(irc::nickKey(from.text()));
  out.append(compare());
  out.append(runNext());
  // Both players' checks of the last shot are in: nothing more to follow.
  if (finalShot_ && finalCheckers_.size() >= 2) out.append(end(ObserveEnd::GameOver, false));
  (void)nowMs;
  return out;
}

// Pairs the sums by shot number, whichever side came first. A player's sum waits until this table
// has finished the same shot. Both maps are then cut to 16 entries, lowest shot numbers first.
Output ObserverFlow::compare() {
  Output out;
  for (auto it = theirChecks_.begin(); it != theirChecks_.end();) {
    const auto own = ownChecks_.find(it->first);
    if (own == ownChecks_.end()) {
      ++it;
      continue;
    }
    for (const std::string& theirs : it->second) {
      // Only the first difference of a watch is reported, because later shots would start from
      // tables that already differ. The watch itself goes on.
      if (theirs == own->second || mismatchReported_) continue;
      mismatchReported_ = true;
      out.effects.push_back(effect::Desync{it->first, own->second, theirs});
      out.effects.push_back(
          effect::ChatLine{irc::ChatColour::Red, mismatchText(language_, it->first, own->second, theirs)});
    }
    it = theirChecks_.erase(it);
  }
  while (ownChecks_.size() > 16) ownChecks_.erase(ownChecks_.begin());
  while (theirChecks_.size() > 16) theirChecks_.erase(theirChecks_.begin());
  return out;
}

// Starts the next waiting shot if nothing holds it back. Setting shotInProgress_ ends the loop, so
// one call starts at most one shot.
Output ObserverFlow::runNext() {
  Output out;
  while (observing_ && !awaitingBase_ && !shotInProgress_ && !finalShot_ && !waiting_.empty()) {
    // Shots the positions already hold are dropped.
    if (tableNumber_)
      waiting_.erase(std::remove_if(waiting_.begin(), waiting_.end(),
                                    [&](const WaitingShot& w) { return w.number && *w.number <= *tableNumber_; }),
                     waiting_.end());
    if (waiting_.empty()) break;
    auto next = waiting_.begin();
    if (tableNumber_) {
      // With the table at 7, shot 8 is wanted. If the oldest waiting shot is 9 and 8 is absent,
      // nothing runs until 8 arrives or the queue is full; then the oldest runs anyway. Shots
      // without a number go in arrival order.
      const auto exact = std::find_if(waiting_.begin(), waiting_.end(),
                                      [&](const WaitingShot& w) { return w.number && *w.number == *tableNumber_ + 1; });
      if (exact != waiting_.end()) next = exact;
      else if (next->number && waiting_.size() < MaxWaitingShots) break;  // the shot before it is still on its way
    }
    // Copied before the erase, which invalidates the iterator.
    running_ = *next;
    waiting_.erase(next);
    shotInProgress_ = true;
    out.effects.push_back(effect::RunShot{sim::ShotOrigin::Other, running_->params});
    out.effects.push_back(effect::StatusChanged{});
  }
  return out;
}

Output ObserverFlow::shotFinished(const sim::ShotParams& params, const rules::ShotOutcome& outcome,
                                  std::int64_t nowMs) {
  Output out;
  lastNowMs_ = nowMs;
  // A call with no shot started from here is ignored, so it cannot send a stray confirmation.
  if (!shotInProgress_) return out;
  shotInProgress_ = false;
  // The watch ended while the balls were moving: the shot is discarded without telling anyone.
  if (!observing_ || !running_) return out;
  const WaitingShot shot = *running_;
  running_.reset();
  // A numbered shot sets the table's number; an unnumbered one advances a known number by one. If
  // no number is known, it stays unknown and no sums are compared.
  if (shot.number) tableNumber_ = shot.number;
  else if (tableNumber_) tableNumber_ = *tableNumber_ + 1;
  s_.myTurn = false;
  // Sent only now that the shot has come to rest. The players wait for their observers'
  // confirmations and may kick observers who stay silent.
  if (auto line = irc::privmsgLine(bothPlayers(), "patvirtinimas:1")) out.lines.push_back(std::move(*line));
  const std::string sum = sim::positionChecksum(s_);
  if (tableNumber_) ownChecks_[*tableNumber_] = sum;
  out.effects.push_back(effect::ShotDone{sim::ShotOrigin::Other, sim::formatShotText(params), sum,
                                         outcome.verdict.foul, shot.shooter});
  out.effects.push_back(effect::StatusChanged{});
  out.append(compare());
  // In eight-ball a potted black ball ends the game, whoever potted it.
  if (s_.balls[rules::BlackBall].potted) {
    // The game is decided; the players' checks of this shot close it.
    if (!tableNumber_) return out.append(end(ObserveEnd::GameOver, false)), out;
    // From here runNext() starts nothing more. The watch ends when both players' checks of this
    // shot arrive, or in tick() after FinalCheckWaitMs.
    finalShot_ = tableNumber_;
    finalSinceMs_ = nowMs;
    return out;
  }
  out.append(runNext());
  return out;
}

// Common way out of a watch. An open request without a watch is dropped silently, and a second
// call finds observing_ false and adds no effects, so ObserveEnded goes out once per watch.
Output ObserverFlow::end(ObserveEnd reason, bool closeTable) {
  Output out;
  if (!active()) return out;
  // Has to be read before reset() clears it.
  const bool wasObserving = observing_;
  reset();
  if (!wasObserving) return out;
  out.effects.push_back(effect::ObserveEnded{reason});
  // The table stays open on the last position: say why nothing moves now.
  if (!closeTable && (reason == ObserveEnd::GameOver || reason == ObserveEnd::PlayersGone))
    out.effects.push_back(effect::ChatLine{irc::ChatColour::Teal, msg(MsgObservedGameOver)});
  if (closeTable) out.effects.push_back(effect::TableClosed{});
  out.effects.push_back(effect::StatusChanged{});
  return out;
}

Output ObserverFlow::nickChanged(const irc::PlayerNick& from, const irc::PlayerNick& to) {
  Output out;
  if (!observing_ || !isWatched(from)) return out;
  if (to.playing) {
    // Still in the game under another nick: follow it.
    if (player1_ && sameNickText(from, *player1_)) player1_ = to;
    else player2_ = to;
    return out;
  }
  // Back to the lobby form: that player's game is over.
  return end(ObserveEnd::GameOver, false);
}

Output ObserverFlow::playerLeft(const irc::effect::PlayerLeft& left) {
  Output out;
  // If the asked player leaves before answering, the request is dropped without a message, since
  // no table was opened.
  if (asked_ && !observing_ && sameNickText(left.player, asked_->player)) {
    reset();
    return out;
  }
  if (!observing_ || !isWatched(left.player)) return out;
  out.effects.push_back(effect::ChatLine{irc::ChatColour::Teal, "* " + left.player.text() + msg(MsgQuit) + left.reason + ")"});
  out.append(end(ObserveEnd::PlayersGone, false));
  return out;
}

Output ObserverFlow::connectionLost() { return end(ObserveEnd::PlayersGone, false); }

Output ObserverFlow::leave() {
  Output out;
  if (observing_) {
    // Written before end(), because end() forgets both players and bothPlayers() would then be
    // empty.
    if (auto line = irc::privmsgLine(bothPlayers(), "isejauisstebejimo:1")) out.lines.push_back(std::move(*line));
    out.append(end(ObserveEnd::Left, true));
    return out;
  }
  reset();
  return out;
}

// Handles the two waits that no incoming line may ever finish: a request without an answer, and
// the last checks after the black ball was potted.
Output ObserverFlow::tick(std::int64_t nowMs) {
  Output out;
  lastNowMs_ = nowMs;
  if (asked_ && !observing_ && nowMs - asked_->sinceMs >= AnswerWaitMs) reset();
  if (finalShot_ && nowMs - finalSinceMs_ >= FinalCheckWaitMs) out.append(end(ObserveEnd::GameOver, false));
  return out;
}

// ---- routing ----------------------------------------------------------------

Output routeLobbyEffect(MatchFlow& flow, ObserverFlow& observer, const irc::Effect& lobbyEffect, sim::GameKind kind,
                        const irc::PlayerNick& ownNick, std::int64_t nowMs) {
  namespace fx = irc::effect;
  if (const auto* line = std::get_if<fx::PeerLine>(&lobbyEffect)) {
    // A peer line goes to one of the two flows, not both. flow.running() tells the observer that a
    // game is being played, which makes it refuse positions.
    if (observer.concerns(*line)) return observer.peerLine(*line, flow.running(), nowMs);
    return flow.peerLine(*line, nowMs);
  }
  Output out;
  if (std::holds_alternative<fx::GameStarted>(lobbyEffect)) {
    // Must come before the match flow sets up the new game: leaving clears the observing flag in
    // the table state, and the watched players are told that the observer is gone.
    out.append(observer.leave());
  } else if (const auto* nick = std::get_if<fx::NickChanged>(&lobbyEffect)) {
    out.append(observer.nickChanged(nick->from, nick->to));
  } else if (const auto* left = std::get_if<fx::PlayerLeft>(&lobbyEffect)) {
    out.append(observer.playerLeft(*left));
  } else if (std::holds_alternative<fx::Disconnected>(lobbyEffect)) {
    out.append(observer.connectionLost());
  }
  // Effects other than peer lines are passed on to the match flow as well, after the observer has
  // reacted, so the observer's output comes first.
  out.append(routeLobbyEffect(flow, lobbyEffect, kind, ownNick, nowMs));
  return out;
}

}  // namespace qv::match
