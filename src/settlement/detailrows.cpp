/*
 * Reads a settlement's detail rows, pairs the entry window's lines with saved rows, and turns two
 * states of the rows into per-invoice share changes. All three work on SettlementDetail, whose
 * references come from one column per invoice kind.
 */
#include "detailrows.h"

#include "textforms.h"

#include <QMap>

namespace DetailRows {

// Detail columns follow the fixed four in invoiceKinds order, so field 4 + i is kind i; a null
// shop leaves shopId empty.
QList<SettlementDetail> read(Connection &c, qint16 companyId, qint32 settlementId)
{
    QStringList columns;
    for (const InvoiceKindInfo &k : invoiceKinds())
        columns << QLatin1String(k.detailColumn);
    RecordSet rs = c.openRecordSet(
        QStringLiteral("select csdetailid, shopid, invoiceamount, settlementamount, %1 "
                       "from CustomerSettlementDetail where CSID = ? and CompanyID = ? "
                       "order by csdetailid")
            .arg(columns.join(QStringLiteral(", "))),
        {settlementId, companyId});
    QList<SettlementDetail> rows;
    for (; !rs.eof(); rs.moveNext()) {
        SettlementDetail d;
        d.detailId = qint16(rs.field(0).toInt());
        if (!rs.field(1).isNull())
            d.shopId = rs.field(1).toInt();
        d.invoiceAmount = TextForms::toMoney(rs.field(2));
        d.settlementAmount = TextForms::toMoney(rs.field(3));
        for (int i = 0; i < int(invoiceKinds().size()); ++i)
            if (!rs.field(4 + i).isNull())
                d.references.append({invoiceKinds()[i].kind, rs.field(4 + i).toInt()});
        rows << d;
    }
    return rows;
}

// First come, first served: each saved row is taken at most once, head-office kinds match shop 0,
// and a saved null shop counts as 0. Lines A, A against saved rows A, B, A give 0 and 2.
QList<qsizetype> shownRows(const QList<InvoiceLine> &lines, const QList<SettlementDetail> &saved)
{
    QList<bool> taken(saved.size(), false);
    QList<qsizetype> shown(lines.size(), -1);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const auto kind = lines[i].kind();
        if (!kind)
            continue;
        const QPair<InvoiceKind, qint32> reference(*kind, lines[i].invoiceId);
        const qint32 shop = invoiceKindInfo(*kind).headOffice ? 0 : lines[i].shopId;
        for (qsizetype j = 0; j < saved.size(); ++j)
            if (!taken[j] && saved[j].shopId.value_or(0) == shop &&
                saved[j].references.contains(reference)) {
                taken[j] = true;
                shown[i] = j;
                break;
            }
    }
    return shown;
}

QList<ShareChange> changes(
    const QList<SettlementDetail> &before, const QList<SettlementDetail> &after)
{
    // In the order the rows name the invoices, the new rows first.
    QList<ShareChange> all;
    QMap<InvoiceRef, qsizetype> at;
    // side picks which total the lambda adds into. after runs first, so the new rows' invoices
    // come first; a row naming several invoices adds its amount to each of them.
    auto add = [&](const QList<SettlementDetail> &rows, Money ShareChange::*side) {
        for (const SettlementDetail &d : rows)
            for (const InvoiceRef &i : d.invoices()) {
                auto it = at.constFind(i);
                if (it == at.constEnd()) {
                    it = at.insert(i, all.size());
                    all.append(ShareChange {i, {}, {}});
                }
                all[*it].*side += d.settlementAmount;
            }
    };
    add(after, &ShareChange::after);
    add(before, &ShareChange::before);
    QList<ShareChange> out;
    // Unchanged shares are dropped: before A 50 against after A 50 and B 20 leaves only B, from a
    // default before to 20.
    for (const ShareChange &c : all)
        if (c.before != c.after)
            out << c;
    return out;
}

} // namespace DetailRows
