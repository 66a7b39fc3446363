// The terms acceptance screen: the built-in terms document's structure and identity, the
// agreement and the acceptance record through the view model, and the screen itself loaded
// offscreen with no QML warning, clicked through and written as screenshots.

#include "OnboardingTestSupport.h"

#include "views/onboarding/MacTermsAcceptanceViewModel.h"
#include "views/onboarding/TermsOfService.h"

#include <QDateTime>
#include <QQmlExtensionPlugin>
#include <QSet>
#include <QSignalSpy>

#include <gtest/gtest.h>

// Checks terms acceptance on three levels: the document returned by
// MacTermsAcceptanceView::sections(), the view model working on a defaults store, and the QML
// screen loaded in a window. The acceptance tests share one flow: toggleAgreement() must come
// before acceptTerms(), which writes its keys to services.defaults and then emits accepted. The
// screen tests drive that flow by emitting the buttons' clicked signals and reading properties of
// items found by name. The plugin imports link the QML modules into the test binary; with static
// plugins, the screen's imports would not resolve without them.
Q_IMPORT_QML_PLUGIN(Tanvo_ViewsPlugin)
Q_IMPORT_QML_PLUGIN(Tanvo_Views_OnboardingPlugin)

using namespace tanvo;
using namespace tanvo::test;
using Kind = MacTermsAcceptanceView::Block::Kind;

namespace {

// Reduces a section to its block kinds in document order, so one list comparison checks the
// number, type and sequence of its blocks.
QList<Kind> kindsOf(const MacTermsAcceptanceView::Section& section)
{
    QList<Kind> kinds;
    for (const auto& block : section.blocks)
        kinds << block.kind;
    return kinds;
}

}  // namespace

TEST(TermsOfService, TwentyNumberedSectionsWithTheirBlocks)
{
    const auto& sections = MacTermsAcceptanceView::sections();
    // Stops the test on a mismatch, because fixed indices up to 19 are read further down and would
    // run past a shorter list.
    ASSERT_EQ(sections.size(), 20);
    QMap<Kind, int> counts;
    QList<int> bulletSizes;
    for (int i = 0; i < sections.size(); ++i) {
        // The number is the position plus one, padded to two digits: index 0 must read "01" and
        // index 19 "20".
        EXPECT_EQ(sections[i].number, QStringLiteral("%1").arg(i + 1, 2, 10, QLatin1Char('0')));
        EXPECT_FALSE(sections[i].title.isEmpty());
        for (const auto& block : sections[i].blocks) {
            // operator[] inserts a zero for a kind not seen yet, so the first block of a kind
            // brings its count to 1.
            ++counts[block.kind];
            // A bullets block carries its content in items, the other kinds in text, hence the two
            // different checks.
            if (block.kind == Kind::bullets) {
                bulletSizes << int(block.items.size());
                // The set drops repeated strings, so the sizes agree only when no bullet occurs
                // twice in the block.
                EXPECT_EQ(QSet<QString>(block.items.begin(), block.items.end()).size(), block.items.size());
            } else {
                EXPECT_FALSE(block.text.trimmed().isEmpty());
            }
        }
    }
    EXPECT_EQ(counts[Kind::paragraph], 29);
    EXPECT_EQ(counts[Kind::bullets], 3);
    EXPECT_EQ(counts[Kind::allCaps], 2);
    EXPECT_EQ(counts[Kind::callout], 2);
    // Sizes are gathered in document order. Their sum, 8 + 3 + 3 = 14, is the number of bullet
    // rows the screen test looks for.
    EXPECT_EQ(bulletSizes, (QList<int>{8, 3, 3}));
    EXPECT_EQ(sections[19].title, QStringLiteral("Contact"));
    EXPECT_EQ(kindsOf(sections[3]), (QList<Kind>{Kind::paragraph, Kind::paragraph, Kind::bullets, Kind::callout}));
    EXPECT_EQ(kindsOf(sections[7]), (QList<Kind>{Kind::paragraph, Kind::allCaps, Kind::paragraph, Kind::paragraph}));
    // value(0) returns a default instead of indexing out of range if the section has no blocks.
    // This block and the second one of sections[7] account for both allCaps blocks counted above.
    EXPECT_EQ(kindsOf(sections[8]).value(0), Kind::allCaps);
    // The two cross-references the numbering must keep.
    EXPECT_TRUE(sections[8].blocks[1].text.contains(QStringLiteral("section 7")));
    // Index 14 is the section numbered 15, and its text names section 9, which is index 8. The
    // reference is plain text, so inserting or removing an earlier section shifts the numbers
    // without changing it.
    EXPECT_TRUE(sections[14].blocks[0].text.contains(QStringLiteral("section 9")));
    // Built once: a second read has the same identifiers.
    EXPECT_EQ(MacTermsAcceptanceView::sections()[5].id, sections[5].id);
    EXPECT_EQ(MacTermsAcceptanceView::sections()[5].blocks[0].id, sections[5].blocks[0].id);
    EXPECT_EQ(MacTermsAcceptanceView::termsPageURL(), QUrl(QStringLiteral("https://tanvo.app/terms.html")));
}

