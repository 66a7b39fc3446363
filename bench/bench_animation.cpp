// Processor time of the animated backgrounds: the welcome screen (its mesh-gradient backdrop)
// and the floating particle background, each filling a 1320 × 900 window drawn by Qt Quick's
// software renderer on the offscreen platform (no graphics card: every frame is rasterised by
// the processor). Each runs for a few seconds on screen, then with its window hidden.
// Prints the share of one core the process used (target: at most 10 % on screen, nothing
// hidden) and the frames drawn per second.

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QQuickWindow>
#include <QTimer>

#include <cstdio>
#include <ctime>
#include <memory>

Q_IMPORT_QML_PLUGIN(Tanvo_AppPlugin)
Q_IMPORT_QML_PLUGIN(Tanvo_ViewsPlugin)

namespace {

double processCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

struct Figures {
    double shareOfCore = 0;
    double framesPerSecond = 0;
};

// Runs the event loop for `seconds` and measures what the process used meanwhile.
Figures measure(QQuickWindow& window, double seconds)
{
    int frames = 0;
    const auto connection = QObject::connect(&window, &QQuickWindow::frameSwapped, [&frames] { ++frames; });
    QElapsedTimer wall;
    wall.start();
    const double cpuStart = processCpuSeconds();
    QEventLoop loop;
    QTimer::singleShot(int(seconds * 1000), &loop, &QEventLoop::quit);
    loop.exec();
    const double elapsed = double(wall.nsecsElapsed()) * 1e-9;
    QObject::disconnect(connection);
    return {(processCpuSeconds() - cpuStart) / elapsed, frames / elapsed};
}

std::unique_ptr<QQuickWindow> makeWindow(QQmlEngine& engine, const QByteArray& content)
{
    QQmlComponent component(&engine);
    component.setData("import QtQuick\nimport Tanvo.App\nimport Tanvo.Views\nWindow { width: 1320; height: 900; color: \"black\"\n" +
                          content + "\n}",
                      QUrl(QStringLiteral("qrc:/bench/animation.qml")));
    if (!component.isReady()) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return nullptr;
    }
    auto* window = qobject_cast<QQuickWindow*>(component.create());
    return std::unique_ptr<QQuickWindow>(window);
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_QUICK_BACKEND", "software");
    QGuiApplication application(argc, argv);
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));

    const struct {
        const char* name;
        QByteArray content;
    } scenes[] = {
        {"welcome screen", "OnboardingPlaceholder { anchors.fill: parent }"},
        {"particle background", "FloatingParticleBackground { anchors.fill: parent }"},
    };
    constexpr double seconds = 5;
    std::printf("%-22s %-8s %12s %10s\n", "scene", "window", "CPU (core)", "frames/s");
    bool withinTarget = true;
    for (const auto& scene : scenes) {
        auto window = makeWindow(engine, scene.content);
        if (!window)
            return 1;
        window->show();
        measure(*window, 1);  // first frames, caches and the frame budget settle
        const Figures shown = measure(*window, seconds);
        window->hide();
        measure(*window, 0.5);
        const Figures hidden = measure(*window, seconds);
        std::printf("%-22s %-8s %11.1f%% %10.1f\n", scene.name, "shown", shown.shareOfCore * 100, shown.framesPerSecond);
        std::printf("%-22s %-8s %11.1f%% %10.1f\n", scene.name, "hidden", hidden.shareOfCore * 100, hidden.framesPerSecond);
        withinTarget = withinTarget && shown.shareOfCore <= 0.10 && hidden.shareOfCore <= 0.01;
    }
    std::printf("target: at most 10%% of a core on screen, under 1%% hidden: %s\n", withinTarget ? "met" : "NOT met");
    return 0;
}
