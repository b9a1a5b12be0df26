// The modal wait box shown while the program waits for the service: a
// borderless, stay-on-top black frame with a silver panel, a one-line text
// and optionally a 0..100 gauge. While it is up the main window is disabled.
#pragma once

#include <QString>

class QWidget;

namespace qv::web {

inline constexpr int WaitBoxWidthNormal = 150;  // most requests
inline constexpr int WaitBoxWidthPhoto = 200;   // version check, photo download
inline constexpr int WaitBoxWidthLong = 250;    // archive upload, program download

// The window the wait box disables (the lobby); none disables nothing.
void setWaitBoxMainWindow(QWidget* mainWindow);

// Shows the box (replacing one already up) and lets the event queue run once
// so that it is painted before the caller blocks.
void showWaitBox(const QString& text, int width, bool withGauge = false);
// Message `index` of the active language.
void showWaitBoxMessage(int index, int width = WaitBoxWidthNormal, bool withGauge = false);
// Gives the main window back the enabled state it had before the box and
// destroys the box. Safe when none is up.
void closeWaitBox();

// The box currently up, for tests; null when none.
QWidget* currentWaitBox();
// The text of the box up (empty when none), and a new one for it: the box
// grows to hold it and stays centred. Ignored when no box is up.
QString waitBoxText();
void setWaitBoxText(const QString& text);
// Sets the gauge (clamped to 0..100); ignored without a gauge.
void setWaitBoxGauge(int percent);

}  // namespace qv::web
