#include "integrations/CalendarFileReader.h"

#include "integrations/IcsParser.h"

#include "platform/RegularFile.h"

#include <QLocale>

#include <algorithm>

namespace tanvo::CalendarFileReader {

namespace {

// "1 MB", "64 MB", "1 GB"; smaller bounds (of tests) in kilobytes or bytes.
QString sizeText(qsizetype bytes)
{
    if (bytes >= (1 << 30) && bytes % (1 << 30) == 0)
        return QLocale().toString(bytes >> 30) + QStringLiteral(" GB");
    if (bytes >= (1 << 20) && bytes % (1 << 20) == 0)
        return QLocale().toString(bytes >> 20) + QStringLiteral(" MB");
    if (bytes >= 1024 && bytes % 1024 == 0)
        return QLocale().toString(bytes >> 10) + QStringLiteral(" KB");
    return QLocale().toString(bytes) + QStringLiteral(" bytes");
}

class Reader {
public:
    Reader(const QString& name, qsizetype maximumLine, qsizetype maximumFile)
        : m_name(name), m_maximumLine(maximumLine), m_maximumFile(maximumFile)
    {
    }

    // Takes the next bytes of the file; false once nothing more is wanted.
    bool feed(QByteArrayView bytes)
    {
        qsizetype at = 0;
        if (!m_hasStarted) {
            m_hasStarted = true;
            // A byte-order mark is no part of the first line (Notepad and .NET writers put one).
            if (bytes.startsWith("\xEF\xBB\xBF"))
                at = 3;
            // The first piece is the first megabyte of the file: what its line ends are tells
            // how the file ends its lines (the parser reckons it the same way).
            m_lineEnds = IcsParser::lineEnds(bytes.first(std::min(bytes.size(), IcsParser::lineEndSampleBytes)));
        }
        while (at < bytes.size() && !m_isFull) {
            if (m_afterCarriageReturn) {
                // The line feed of a carriage return and line feed ends no second line; without
                // one, the file's lines end in carriage returns alone.
                m_afterCarriageReturn = false;
                if (m_lineEnds == LineEnds::undecided)
                    m_lineEnds = bytes[at] == '\n' ? LineEnds::lineFeed : LineEnds::carriageReturn;
                if (bytes[at] == '\n') {
                    append(bytes.sliced(at, 1));
                    ++at;
                    continue;
                }
            }
            if (m_atLineStart) {
                ++m_physicalLine;
                // A line that begins with a blank continues the content line above (a fold).
                if (bytes[at] != ' ' && bytes[at] != '\t') {
                    finishContentLine();
                    if (m_isFull)
                        break;
                    startContentLine();
                }
                m_atLineStart = false;
            }
            const qsizetype lineEnd = nextLineEnd(bytes, at);
            if (lineEnd >= 0 && bytes[lineEnd] == '\n' && m_lineEnds == LineEnds::undecided)
                m_lineEnds = LineEnds::lineFeed;
            const qsizetype end = lineEnd < 0 ? bytes.size() : lineEnd + 1;
            append(bytes.sliced(at, end - at));
            at = end;
            m_atLineStart = lineEnd >= 0;
            m_afterCarriageReturn = lineEnd >= 0 && bytes[lineEnd] == '\r';
        }
        return !m_isFull;
    }

    CalendarFileText finish()
    {
        if (!m_isFull)
            finishContentLine();
        CalendarFileText result;
        result.text = std::move(m_kept);
        if (!m_skipped.isEmpty()) {
            QStringList examples;
            for (const auto& [property, line] : m_skipped.first(std::min<qsizetype>(3, m_skipped.size())))
                examples.append(QStringLiteral("%1 at line %2").arg(property.isEmpty() ? QStringLiteral("a property") : property).arg(line));
            if (m_skipped.size() > 3)
                examples.append(QStringLiteral("…"));
            const QString what = m_skipped.size() == 1
                                     ? QStringLiteral("a line longer than %1 was skipped").arg(sizeText(m_maximumLine))
                                     : QStringLiteral("%1 lines longer than %2 were skipped").arg(m_skipped.size()).arg(sizeText(m_maximumLine));
            result.notices.append(QStringLiteral("%1: %2 (%3).").arg(m_name, what, examples.join(QStringLiteral(", "))));
        }
        if (m_isFull)
            result.notices.append(QStringLiteral("%1: only its first %2 were read; the events after them were skipped.")
                                      .arg(m_name, sizeText(m_maximumFile)));
        return result;
    }

private:
    // Where the line that `at` is in ends: at a line feed, or at a carriage return while the
    // file may end its lines so (until its first line end says otherwise); -1 past the bytes.
    qsizetype nextLineEnd(QByteArrayView bytes, qsizetype at) const
    {
        if (m_lineEnds == LineEnds::lineFeed)
            return bytes.indexOf('\n', at);
        for (qsizetype i = at; i < bytes.size(); ++i)
            if (bytes[i] == '\n' || bytes[i] == '\r')
                return i;
        return -1;
    }

