#pragma once

#include "invoiceline.h"

#include <QList>
#include <QObject>
#include <numeric>

// The invoice lines of a settlement being composed, with a tick per line, in
// the order the list shows them. Whoever shows them follows the signals;
// whoever changes them goes through these members.
class SettlementLines : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    const QList<InvoiceLine> &rows() const { return m_rows; }
    const QList<bool> &ticks() const { return m_ticks; }
    int size() const { return int(m_rows.size()); }
    bool isEmpty() const { return m_rows.isEmpty(); }
    bool ticked(int row) const { return m_ticks.value(row); }

    void clear();
    void append(QList<InvoiceLine> rows);
    // Changes the lines in place (amounts, not their number or order).
    template <typename F> void update(F &&change)
    {
        change(m_rows);
        emitAllChanged();
    }
    void setSettleAmount(int row, Money amount);
    void setTicked(int row, bool ticked);
    void clearTicks();
    // Stable sort by a key derived from each line; ticks travel with their lines.
    template <typename Key> void sortBy(bool descending, Key key);

signals:
    void aboutToReset();
    void reset();
    void aboutToAppend(int first, int last);
    void appended();
    // Lines first to last changed in place.
    void changed(int first, int last);

private:
    void emitAllChanged();
    void reorder(const QList<int> &order);

    QList<InvoiceLine> m_rows;
    QList<bool> m_ticks;
};

template <typename Key> void SettlementLines::sortBy(bool descending, Key key)
{
    QList<int> order(m_rows.size());
    std::iota(order.begin(), order.end(), 0);
    QList<decltype(key(InvoiceLine()))> keys;
    keys.reserve(m_rows.size());
    for (const InvoiceLine &r : m_rows)
        keys.append(key(r));
    std::stable_sort(order.begin(), order.end(),
        [&](int a, int b) { return descending ? keys[b] < keys[a] : keys[a] < keys[b]; });
    reorder(order);
}
