/*
 * Carries a login's rating through the requests that change it. Settings are fetched first, and
 * that fetch also works off losses left from earlier sessions by passing them to reportResult like
 * any other game. Results and bonuses are computed elsewhere from a freshly read record; here the
 * requests are supplied and the outcome is applied to the session, the host and the pending-loss
 * entries. The session's rating and nick change together, and after a login only once the service
 * has stored the new rating.
 */
#include "web/ui/account.h"

#include <QApplication>

#include "files/local_lists.h"
#include "files/settings.h"
#include "text/messages.h"
#include "text/ui/message_dialog.h"
#include "text/ui/qt_text.h"
#include "web/reply_text.h"
#include "web/request_forms.h"
#include "web/ui/service_link.h"
#include "web/ui/wait_box.h"

namespace qv::web {
namespace {

const QColor NewsColour = Qt::black;
const QColor TealColour(0, 128, 128);

// Re-enables the windows whichever way a report ends.
class WindowsDisabled {
 public:
  // Lives for one scope: the destructor enables the windows again on each return path, so a report
  // cannot leave them locked.
  explicit WindowsDisabled(AccountHost& host) : host_(host) { host_.setWindowsEnabled(false); }
  ~WindowsDisabled() { host_.setWindowsEnabled(true); }
  WindowsDisabled(const WindowsDisabled&) = delete;
  WindowsDisabled& operator=(const WindowsDisabled&) = delete;

