#pragma once

// Writes of large settings values off the application's thread. A value of a hundred thousand
// entries (every imported meeting's values, every pending notification) takes most of a second to
// convert and store; its owner keeps the value in memory, hands the writer a copy (copies share
// their data until changed) and goes on.
//
// Writes run one at a time on a thread of the writer's own, in the order they were asked for. A
// write of a key asked for while an earlier one of that key still waits replaces it: only the
// latest value of a key is stored. Reads of the settings see a queued value once it is stored;
// its owner answers from its own copy meanwhile. `flush` waits for every queued write; the
// destructor flushes.

#include <QString>
#include <QVariant>

#include <functional>
#include <memory>

namespace tanvo {

class UserDefaults;

class UserDefaultsWriter {
public:
    explicit UserDefaultsWriter(UserDefaults& defaults);
    ~UserDefaultsWriter();
    UserDefaultsWriter(const UserDefaultsWriter&) = delete;
    UserDefaultsWriter& operator=(const UserDefaultsWriter&) = delete;

    // Stores what `make` gives under `key`, on the writer's thread (`make` runs there: it may
    // convert the value, from data it owns or copies). An invalid value removes the key.
    void write(const QString& key, std::function<QVariant()> make);
    // Whether writes are queued or running.
    bool isBusy() const;
    // Waits until every write asked for so far is stored.
    void flush();

private:
    struct State;
    std::shared_ptr<State> m_state;
};

}  // namespace tanvo
