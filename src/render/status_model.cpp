/*
 * Turns a table state plus the window's own inputs into a flat list of items with absolute
 * coordinates, a caption and a notify flag. statusView settles the caption first, then takes one
 * of four branches: replayed snooker, other snooker, observed eight-ball or replayed eight-ball,
 * with ordinary eight-ball as the fallback. The branches share small helpers that append through a
 * Panel, which adds the panel origin to each offset. Nothing is kept between calls, so the caller
 * must pass the current caption back in.
 */
#include "status_model.h"

#include "text/messages.h"

namespace qv::render {

namespace {

using sim::GameKind;
using text::message;

// The snooker panel uses SnookerQ, so the same offsets land 10 pixels higher than in eight-ball.
constexpr int P = 485, Q = 575, SnookerQ = 565;

struct Panel {
  // Refers to the view's own list, so a Panel must not outlive the StatusView it fills.
  std::vector<StatusItem>& items;
  int q;
  void text(int dx, int dy, std::string t, std::uint32_t colour, int size = 10, bool bold = true) {
    StatusItem i;
    i.kind = StatusItem::Kind::Text;
    i.x = P + dx, i.y = q + dy, i.text = std::move(t), i.colour = colour, i.size = size, i.bold = bold;
    items.push_back(std::move(i));
  }
  void ball(int dx, int dy, int index, int frame = 0, int group = 0) {
    StatusItem i;
    i.kind = StatusItem::Kind::Ball;
    i.x = P + dx, i.y = q + dy, i.ball = index, i.frame = frame, i.group = group;
    items.push_back(i);
  }
  void picture(StatusItem::Kind k, int dx, int dy) {
    StatusItem i;
    i.kind = k;
    i.x = P + dx, i.y = q + dy;
    items.push_back(i);
  }
};

// Removes at most one character, and only when it is c: with '_', "Ann__" becomes "Ann_" and "Ann"
// is unchanged.
std::string withoutTrailing(const std::string& s, char c) {
  return !s.empty() && s.back() == c ? s.substr(0, s.size() - 1) : s;
}
std::string withoutLast(const std::string& s) { return s.empty() ? s : s.substr(0, s.size() - 1); }

// Group symbols of eight-ball: the neutral ball with the solid mark or the stripes.
void groupSymbols(Panel& p, int group) {
  // Group 1 puts mark 1 on the left and mark 2 on the right, group 2 swaps them, and other values
  // draw nothing.
  if (group == 1) {
    p.ball(0, -50, 16, 58, 1);
    p.ball(200, -50, 16, 58, 2);
  } else if (group == 2) {
    p.ball(0, -50, 16, 58, 2);
    p.ball(200, -50, 16, 58, 1);
  }
}

// Maps the ball-on code to ball indices: 1 is a red, 2 to 7 become 16 to 21 (code 7 gives 14 + 7 =
// 21), and 0 shows all six colours in a row from offset 120 to 220. Other codes draw nothing.
void snookerBallOn(Panel& p, int ballOn) {
  if (ballOn == 1) {
    p.ball(120, 30, 1);
  } else if (ballOn >= 2 && ballOn <= 7) {
    p.ball(120, 30, 14 + ballOn);
  } else if (ballOn == 0) {
    for (int j = 1; j <= 6; ++j) p.ball(100 + 20 * j, 30, 15 + j);
  }
}

// Cue ball, hand and result of a replayed position (both games).
void replayState(Panel& p, const sim::TableState& s, const StatusInputs& in, int base) {
  // Odd codes 1 and 3 put the cue ball on the left, 2 and 4 on the right; 3 and 4 also add the
  // hand, hidden while a shot runs. Codes 5 to 7 show a result instead.
  if (base == 1 || base == 3) p.ball(50, -25, 0);
  if (base == 2 || base == 4) p.ball(250, -25, 0);
  if (base == 3 && !s.shotRunning) p.picture(StatusItem::Kind::Hand, 40, -30);
  if (base == 4 && !s.shotRunning) p.picture(StatusItem::Kind::Hand, 240, -30);
  if (base == 5) p.text(0, 0, in.replayName1 + message(85), Lime);
  if (base == 6) p.text(0, 0, in.replayName2 + message(85), Black);
  if (base == 7) p.text(0, 0, message(86), Blue);
}

void resultText(Panel& p, int endResult) {
  if (endResult == 1) p.text(0, 0, message(88), Lime);
  if (endResult == 2) p.text(0, 0, message(89), Black);
  if (endResult == 3) p.text(0, 0, message(86), Blue);
}

}  // namespace

std::string nickBase(const std::string& nick) {
  const auto caret = nick.find('^');
  // A name without a rating part (records of practice tools, old records)
  // is shown as it is rather than as nothing.
  if (caret == std::string::npos) return nick;
  std::string r = nick;
  // erase stops at the end of the string, so a shorter rating part is no error, while text after
  // the six characters survives: "Ann^12345_" becomes "Ann_".
  r.erase(caret, 6);
  return r;
}

std::string practiceText(int shotCount) {
  std::string t = message(94);
  const auto bracket = t.rfind('(');
  // The test for a position above 0 keeps t[bracket - 1] inside the string, and a message that
  // already has the space does not get a second one.
  if (bracket != std::string::npos && bracket > 0 && t[bracket - 1] != ' ') t.insert(bracket, " ");
  return t + std::to_string(shotCount) + ")";
}

StatusView statusView(const sim::TableState& s, const StatusInputs& in) {
  StatusView v;
  // Calibration yields an empty view: no items, no caption and no notification.
  if (s.calibrationMode) return v;
  const bool snooker = s.kind() == GameKind::Snooker;
  const bool opponent = !s.opponentNick.empty();
  const bool observing = !in.observedName1.empty();
  const bool ready = s.peersReady;
  // Each game records ball in hand in its own field; the code below relies only on this flag.
  const bool inHand = snooker ? s.cueToD : s.foulFlag;

  if (ready) {
    StatusItem sel;
    sel.kind = StatusItem::Kind::SpinSelector;
    v.items.push_back(sel);
  }

  // Caption; a leading "*" marks a turn the player has not seen yet.
  const std::string players = nickBase(s.ownNick) + "-" + nickBase(s.opponentNick) + "]";
  if (s.myTurn && ready && (opponent || observing || s.replayMode)) {
    v.caption = "* Quorvanta [" + players;
    // A current caption that already starts with "*" suppresses the notification, so repeated
    // calls during one turn do not signal it again once that caption is shown.
    v.notify = (in.currentCaption.empty() || in.currentCaption[0] != '*') && !in.windowActive;
  } else {
    v.caption = "Quorvanta [" + players;
  }
  // These three lines overwrite the caption in rising priority: observing wins over replay, and
  // replay over having no opponent.
  if (!opponent && !observing && !s.replayMode) v.caption = message(82);
  if (s.replayMode) v.caption = message(83) + nickBase(in.replayName1) + "-" + nickBase(in.replayName2) + "]";
  if (observing) v.caption = message(84) + nickBase(in.observedName1) + "-" + nickBase(in.observedName2) + "]";

  Panel p{v.items, snooker ? SnookerQ : Q};
  if (snooker && s.replayMode) {
    // The code packs four decimal fields: first score, second score (three digits), ball on and
    // state. For example 4503271 gives scores 45 and 32, ball on 7 and state 1, the cue ball on
    // the left.
    const int code = in.replayStatusCode;
    p.text(15, -60, in.replayName1, Black);
    p.text(215, -60, in.replayName2, Black);
    replayState(p, s, in, code % 10);
    p.text(70, -35, std::to_string(code / 100000), Blue, 15);
    p.text(205, -35, std::to_string((code / 100) % 1000), Blue, 15);
    p.text(0, 25, message(87), Black);
    snookerBallOn(p, (code / 10) % 10);
  } else if (snooker) {
    p.text(15, -60, s.ownNick, Black);
    if (opponent) p.text(215, -60, withoutTrailing(s.opponentNick, '_'), Black);
    if (s.endResult == 0) {
      p.ball(s.myTurn ? 50 : 250, -30, 0);
      // Without an opponent the hand stays on the left even when the ball is not in hand.
      if ((s.myTurn && inHand) || !opponent) p.picture(StatusItem::Kind::Hand, 40, -35);
      else if (inHand) p.picture(StatusItem::Kind::Hand, 240, -35);
    }
    if (opponent) {
      p.text(70, -35, std::to_string(s.myScore), Blue, 15);
      p.text(205, -35, std::to_string(s.opponentScore), Blue, 15);
    }
    resultText(p, s.endResult);
    if (s.endResult == 0) {
      // This condition and the in-hand one below are exact opposites for an online game, so just
      // one turn message is drawn.
      if (s.onlineGame && (!inHand || s.shotRunning)) p.text(0, 0, message(s.myTurn ? 90 : 91), s.myTurn ? Green : Red);
      if (opponent) {
        p.text(0, 25, message(87), Black);
        snookerBallOn(p, s.objectiveGroup);
      }
      if (s.onlineGame && inHand && !s.shotRunning)
        p.text(-15, 0, message(s.myTurn ? 92 : 93), s.myTurn ? Green : Red);
      if (!s.onlineGame && !opponent) p.text(-15, 0, practiceText(s.shotCount), Grey);
      if (!s.onlineGame && observing) p.text(0, 0, message(95), Grey);
      if (s.onlineGame && !ready) p.picture(StatusItem::Kind::NotReady, 10, -80);
    }
  } else if (observing) {
    p.text(15, -60, withoutLast(in.observedName1), Black);
    p.text(215, -60, withoutLast(in.observedName2), Black);
    groupSymbols(p, s.observerGroup);
    // Uses the same numbering as states 1 to 4 of a replay: odd is left, even is right, and 3 and
    // 4 add the hand.
    const int t = s.observerTurn;
    if (t == 1 || t == 3) p.ball(50, -25, 0);
    if (t == 2 || t == 4) p.ball(250, -25, 0);
    if (t == 3 && !s.shotRunning) p.picture(StatusItem::Kind::Hand, 40, -30);
    if (t == 4 && !s.shotRunning) p.picture(StatusItem::Kind::Hand, 240, -30);
  } else if (s.replayMode) {
    p.text(15, -60, in.replayName1, Black);
    p.text(215, -60, in.replayName2, Black);
    const auto left = [&](int g) { return sim::ballsLeftInGroup(s.kind(), s.balls, s.ballCount(), g); };
    // The symbols wait until either group has fewer than its full 7 balls left.
    if (left(1) < 7 || left(2) < 7) groupSymbols(p, in.replayGroup);
    replayState(p, s, in, in.replayStatusCode % 10);
  } else {
    p.text(15, -60, s.ownNick, Black);
    if (opponent) p.text(215, -60, withoutTrailing(s.opponentNick, '_'), Black);
    groupSymbols(p, s.myGroup);
    if (s.endResult == 0) {
      p.ball(s.myTurn ? 50 : 250, -25, 0);
      if (inHand) p.picture(StatusItem::Kind::Hand, s.myTurn ? 40 : 240, -30);
    }
    resultText(p, s.endResult);
    if (s.endResult == 0) {
      const std::uint32_t turnColour = s.myTurn ? Green : Red;
      if (s.onlineGame && (!inHand || s.shotRunning)) p.text(0, 0, message(s.myTurn ? 90 : 91), turnColour);
      // After the first shot, ball in hand is explained with the foul reason on a second, smaller
      // line; at shot count 0 the branch below shows messages 92 or 93 with no reason.
      if (s.onlineGame && inHand && !s.shotRunning && s.shotCount != 0) {
        p.text(-15, 0, message(s.myTurn ? 96 : 97), turnColour);
        p.text(-15, 15, "(" + s.foulReason + ")", turnColour, 8, false);
      }
      if (s.onlineGame && inHand && !s.shotRunning && s.shotCount == 0)
        p.text(-15, 0, message(s.myTurn ? 92 : 93), turnColour);
      if (!s.onlineGame && !opponent) p.text(-15, 0, practiceText(s.shotCount), Grey);
      if (s.onlineGame && !ready) p.picture(StatusItem::Kind::NotReady, 0, -100);
    }
  }
  return v;
}

}  // namespace qv::render
