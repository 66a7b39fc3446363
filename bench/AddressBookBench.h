#pragma once

// What the address-book benchmarks share: vCard cards of generated people (name, e-mail address,
// phone, company and identifier each, some 200 bytes a card), and the application's store in a
// private home with cloud sync off, installed as the shared store and settings while it lives.

#include "platform/UserDefaults.h"
#include "store/DataController.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <algorithm>

namespace tanvo::bench {

// The cards of the people numbered `first` to `first + count - 1`.
inline QByteArray addressBookCards(int first, int count)
{
    QByteArray text;
    for (int i = first; i < first + count; ++i) {
        const QByteArray number = QByteArray::number(i);
        text += "BEGIN:VCARD\r\nVERSION:3.0\r\nUID:urn:uuid:person-" + number + "\r\nN:Person " + number + ";Given;;;\r\nFN:Given Person "
                + number + "\r\nEMAIL;TYPE=work:given.person" + number + "@example.com\r\nTEL;TYPE=cell:+1 555 " + number
                + "\r\nORG:Company " + QByteArray::number(i % 997) + "\r\nEND:VCARD\r\n";
    }
    return text;
}

// A vCard file at `path` of the people numbered 0 to `people` - 1, written a part at a time.
inline void writeAddressBook(const QString& path, int people)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    for (int first = 0; first < people; first += 10'000)
        file.write(addressBookCards(first, std::min(10'000, people - first)));
}

// "Mosswick.store" and "defaults.sqlite" in `home`.
struct BenchStore {
    UserDefaults defaults;
    DataController store;

    explicit BenchStore(const QString& home)
        : defaults(home + QStringLiteral("/defaults.sqlite")),
          store(home + QStringLiteral("/Mosswick.store"), applicationStoreSchema(), withoutSync(defaults))
    {
        UserDefaults::setStandardForTesting(&defaults);
        DataController::setSharedForTesting(&store);
    }
    ~BenchStore()
    {
        DataController::setSharedForTesting(nullptr);
        UserDefaults::setStandardForTesting(nullptr);
    }
    BenchStore(const BenchStore&) = delete;
    BenchStore& operator=(const BenchStore&) = delete;

private:
    static UserDefaults& withoutSync(UserDefaults& settings)
    {
        settings.setValue(QString::fromLatin1(DataController::syncEnabledKey), false);
        return settings;
    }
};

}  // namespace tanvo::bench
