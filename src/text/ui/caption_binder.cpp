/*
 * Pairs designed texts with the Qt setters that show them, so that a window's texts can be put
 * into another language at any time. The typed methods wrap a setter in a lambda and hand it to
 * bind, which shows the text at once and stores the entry. A later apply runs the stored setters
 * again, translating from the stored designed text and not from what the widget shows at that
 * moment.
 */
#include "text/ui/caption_binder.h"

#include <QAbstractButton>
#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QTabWidget>
#include <QWidget>

#include "text/ui/qt_text.h"
#include "text/captions.h"

namespace qv::ui {

// The designed text is also kept on the widget, so a test or a later
// caller can always tell what a control was designed to say.
static void rememberDesigned(QObject* owner, const char* what, std::string_view designed) {
  if (owner) owner->setProperty(what, captionText(designed));
}

void CaptionBinder::bind(QObject* owner, std::string_view designed, std::function<void(const QString&)> show,
                         int occurrence) {
  Entry e{owner, std::string(designed), occurrence, std::move(show)};
  // Must come before the move below, which leaves e without its setter and text. The member
  // functions named text do not hide the namespace here, because a name before :: is looked up as
  // a namespace or type.
  e.show(caption(text::language(), e.designed, e.occurrence));
  entries_.push_back(std::move(e));
}

void CaptionBinder::text(QAbstractButton* w, std::string_view designed, int occurrence) {
  rememberDesigned(w, "qvDesignedText", designed);
  bind(w, designed, [w](const QString& s) { w->setText(s); }, occurrence);
}
void CaptionBinder::text(QLabel* w, std::string_view designed, int occurrence) {
  rememberDesigned(w, "qvDesignedText", designed);
  bind(w, designed, [w](const QString& s) { w->setText(s); }, occurrence);
}
void CaptionBinder::text(QAction* a, std::string_view designed, int occurrence) {
  rememberDesigned(a, "qvDesignedText", designed);
  bind(a, designed, [a](const QString& s) { a->setText(s); }, occurrence);
}
void CaptionBinder::title(QMenu* m, std::string_view designed, int occurrence) {
  rememberDesigned(m, "qvDesignedText", designed);
  bind(m, designed, [m](const QString& s) { m->setTitle(s); }, occurrence);
}
void CaptionBinder::title(QGroupBox* g, std::string_view designed, int occurrence) {
  rememberDesigned(g, "qvDesignedText", designed);
  bind(g, designed, [g](const QString& s) { g->setTitle(s); }, occurrence);
}
void CaptionBinder::windowTitle(QWidget* w, std::string_view designed, int occurrence) {
  rememberDesigned(w, "qvDesignedTitle", designed);
  bind(w, designed, [w](const QString& s) { w->setWindowTitle(s); }, occurrence);
}
void CaptionBinder::toolTip(QWidget* w, std::string_view designed, int occurrence) {
  // Hints have their own property name, so a button bound for both text and tool tip keeps both
  // designed texts.
  rememberDesigned(w, "qvDesignedHint", designed);
  bind(w, designed, [w](const QString& s) { w->setToolTip(s); }, occurrence);
}
void CaptionBinder::toolTip(QAction* a, std::string_view designed, int occurrence) {
  rememberDesigned(a, "qvDesignedHint", designed);
  bind(a, designed, [a](const QString& s) { a->setToolTip(s); }, occurrence);
}
void CaptionBinder::tab(QTabWidget* tabs, int index, std::string_view designed, int occurrence) {
  // The index is fixed at binding, so the page must stay at that position for later language
  // switches to reach it.
  bind(tabs, designed, [tabs, index](const QString& s) { tabs->setTabText(index, s); }, occurrence);
}

void CaptionBinder::apply(text::Language lang) const {
  // The QPointer turns null when its object is destroyed; the setter holds a raw pointer and must
  // not run after that.
  for (const Entry& e : entries_)
    if (e.owner) e.show(caption(lang, e.designed, e.occurrence));
}

QString CaptionBinder::caption(text::Language lang, std::string_view designed, int occurrence) const {
  return captionText(text::captionFor(lang, windowClass_, designed, occurrence));
}

}  // namespace qv::ui
