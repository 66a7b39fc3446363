#pragma once

#include <QQuickImageProvider>

namespace tanvo {

// The application's own small images, drawn rather than shipped: "image://tanvo/menu-icon"
// (the monochrome tray icon), "recording" (a red dot), "paused" (a pause glyph) and "app"
// (the window icon).
class AppIconProvider : public QQuickImageProvider {
public:
    AppIconProvider();
    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;
    static QImage draw(const QString& id, int side);
};

}  // namespace tanvo
