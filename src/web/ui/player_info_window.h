// PlayerInfoWindow: the player information window. It shows one player's record as
// read from the service (ratings, results, tournaments, personal fields) and
// lets the user view the player's photo.
#pragma once

#include <QDialog>
#include <QPointer>
#include <string>
#include <vector>

#include "text/ui/caption_binder.h"

class QGridLayout;
class QLabel;
class QPushButton;

namespace qv::web {

class PhotoWindow;
class ServiceLink;
struct PlayerInfoView;

class PlayerInfoWindow : public QDialog {
  Q_OBJECT
 public:
  // `lobby` is disabled while the window is up.
  PlayerInfoWindow(ServiceLink& link, QWidget* lobby, QWidget* parent = nullptr);

  // Shows the window for a player (a name, or a nick with rating and marks)
  // and reads the record. When the service does not know the name or cannot
  // be reached the window stays without data. `returnTo` (the window it was
  // opened from; may be null) is shown again when this one closes.
  void showInformation(const std::string& nameOrNick, QWidget* returnTo);
  void applyLanguage();

  // "Peržiūrėti nuotrauką"; null when the photo could not be shown.
  PhotoWindow* viewPhoto();

  // The player shown (Windows-1257), and whether the record was read.
  const std::string& playerName() const { return playerName_; }
  bool hasData() const { return hasData_; }

  // Closing: the lobby is enabled, the window it came from shown again and an
  // open photo window destroyed.
  void done(int result) override;

 private:
  void clearValues();
  void fill(const PlayerInfoView& view);
  void showBalanceCaption();
  void showPhotoState();
  void alignCaptionColumns();

  ServiceLink& link_;
  QPointer<QWidget> lobby_;
  QPointer<QWidget> returnTo_;
  ui::CaptionBinder captions_{"TForm7"};
  std::string playerName_;
  bool hasData_ = false;
  bool photoPresent_ = false;

  // The caption column of the three groups, kept one width so that every
  // value (the tournament figures too) starts at the same x.
  std::vector<QLabel*> captionLabels_;
  std::vector<QGridLayout*> grids_;

  QLabel* ratingValue_ = nullptr;
  QLabel* winPercentValue_ = nullptr;
  QLabel* balanceCaption_ = nullptr;
  QLabel* balanceValue_ = nullptr;
  QLabel* wonLostValue_ = nullptr;
  QLabel* accuracyValue_ = nullptr;
  QLabel* pottedShotsValue_ = nullptr;
  QLabel* streakValue_ = nullptr;
  QLabel* lastGameValue_ = nullptr;
  QLabel* registrationValue_ = nullptr;
  QLabel* tournamentWonLostValue_ = nullptr;
  QLabel* tournamentsWonValue_ = nullptr;
  QLabel* personNameValue_ = nullptr;
  QLabel* ageValue_ = nullptr;
  QLabel* placeValue_ = nullptr;
  QLabel* commentValue_ = nullptr;
  QLabel* photoValue_ = nullptr;
  QPushButton* viewPhotoButton_ = nullptr;
};

}  // namespace qv::web
