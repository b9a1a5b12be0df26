// quorvanta-sim game: an online game played from one client's view, with the
// rules of the game; and quorvanta-sim record: the dump of a game record.
#include <chrono>
#include <ctime>
#include <optional>

#include "cli_common.h"

#if QV_SIM_CLI_GAME
#include "rules/shot_end.h"
#include "sim/aiming.h"
#include "sim/shot.h"
#include "text/cp1257.h"
#include "text/messages.h"
#endif
#if QV_SIM_CLI_RECORD
#include "files/game_record.h"
#include "files/snapshot.h"
#endif

namespace qv::cli::detail {

#if QV_SIM_CLI_GAME

namespace {

// What the match flow does with a reported result, as far as the table
// state goes: it acts once, ending the online game.
class ResultStandIn final : public rules::ResultReporter {
 public:
  explicit ResultStandIn(sim::TableState& s) : s_(s) {}
  void reportResult(bool, bool, bool) override {
    if (s_.onlineGame) {
      s_.onlineGame = false;
      s_.shotRunning = false;
    }
    s_.myTurn = false;
  }

 private:
  sim::TableState& s_;
};

// The fouled player's answer, as chosen on the command line.
class FixedFoulChoice final : public rules::FoulChooser {
 public:
  explicit FixedFoulChoice(rules::FoulAnswer a) : answer_(a) {}
  rules::FoulAnswer chooseAfterOpponentFoul(const sim::TableState&) override { return answer_; }

 private:
  rules::FoulAnswer answer_;
};

#if QV_SIM_CLI_RECORD
// Takes the game record's snapshot at the start of every shot, while the turn
// is still the one before the shot.
class RecordTaker final : public sim::ShotListener {
 public:
  RecordTaker(files::SnapshotList& list, const sim::TableState& s) : list_(list), s_(s) {}
  void shotStart(const sim::ShotParams& params) override { files::takeSnapshot(list_, s_, params); }

