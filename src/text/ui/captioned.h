// Creating a control the way every window does it: make it, give it its
// object name (the form's control name, which tests and the caption table
// know it by), and bind its designed text so that it follows the language.
#pragma once

#include <QAbstractButton>
#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <string_view>
#include <type_traits>

#include "text/ui/caption_binder.h"

namespace qv::ui {

// A control whose designed text is its caption (button and label text, group
// title). `objectName` may be null for controls nobody looks up.
template <class W>
W* captioned(QWidget* parent, CaptionBinder& captions, const char* objectName, std::string_view designed,
             int occurrence = 0) {
  auto* w = new W(parent);
  if (objectName) w->setObjectName(QString::fromLatin1(objectName));
  if constexpr (std::is_base_of_v<QGroupBox, W>) captions.title(w, designed, occurrence);
  else captions.text(w, designed, occurrence);
  return w;
}

// A control whose designed text is its hint (tool tip).
template <class W>
W* hinted(QWidget* parent, CaptionBinder& captions, const char* objectName, std::string_view designed,
          int occurrence = 0) {
  auto* w = new W(parent);
  if (objectName) w->setObjectName(QString::fromLatin1(objectName));
  captions.toolTip(w, designed, occurrence);
  return w;
}

// A menu command with its designed text.
inline QAction* captionedAction(QMenu* menu, CaptionBinder& captions, const char* objectName,
                                std::string_view designed, int occurrence = 0) {
  QAction* a = menu->addAction(QString());
  if (objectName) a->setObjectName(QString::fromLatin1(objectName));
  captions.text(a, designed, occurrence);
  return a;
}

// A menu (of the menu bar or a submenu) with its designed title.
template <class Owner>
QMenu* captionedMenu(Owner* owner, CaptionBinder& captions, const char* objectName, std::string_view designed,
                     int occurrence = 0) {
  QMenu* m = owner->addMenu(QString());
  if (objectName) m->setObjectName(QString::fromLatin1(objectName));
  captions.title(m, designed, occurrence);
  return m;
}

}  // namespace qv::ui