TEST(TermsAcceptance, NothingIsRecordedUntilTheBoxIsTicked)
{
    OnboardingServices services;
    // The view model works on the store owned by services, so services is declared first and is
    // destroyed last.
    MacTermsAcceptanceViewModel terms(*services.defaults);
    QSignalSpy accepted(&terms, &MacTermsAcceptanceViewModel::accepted);
    EXPECT_FALSE(terms.hasAgreed());
    EXPECT_EQ(terms.checkboxSymbol(), QStringLiteral("square"));
    EXPECT_EQ(terms.acceptHelpText(), QStringLiteral("Tick the box above to confirm you have read and agree to the Terms"));
    // Called directly with the box unticked, this must neither signal nor write: the view model
    // itself refuses, whatever state a button is in.
    terms.acceptTerms();
    EXPECT_EQ(accepted.count(), 0);
    EXPECT_FALSE(services.defaults->contains(QStringLiteral("acceptedTermsVersion")));

    terms.toggleAgreement();
    EXPECT_EQ(terms.checkboxSymbol(), QStringLiteral("checkmark.square.fill"));
    EXPECT_EQ(terms.acceptHelpText(), QStringLiteral("Record your acceptance and continue to Tanvo"));
    // A second toggle takes the agreement back, so ticking is reversible until the terms are
    // accepted.
    terms.toggleAgreement();
    EXPECT_FALSE(terms.hasAgreed());
    EXPECT_EQ(terms.checkboxSymbol(), QStringLiteral("square"));

    // Declining records nothing either.
    QSignalSpy declined(&terms, &MacTermsAcceptanceViewModel::declined);
    terms.decline();
    EXPECT_EQ(declined.count(), 1);
    // Filtering the key names by their common part catches a stray acceptance key of any name,
    // where a contains() call would look for just one.
    EXPECT_TRUE(services.defaults->allKeys().filter(QStringLiteral("acceptedTerms")).isEmpty());
}

TEST(TermsAcceptance, AcceptingWritesTheThreeKeysThenAnnouncesIt)
{
    OnboardingServices services;
    MacTermsAcceptanceViewModel terms(*services.defaults);
    bool recordedFirst = false;
    // The lambda runs synchronously inside the emission, so it sees the store exactly as a
    // listener would. Were the signal sent before the revision was written, recordedFirst would
    // stay false.
    QObject::connect(&terms, &MacTermsAcceptanceViewModel::accepted, [&] {
        recordedFirst = services.defaults->contains(QStringLiteral("acceptedTermsRevision"));
    });
    QSignalSpy accepted(&terms, &MacTermsAcceptanceViewModel::accepted);
    terms.toggleAgreement();
    // Taken just before accepting and converted from milliseconds to seconds, the unit in which
    // the time is stored.
    const double before = double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
    terms.acceptTerms();
    EXPECT_EQ(accepted.count(), 1);
    EXPECT_TRUE(recordedFirst);
    const QVariant version = services.defaults->value(QStringLiteral("acceptedTermsVersion"));
    // The stored type is checked separately, since toLongLong() would also turn a string "1" into
    // 1.
    EXPECT_EQ(version.typeId(), QMetaType::LongLong);
    EXPECT_EQ(version.toLongLong(), 1);
    const QVariant at = services.defaults->value(QStringLiteral("acceptedTermsAt"));
    EXPECT_EQ(at.typeId(), QMetaType::Double);
    // The tolerance is one second, so a value stored in milliseconds would miss by a factor of a
    // thousand.
    EXPECT_NEAR(at.toDouble(), before, 1.0);
    EXPECT_EQ(services.defaults->value(QStringLiteral("acceptedTermsRevision")), QVariant(QStringLiteral("April 18, 2026")));
    EXPECT_EQ(services.defaults->allKeys().filter(QStringLiteral("acceptedTerms")).size(), 3);
}

TEST(TermsAcceptance, TheReadingPaneShowsDisclaimersInCapitalsAndTheLinkOpensTheTermsPage)
{
    OnboardingServices services;
    MacTermsAcceptanceViewModel terms(*services.defaults);
    const QVariantList sections = terms.sections();
    ASSERT_EQ(sections.size(), 20);
    // The view model hands the document over as nested variants: a list of section maps, each
    // holding a list of block maps. This path picks the second block of the eighth section, an
    // allCaps block.
    const QVariantMap disclaimer = sections[7].toMap().value(QStringLiteral("blocks")).toList()[1].toMap();
    EXPECT_EQ(disclaimer.value(QStringLiteral("kind")), QStringLiteral("allCaps"));
    const QString shown = disclaimer.value(QStringLiteral("text")).toString();
    EXPECT_EQ(shown, shown.toUpper());
    // The source text differs from the shown one, which proves that the capitals are made on the
    // way to the screen and are not typed into the document.
    EXPECT_NE(MacTermsAcceptanceView::sections()[7].blocks[1].text, shown);
    EXPECT_EQ(terms.revisionLine(), QStringLiteral("Last updated · April 18, 2026"));
    EXPECT_EQ(terms.linkText(), QStringLiteral("View latest version on tanvo.app"));
    QList<QUrl> opened;
    // The opener collects the URLs it is given, so the test can compare exactly what was
    // requested.
    terms.setURLOpener([&](const QUrl& url) { opened << url; });
    terms.openTermsPage();
    EXPECT_EQ(opened, (QList<QUrl>{QUrl(QStringLiteral("https://tanvo.app/terms.html"))}));
    // Reading the terms page does not count as agreeing; the box stays unticked.
    EXPECT_FALSE(terms.hasAgreed());
}

