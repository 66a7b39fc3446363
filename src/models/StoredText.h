#pragma once

#include <QString>
#include <QVariant>

namespace tanvo {

// The value a text field stores: never a null string, so the store sees the empty text rather
// than no value.
inline QVariant storedText(const QString& text)
{
    return text.isNull() ? QVariant(QStringLiteral("")) : QVariant(text);
}

}  // namespace tanvo
