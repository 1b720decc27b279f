/*
 * Fills in the settleAmount of invoice lines from one source amount, either pouring it down the
 * list or serving only the ticked lines, and sums or clears those amounts.
 */
#include "allocation.h"

#include "settling.h"

namespace Allocation {

Money settlementSum(const QList<InvoiceLine> &lines)
{
    Money total;
    for (const InvoiceLine &l : lines)
        total += l.settleAmount;
    return total;
}

void clearSettled(QList<InvoiceLine> &lines)
{
    for (InvoiceLine &l : lines)
        l.settleAmount = Money();
}

void pourFromTop(QList<InvoiceLine> &lines, Money source)
{
    Money remaining = source;
    for (InvoiceLine &l : lines) {
        // With invoices 100, 50, 80 and a source of 130, the first takes 100, the second meets 30
        // left and takes it, and the third is not touched; a source larger than every line leaves
        // the rest unspent.
        if (l.invoiceAmount >= remaining) {
            // What is left, exactly, so the source is spent to the last unit;
            // a rest below half a cent is no amount to settle.
            l.settleAmount = Settling::isOpen(remaining) ? remaining : Money();
            return;
        }
        l.settleAmount = l.invoiceAmount;
        remaining -= l.invoiceAmount;
    }
}

Money rebalance(QList<InvoiceLine> &lines, const QList<bool> &ticked, int changedLine, Money source)
{
    const InvoiceLine changed = lines.value(changedLine);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        InvoiceLine &l = lines[i];
        // Lines of the changed invoice are reset first: their full amount when the whole source
        // covers it, else zero.
        if (ticked.value(i) && l.sameInvoice(changed))
            l.settleAmount = source >= l.invoiceAmount ? l.invoiceAmount : Money();
    }
    Money total;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        InvoiceLine &l = lines[i];
        if (!ticked.value(i)) {
            l.settleAmount = Money();
            continue;
        }
        // A ticked line that still fits keeps its current amount, and the one that overflows takes
        // what is left: source 120, A settled 100, B 50 gives A 100, B 20, total 120.
        if (source < l.invoiceAmount + total) {
            const Money rest = source - total;
            l.settleAmount = Settling::isOpen(rest) ? rest : Money();
        }
        total += l.settleAmount;
    }
    return total;
}

} // namespace Allocation
