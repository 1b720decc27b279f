#include "settlementwriter.h"

#include "allocation.h"
#include "numbering.h"
#include "session.h"
#include "settling.h"
#include "sources.h"
#include "textforms.h"

#include <QMap>
#include <set>
#include <tuple>

namespace {

QVariant money(Money m)
{
    return QVariant::fromValue(m);
}

// The kinds whose invoices keep a settled amount, in the kind table's order.
QList<InvoiceKind> adjustedKinds()
{
    QList<InvoiceKind> kinds;
    for (const InvoiceKindInfo &k : invoiceKinds())
        if (k.settledTable)
            kinds << k.kind;
    return kinds;
}

// Adds to the settled amounts of one kind's invoices, for a batch of rows:
// each row is (taken off, added, invoice id, shop id).
QString adjustStatement(const InvoiceKindInfo &k, int rows)
{
    QStringList values;
    for (int i = 0; i < rows; ++i)
        values << QStringLiteral(
            "(cast(? as numeric), cast(? as numeric), cast(? as integer), cast(? as integer))");
    // Rounded to the stored scale so running totals never drift; an empty
    // settled amount counts as zero instead of swallowing the change.
    return QStringLiteral("update %1 set %2 = round(coalesce(%2, 0) - v.column1 + v.column2, 4) "
                          "from (values %5) as v where %3 = v.column3 and %4 = v.column4")
        .arg(QLatin1String(k.settledTable), QLatin1String(k.settledColumn),
            QLatin1String(k.idColumn), QLatin1String(k.shopColumn),
            values.join(QStringLiteral(", ")));
}

} // namespace

void SettlementWriter::save(SettlementDraft &draft, const AuditRecord &audit)
{
    checkNothingNegative(draft);
    Transaction transaction(m_c);
    inRoutine("cmdOk_Click ", [&] {
        // One save per company at a time.
        const BoundQuery lock = m_c.dialect().lockCompany(InterfaceId, draft.companyId);
        if (!lock.sql.isEmpty())
            m_c.scalar(lock.sql, lock.params);
        checkUnchangedSinceOpened(draft);
    });
    if (!draft.edit)
        UpdateSettlementHeader(draft);
    CustomerSettleSave(draft);
    UpdateSettlementDetail(draft);
    inRoutine("cmdOk_Click ", [&] {
        checkSourceNotOverspent(draft);
        checkInvoicesNotOverSettled(draft);
        if (draft.edit) {
            if (draft.sessionDepartment != 0)
                m_c.execute(QStringLiteral("update CustomerSettlementHeader set updatetime = %1 "
                                           "where csid = ? and companyid = ?")
                                .arg(m_c.dialect().localTimestamp()),
                    {draft.settlementId, draft.companyId});
            else if (draft.departmentChosen)
                m_c.execute(QStringLiteral("update CustomerSettlementHeader set updatetime = %1, "
                                           "DepartmentID = ? where csid = ? and companyid = ?")
                                .arg(m_c.dialect().localTimestamp()),
                    {*draft.departmentChosen, draft.settlementId, draft.companyId});
        }
        writeAudit(m_c, audit, draft.settlementId, draft.settlementNo, draft.mode);
        transaction.commit();
    });
}

void SettlementWriter::UpdateSettlementHeader(SettlementDraft &draft)
{
    inRoutine("UpdateSettlementHeader", [&] {
        draft.settlementId =
            m_c.scalar(
                   QStringLiteral("select coalesce(max(CSID), 0) + 1 from CustomerSettlementHeader "
                                  "where companyid = ?"),
                   {draft.companyId})
                .toInt();
        inRoutine("GenerateSettlementNo", [&] {
            draft.settlementNo = Numbering::GenerateSettlementNo(m_c,
                {draft.companyId, draft.financialYear, draft.departmentChosen.value_or(0),
                    draft.sessionDepartment});
        });
        const QString column = QLatin1String(sourceKindInfo(draft.kind).column);
        m_c.execute(
            QStringLiteral(
                "insert into CustomerSettlementHeader (companyid, CSID, CSNO, CSDate, CustomerID, "
                "departmentid, shopid, %1, Cancelled, financialid) "
                "values (?, ?, ?, ?, ?, ?, ?, ?, 0, ?)")
                .arg(column),
            {draft.companyId, draft.settlementId, draft.settlementNo, draft.date, draft.customerId,
                draft.departmentChosen ? QVariant(*draft.departmentChosen) : QVariant(),
                draft.shopId ? QVariant(*draft.shopId) : QVariant(), draft.documentId,
                draft.financialYear});
    });
}