 private:
  AccountHost& host_;
};

}  // namespace

Account::Account(ServiceLink& link, AccountHost& host) : link_(link), host_(host) {}

void Account::loggedIn(std::string name, std::string password, int rating) {
  session_.loggedIn = true;
  session_.name = std::move(name);
  session_.password = std::move(password);
  session_.rating = rating;
  session_.ownNick = ownNickFor(session_.name, rating);
}

// A waiting bonus is dropped too, otherwise it would be credited to whoever logs in next.
void Account::loggedOut() {
  session_ = AccountSession{};
  pendingBonus_.reset();
}

// Worked out anew on each call because both the name and the game choice select the file.
std::filesystem::path Account::pendingLossFile() const {
  return files::pendingLossPath(files::userTempDir(), session_.name, static_cast<int>(link_.gameChoice()));
}

void Account::setOwnRating(int rating) {
  // Copied before the nick is overwritten, since the host needs the old one to find the item to
  // move.
  const std::string oldNick = session_.ownNick;
  session_.rating = rating;
  session_.ownNick = ownNickFor(session_.name, rating);
  host_.ownNickChanged(oldNick, session_.ownNick);
}

bool Account::fetchServerSettings(bool withNews) {
  showWaitBoxMessage(MsgReceivingSettings);
  const std::string reply = link_.serviceGet(link_.urls().serverSettings(static_cast<int>(text::language())));
  // Taken before the losses are reported, because their requests go through the same link. The
  // losses depend only on the service answering, so they are reported even when the settings reply
  // turns out to be unreadable.
  const bool failed = link_.serviceFailed();
  if (!failed) reportPendingLosses();
  closeWaitBox();
  if (failed) return false;

  const std::optional<ServerSettings> parsed = parseServerSettings(reply);
  if (!parsed) return false;
  session_.serverSettings = *parsed;
  host_.applyServerSettings(*parsed);
  if (withNews && !parsed->news.empty()) host_.appendLobbyChat(ui::toQString(parsed->news), NewsColour);
  // A host that keeps no settings returns null, and the aim spread then lasts only for this
  // session.
  if (files::Settings* settings = host_.settings()) {
    settings->aimSpread = parsed->aimSpread;
    host_.saveSettings();
  }
  return true;
}

void Account::reportPendingLosses() {
  // The flag turns away a call that arrives while the loop runs; both would otherwise read the
  // same first entry and could score it twice.
  if (!session_.loggedIn || reportingPendingLosses_) return;
  reportingPendingLosses_ = true;
  const std::filesystem::path file = pendingLossFile();
  for (int turn = 0; turn < MaxPendingLossReports; ++turn) {
    const std::optional<std::string> entry = files::readFirstPendingLoss(file);
    if (!entry) break;
    // The session's rating is read on each turn, so a second loss is computed from the rating the
    // first one left.
    const std::optional<FinishedGame> game = pendingLossGame(*entry, session_.rating);
    if (!game) {
      // An entry without a rating can never be scored; keeping it would
      // stop every later report.
      if (!files::removePendingLoss(file, *entry)) break;
      continue;
    }
    // opponentRating stays 0, which makes reportResult take the rating from the nick. It also
    // removes the entry once the loss is stored, so the next turn reads the following one.
    GameInProgress lost;
    lost.opponentNick = *entry;
    lost.shotsWithPower = game->shotsWithPower;
    if (!keepReportingPendingLosses(reportResult(ResultKind::Lost, lost))) break;
  }
  reportingPendingLosses_ = false;
}

// Sends the tournament report if one is due, then reads and writes the own record, and only then
// touches the nick, the pending-loss entry and a waiting bonus, since these depend on how the
// write ended.
ReportOutcome Account::reportResult(ResultKind kind, const GameInProgress& game) {
  // Only a logged-in player's games with an opponent are rated.
  if (!session_.loggedIn || game.opponentNick.empty()) return ReportOutcome::NothingToWrite;
  WindowsDisabled disabled(host_);
  const std::string opponentName(files::namePart(game.opponentNick));

  FinishedGame finished;
  finished.kind = kind;
  finished.ownNickRating = session_.rating;
  // The rating the opponent had when the game began; its nick may carry a
  // newer one by now (it can report first).
  finished.opponentRating =
      game.opponentRating > 0 ? game.opponentRating : ratingInNick(game.opponentNick).value_or(session_.rating);
  finished.shotsWithPower = game.shotsWithPower;
  finished.ownBallsPotted = game.ownBallsPotted;
  finished.ownShots = game.ownShots;
  finished.balanceChange = game.balanceChange;
  finished.tournamentPairing = game.tournamentPairing;

  // The reply is not looked at, so a failed tournament report does not stop the rating from being
  // written.
  if (reportsTournamentWin(finished) && !game.tournamentNumber.empty()) {
    link_.serviceGet(link_.urls().tournamentScript +
                     tournamentReportQuery(game.tournamentNumber, session_.name, opponentName, session_.name,
                                           session_.password));
  }

  // The link reports failure through a separate flag; the lambda turns it into an empty optional
  // so that an error is not taken for a reply.
  const SubmittedResult submitted = submitResult(
      [this](const std::string& url) -> std::optional<std::string> {
        std::string reply = link_.serviceGet(url);
        if (link_.serviceFailed()) return std::nullopt;
        return reply;
      },
      link_.urls().playerScript, session_.name, session_.password, finished);
  const ReportOutcome outcome = submitted.outcome;
  if (submitted.plan.tooFewShots) host_.appendGameChat(ui::messageText(MsgTooFewTurns), TealColour);
  if (outcome == ReportOutcome::Written) {
    // Comes before the announcement, which quotes the own nick and so must already carry the new
    // rating.
    setOwnRating(submitted.rating);
    if (submitted.plan.announceWin)
      host_.sendIrcLine(winAnnouncementLine(lobbyChannel(link_.gameChoice()), session_.ownNick, opponentName));
  }
  if (outcome == ReportOutcome::ReadFailed || outcome == ReportOutcome::WriteFailed)
    ui::showMessage(MsgResultNotScored, ui::DialogIcon::Warning);
  // The own nick is sent again after every game: it drops the playing mark.
  if (outcome != ReportOutcome::Written) host_.ownNickChanged(session_.ownNick, session_.ownNick);

  if (removePendingLossAfter(kind, outcome)) files::removePendingLoss(pendingLossFile(), game.opponentNick);

  // Applied after the result so that the bonus builds on the record just written. It is cleared
  // before the requests, so a later report cannot apply the same amount again.
  if (pendingBonus_) {
    const int amount = *pendingBonus_;
    pendingBonus_.reset();
    applyBonusNow(amount);
  }
  return outcome;
}

void Account::tournamentBonus(int amount, bool duringGame) {
  if (duringGame) {
    // Bonuses that arrive during one game add up, and the sum waits for reportResult.
    pendingBonus_ = pendingBonus_.value_or(0) + amount;
    return;
  }
  applyBonusNow(amount);
}

// The new rating comes from the record read here, not from the session's copy.
void Account::applyBonusNow(int amount) {
  const std::optional<BonusPlan> plan = submitTournamentBonus(
      [this](const std::string& url) -> std::optional<std::string> {
        std::string reply = link_.serviceGet(url);
        if (link_.serviceFailed()) return std::nullopt;
        return reply;
      },
      link_.urls().playerScript, session_.name, session_.password, amount);
  // Announced only once stored, so the chat never shows a rise that did not happen.
  if (!plan) return;
  host_.appendLobbyChat(ui::messageText(MsgRatingRises) + QString::number(plan->gain), Qt::darkGreen);
  setOwnRating(plan->rating);
}

std::string Account::archiveNamePair(std::string_view ownName, std::string_view opponentName) {
  // Removes a single mark: "abc_" becomes "abc", while "abc__" keeps one underscore.
  if (!opponentName.empty() && opponentName.back() == '_') opponentName.remove_suffix(1);
  return std::string(ownName) + "-" + std::string(opponentName);
}

bool Account::uploadRecord(const std::filesystem::path& scrambledCopy, const std::string& archiveName) {
  showWaitBoxMessage(MsgUploadingGame, WaitBoxWidthLong);
  const bool sent = link_.postFileUpload(
      scrambledCopy, link_.urls().archiveUpload + archiveUploadQuery(archiveName, session_.name, session_.password),
      "");
  // Closed before returning whether or not the upload succeeded; the caller learns the outcome
  // from the result alone.
  closeWaitBox();
  return sent;
}

}  // namespace qv::web
