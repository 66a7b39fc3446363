// The reasoning box loaded offscreen: no QML warnings, and what the user sees collapsed,
// expanded and while the reasoning streams.

#include "ai/views/MacThinkingDisclosureViewModel.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

#include <memory>

// Refers to the statically linked plugin of the QML module by name; without such a reference the
// linker may leave it out, and the view's module could not be loaded.
Q_IMPORT_QML_PLUGIN(Tanvo_AIPlugin)

using namespace tanvo;

namespace {

// A message handler is a plain function pointer and cannot capture a fixture, so the list is
// static. It outlives each test, which is why the fixture's constructor clears it.
QStringList& warnings()
{
    static QStringList list;
    return list;
}

// While installed this takes the place of Qt's own output, so recorded messages are not printed;
// the checks on the list print its content when they fail.
void collectWarnings(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type != QtDebugMsg && type != QtInfoMsg)
        warnings().append(message);
}

// Members are destroyed in reverse order, so the engine, declared first, outlives the window. The
// view is a raw pointer that the destructor deletes while both still exist.
struct ViewFixture {
    QQmlEngine engine;
    std::unique_ptr<QQuickWindow> window = std::make_unique<QQuickWindow>();
    QQuickItem* view = nullptr;
    QtMessageHandler previous = qInstallMessageHandler(collectWarnings);

    ViewFixture()
    {
        warnings().clear();
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        // QML errors can also reach the message handler, so one problem may be listed twice; the
        // tests only ask whether the list is empty.
        QObject::connect(&engine, &QQmlEngine::warnings, [](const QList<QQmlError>& list) {
            for (const QQmlError& error : list)
                warnings().append(error.toString());
        });
        QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/qt/qml/Tanvo/AI/MacThinkingDisclosureView.qml")));
        view = qobject_cast<QQuickItem*>(component.create());
        // A constructor cannot use ASSERT_TRUE, so the load errors go into the list and each test
        // asserts on the view before using it.
        if (!view) {
            for (const QQmlError& error : component.errors())
                warnings().append(error.toString());
            return;
        }
        // This sets only the visual parent; the fixture still owns the view and has to delete it.
        view->setParentItem(window->contentItem());
        view->setWidth(360);
        window->resize(400, 400);
        window->show();
    }
    ~ViewFixture()
    {
        // Deleting comes before the handler is restored, so messages from the view's teardown are
        // still collected. After a failed load this deletes null, which does nothing.
        delete view;
        qInstallMessageHandler(previous);
    }

    // Matches the objectName set in QML, at any depth below the view.
    QQuickItem* find(const char* name) const { return view->findChild<QQuickItem*>(QString::fromLatin1(name)); }
    MacThinkingDisclosureViewModel* model() const
    {
        return view->property("viewModel").value<MacThinkingDisclosureViewModel*>();
    }
    // Property bindings update at once, but layout and polish wait for the event loop, so sizes
    // are read after this.
    void settle() const { QCoreApplication::processEvents(); }
};

}  // namespace

TEST(MacThinkingDisclosureView, CollapsedShowsHeaderAndPreview)
{
    ViewFixture fixture;
    ASSERT_TRUE(fixture.view) << warnings().join(u'\n').toStdString();
    fixture.view->setProperty("thinkingContent", QStringLiteral("Step one.\nStep two.\nStep three.\nStep four.\nStep five.\nStep six.\nStep seven."));
    fixture.settle();
    EXPECT_EQ(fixture.find("thinkingLabel")->property("text").toString(), QStringLiteral("Reasoning")) << "finished reasoning";
    EXPECT_FALSE(fixture.find("thinkingProgress")->isVisible());
    QQuickItem* preview = fixture.find("thinkingPreview");
    EXPECT_TRUE(preview->isVisible());
    // Seven lines need more room than the preview allows, so its height stops at 92 and the fade
    // appears.
    EXPECT_DOUBLE_EQ(preview->height(), 92);
    EXPECT_TRUE(fixture.find("thinkingFade")->isVisible()) << "the cut text fades out";
    EXPECT_FALSE(fixture.find("thinkingExpandedArea")->isVisible());
    EXPECT_DOUBLE_EQ(fixture.find("thinkingChevron")->property("rotation").toDouble(), 0);

    // While the reasoning streams the header says so.
    fixture.view->setProperty("isActivelyThinking", true);
    fixture.settle();
    EXPECT_EQ(fixture.find("thinkingLabel")->property("text").toString(), QStringLiteral("Thinking…"));
    EXPECT_TRUE(fixture.find("thinkingProgress")->isVisible());
    EXPECT_TRUE(warnings().isEmpty()) << warnings().join(u'\n').toStdString();
}