TEST(TermsAcceptanceView, TickAgreeAndContinueFromTheScreen)
{
    OnboardingServices services;
    ViewWindow view("MacTermsAcceptanceView {}", QSize(1100, 800));
    ASSERT_TRUE(view.root);
    auto* terms = view.root->property("viewModel").value<MacTermsAcceptanceViewModel*>();
    ASSERT_TRUE(terms);
    // These are signals of the QML root, which have no C++ member to point at, hence the string
    // form. They show that the screen passes on what its view model announces.
    QSignalSpy accepted(view.root, SIGNAL(accepted()));
    QSignalSpy declined(view.root, SIGNAL(declined()));

    EXPECT_EQ(textOf(findNamed(view.root, QStringLiteral("revisionLine"))), QStringLiteral("Last updated · April 18, 2026"));
    EXPECT_EQ(allNamed(view.root, QStringLiteral("termsSection")).size(), 20);
    EXPECT_EQ(allNamed(view.root, QStringLiteral("allCapsBox")).size(), 2);
    EXPECT_EQ(allNamed(view.root, QStringLiteral("calloutBox")).size(), 2);
    EXPECT_EQ(allNamed(view.root, QStringLiteral("bulletRow")).size(), 14);
    QObject* accept = findNamed(view.root, QStringLiteral("acceptButton"));
    ASSERT_TRUE(accept);
    EXPECT_FALSE(accept->property("isActionEnabled").toBool());
    EXPECT_EQ(accept->property("helpText").toString(), QStringLiteral("Tick the box above to confirm you have read and agree to the Terms"));
    view.screenshot(QStringLiteral("terms-unticked.png"));

    // Invoking the signal emits it without a mouse event, so it reaches the handler even while the
    // button shows itself as disabled. The count must still be 0.
    QMetaObject::invokeMethod(accept, "clicked");
    EXPECT_EQ(accepted.count(), 0);
    QMetaObject::invokeMethod(findNamed(view.root, QStringLiteral("agreementCheckbox")), "clicked");
    EXPECT_TRUE(terms->hasAgreed());
    EXPECT_TRUE(accept->property("isActionEnabled").toBool());
    EXPECT_EQ(findNamed(view.root, QStringLiteral("agreementTick"))->property("name").toString(), QStringLiteral("checkmark.square.fill"));
    // The end of the document, scrolled to.
    auto* pane = qobject_cast<QQuickItem*>(findNamed(view.root, QStringLiteral("readingPane")));
    ASSERT_TRUE(pane);
    // The largest scroll offset is the content height less the visible height: 5000 of content in
    // a pane of 600 would give 4400.
    pane->setProperty("contentY", pane->property("contentHeight").toDouble() - pane->height());
    view.screenshot(QStringLiteral("terms-ticked-end.png"));
    pane->setProperty("contentY", 900);
    view.screenshot(QStringLiteral("terms-sections.png"), 200);

    // The box is still ticked here, so this shows that declining writes nothing even after
    // agreement. The agreement also survives it, as the accept click below succeeds without a new
    // tick.
    QMetaObject::invokeMethod(findNamed(view.root, QStringLiteral("declineButton")), "clicked");
    EXPECT_EQ(declined.count(), 1);
    EXPECT_FALSE(services.defaults->contains(QStringLiteral("acceptedTermsVersion")));
    QMetaObject::invokeMethod(accept, "clicked");
    EXPECT_EQ(accepted.count(), 1);
    EXPECT_EQ(services.defaults->value(QStringLiteral("acceptedTermsVersion")), QVariant(qint64(1)));
    // Checked last, so that warnings raised by the clicks and the scrolling are caught as well as
    // those from loading.
    EXPECT_TRUE(qmlWarnings().isEmpty()) << qmlWarnings().join(u'\n').toStdString();
}

TEST(TermsAcceptanceView, NarrowWindow)
{
    // Declared ahead of the view, as in the other screen test, where the screen's writes arrive in
    // services.defaults although the store is never passed to it.
    OnboardingServices services;
    ViewWindow view("MacTermsAcceptanceView {}", QSize(800, 600));
    ASSERT_TRUE(view.root);
    view.screenshot(QStringLiteral("terms-smallest-window.png"));
    EXPECT_TRUE(qmlWarnings().isEmpty()) << qmlWarnings().join(u'\n').toStdString();
}
