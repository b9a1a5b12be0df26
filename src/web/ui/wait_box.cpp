/*
 * Keeps at most one wait box on screen and holds it, its label and its gauge in file-wide guarded
 * pointers, so callers need no handle and calls on widgets that are gone do nothing. Showing a box
 * saves the main window's enabled state and disables it; closing the box restores that state, so a
 * shown box has to be closed in the end. The main window must be set before the box is shown to be
 * disabled by it.
 */
#include "web/ui/wait_box.h"

#include <QApplication>
#include <QFont>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QScreen>
#include <QWidget>
#include <algorithm>

#include "text/ui/qt_text.h"

namespace qv::web {
namespace {

QPointer<QWidget> g_mainWindow;
QPointer<QWidget> g_box;
QPointer<QProgressBar> g_gauge;
QPointer<QLabel> g_label;
// Whether the main window was enabled before the box disabled it: a dialog
// that keeps the lobby disabled (the connect dialog) must find it so again.
bool g_mainWasEnabled = true;

constexpr int Height = 50;
constexpr int HeightWithGauge = 70;

}  // namespace

void setWaitBoxMainWindow(QWidget* mainWindow) { g_mainWindow = mainWindow; }

void showWaitBox(const QString& text, int width, bool withGauge) {
  // The old box goes first, which also gives the main window its state back. Otherwise the state
  // saved below would be the disabled one, and closing the new box would leave the window
  // disabled.
  closeWaitBox();
  const int height = withGauge ? HeightWithGauge : Height;
  auto* box = new QWidget(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool);
  box->setObjectName("waitBox");
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setFixedSize(width, height);
  box->setAutoFillBackground(true);
  QPalette black = box->palette();
  black.setColor(QPalette::Window, Qt::black);
  box->setPalette(black);

  // The silver panel, inset by one pixel so the black shows as a frame.
  auto* panel = new QFrame(box);
  panel->setObjectName("waitPanel");
  panel->setGeometry(1, 1, width - 2, height - 2);
  panel->setAutoFillBackground(true);
  QPalette silver = panel->palette();
  silver.setColor(QPalette::Window, QColor(0xC0, 0xC0, 0xC0));
  silver.setColor(QPalette::WindowText, Qt::black);
  panel->setPalette(silver);

  auto* label = new QLabel(text, box);
  label->setObjectName("waitText");
  QFont font = label->font();
  font.setPointSize(10);
  label->setFont(font);
  label->move(10, 15);
  label->adjustSize();

  if (withGauge) {
    auto* gauge = new QProgressBar(box);
    gauge->setObjectName("waitGauge");
    // The gauge ends at x = 210, so the box must be at least that wide to show it whole; y = 35 to
    // 55 fits the height of 70.
    gauge->setGeometry(10, 35, 200, 20);
    gauge->setRange(0, 100);
    gauge->setValue(0);
    gauge->setTextVisible(false);
    g_gauge = gauge;
  }

  g_label = label;
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->geometry();
    box->move(area.center() - QPoint(width / 2, height / 2));
  }
  if (QWidget* main = g_mainWindow.data()) {
    g_mainWasEnabled = main->isEnabled();
    main->setEnabled(false);
  }
  box->show();
  // Set before the events run, so that a handler called from them finds this box and can close it.
  g_box = box;
  QApplication::processEvents();
}

void showWaitBoxMessage(int index, int width, bool withGauge) {
  showWaitBox(ui::messageText(index), width, withGauge);
}

void closeWaitBox() {
  QWidget* box = g_box.data();
  g_box = nullptr;
  g_gauge = nullptr;
  g_label = nullptr;
  if (!box) return;
  if (QWidget* main = g_mainWindow.data()) main->setEnabled(g_mainWasEnabled);
  box->hide();
  delete box;
}

QWidget* currentWaitBox() { return g_box.data(); }

QString waitBoxText() { return g_label ? g_label->text() : QString(); }

void setWaitBoxText(const QString& text) {
  QWidget* box = g_box.data();
  QLabel* label = g_label.data();
  if (!box || !label) return;
  label->setText(text);
  label->adjustSize();
  // Ten pixels stay free right of the text: a label 200 wide at x = 10 makes a box of 150 grow to
  // 220. A shorter text does not shrink the box.
  const int width = std::max(box->width(), label->x() + label->width() + 10);
  if (width == box->width()) return;
  // Taken before the resize, which keeps the top left corner in place and so shifts the centre.
  const QPoint centre = box->geometry().center();
  box->setFixedSize(width, box->height());
  if (auto* panel = box->findChild<QFrame*>("waitPanel")) panel->setGeometry(1, 1, width - 2, box->height() - 2);
  box->move(centre - QPoint(width / 2, box->height() / 2));
}

void setWaitBoxGauge(int percent) {
  if (QProgressBar* gauge = g_gauge.data()) gauge->setValue(std::clamp(percent, 0, 100));
}

}  // namespace qv::web
