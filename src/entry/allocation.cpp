/*
 * Spreads a source amount over invoice rows by rewriting each row's Settle Amount text, and sums
 * those texts back. Comparisons and sums use the leading-number reading, so a text such as "abc"
 * counts as 0. An amount moved into a row must read as a whole number, or RuntimeError 13 ("Type
 * mismatch") is thrown.
 */
#include "allocation.h"

#include "connection.h"
#include "textforms.h"

using TextForms::read;

namespace Allocation {

namespace {
Money convertOrThrow(const QString &text)
{
    const auto value = TextForms::convert(text);
    if (!value)
        throw RuntimeError(13, QStringLiteral("DiviDozori"), QStringLiteral("Type mismatch"));
    return *value;
}

const QString Zero = QStringLiteral("0.00");
} // namespace

Money settlementSum(const QList<InvoiceRow> &rows)
{
    // Each cell is read as a leading number, so a cell with no number adds nothing rather than
    // failing.
    Money total;
    for (const InvoiceRow &r : rows)
        total += read(r.settleAmount);
    return total;
}

void clearSettled(QList<InvoiceRow> &rows)
{
    for (InvoiceRow &r : rows)
        r.settleAmount = Zero;
}

// Example: source "250", invoices "100" then "200". The first invoice takes "100" and leaves 150.
// For the second, 200 >= 150, so it takes "150.00" and the loop stops. Rows after the stopping row
// keep whatever Settle Amount they had.
void pourFromTop(QList<InvoiceRow> &rows, const QString &sourceAmount)
{
    Money remaining = read(sourceAmount);
    for (InvoiceRow &r : rows) {
        // The comparison reads the leading number; taking the amount needs the
        // whole text to be one. Where it is, both readings agree.
        const auto whole = TextForms::convert(r.invoiceAmount);
        if ((whole ? *whole : read(r.invoiceAmount)) >= remaining) {
            r.settleAmount = TextForms::amount(remaining);
            return;
        }
        r.settleAmount = r.invoiceAmount;
        // An invoice amount that is not wholly a number throws here, so the subtraction below only
        // runs with a value.
        if (!whole)
            convertOrThrow(r.invoiceAmount);
        remaining -= *whole;
    }
}

Money rebalance(QList<InvoiceRow> &rows, const QList<bool> &ticked, int changedRow,
                const QString &sourceAmount)
{
    const Money source = read(sourceAmount);
    const InvoiceRow changed = rows.value(changedRow);
    for (qsizetype i = 0; i < rows.size(); ++i) {
        InvoiceRow &r = rows[i];
        // Each ticked row of the changed invoice restarts from scratch. It takes its full invoice
        // amount when the source covers it, and "0.00" otherwise.
        if (ticked.value(i) && r.sameInvoice(changed))
            r.settleAmount = source >= read(r.invoiceAmount) ? r.invoiceAmount : Zero;
    }
    Money total;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        InvoiceRow &r = rows[i];
        if (!ticked.value(i)) {
            r.settleAmount = Zero;
            continue;
        }
        // Example: source 300, ticked invoices 100 then 250. The first keeps its 100 and the total
        // becomes 100. For the second, 300 < 350, so it takes "200.00" and the total reaches 300.
        if (source < read(r.invoiceAmount) + total) {
            r.settleAmount = TextForms::amount(source - total);
            total += convertOrThrow(r.settleAmount);
        } else {
            total += read(r.settleAmount);
        }
    }
    return total;
}

} // namespace Allocation
