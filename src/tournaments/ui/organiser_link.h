// OrganiserLink: the organising window's side of the tournament link. It
// opens the window when "Rengti..." passes its checks, hands it the own list
// job's replies, the organiser tabs' chat and player lists, and carries out
// its requests with the logged-in player, the lobby connection and the
// participation core the tournament link owns.
#pragma once

#include <QObject>
#include <QPointer>

#include "tournaments/ui/organiser_host.h"

namespace qv::trn {

class TournamentLink;
class TournamentOrganiserWindow;

class OrganiserLink : public QObject, public OrganiserHost {
  Q_OBJECT
 public:
  explicit OrganiserLink(TournamentLink& link, QObject* parent = nullptr);
  ~OrganiserLink() override;

  // The window, made on first use.
  TournamentOrganiserWindow& window();
  TournamentOrganiserWindow* windowIfMade() const;

  // OrganiserHost
  web::ServiceLink& serviceLink() override;
  std::string loginName() const override;
  std::string loginPassword() const override;
  std::string ownNick() const override;
  bool everyTournamentIsOwn() const override;
  std::optional<DateTime> serverTime() const override;
  bool ircConnected() const override;
  void announceEvent(int code, const std::vector<std::string>& fields) override;
  void announceChange(const std::string& id, long checksum) override;
  void tournamentRefreshed(const std::string& id, const std::string& bracket, const std::string& record) override;
  void refreshParticipation(const std::string& id) override;
  std::vector<OrganiserTab> chatTabs() const override;
  std::string currentChatTab() const override;
  std::vector<std::string> chatTabItems(const std::string& id) const override;
  void openChatTab(const std::string& id) override;
  void closeChatTab(const std::string& id) override;
  void selectChatTab(const std::string& id) override;
  void sendChatTabLine(const std::string& id, const std::string& text) override;

 private:
  TournamentLink& link_;
  QPointer<TournamentOrganiserWindow> window_;
};

}  // namespace qv::trn
