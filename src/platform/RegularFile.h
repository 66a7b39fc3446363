#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>

#include <memory>
#include <optional>

namespace tanvo {

// A file of a folder the user picked, opened for reading only when it is a regular file, and
// read no further than a bound. Such a folder may hold anything: a link to a named pipe (whose
// open waits for a writer that never comes), to /dev/zero or /dev/urandom (which never end), a
// link that leads in a loop, a file growing without end. None of them may hold the thread that
// reads, nor fill its memory: their reader names them to the user instead.
//
// Opening asks what the path is without opening it (a link is followed to what it names, which
// asking never opens), opens a regular file without waiting (O_NONBLOCK, so a file swapped for
// a pipe meanwhile cannot block either), and asks the open file once more what it is. Reads
// stop at the bound: a file that held more than the bound when it was opened is refused, and
// one that grows past it while read ends there, with `isOverLimit` set.
//
// A sequential device; usable from any thread (one thread per object).
class RegularFile : public QIODevice {
public:
    enum class Refusal {
        missing,      // nothing is there (or a link names nothing)
        linkLoop,     // its links lead round in a loop
        folder,
        namedPipe,
        device,       // a character or block device (/dev/zero, /dev/urandom, a disk)
        socket,
        notRegular,   // anything else that is no regular file
        tooLarge,     // it holds more than the bound
        unreadable,   // the system refused to open or read it (its reason in `description`)
    };
    struct Failure {
        Refusal refusal;
        // Why, in the user's words, as a clause to follow the file's name: "it is a named pipe,
        // not a file", "it holds 1.5 GB, more than the 1 GB such a file may hold".
        QString description;
    };

    // Opens `path` for reading when it is a regular file of at most `maximumBytes`; else none,
    // with why in `failure` when given.
    static std::unique_ptr<RegularFile> open(const QString& path, qint64 maximumBytes, Failure* failure = nullptr);
    // The whole of a regular file of at most `maximumBytes`, or none with why in `failure`.
    static std::optional<QByteArray> readAll(const QString& path, qint64 maximumBytes, Failure* failure = nullptr);
    // The clause of `tooLarge` for a file of `bytes` over `maximumBytes` (for a reader that
    // stops at the bound itself).
    static QString tooLargeDescription(qint64 bytes, qint64 maximumBytes);

    ~RegularFile() override;

    // The file's size when it was opened.
    qint64 openedSize() const { return m_openedSize; }
    // Whether the file held more than the bound by the time reading reached it: what was read
    // ends at the bound.
    bool isOverLimit() const { return m_isOverLimit; }
    qint64 maximumBytes() const { return m_maximumBytes; }
    // Whether a read failed (its reason in `errorString`); reading then gives nothing more.
    bool hasFailed() const { return m_hasFailed; }

    bool isSequential() const override { return true; }
    void close() override;

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 maxSize) override;

private:
    RegularFile(int descriptor, qint64 openedSize, qint64 maximumBytes);

    int m_descriptor = -1;
    qint64 m_openedSize = 0;
    qint64 m_maximumBytes = 0;
    qint64 m_bytesRead = 0;
    bool m_isOverLimit = false;
    bool m_hasFailed = false;
};

}  // namespace tanvo
