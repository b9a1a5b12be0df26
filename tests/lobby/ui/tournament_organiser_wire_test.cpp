// The organising window of a logged-in lobby on a real ngircd and the real
// service: opened from "Rengti...", its chat tab on the tournament's channel
// and the change notice of "Atnaujinti" as another client sees them.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <memory>

#include "irc/lobby_client.h"
#include "irc/ui/chat_input.h"
#include "irc/ui/chat_view.h"
#include "irc_fixture.h"
#include "lobby/ui/lobby_link.h"
#include "lobby/ui/web_session.h"
#include "service_lobby_fixture.h"
#include "support/service_fixture.h"
#include "support/unique_names.h"
#include "tournaments/participation.h"
#include "tournaments/tournament_forms.h"
#include "tournaments/tournament_requests.h"
#include "tournaments/ui/tournament_organiser_window.h"
#include "web/player_record.h"
#include "web/request_forms.h"
#include "web/ui/connect_dialog.h"
#include "web/ui/service_link.h"

namespace qv::lobby::testing {
namespace {

// Runs the organiser's side of a tournament end to end against a live service and IRC server. The
// fixture logs the lobby in, and tournamentWrite sends requests to the tournament script directly,
// so the test can set up or change data behind the window's back. The test then drives the window
// through its buttons while a second, raw IRC client on the same channel checks what really goes
// over the wire. The order matters: the tournament must exist before the window loads its entries,
// and the raw client must have joined before it can observe anything.
class OrganiserWireTest : public ServiceLobbyTest {
 protected:
  OrganiserWireTest() : ServiceLobbyTest("organiser-wire", "orgw") {}

  std::string tournamentWrite(const std::string& query) const {
    auto link = serviceLink();
    return link->serviceGet(link->urls().tournamentScript + query);
  }
};

TEST_F(OrganiserWireTest, TheOrganisersTabChatsOnTheChannelAndARefreshTellsItOfChanges) {
  logIn(30);  // enough games to organise
  // The tournament, made with the organiser's own credentials.
  const std::string id = createTournamentId(name_);
  ASSERT_FALSE(id.empty()) << "the tournament was not created";
  trn::DialogValues values;
  values.title = "Vakaro";
  values.start = {2030, 1, 1, 12, 0, 0};
  // Both dates are constants rather than the clock, so the record does not depend on the day of
  // the run.
  const std::string record = trn::buildRecord(values, name_ + "^1500", {2026, 1, 1, 12, 0, 0}).text();
  ASSERT_EQ(tournamentWrite(trn::writeRecordQuery({name_, Password}, id, record)), "PR0");

  lobby_->findChild<QAction*>("menuOrganise")->trigger();
  auto* window = lobby_->findChild<trn::TournamentOrganiserWindow*>();
  ASSERT_NE(window, nullptr) << "\"Rengti...\" opens the organising window";
  // The entries arrive after the window opens, so selecting the tournament has to wait for them.
  ASSERT_TRUE(waitUntil([&] { return window->ownEntries().size() == 1; }));
  ASSERT_TRUE(window->selectTournament(id));

  // "Trn pokalbiai": a tab "#id" on the tournament's channel.
  window->findChild<QPushButton*>("chatButton")->click();
  auto* tabs = window->findChild<QTabWidget*>("chatTabs");
  // Fatal on purpose: with no tab, widget(0) below would be null and then dereferenced.
  ASSERT_EQ(tabs->count(), 1);
  EXPECT_EQ(tabs->tabText(0).toStdString(), "#" + id);
  // The tab shows a shorter name than the channel: for id 12 the tab reads "#12", while the
  // channel is the pool lobby's name followed by "-12".
  const std::string channel = std::string(web::lobbyChannel(web::GameChoice::Pool)) + "-" + id;
  RawIrcClient other("127.0.0.5");
  ASSERT_TRUE(other.connectTo(ircd_.port()));
  ASSERT_TRUE(other.registerAs("kitas^1500fdsa"));
  ASSERT_TRUE(other.join(channel));
  auto* players = tabs->widget(0)->findChild<QListWidget*>("tabPlayers");
  // Seeing the other nick proves that the window is following the channel. IRC does not replay
  // messages to late joiners, so a line sent earlier could be lost.
  ASSERT_TRUE(waitUntil([&] {
    for (int row = 0; row < players->count(); ++row) {
      if (players->item(row)->text().startsWith(QStringLiteral("kitas"))) return true;
    }
    return false;
  }));
  // "kanteksttrn:" marks the line as tournament chat; the view shows the text without it, and the
  // nick only up to the "^".
  other.send("privmsg " + channel + " :kanteksttrn:labas");
  auto* chat = tabs->widget(0)->findChild<irc::ui::ChatView*>("tabChat");
  EXPECT_TRUE(waitUntil([&] { return chat->toPlainText().contains(QStringLiteral("<kitas> labas")); }));

  auto* input = window->findChild<irc::ui::ChatInput*>("chatInput");
  input->setText(QStringLiteral("sveiki"));
  QTest::keyClick(input, Qt::Key_Return);
  // The reverse direction: the window puts the prefix in front of the typed text itself.
  EXPECT_TRUE(other.waitForLine([&](const irc::Message& m) {
    return m.is("PRIVMSG") && m.param(0) == channel && m.trailing() == "kanteksttrn:sveiki";
  }));

  // A player registers; "Atnaujinti" tells the channel the new checksum.
  const std::string player = test::uniqueName("dal");
  registerPlayer(player, 30);
  // Sent straight to the service, so the window learns of the new entry only through the refresh
  // below.
  ASSERT_EQ(tournamentWrite(trn::registerTeamQuery({player, Password}, id, "", player + "^1500", "k", "")), "PR0");
  window->findChild<QPushButton*>("refreshButton")->click();
  // Computed once, after click() returns, from the bracket and record the window holds at that
  // moment; the wait compares every line with this fixed string.
  const std::string notice = "atnaujtrn:" + std::to_string(trn::changeChecksum(window->bracketText(),
                                                                                window->record().text()));
  EXPECT_TRUE(other.waitForLine([&](const irc::Message& m) {
    return m.is("PRIVMSG") && m.param(0) == channel && m.trailing() == notice;
  })) << notice;

  // The close button leaves the channel and the chat page goes.
  window->findChild<QToolButton*>("closeTabButton")->click();
  // Checked without waiting, as the tab must be gone when the click returns; the PART has to
  // travel through the server, so it is waited for.
  EXPECT_EQ(tabs->count(), 0);
  EXPECT_TRUE(other.waitForLine([&](const irc::Message& m) { return m.is("PART") && m.param(0) == channel; }));
  EXPECT_EQ(window->findChild<QTabWidget*>("pages")->count(), 2);
}

}  // namespace
}  // namespace qv::lobby::testing