void SettlementWriter::CustomerSettleSave(const SettlementDraft &draft)
{
    inRoutine("CustomerSettleSave", [&] {
        struct Change {
            Money old, added;
        };
        // Per kind, per (invoice, shop): what this save takes off and adds.
        QMap<int, QMap<QPair<int, int>, Change>> changes;
        QMap<QPair<int, QPair<int, int>>, Money> saved; // what the settlement held when last saved
        if (draft.edit) {
            const QList<InvoiceKind> adjusted = adjustedKinds();
            QStringList columns;
            for (InvoiceKind k : adjusted)
                columns << QLatin1String(invoiceKindInfo(k).detailColumn);
            RecordSet rs = m_c.openRecordSet(
                QStringLiteral("select shopid, settlementamount, %1 from CustomerSettlementDetail "
                               "where companyid = ? and CSID = ?")
                    .arg(columns.join(QStringLiteral(", "))),
                {draft.companyId, draft.settlementId});
            for (; !rs.eof(); rs.moveNext())
                for (int i = 0; i < adjusted.size(); ++i) {
                    const QVariant id = rs.field(2 + i);
                    if (id.isNull())
                        continue;
                    saved[{int(adjusted[i]), {id.toInt(), rs.field(0).toInt()}}] +=
                        TextForms::toMoney(rs.field(1));
                    break;
                }
        }
        for (const InvoiceLine &row : draft.rows) {
            const Money settle = row.settleAmount;
            if (settle.isZero())
                continue;
            const auto kind = row.kind();
            if (!kind || !invoiceKindInfo(*kind).settledTable)
                continue;
            const QPair<int, int> key {row.invoiceId, row.shopId};
            Change &change = changes[int(*kind)][key];
            // An invoice listed twice gives back its old amount once.
            change.old += saved.take({int(*kind), key});
            change.added += settle;
        }
        // An invoice set to zero, or no longer listed, gives back what this
        // settlement had taken from it.
        for (auto it = saved.cbegin(); it != saved.cend(); ++it)
            changes[it.key().first][it.key().second].old += it.value();

        for (InvoiceKind kind : adjustedKinds()) {
            const auto &byInvoice = changes.value(int(kind));
            const InvoiceKindInfo &k = invoiceKindInfo(kind);
            QVariantList values;
            int pending = 0;
            auto flush = [&] {
                if (pending > 0)
                    m_c.execute(adjustStatement(k, pending), values);
                values.clear();
                pending = 0;
            };
            for (auto it = byInvoice.cbegin(); it != byInvoice.cend(); ++it) {
                values << money(it.value().old) << money(it.value().added) << it.key().first
                       << it.key().second;
                if (++pending == m_batchRows)
                    flush();
            }
            flush();
        }
    });
}

void SettlementWriter::UpdateSettlementDetail(const SettlementDraft &draft)
{
    inRoutine("UpdateSettlementDetail", [&] {
        if (draft.edit)
            m_c.execute(
                QStringLiteral(
                    "delete from CustomerSettlementDetail where companyid = ? and CSID = ?"),
                {draft.companyId, draft.settlementId});
        // Lines are numbered in list order, then written a kind at a time, so
        // each statement names only the one reference column its rows fill.
        QMap<int, QList<SettlementDetail>> byKind; // -1: a code outside the table
        qint16 line = 1;
        for (const InvoiceLine &row : draft.rows) {
            const auto detail = detailFromLine(row, draft.companyId, draft.settlementId, line);
            if (!detail)
                continue;
            byKind[detail->kind ? int(*detail->kind) : -1].append(*detail);
            ++line;
        }
        for (auto group = byKind.cbegin(); group != byKind.cend(); ++group) {
            const bool known = group.key() >= 0;
            const QString insert = known
                ? QStringLiteral("insert into CustomerSettlementDetail (companyid, CSID, "
                                 "CSDetailID, %1, shopid, "
                                 "Invoiceamount, Settlementamount) values ")
                      .arg(QLatin1String(invoiceKindInfo(InvoiceKind(group.key())).detailColumn))
                : QStringLiteral(
                      "insert into CustomerSettlementDetail (companyid, CSID, CSDetailID, "
                      "Invoiceamount, Settlementamount) values ");
            const QString rowMarks =
                known ? QStringLiteral("(?, ?, ?, ?, ?, ?, ?)") : QStringLiteral("(?, ?, ?, ?, ?)");
            QVariantList values;
            int pending = 0;
            auto flush = [&] {
                if (pending == 0)
                    return;
                QStringList marks;
                for (int i = 0; i < pending; ++i)
                    marks << rowMarks;
                m_c.execute(insert + marks.join(QStringLiteral(", ")), values);
                values.clear();
                pending = 0;
            };
            for (const SettlementDetail &d : group.value()) {
                values << d.companyId << d.csid << d.csDetailId;
                if (known)
                    values << d.invoiceId << *d.shopId;
                values << money(d.invoiceAmount) << money(d.settlementAmount);
                if (++pending == m_batchRows)
                    flush();
            }
            flush();
        }
    });
}

