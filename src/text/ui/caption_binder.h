// Switches a window's captions, hints and menu texts between the languages.
//
// Each text is registered once with its designed (Lithuanian, UTF-8) text and
// the setter that shows it; every switch translates from that designed text,
// so going back to Lithuanian restores it exactly. A text is shown in the
// current language as soon as it is registered, so a window built after a
// switch starts in the current language.
#pragma once

#include <QPointer>
#include <QString>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "text/messages.h"

class QAbstractButton;
class QAction;
class QGroupBox;
class QLabel;
class QMenu;
class QTabWidget;
class QWidget;

namespace qv::ui {

class CaptionBinder {
 public:
  explicit CaptionBinder(std::string_view windowClass) : windowClass_(windowClass) {}

  // `show` receives the text in the active language. `occurrence` picks the
  // row when the window lists the same designed text more than once.
  void bind(QObject* owner, std::string_view designed, std::function<void(const QString&)> show,
            int occurrence = 0);

  void text(QAbstractButton* w, std::string_view designed, int occurrence = 0);
  void text(QLabel* w, std::string_view designed, int occurrence = 0);
  void text(QAction* a, std::string_view designed, int occurrence = 0);
  void title(QMenu* m, std::string_view designed, int occurrence = 0);
  void title(QGroupBox* g, std::string_view designed, int occurrence = 0);
  void windowTitle(QWidget* w, std::string_view designed, int occurrence = 0);
  void toolTip(QWidget* w, std::string_view designed, int occurrence = 0);
  void toolTip(QAction* a, std::string_view designed, int occurrence = 0);
  void tab(QTabWidget* tabs, int index, std::string_view designed, int occurrence = 0);

  // Shows every registered text in `lang`.
  void apply(text::Language lang) const;

  // The text in `lang` of a designed text of this window.
  QString caption(text::Language lang, std::string_view designed, int occurrence = 0) const;

 private:
  struct Entry {
    QPointer<QObject> owner;
    std::string designed;
    int occurrence;
    std::function<void(const QString&)> show;
  };
  std::string windowClass_;
  std::vector<Entry> entries_;
};

}  // namespace qv::ui