    void startContentLine()
    {
        m_line.clear();
        m_lineBytes = 0;
        m_head.clear();
        m_isDropped = false;
        m_lineStart = m_physicalLine;
        m_hasLine = true;
    }

    void append(QByteArrayView bytes)
    {
        if (!m_hasLine)
            startContentLine();  // a file that begins with a fold
        if (m_head.size() < 64)
            m_head += bytes.first(std::min<qsizetype>(bytes.size(), 64 - m_head.size()));
        m_lineBytes += bytes.size();
        if (m_isDropped)
            return;
        if (m_lineBytes > m_maximumLine) {
            m_isDropped = true;
            m_line.clear();
            m_line.squeeze();
            return;
        }
        m_line += bytes;
    }

    void finishContentLine()
    {
        if (!m_hasLine)
            return;
        m_hasLine = false;
        if (m_isDropped) {
            // The property's name, as far as it goes: up to its parameters or its value.
            qsizetype nameEnd = 0;
            while (nameEnd < m_head.size() && m_head[nameEnd] != ';' && m_head[nameEnd] != ':' && m_head[nameEnd] != '\r'
                   && m_head[nameEnd] != '\n')
                ++nameEnd;
            m_skipped.append({QString::fromUtf8(m_head.first(nameEnd)).trimmed(), m_lineStart});
            return;
        }
        if (m_kept.size() + m_line.size() > m_maximumFile) {
            // Cut after the last whole component, and close what was open there.
            m_kept.truncate(m_safeLength);
            for (auto name = m_safeOpen.crbegin(); name != m_safeOpen.crend(); ++name)
                m_kept += "END:" + *name + "\r\n";
            m_isFull = true;
            return;
        }
        m_kept += m_line;
        if (m_line.size() < 256) {
            const QByteArray line = m_line.trimmed().toUpper();
            if (line.startsWith("BEGIN:"))
                m_open.append(line.mid(6));
            else if (line.startsWith("END:") && !m_open.isEmpty())
                m_open.removeLast();
        }
        if (m_open.size() <= 1) {
            m_safeLength = m_kept.size();
            m_safeOpen = m_open;
        }
    }

    QString m_name;
    qsizetype m_maximumLine;
    qsizetype m_maximumFile;

    bool m_hasStarted = false;
    bool m_atLineStart = true;
    // How the file ends its lines (IcsParser::lineEnds), told by its first megabyte; while that
    // holds no line end, by its first line end: a carriage return alone, or a line feed (after a
    // carriage return or not), where a carriage return inside a line is text.
    using LineEnds = IcsParser::LineEnds;
    LineEnds m_lineEnds = LineEnds::undecided;
    bool m_afterCarriageReturn = false;
    int m_physicalLine = 0;
    // The content line being read: its bytes (none once it is too long), its length and start.
    bool m_hasLine = false;
    QByteArray m_line;
    qsizetype m_lineBytes = 0;
    QByteArray m_head;
    bool m_isDropped = false;
    int m_lineStart = 0;

    QByteArray m_kept;
    QList<QByteArray> m_open;
    qsizetype m_safeLength = 0;
    QList<QByteArray> m_safeOpen;
    bool m_isFull = false;
    QList<std::pair<QString, int>> m_skipped;
};

}  // namespace

CalendarFileText read(QIODevice& input, const QString& name, qsizetype maximumLine, qsizetype maximumFile)
{
    Reader reader(name, maximumLine, maximumFile);
    QByteArray piece;
    while (!(piece = input.read(1 << 20)).isEmpty()) {
        if (!reader.feed(piece))
            break;
    }
    return reader.finish();
}

QString unreadNotice(const QString& name, const QString& reason)
{
    return QStringLiteral("Couldn't read %1: %2, so none of its events can be shown.").arg(name, reason);
}

CalendarFileText read(const QString& path, const QString& name, qsizetype maximumRead)
{
    RegularFile::Failure failure{RegularFile::Refusal::unreadable, {}};
    const std::unique_ptr<RegularFile> file = RegularFile::open(path, maximumRead, &failure);
    if (!file) {
        CalendarFileText unread;
        unread.wasOpened = false;
        unread.notices.append(unreadNotice(name, failure.description));
        return unread;
    }
    CalendarFileText result = read(*file, name);
    if (file->hasFailed())
        result.notices.append(QStringLiteral("%1: it could not be read to its end (%2), so the events after that are missing.")
                                  .arg(name, file->errorString()));
    else if (file->isOverLimit())
        result.notices.append(QStringLiteral("%1: it grew past the %2 a calendar file may hold while it was read; only its first %2 "
                                             "were read, so the events after them are missing.")
                                  .arg(name, sizeText(maximumRead)));
    return result;
}

}  // namespace tanvo::CalendarFileReader
