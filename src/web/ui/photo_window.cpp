/*
 * Fetches a player's photo, decodes it in memory and shows it in a fixed-size window. viewPhoto()
 * drives the steps, with a wait box up until the image is decoded or has failed. g_photoWindow
 * tracks the one open photo, so a new one replaces it.
 */
#include "web/ui/photo_window.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <cstring>

#include "text/ui/message_dialog.h"
#include "text/ui/qt_text.h"
#include "web/photo/jpeg_image.h"
#include "web/player_info.h"
#include "web/ui/service_link.h"
#include "web/ui/wait_box.h"

namespace qv::web {
namespace {

// A QPointer, because the window deletes itself on close; the pointer then turns null instead of
// dangling.
QPointer<PhotoWindow> g_photoWindow;

QImage toQImage(const DecodedImage& decoded) {
  QImage image(decoded.width, decoded.height, QImage::Format_RGB888);
  // The decoded rows are packed without padding: a width of 5 gives 15 bytes here but 16 in the
  // QImage.
  const auto stride = static_cast<std::size_t>(decoded.width) * 3;
  // QImage pads its rows to four bytes; copy row by row.
  for (int y = 0; y < decoded.height; ++y)
    std::memcpy(image.scanLine(y), decoded.rgb.data() + stride * static_cast<std::size_t>(y), stride);
  return image;
}

void photoNotReceived() {
  closeWaitBox();
  ui::showMessage(MsgPhotoNotReceived, ui::DialogIcon::Error);
}

}  // namespace

PhotoWindow::PhotoWindow(QImage image, const QString& title, QWidget* parent)
    : QWidget(parent, Qt::Window), image_(std::move(image)) {
  setObjectName("photoWindow");
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(title);
  // Reads image_, since the parameter has been moved from.
  setFixedSize(image_.size());
}

void PhotoWindow::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.drawImage(0, 0, image_);
}

PhotoWindow* viewPhoto(ServiceLink& link, const std::string& playerName, QWidget* parent) {
  showWaitBoxMessage(MsgReceivingPhoto, WaitBoxWidthPhoto);
  // The bytes are decoded where they arrived: no temporary file is needed.
  const std::optional<std::string> bytes = link.fetchQuietly(link.urls().photoFile(playerName));
  if (!bytes) {
    photoNotReceived();
    return nullptr;
  }
  const std::optional<DecodedImage> decoded = decodeJpeg(*bytes);
  if (!decoded) {
    photoNotReceived();
    return nullptr;
  }
  closeWaitBox();

  // The old photo goes only now, so a failed download or decode leaves it open.
  closePhotoWindow();
  auto* window = new PhotoWindow(toQImage(*decoded), ui::toQString(playerName), parent);
  // Set before show(), as Qt ignores a modality change on a visible window until it is shown
  // again.
  window->setWindowModality(Qt::ApplicationModal);
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    window->move(screen->geometry().center() - QPoint(window->width() / 2, window->height() / 2));
  window->show();
  g_photoWindow = window;
  return window;
}

PhotoWindow* currentPhotoWindow() { return g_photoWindow.data(); }

void closePhotoWindow() {
  if (g_photoWindow) delete g_photoWindow.data();
  g_photoWindow = nullptr;
}

}  // namespace qv::web
