#pragma once

// The Fact Checks tab: the checks the live co-pilot saved on the meeting, newest first as
// stored, each with its verdict, rationale and the earlier meetings that back it; a check can be
// removed and a source's meeting opened.

#include "views/meetingdetail/DetailRowsModel.h"
#include "views/meetingdetail/DetailTabModel.h"

#include <QQmlEngine>
#include <QString>

namespace tanvo {

class FactChecksTabModel : public DetailTabModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The meeting detail's view model owns its tabs")

    // Rows: rowID, assertion, rationale, symbol, tint, badgeText, detectedText, sources (maps of
    // id, meetingID, meetingTitle, snippet, canOpen).
    Q_PROPERTY(tanvo::DetailRowsModel* checks READ checks CONSTANT)
    Q_PROPERTY(int count READ count NOTIFY changed)

public:
    explicit FactChecksTabModel(MacMeetingDetailViewModel& detail);

    DetailRowsModel* checks() const { return m_checks; }
    int count() const { return m_checks->count(); }

    // Removes the check (UUID text) and saves; no confirmation.
    Q_INVOKABLE void dismissFactCheck(const QString& id);
    // Opens the source's meeting (its UUID text) in the main window; nothing without one.
    Q_INVOKABLE void openFactCheckSource(const QString& meetingID);

protected:
    QVariantList values() const override;
    void refreshLists() override;

private:
    DetailRowsModel* m_checks;
};

}  // namespace tanvo
