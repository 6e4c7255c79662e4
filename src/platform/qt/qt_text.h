// Text at the edge between the logic and Qt. The logic keeps text as bytes in
// the system code page, which on Linux is UTF-8.
#pragma once

#include <QString>
#include <string>

namespace hedgerow {

inline QString toQString(const std::string& text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

inline std::string fromQString(const QString& text) {
  const QByteArray bytes = text.toUtf8();
  return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

}  // namespace hedgerow
