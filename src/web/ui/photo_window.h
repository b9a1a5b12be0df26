// The photo viewer shared by the player information window and the editor:
// the player's photo fetched from the service, decoded in memory and shown in
// a window exactly the picture's size.
#pragma once

#include <QImage>
#include <QWidget>
#include <string>

namespace qv::web {

class ServiceLink;

// A window showing one decoded photo; its client area is the picture's size.
class PhotoWindow : public QWidget {
  Q_OBJECT
 public:
  PhotoWindow(QImage image, const QString& title, QWidget* parent);
  const QImage& image() const { return image_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage image_;
};

// Fetches and shows the photo of `playerName` (Windows-1257): wait box
// message 189 while it downloads; any failure (no photo, no connection, not a
// decodable JPEG) closes the box and shows message 190 as an error and gives
// null. Otherwise the earlier photo window is released and a new one is shown
// centred on the screen and application-modal, without blocking: the window
// is returned and deletes itself when closed.
PhotoWindow* viewPhoto(ServiceLink& link, const std::string& playerName, QWidget* parent);

// The photo window currently open, if any.
PhotoWindow* currentPhotoWindow();
// Destroys the open photo window (its owner window is closing).
void closePhotoWindow();

}  // namespace qv::web