// A reasoning of one line gets a preview as tall as its text, shown whole without a fade.
TEST(MacThinkingDisclosureView, AShortReasoningKeepsASmallPreview)
{
    ViewFixture fixture;
    ASSERT_TRUE(fixture.view);
    fixture.view->setProperty("thinkingContent", QStringLiteral("The user wants a short answer."));
    fixture.settle();
    QQuickItem* preview = fixture.find("thinkingPreview");
    // Measured from the text item instead of written as a number, because line height depends on
    // the machine's fonts.
    const double textHeight = fixture.find("thinkingPreviewText")->implicitHeight();
    EXPECT_LT(preview->height(), 50);
    EXPECT_DOUBLE_EQ(preview->height(), textHeight);
    EXPECT_FALSE(fixture.find("thinkingFade")->isVisible());
    EXPECT_TRUE(warnings().isEmpty()) << warnings().join(u'\n').toStdString();
}

TEST(MacThinkingDisclosureView, HeaderExpandsAndTheAreaIsLimited)
{
    ViewFixture fixture;
    ASSERT_TRUE(fixture.view);
    QString longText;
    for (int i = 0; i < 60; ++i)
        longText += QStringLiteral("Reasoning line %1\n").arg(i);
    fixture.view->setProperty("thinkingContent", longText);
    fixture.view->setProperty("isActivelyThinking", true);
    // Has to exist before the click, or the change would go uncounted.
    QSignalSpy expanded(fixture.model(), &MacThinkingDisclosureViewModel::isExpandedChanged);
    // Emits the header's signal by name, so the test needs no mouse event or position.
    QMetaObject::invokeMethod(fixture.find("thinkingHeader"), "clicked");
    fixture.settle();
    EXPECT_EQ(expanded.count(), 1);
    EXPECT_TRUE(fixture.view->property("isExpanded").toBool());
    QQuickItem* area = fixture.find("thinkingExpandedArea");
    EXPECT_TRUE(area->isVisible());
    EXPECT_LE(area->height(), 170);
    // Sixty lines are taller than the area, so the height limit above is really put to the test
    // and the rest has to be scrolled to.
    EXPECT_GT(area->property("contentHeight").toDouble(), 170);
    EXPECT_FALSE(fixture.find("thinkingPreview")->isVisible());
    EXPECT_TRUE(fixture.find("thinkingExpandedText")->property("selectByMouse").toBool());
    EXPECT_TRUE(fixture.find("thinkingProgress")->isVisible());
    EXPECT_TRUE(warnings().isEmpty()) << warnings().join(u'\n').toStdString();
}

TEST(MacThinkingDisclosureView, ViewModelState)
{
    MacThinkingDisclosureViewModel model;
    QSignalSpy expanded(&model, &MacThinkingDisclosureViewModel::isExpandedChanged);
    EXPECT_DOUBLE_EQ(model.chevronRotation(), 0);
    EXPECT_FALSE(model.isTextSelectable());
    model.toggleExpanded();
    EXPECT_DOUBLE_EQ(model.chevronRotation(), 90);
    EXPECT_TRUE(model.isTextSelectable());
    // The toggle has already expanded the model, so setting the same value again must not emit a
    // second change.
    model.setExpanded(true);
    EXPECT_EQ(expanded.count(), 1);
}
