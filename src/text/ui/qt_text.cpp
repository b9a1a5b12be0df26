/*
 * Converts between Windows-1257 and QString by way of UTF-8; captions, already UTF-8, skip the
 * code page step.
 */
#include "text/ui/qt_text.h"

#include "text/cp1257.h"
#include "text/messages.h"

namespace qv::ui {

QString toQString(std::string_view cp1257) {
  const std::string utf8 = text::cp1257ToUtf8(cp1257);
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

std::string fromQString(const QString& textValue) {
  // Kept in a named variable because the view below points into its bytes during the conversion.
  const QByteArray utf8 = textValue.toUtf8();
  return text::utf8ToCp1257(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
}

QString captionText(std::string_view utf8) {
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

QString messageText(int index) { return toQString(text::message(index)); }

}  // namespace qv::ui
