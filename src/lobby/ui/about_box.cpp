#include "lobby/ui/about_box.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QUrl>

#include "text/ui/qt_text.h"
#include "lobby/ui/lobby_window.h"
#include "text/captions.h"
#include "text/messages.h"

namespace qv::lobby {

constexpr int MsgVersion = 196;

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

  auto* versionCaption = new QLabel(this);
  captions_.text(versionCaption, "Versija");
  version_ = new QLabel(this);
  version_->setObjectName("versionLabel");
  grid->addWidget(versionCaption, 1, 0);
  grid->addWidget(version_, 1, 1);

  auto* webCaption = new QLabel(this);
  captions_.text(webCaption, "Internete:");
  const QString site = LobbyWindow::siteBaseUrl();
  auto* web = new QLabel(QStringLiteral("<a href=\"%1\">%1</a>").arg(site.toHtmlEscaped()), this);
  web->setObjectName("webLink");
  web->setOpenExternalLinks(true);
  grid->addWidget(webCaption, 2, 0);
  grid->addWidget(web, 2, 1);

  auto* mailCaption = new QLabel(this);
  captions_.text(mailCaption, "El. paštas:");
  const QString mail = QString::fromLatin1(ContactMailAddress);
  auto* mailLink = new QLabel(
      QStringLiteral("<a href=\"mailto:%1?subject=Quorvanta\">%1</a>").arg(mail.toHtmlEscaped()), this);
  mailLink->setObjectName("mailLink");
  mailLink->setOpenExternalLinks(true);
  grid->addWidget(mailCaption, 3, 0);
  grid->addWidget(mailLink, 3, 1);

  auto* ok = new QPushButton(this);
  captions_.text(ok, "Gerai");
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  grid->addWidget(ok, 4, 0, 1, 2, Qt::AlignHCenter);
  showVersion();
}

void AboutBox::showVersion() {
  version_->setText(ui::toQString(text::message(MsgVersion) + versionText(ProgramVersion)));
}

void AboutBox::openDialog() {
  showVersion();
  show();
  raise();
  activateWindow();
}

void AboutBox::applyLanguage() {
  captions_.apply(text::language());
  showVersion();
}

QString AboutBox::versionLabelText() const { return version_->text(); }

}  // namespace qv::lobby
