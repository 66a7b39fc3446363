#pragma once

// The chat sheet about one indexed document, given by its identifier and drawn in the colour its
// opener chose (teal from a search hit, the project's colour from a project): every question gets
// a system prompt built afresh from the document's best-matching excerpts by the document chat
// service, the persona's preface first.

#include "integrations/search/MacIndexedPDFMetadata.h"
#include "views/chat/ScopedChatSheetViewModel.h"

namespace tanvo {

class MacPDFChatSheetViewModel : public ScopedChatSheetViewModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString documentId READ documentId WRITE setDocumentId NOTIFY contentChanged)
    Q_PROPERTY(QColor documentTint READ tint WRITE setTint NOTIFY contentChanged)

public:
    static constexpr int excerptLimit = 6;

    explicit MacPDFChatSheetViewModel(QObject* parent = nullptr);
    explicit MacPDFChatSheetViewModel(const ChatServices& services, QObject* parent = nullptr);

    QString documentId() const { return m_document.documentId; }
    void setDocumentId(const QString& id);
    void setTint(const QColor& tint);
    const MacIndexedPDFMetadata& document() const { return m_document; }

    QString headline() const override;
    QString subtitle() const override;
    QString contextLine() const override;
    QString contextTooltip() const override;
    QString placeholder() const override;
    QColor tint() const override { return m_tint; }
    QString emptySymbol() const override { return QStringLiteral("doc.text.magnifyingglass"); }
    int emptySymbolWeight() const override;
    QStringList suggestions() const override;

protected:
    QString plainEmptyTitle() const override;
    QString plainEmptySubtitle() const override;
    QString personaFallbackSubtitle() const override { return QStringLiteral("This persona is now reading just this document."); }
    QCoro::Task<ChatConversation::Turn> prepareTurn(QString question) override;

private:
    // The title trimmed, or "Untitled document".
    QString shownTitle() const;
    QString kindWords() const;

    MacIndexedPDFMetadata m_document;
    QColor m_tint = QColor(0x30, 0xB0, 0xC7);
};

}  // namespace tanvo
