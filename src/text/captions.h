// The captions, hints and menu texts of the windows in both languages.
//
// The windows are designed with their Lithuanian texts; in English every
// listed text is replaced by its English counterpart, and switching back puts
// the designed text back. Texts not listed (numbers, "Quorvanta", "OpenGl",
// test placeholders ...) are the same in both languages and stay as designed.
//
// Captions are UTF-8, not Windows-1257: they go straight to widgets
// (QString::fromUtf8) and never travel on the wire or into files.
//
// How a window uses this: rows are listed per window class in the order they
// are applied. The exact way to switch both ways is to remember each widget's
// designed (Lithuanian) text the first time the table is applied (e.g. in a
// dynamic property) and from then on always translate from that with
// captionFor(language, windowClass, designedText, occurrence). Translating back
// from the shown English text (designedCaption) also works except where two
// designed texts share one English text in the same window ("Iš naujo" and
// "Is naujo" are both "Restart"); that path then returns the first.
//
// A designed text may appear more than once in a window; `occurrence` (0 for
// the first) picks the row when the same Lithuanian text has different English
// texts, e.g. the two "Turnyro slaptažodis:" labels of TForm15.
#pragma once

#include <span>
#include <string_view>

#include "text/messages.h"

namespace qv::text {

struct CaptionPair {
  std::string_view lithuanian;  // the designed text
  std::string_view english;

  constexpr std::string_view in(Language lang) const {
    return lang == Language::English ? english : lithuanian;
  }
};

struct WindowCaptions {
  std::string_view windowClass;  // "TForm1", "TForm3", ...
  std::span<const CaptionPair> rows;
};

// The title of the game table window and of the lobby in both languages.
inline constexpr std::string_view MainWindowTitle = "Quorvanta";

// Every window with captions to switch, in the order they are applied.
std::span<const WindowCaptions> captionWindows();

// The rows of one window class; empty for a window without captions to switch.
std::span<const CaptionPair> captionsOf(std::string_view windowClass);

// Index into captionsOf(windowClass) of the `occurrence`-th row whose designed
// text is `lithuanianText`; -1 when there is none.
int captionRow(std::string_view windowClass, std::string_view lithuanianText, int occurrence = 0);

// The designed text `lithuanianText` of a window in `lang`. A text the window
// does not list (and an unknown window) comes back unchanged, as does an
// occurrence beyond the last.
std::string_view captionFor(Language lang, std::string_view windowClass,
                            std::string_view lithuanianText, int occurrence = 0);

// Same over all windows: the first row anywhere with that designed text. Use
// the per-window form for widgets: a few designed texts differ by window
// ("Vardas:" is "Nickname:" in ConnectDialog but "Name:" in PlayerInfoWindow).
std::string_view captionFor(Language lang, std::string_view lithuanianText);

// The designed text of a window's `occurrence`-th row whose English text is
// `englishText`; the text itself when the window does not list it.
std::string_view designedCaption(std::string_view windowClass, std::string_view englishText,
                                 int occurrence = 0);

}  // namespace qv::text
