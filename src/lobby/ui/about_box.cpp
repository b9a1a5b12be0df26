/*
 * Shows the about dialog with a version line, a web link and a mail link. The constructor lays out
 * the widgets; two helpers fill in the texts that depend on the language, and they run again when
 * the language changes.
 */
#include "lobby/ui/about_box.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QUrl>

#include "web/service_urls.h"
#include "web/site_links.h"
#include "text/ui/captioned.h"
#include "text/ui/qt_text.h"
#include "lobby/ui/lobby_window.h"
#include "text/captions.h"
#include "text/messages.h"

namespace qv::lobby {

constexpr int MsgVersion = 196;

// For example 203 becomes "2.03". A single digit has nothing to put after the point and is
// returned as it is.
std::string versionText(int version) {
  const std::string digits = std::to_string(version);
  if (digits.size() < 2) return digits;
  return digits.substr(0, 1) + "." + digits.substr(1);
}

AboutBox::AboutBox(QWidget* parent) : QDialog(parent) {
  setObjectName("TForm9");
  setWindowModality(Qt::ApplicationModal);
  captions_.windowTitle(this, "Apie");
  auto* grid = new QGridLayout(this);
  auto* title = new QLabel(ui::captionText(text::MainWindowTitle), this);
  QFont big = title->font();
  big.setPointSize(big.pointSize() + 6);
  big.setBold(true);
  title->setFont(big);
  grid->addWidget(title, 0, 0, 1, 2);

  // One label: message 196 ("Versija ") carries the word, the number follows.
  version_ = new QLabel(this);
  version_->setObjectName("versionLabel");
  grid->addWidget(version_, 1, 0, 1, 2);

  auto* webCaption = ui::captioned<QLabel>(this, captions_, "webCaption", "Internete:");
  webLink_ = new QLabel(this);
  webLink_->setObjectName("webLink");
  // This label leaves external links off, so Qt reports the press here instead of opening the
  // address, and the lobby's own opener handles it. The mail label below lets Qt open its link.
  connect(webLink_, &QLabel::linkActivated, this, [](const QString& url) { LobbyWindow::openWebPage(QUrl(url)); });
  grid->addWidget(webCaption, 2, 0);
  grid->addWidget(webLink_, 2, 1);

  auto* mailCaption = ui::captioned<QLabel>(this, captions_, "mailCaption", "El. paštas:");
  const QString mail = QString::fromLatin1(ContactMailAddress);
  auto* mailLink = new QLabel(
      QStringLiteral("<a href=\"mailto:%1?subject=Quorvanta\">%1</a>").arg(mail.toHtmlEscaped()), this);
  mailLink->setObjectName("mailLink");
  mailLink->setOpenExternalLinks(true);
  grid->addWidget(mailCaption, 3, 0);
  grid->addWidget(mailLink, 3, 1);

  auto* ok = ui::captioned<QPushButton>(this, captions_, "okButton", "Gerai");
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  grid->addWidget(ok, 4, 0, 1, 2, Qt::AlignHCenter);
  // Both calls write into labels through the members, so they must come after those labels are
  // created.
  showVersion();
  showWebLink();
}

void AboutBox::showWebLink() {
  // The home page in the interface language; the label shows the site itself.
  const bool english = text::language() == text::Language::English;
  // The target depends on the language while the visible text stays the bare site address, so the
  // two can differ.
  const QString home = LobbyWindow::siteBaseUrl() + QString::fromStdString(web::sitePagePath(web::SitePage::Home, english, false));
  webLink_->setText(QStringLiteral("<a href=\"%1\">%2</a>").arg(home.toHtmlEscaped(), LobbyWindow::siteBaseUrl().toHtmlEscaped()));
}

// Cuts the address out of the label's own markup, between its first two double quotes. Escaping
// turns quotes inside an address into entities, so the second quote is sure to end it. Changing
// the markup in showWebLink can break this.
QString AboutBox::webLinkTarget() const {
  const QString t = webLink_->text();
  const int from = t.indexOf('"') + 1;
  return t.mid(from, t.indexOf('"', from) - from);
}

void AboutBox::showVersion() {
  version_->setText(ui::toQString(text::message(MsgVersion) + versionText(web::OwnVersion)));
}

// Returns at once, as show does not wait for the box to close. Raising and activating bring
// forward a box that is already open.
void AboutBox::openDialog() {
  showVersion();
  show();
  raise();
  activateWindow();
}

// The binder renews the captions registered with it. The version and web labels are composed from
// several pieces, so they are rebuilt separately.
void AboutBox::applyLanguage() {
  captions_.apply(text::language());
  showVersion();
  showWebLink();
}

QString AboutBox::versionLabelText() const { return version_->text(); }

}  // namespace qv::lobby
