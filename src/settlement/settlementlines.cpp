/*
 * Keeps the invoice lines and a parallel list of ticks, one per line, and tells whoever shows them
 * of each change: clear and reorder swap the lists between aboutToReset and reset, append
 * announces the new rows' range first, and edits to one row or to all rows emit changed.
 */
#include "settlementlines.h"

void SettlementLines::clear()
{
    emit aboutToReset();
    m_rows.clear();
    m_ticks.clear();
    emit reset();
}

void SettlementLines::append(QList<InvoiceLine> rows)
{
    if (rows.isEmpty())
        return;
    const int first = int(m_rows.size());
    emit aboutToAppend(first, first + int(rows.size()) - 1);
    if (m_rows.isEmpty())
        m_rows = std::move(rows);
    else
        m_rows.append(std::move(rows));
    // New lines come unticked, so the ticks stay exactly as long as the lines.
    m_ticks.resize(m_rows.size(), false);
    emit appended();
}

void SettlementLines::setSettleAmount(int row, Money amount)
{
    if (row < 0 || row >= m_rows.size())
        return;
    m_rows[row].settleAmount = amount;
    emit changed(row, row);
}

void SettlementLines::setTicked(int row, bool ticked)
{
    // Setting a tick to the value it already has emits nothing.
    if (row < 0 || row >= m_ticks.size() || m_ticks[row] == ticked)
        return;
    m_ticks[row] = ticked;
    emit changed(row, row);
}

void SettlementLines::clearTicks()
{
    m_ticks.fill(false);
    emitAllChanged();
}

void SettlementLines::reorder(const QList<int> &order)
{
    QList<InvoiceLine> rows;
    QList<bool> ticks;
    rows.reserve(m_rows.size());
    ticks.reserve(m_rows.size());
    for (int i : order) {
        rows.append(std::move(m_rows[i]));
        ticks.append(m_ticks[i]);
    }
    emit aboutToReset();
    m_rows = std::move(rows);
    m_ticks = std::move(ticks);
    emit reset();
}

void SettlementLines::emitAllChanged()
{
    if (!m_rows.isEmpty())
        emit changed(0, int(m_rows.size()) - 1);
}
