#pragma once

// The terms of service as a small structured document: numbered sections, each a title and a
// list of typed text blocks, built into the application (never loaded from a file or a server)
// and drawn by the terms acceptance screen.

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QUuid>

namespace tanvo::MacTermsAcceptanceView {

// The version the root view compares with "acceptedTermsVersion", and the revision date the
// header shows and the acceptance record stores. A material change of the text raises both.
constexpr int currentVersion = 1;
inline const QString revision = QStringLiteral("April 18, 2026");

struct Block {
    enum class Kind {
        paragraph,  // running text
        bullets,    // a bulleted list, one item per entry of `items`
        allCaps,    // a disclaimer clause, shown in capitals in a tinted box (stored in mixed case)
        callout,    // a highlighted remark in an amber-bordered box
    };
    QUuid id;  // fresh per process; list identity only
    Kind kind = Kind::paragraph;
    QString text;       // every kind but bullets
    QStringList items;  // bullets: distinct item texts, no bullet characters
};

struct Section {
    QUuid id;        // fresh per process; list identity only
    QString number;  // two digits, "01" to "20"
    QString title;
    QList<Block> blocks;
};

// The twenty sections in display order. Built once, on the first call (from any thread); later
// calls return the same list with the same identifiers until the process ends.
const QList<Section>& sections();

// The raw name of a kind ("paragraph", "bullets", "allCaps", "callout"), as the views select
// their drawing by it.
QString kindName(Block::Kind kind);

// The product's web site and the page of the latest terms on it.
QString websiteDomain();
const QUrl& termsPageURL();

}  // namespace tanvo::MacTermsAcceptanceView
