// TableState: the one record of a game on the table, shared by the shot
// runner, the rules, the match flow, the peer messages and the status panel.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "table.h"

namespace qv::sim {

// Physics numbers that the web service may replace at login; both players
// fetch the same values. The shot runner takes them at the start of a shot
// and hands them to every step (physics.h bounds what is accepted).
struct PhysicsSettings {
  float slidingStep = 0.001f;   // largest velocity change per step while sliding
  float spinGain = 5.5f;        // spin changes this many times as much as velocity
  float rollingDecay = 0.001f;  // relative loss of velocity per step
  bool operator==(const PhysicsSettings&) const = default;
};

// How the balls' appearance advances while they move (presentation only).
enum class Appearance : int {
  None = 0,     // headless: no appearance state is advanced
  Marker = 1,   // software renderer: rolling marker of eight-ball balls
  Axes = 2,     // three-dimensional renderer: orientation axes
};

// One player's counters of a game. Index 0 of TableState::stats is the local
// player, index 1 the remote player.
struct PlayerStats {
  int shots = 0;
  int potted = 0;
  int fouls = 0;
  int cushionTouches = 0;
  int ballContacts = 0;
};

struct TableState {
  TableGeometry table;
  BallArray balls{};
  BallArray savedBalls{};  // copy taken at the start of every shot
  int pottedCounter = 0;   // n of the potted column, for the whole game
  PhysicsSettings physics;
  Appearance appearance = Appearance::None;

  bool onlineGame = false;
  bool myTurn = false;
  bool foulFlag = false;
  bool ownPotted = false;
  bool cushionOrPocket = false;
  bool shotRunning = false;
  bool shotConfirmed = false;
  bool peersReady = false;
  int confirmationCount = 0;
  int firstTouched = 0;
  int shotCount = 0;
  int myGroup = 0;

  // Snooker.
  int objectiveGroup = 1;
  char colourPottedMask[8] = {'0', '0', '0', '0', '0', '0', '0', '\0'};
  int myScore = 0;
  int opponentScore = 0;
  bool cueToD = true;

  int endResult = 0;  // 0 running, 1 local win, 2 local loss, 3 draw or ended

  // Rules. newRack leaves these alone: the rules reset them at a new game.
  // Why the player to move has the cue ball in hand after an eight-ball
  // foul, in Windows-1257 (message 77 ... 81 of the active language); empty
  // when the last shot with power was no foul.
  std::string foulReason;
  // Watching someone else's eight-ball game: the rules follow it from the
  // point of view of the first-named watched player ("A"): observerGroup is
  // A's group (0 open table) and observerTurn a turn code 1 ... 4 from A's
  // view (1 A to shoot, 2 the other player, 3 and 4 the same with the cue
  // ball in hand).
  bool observing = false;
  int observerGroup = 0;
  int observerTurn = 1;
  bool replayMode = false;
  bool calibrationMode = false;

  int stepsPerFrame = 5;
  int pauseMs = 10;
  int stepsPerPause = 30;

  std::array<PlayerStats, 2> stats{};
  int rackSeed = 1;
  std::int64_t gameStartTime = 0;  // seconds since the epoch, set by the caller

  std::string ownNick;
  std::string opponentNick;
  std::array<std::string, 3> observerSlots{};

  GameKind kind() const { return table.kind; }
  int ballCount() const { return table.ballCount; }
};

// The turn code of records and messages, from the local player's view:
// 1 own turn, 2 the opponent's, 3 and 4 the same with the cue ball in hand.
inline int turnCode(bool myTurn, bool cueBallInHand) { return (myTurn ? 1 : 2) + (cueBallInHand ? 2 : 0); }
inline int turnCode(const TableState& s) { return turnCode(s.myTurn, s.foulFlag); }

}  // namespace qv::sim
