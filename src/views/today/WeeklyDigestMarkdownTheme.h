#pragma once

// The Markdown style of the weekly digest card: the renderer's defaults with six elements
// changed (body text at 0.95 em in the primary colour, semibold strong text, level-2 and level-3
// headings, paragraphs, list items). One value for the life of the process, made on first use.
// Sizes in em are relative to the surrounding text size; margins are in pixels.

#include <QObject>
#include <QQmlEngine>

namespace tanvo {

class WeeklyDigestMarkdownTheme : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(double bodyScale MEMBER bodyScale CONSTANT)
    Q_PROPERTY(int strongWeight MEMBER strongWeight CONSTANT)
    Q_PROPERTY(double heading2Scale MEMBER heading2Scale CONSTANT)
    Q_PROPERTY(int heading2MarginTop MEMBER heading2MarginTop CONSTANT)
    Q_PROPERTY(int heading2MarginBottom MEMBER heading2MarginBottom CONSTANT)
    Q_PROPERTY(double heading3Scale MEMBER heading3Scale CONSTANT)
    Q_PROPERTY(int heading3MarginTop MEMBER heading3MarginTop CONSTANT)
    Q_PROPERTY(int heading3MarginBottom MEMBER heading3MarginBottom CONSTANT)
    Q_PROPERTY(int headingWeight MEMBER headingWeight CONSTANT)
    Q_PROPERTY(double paragraphLineSpacing MEMBER paragraphLineSpacing CONSTANT)
    Q_PROPERTY(int paragraphMarginTop MEMBER paragraphMarginTop CONSTANT)
    Q_PROPERTY(int paragraphMarginBottom MEMBER paragraphMarginBottom CONSTANT)
    Q_PROPERTY(int listItemMarginTop MEMBER listItemMarginTop CONSTANT)
    Q_PROPERTY(int listItemMarginBottom MEMBER listItemMarginBottom CONSTANT)

public:
    // The one theme of the process.
    static WeeklyDigestMarkdownTheme& instance();
    static WeeklyDigestMarkdownTheme* create(QQmlEngine*, QJSEngine*);

    double bodyScale = 0.95;
    int strongWeight = 600;  // semibold, as QFont::DemiBold
    double heading2Scale = 1.05;
    int heading2MarginTop = 8;
    int heading2MarginBottom = 2;
    double heading3Scale = 1.0;
    int heading3MarginTop = 6;
    int heading3MarginBottom = 2;
    int headingWeight = 600;
    double paragraphLineSpacing = 0.18;
    int paragraphMarginTop = 0;
    int paragraphMarginBottom = 6;
    int listItemMarginTop = 1;
    int listItemMarginBottom = 1;

private:
    WeeklyDigestMarkdownTheme() = default;
};

}  // namespace tanvo
