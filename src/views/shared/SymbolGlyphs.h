#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QString>

namespace tanvo {

// The one table from the design's symbol names ("person.3.fill") to the glyphs of the
// Material Icons font, addressed by their ligature names ("groups"). The `Icon` QML type
// draws the glyph; a name the table does not know draws a neutral dot ("circle") and is
// reported once in the log, so a missing entry shows up in review instead of as a blank.
class SymbolGlyphs : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // The ligature of `symbolName`; "circle" for unknown names.
    Q_INVOKABLE static QString glyph(const QString& symbolName);
    static bool isKnown(const QString& symbolName);
};

}  // namespace tanvo