 private:
  files::SnapshotList& list_;
  const sim::TableState& s_;
};

files::LocalDateTime localNow(std::time_t t) {
  std::tm tm{};
  localtime_r(&t, &tm);
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}
#endif

struct ShotLine {
  std::string shot;
  int shooter = 0;
  bool foul = false;
  std::string foulReason;  // UTF-8
  int turnCode = 0;
  int myGroup = 0;
  int myScore = 0, opponentScore = 0, ballOn = 0;
  int endResult = 0;
  std::string balls;
  std::string checksum;
  std::string foulChoice;  // "", "take" or "give"
};

const char* turnWords(int code) {
  switch (code) {
    case 1: return "own turn";
    case 2: return "opponent's turn";
    case 3: return "own turn, cue ball in hand";
    case 4: return "opponent's turn, cue ball in hand";
    default: return "?";
  }
}

const char* resultWords(int r) {
  switch (r) {
    case 0: return "running";
    case 1: return "won";
    case 2: return "lost";
    default: return "draw or ended";
  }
}

void printLine(std::ostream& out, sim::GameKind kind, int index, const ShotLine& l, int view) {
  out << "shot " << index << ": " << l.shot << " by player " << l.shooter
      << (l.shooter == view ? " (own shot)" : " (received shot)") << "\n";
  out << "  foul: " << (l.foul ? "yes" : "no");
  if (!l.foulReason.empty()) out << " (" << l.foulReason << ")";
  out << "\n";
  if (!l.foulChoice.empty()) out << "  foul choice: " << l.foulChoice << "\n";
  out << "  turn: " << l.turnCode << " (" << turnWords(l.turnCode) << ")\n";
  if (kind == sim::GameKind::EightBall) {
    out << "  group: " << l.myGroup
        << (l.myGroup == 1 ? " (plain)" : l.myGroup == 2 ? " (striped)" : " (open table)") << "\n";
  } else {
    out << "  score: " << l.myScore << " : " << l.opponentScore << ", ball on: " << l.ballOn << "\n";
  }
  out << "  end result: " << l.endResult << " (" << resultWords(l.endResult) << ")\n";
  out << "  checksum: " << l.checksum << "\n";
}

void printJsonLine(std::ostream& out, const ShotLine& l) {
  out << "{\"shot\": " << jsonString(l.shot) << ", \"shooter\": " << l.shooter
      << ", \"foul\": " << (l.foul ? "true" : "false") << ", \"foulReason\": " << jsonString(l.foulReason)
      << ", \"turnCode\": " << l.turnCode << ", \"myGroup\": " << l.myGroup << ", \"myScore\": " << l.myScore
      << ", \"opponentScore\": " << l.opponentScore << ", \"ballOn\": " << l.ballOn
      << ", \"endResult\": " << l.endResult << ", \"balls\": " << l.balls << ", \"checksum\": \""
      << l.checksum << "\"}";
}

// A cue-ball placement the shooter may not make: the cue ball is not in hand,
// or the place is refused or not where the ball would go.
std::string placementProblem(const sim::TableState& s, const sim::ShotParams& p) {
  if (!s.foulFlag) return "the cue ball is not in hand";
  const float x = static_cast<float>(p.aimX), y = static_cast<float>(p.aimY);
  const std::optional<sim::Point> target = sim::dragTarget(s, x, y);
  if (!target || target->x != x || target->y != y)
    return "the cue ball may not be placed at " + std::to_string(p.aimX) + ", " + std::to_string(p.aimY);
  return {};
}

}  // namespace

int commandGame(const Options& o, std::ostream& out, std::ostream& err) {
  if (!o.view) throw UsageError{"--view is required"};
  if (o.shots.empty()) throw UsageError{"game needs at least one shot text"};
  if (o.foulChoice && o.game == sim::GameKind::EightBall) throw UsageError{"--foul-choice is for snooker"};
#if !QV_SIM_CLI_RECORD
  if (o.recordFile) {
    err << "quorvanta-sim: this build has no game record files (--record)\n";
    return 1;
  }
#endif
  text::setLanguage(o.lang == std::string("lt") ? text::Language::Lithuanian : text::Language::English);

  const int view = *o.view;
  sim::TableState s;
  if (!setUpTable(o, s, err)) return 2;
  // Game start: the challenger (player 1) breaks with the cue ball in hand.
  s.onlineGame = true;
  s.myTurn = view == 1;
  s.foulFlag = true;
  s.shotConfirmed = true;
  s.peersReady = true;
  s.ownNick = view == 1 ? "player1" : "player2";
  s.opponentNick = view == 1 ? "player2_" : "player1_";
  s.gameStartTime = static_cast<std::int64_t>(std::time(nullptr));

  const rules::FoulAnswer answer =
      o.foulChoice == std::string("give") ? rules::FoulAnswer::GiveTurn : rules::FoulAnswer::TakeTurn;
  ResultStandIn reporter(s);
  FixedFoulChoice chooser(answer);
  rules::EndOfShotHooks hooks;
  hooks.reporter = &reporter;
  hooks.foulChooser = &chooser;

#if QV_SIM_CLI_RECORD
  files::SnapshotList record;
  RecordTaker recordTaker(record, s);
  sim::ShotListener* recordListener = o.recordFile ? &recordTaker : nullptr;
#else
  sim::ShotListener* recordListener = nullptr;
#endif

  if (o.json) out << "{\"game\": \"" << gameName(s.kind()) << "\", \"view\": " << view << ", \"shots\": [";
  else out << "game: " << gameName(s.kind()) << ", view " << view << "\n";

  int status = 0;
  int index = 0;
  sim::ShotParams lastShot{};
  for (const std::string& shotText : o.shots) {
    ++index;
    const sim::ShotParams params = sim::parseShotText(shotText);
    if (s.endResult != 0) {
      err << "quorvanta-sim: shot " << index << ": the game has already ended\n";
      status = 1;
      break;
    }
    if (params.power == 0) {
      if (const std::string problem = placementProblem(s, params); !problem.empty()) {
        err << "quorvanta-sim: shot " << index << ": " << problem << "\n";
        status = 1;
        break;
      }
    }
    const bool own = s.myTurn;
    ShotLine line;
    line.shot = sim::formatShotText(params);
    line.shooter = own ? view : 3 - view;
    lastShot = params;

    if (own && params.power == 0) {
      // The placing client does not run its placement: it puts the ball down,
      // keeps the turn and the ball in hand; the other clients run the shot.
      if (recordListener) recordListener->shotStart(params);
      s.balls[0].x = static_cast<float>(params.aimX);
      s.balls[0].y = static_cast<float>(params.aimY);
    } else {
      const sim::ShotOrigin origin = own ? sim::ShotOrigin::Own : sim::ShotOrigin::Other;
      const rules::ShotOutcome outcome = rules::playShot(s, origin, params, hooks, recordListener);
      // The offender's client follows the fouled player's answer.
      if (outcome.awaitingFoulAnswer) rules::applyOpponentFoulAnswer(s, answer);
      if (outcome.awaitingFoulAnswer || outcome.foulChoiceAnswered)
        line.foulChoice = answer == rules::FoulAnswer::GiveTurn ? "give" : "take";
      line.foul = outcome.verdict.foul;
#if QV_SIM_CLI_RECORD
      if (outcome.recordDue && o.recordFile) files::takeSnapshot(record, s, params);
#endif
    }
    // Every client has confirmed the shot.
    if (s.onlineGame) s.shotConfirmed = true;

    // The reason is shown while the player to move has the cue ball in hand.
    if (s.kind() == sim::GameKind::EightBall && s.foulFlag) line.foulReason = text::cp1257ToUtf8(s.foulReason);
    line.turnCode = rules::turnCode(s);
    line.myGroup = s.myGroup;
    if (s.kind() == sim::GameKind::Snooker) {
      line.myScore = s.myScore;
      line.opponentScore = s.opponentScore;
      line.ballOn = s.objectiveGroup;
    }
    line.endResult = s.endResult;
    line.balls = jsonBalls(s);
    line.checksum = sim::positionChecksum(s);
    if (o.json) {
      out << (index > 1 ? ", " : "");
      printJsonLine(out, line);
    } else {
      printLine(out, s.kind(), index, line, view);
    }
  }
  if (o.json) out << "]}\n";

#if QV_SIM_CLI_RECORD
  if (o.recordFile) {
    // An unfinished game is written as it stands, with a final position.
    if (s.endResult == 0 && !record.empty()) files::takeSnapshot(record, s, lastShot);
    const std::time_t now = std::time(nullptr);
    files::RecordWriteOptions options;
    options.now = localNow(now);
    options.nowEpochSeconds = static_cast<std::int64_t>(now);
    const files::GameRecordInfo info = files::recordInfoFrom(
        s, s.ownNick, files::withoutTrailingUnderscore(s.opponentNick), std::string{});
    const files::RecordWriteResult written = files::writeGameRecord(record, *o.recordFile, info, options);
    if (!written.kept) {
      err << "quorvanta-sim: cannot write the game record " << *o.recordFile << "\n";
      return 1;
    }
  }
#endif
  return status;
}

#else  // no rules in this build

int commandGame(const Options&, std::ostream&, std::ostream& err) {
  err << "quorvanta-sim: this build has no rules (game)\n";
  return 1;
}

#endif

#if !QV_SIM_CLI_RECORD
int commandRecord(const Options&, std::ostream&, std::ostream& err) {
  err << "quorvanta-sim: this build has no game record files (record)\n";
  return 1;
}
#endif

}  // namespace qv::cli::detail
