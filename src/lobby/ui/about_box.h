// AboutBox: the about box ("Apie"): the version, the web site and a contact
// address, both as links.
#pragma once

#include <QDialog>
#include <string>

#include "text/ui/caption_binder.h"

class QLabel;

namespace qv::lobby {

// The version as shown: the first digit, a point and the other two digits.
std::string versionText(int version);

inline constexpr const char* ContactMailAddress = "info@quorvanta.example";

class AboutBox : public QDialog {
  Q_OBJECT
 public:
  explicit AboutBox(QWidget* parent);
  void openDialog();
  void applyLanguage();
  QString versionLabelText() const;
  // Where the web-site link leads.
  QString webLinkTarget() const;

 private:
  void showVersion();
  void showWebLink();
  ui::CaptionBinder captions_{"TForm9"};
  QLabel* version_ = nullptr;
  QLabel* webLink_ = nullptr;
};

}  // namespace qv::lobby
