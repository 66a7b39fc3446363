#pragma once

// Lists decoded from a record's long JSON texts, kept by field until that field's text changes:
// a list of thousands decodes for tens of milliseconds, and a screen reads it many times (counts,
// rows, digests). Each entry holds the text it was read from (the same shared text, so telling
// it apart costs a pointer comparison while nothing changed) and whether that text decoded.
// Safe to use from several threads at once: a worker may decode and keep a list while the
// record is read on its own thread. A copy of the owner starts with nothing kept.

#include <QHash>
#include <QList>
#include <QString>

#include <memory>
#include <mutex>
#include <optional>

namespace tanvo {

class KeptLists {
public:
    KeptLists() = default;
    KeptLists(const KeptLists&) {}
    KeptLists& operator=(const KeptLists&) { return *this; }

    // The list kept for `field` when it was read from `text`; `decodes` tells whether that text
    // decoded (an undecodable text is kept as the empty list).
    template <typename T>
    std::optional<QList<T>> find(int field, const QString& text, bool* decodes = nullptr) const
    {
        const std::lock_guard lock(m_mutex);
        const auto kept = m_byField.constFind(field);
        if (kept == m_byField.cend() || kept->text != text)
            return std::nullopt;
        if (decodes)
            *decodes = kept->decodes;
        return *static_cast<const QList<T>*>(kept->items.get());
    }
    // Whether a list is kept for `field` as read from `text`.
    bool holds(int field, const QString& text) const
    {
        const std::lock_guard lock(m_mutex);
        const auto kept = m_byField.constFind(field);
        return kept != m_byField.cend() && kept->text == text;
    }
    // Keeps `decoded` (none: the text did not decode) as the list of `field` read from `text`.
    template <typename T>
    void keep(int field, const QString& text, const std::optional<QList<T>>& decoded) const
    {
        auto items = std::make_shared<const QList<T>>(decoded.value_or(QList<T>()));
        const std::lock_guard lock(m_mutex);
        m_byField.insert(field, Entry{text, decoded.has_value(), std::move(items)});
    }

private:
    struct Entry {
        QString text;
        bool decodes = false;
        std::shared_ptr<const void> items;  // a QList of the field's record type
    };
    mutable std::mutex m_mutex;
    mutable QHash<int, Entry> m_byField;
};

}  // namespace tanvo
