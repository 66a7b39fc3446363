/*
 * Supplies the export tests with input that is the same on each run and with ways to check what
 * comes out. The sample draft and the UTC dates are fixed, so output can be compared byte for byte
 * with stored files or written to disk and handed to an outside program. ScriptedInteraction
 * stands in for the user: a service built from its interaction() calls back into it, and the test
 * reads the recorded panels, alerts and URLs afterwards. Everything is inline because several test
 * sources include this header.
 */
#pragma once

// Helpers of the export tests: golden files (set TANVO_UPDATE_GOLDEN=1 to rewrite them after a
// deliberate change, then review the diff), running the command-line readers (unzip, poppler),
// a scripted save panel and alert, and the sample records.

#include "integrations/ExportSupport.h"
#include "integrations/MultiSourceDraft.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <optional>

namespace tanvo::test {

inline QString goldenPath(const QString& name)
{
    return QString::fromUtf8(qgetenv("TANVO_SOURCE_DIR")) + QStringLiteral("/tests/integrations/export/golden/") + name;
}

// In update mode the file is written and the function returns before any comparison, so such a run
// proves nothing about the output. The ASSERT macros leave this helper only; the calling test
// carries on after a missing golden file.
inline void expectMatchesGolden(const QByteArray& actual, const QString& name)
{
    const QString path = goldenPath(name);
    if (qEnvironmentVariableIntValue("TANVO_UPDATE_GOLDEN") == 1) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(actual);
        return;
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << "missing golden file " << path.toStdString();
    const QByteArray expected = file.readAll();
    EXPECT_EQ(expected.size(), actual.size()) << name.toStdString();
    EXPECT_TRUE(expected == actual) << "differs from golden file " << name.toStdString() << "\n--- actual:\n"
                                    << actual.left(4000).toStdString();
}

struct ProcessResult {
    int exitCode = -1;
    QByteArray output;
};

inline ProcessResult runTool(const QString& program, const QStringList& arguments)
{
    QProcess process;
    // Error text is merged into the output, so a test that prints the output on failure also shows
    // what the program complained about.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    process.waitForFinished(60000);
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, process.readAll()};
}

// The folder must already exist, and a file of the same name is overwritten. The local QFile
// closes on return, so the bytes are flushed before the caller passes the path to another process.
inline QString writeTemporary(const QString& folder, const QString& name, const QByteArray& data)
{
    const QString path = folder + u'/' + name;
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(data);
    return path;
}

inline QDateTime utc(int year, int month, int day, int hour = 0, int minute = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute), QTimeZone::utc());
}

// Records what the services ask of the user and answers with the scripted path.
struct ScriptedInteraction {
    std::optional<QString> savePath;
    bool opens = true;
    QList<SavePanelRequest> panels;
    QStringList alerts;  // "message | informative text"
    QList<AlertStyle> alertStyles;
    int beeps = 0;
    QList<QUrl> openedUrls;

    // The callbacks capture this object's address and read savePath and opens when called. A test
    // can therefore change the answer between two calls on the same service, but the object must
    // stay in place for as long as the service is used.
    ExportInteraction interaction()
    {
        ExportInteraction result;
        result.runSavePanel = [this](const SavePanelRequest& request) {
            panels.append(request);
            return savePath;
        };
        result.showAlert = [this](AlertStyle style, const QString& message, const QString& text) {
            alertStyles.append(style);
            alerts.append(message + QStringLiteral(" | ") + text);
        };
        result.beep = [this] { ++beeps; };
        result.openUrl = [this](const QUrl& url) {
            openedUrls.append(url);
            return opens;
        };
        return result;
    }
};

inline MultiSourceDraft sampleDraft()
{
    MultiSourceDraft draft;
    draft.id = QUuid(QStringLiteral("{6A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D}"));
    draft.scope = {QStringLiteral("project"), QStringLiteral("Apollo")};
    draft.draftTemplate = MultiSourceDraftTemplate::statusReport;
    draft.title = QStringLiteral("Apollo — Status Report: Q1 \"Plan\" & <Budget> 'v2'");
    // The body gathers awkward Markdown: leading blank lines, inline markup, both list bullets, a
    // tab, a CRLF ending, and two lines CommonMark does not count as headings (seven signs, and no
    // space after the sign).
    draft.body = QStringLiteral(
        "\n\n# Apollo status\n"
        "## Executive Summary\n"
        "The team shipped **two** releases; see [the plan](https://x.test/plan).\n"
        "\n"
        "## Open Action Items\n"
        "- [ ] Send the budget — Dana\n"
        "* [x] Book the venue\n"
        "1. Review snake_case names\n"
        "> Quoted line<br/>second half\n"
        "\ttabbed\tline\r\n"
        "####### Seven\n"
        "#Tags");
    draft.sourceMeetingTitles = {QStringLiteral("Kickoff (Mar 2, 2026)"), QStringLiteral("Design notes")};
    draft.generatedAt = utc(2026, 3, 14, 15, 5);
    return draft;
}

}  // namespace tanvo::test
