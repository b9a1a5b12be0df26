// The one place where Windows-1257 texts (messages, settings, list files)
// meet QString. Captions are UTF-8 and go through captionText.
#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace qv::ui {

// Windows-1257 bytes to a widget text.
QString toQString(std::string_view cp1257);
// A widget text back to Windows-1257 bytes ("?" for what the code page lacks).
std::string fromQString(const QString& text);
// A UTF-8 caption (the caption table and the designed texts) to a widget text.
QString captionText(std::string_view utf8);
// Message `index` of the active language as a widget text.
QString messageText(int index);

}  // namespace qv::ui
