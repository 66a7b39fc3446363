// The labels of filled buttons, badges and selected chips that the design draws in white stay
// white on every fill, light ones included (the green of Key Decisions' "Generate", amber,
// emerald): read from the drawn pixels, the strokes of each label are white, in both looks. To
// add a control, add a row: its QML and the object whose area holds the label.
#include "Contrast.h"
#include "ViewTestSupport.h"

#include <QQmlExtensionPlugin>

#include <gtest/gtest.h>

Q_IMPORT_QML_PLUGIN(Tanvo_ViewsPlugin)
Q_IMPORT_QML_PLUGIN(Tanvo_Views_MeetingDetailPlugin)
Q_IMPORT_QML_PLUGIN(Tanvo_Views_TodayPlugin)

using namespace tanvo;
using namespace tanvo::test;

TEST(FilledLabels, LabelsTheDesignDrawsInWhiteStayWhiteOnLightFills)
{
    const struct {
        const char* name;
        const char* qml;
        // The object whose area shows the label on its fill, and whether that is the control's
        // content (inside its padding) rather than the object itself.
        const char* label;
        bool content;
    } cases[] = {
        {"a section's Generate on Key Decisions' green", "Detail.SectionRunButton { objectName: \"control\"; tint: Theme.systemGreen }", "control",
         true},
        {"a section's Regenerate on amber", "Detail.SectionRunButton { objectName: \"control\"; tint: Theme.amber; hasContent: true }", "control", true},
        {"a generator card's button on amber",
         "Detail.GeneratorCard { width: 520; tint: Theme.amber; title: \"Drafts\"; buttonSymbol: \"sparkles\"; buttonLabel: \"Generate\" }",
         "generatorButtonLabel", false},
        {"a column's primary toolbar button on emerald",
         "MacColumnToolbarButton { objectName: \"control\"; isPrimary: true; tint: Theme.emerald; label: \"Add\"; systemImage: \"plus\" }",
         "control", true},
        {"an empty state's button on amber",
         "MacEmptyStateView { width: 520; height: 360; icon: \"sparkles\"; title: \"Nothing yet\"; actionTitle: \"Scan all meetings\";"
         " action: function() {}; accentColor: Theme.amber }",
         "emptyStateButton", true},
        {"the selected segment on green",
         "MacSegmentedPicker { tint: Theme.systemGreen; selection: \"week\"; segments: [{ id: \"week\", label: \"Week\" },"
         " { id: \"month\", label: \"Month\" }] }",
         "segment_Week", true},
        {"a model's Active badge on green", "Badge { objectName: \"control\"; text: \"Active\"; fill: Theme.systemGreen }", "control", false},
        {"Today's due-today badge on amber", "Today.CountBadge { objectName: \"control\"; text: \"2 due today\"; tint: Theme.amber }", "control",
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QmlFixture qml(560, 380);
        std::unique_ptr<QQuickItem> root(qml.load("import QtQuick\nimport Tanvo.Views\nimport Tanvo.Views.MeetingDetail as Detail\n"
                                                  "import Tanvo.Views.Today as Today",
                                                  QByteArray("Item {\n") + c.qml + "\n}"));
        ASSERT_TRUE(root);
        qml.show();
        QQuickItem* control = findItem(root.get(), QString::fromLatin1(c.label));
        ASSERT_TRUE(control);
        if (c.content)
            control = control->property("contentItem").value<QQuickItem*>();
        ASSERT_TRUE(control);
        for (const int scheme : {0, 1}) {
            SCOPED_TRACE(scheme ? "dark" : "light");
            boundTheme().setSystemColorScheme(uint(scheme));
            // Past any entrance (an empty state's button fades in).
            DrawnColours drawn;
            const bool white = waitUntil([&] {
                polishWithAncestors(control);
                // Inside a capsule's round ends, where the page behind shows.
                const int ends = c.content ? 1 : int(control->height() / 2);
                const QRect area = control->mapRectToScene(QRectF(0, 0, control->width(), control->height())).toAlignedRect();
                drawn = drawnColours(qml.window.grabWindow(), area.adjusted(ends, 1, -ends, -1));
                return drawn.mark.red() >= 240 && drawn.mark.green() >= 240 && drawn.mark.blue() >= 240
                       && relativeLuminance(drawn.background) < relativeLuminance(drawn.mark);
            }, 3000);
            EXPECT_TRUE(white) << "label strokes " << drawn.mark.name().toStdString() << " on " << drawn.background.name().toStdString();
            EXPECT_GT(relativeLuminance(drawn.mark), relativeLuminance(drawn.background)) << "the label is lighter than its fill";
        }
        boundTheme().setSystemColorScheme(0);
    }
    EXPECT_TRUE(qmlWarnings().isEmpty()) << qmlWarnings().join('\n').toStdString();
}