EditStamp readEditStamp(Connection &c, qint16 companyId, qint32 settlementId)
{
    EditStamp s;
    RecordSet header = c.openRecordSet(QStringLiteral("select cancelled, updatetime from "
                                                      "CustomerSettlementHeader where CSID = ? "
                                                      "and CompanyID = ?"),
        {settlementId, companyId});
    if (!header.eof()) {
        s.cancelled = header.field(0).toInt() != 0;
        s.updateTime = header.field(1).toString();
    }
    header.close();
    // Stamps are to the second; the rows themselves tell two saves of one
    // second apart: a changed amount, a line dropped or moved changes these.
    RecordSet rows = c.openRecordSet(
        QStringLiteral("select count(*), coalesce(sum(settlementamount), 0), "
                       "coalesce(sum(csdetailid * settlementamount), 0) "
                       "from CustomerSettlementDetail where CSID = ? and CompanyID = ?"),
        {settlementId, companyId});
    // As the engine gives them: the same rows read the same way twice.
    for (int i = 0; i < 3; ++i)
        s.detailRows += rows.field(i).toString() + u';';
    return s;
}

void SettlementWriter::checkUnchangedSinceOpened(const SettlementDraft &d)
{
    if (!d.edit)
        return;
    const EditStamp now = readEditStamp(m_c, d.companyId, d.settlementId);
    // A cancelled settlement has given its amounts back: saving over it
    // would take them again.
    if (now.cancelled)
        throw SaveRefusal(QStringLiteral("Settlement %1 was cancelled at another desk after "
                                         "you opened it: nothing was saved.")
                              .arg(d.settlementNo));
    if (d.opened && !(now == *d.opened))
        throw SaveRefusal(QStringLiteral("Settlement %1 was saved at another desk after you "
                                         "opened it: nothing was saved. Close it and open it "
                                         "again to see its amounts.")
                              .arg(d.settlementNo));
}

void SettlementWriter::checkNothingNegative(const SettlementDraft &d) const
{
    for (const InvoiceLine &l : d.rows)
        if (l.settleAmount.isNegative())
            throw SaveRefusal(QStringLiteral("The settle amount of invoice %1 is below zero: "
                                             "nothing was saved.")
                                  .arg(l.invoiceNo));
}

void SettlementWriter::checkSourceNotOverspent(const SettlementDraft &d)
{
    // Read after this save's own rows are written: what is left on the source
    // must not go below zero, whatever other desks saved before us.
    const auto left = Sources::openAmount(
        m_c, d.kind, d.companyId, d.documentId, d.customerId, d.shopId.value_or(0));
    const Money taken = Allocation::settlementSum(d.rows);
    if (!left || !Settling::fits(taken, *left + taken))
        throw SaveRefusal(QStringLiteral("Can not Settle more than receipt amount"));
}

void SettlementWriter::checkInvoicesNotOverSettled(const SettlementDraft &d)
{
    // What this settlement now puts on each invoice.
    QMap<std::tuple<QString, qint32, qint32>, Money> taken;
    QMap<std::tuple<QString, qint32, qint32>, QString> numbers;
    for (const InvoiceLine &l : d.rows) {
        if (l.settleAmount.isZero() || !l.kind())
            continue;
        // Head-office invoices are stored, and listed, under shop 0.
        const qint32 shop = invoiceKindInfo(*l.kind()).headOffice ? 0 : l.shopId;
        const std::tuple<QString, qint32, qint32> key {l.invoiceType, l.invoiceId, shop};
        taken[key] += l.settleAmount;
        numbers[key] = l.invoiceNo;
    }
    if (taken.isEmpty())
        return;
    // Read after this save's rows are written, under the company's lock.
    RecordSet rs =
        m_c.openRecordSet(QStringLiteral("select invoicetype, invoiceid, shopid, invoiceno, "
                                         "openamount from vwcustomeropeninvoices "
                                         "where companyid = ? and customerid = ?"),
            {d.companyId, d.customerId});
    std::set<std::tuple<QString, qint32, qint32>> seen;
    for (; !rs.eof(); rs.moveNext()) {
        const std::tuple<QString, qint32, qint32> key {
            rs.field(0).toString(), rs.field(1).toInt(), rs.field(2).toInt()};
        const auto it = taken.constFind(key);
        if (it == taken.constEnd())
            continue;
        seen.insert(key);
        const Money left = TextForms::toMoney(rs.field(4));
        if (!Settling::fits(*it, left + *it))
            throw SaveRefusal(QStringLiteral(
                "Invoice %1 has only %2 open now: another desk settled it meanwhile. "
                "Nothing was saved; choose the source again to refresh the list.")
                                  .arg(rs.field(3).toString().trimmed(),
                                      TextForms::amount(Settling::open(left + *it))));
    }
    for (auto it = taken.cbegin(); it != taken.cend(); ++it)
        if (!seen.count(it.key()))
            throw SaveRefusal(QStringLiteral("Invoice %1 is no longer open: nothing was saved.")
                                  .arg(numbers.value(it.key())));
}
