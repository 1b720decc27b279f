#include "cancellation.h"

#include "records.h"
#include "session.h"
#include "settlementwriter.h"

namespace Cancellation {

std::optional<QString> reasonRefusal(QStringView reason)
{
    // Characters as the database counts them: a pair of surrogates is one.
    qsizetype characters = 0;
    for (qsizetype i = 0; i < reason.size(); ++i, ++characters) {
        const QChar c = reason[i];
        if (c.isHighSurrogate() && i + 1 < reason.size() && reason[i + 1].isLowSurrogate()) {
            ++i;
            continue;
        }
        if (c.isSurrogate())
            return QStringLiteral("The reason holds a character that cannot be stored.");
        // A NUL would cut the statement short; tabs and line breaks would not
        // show in the one-line box.
        const QChar::Category kind = c.category();
        if (kind == QChar::Other_Control || kind == QChar::Separator_Line ||
            kind == QChar::Separator_Paragraph)
            return QStringLiteral(
                "The reason cannot hold control characters such as tabs or line breaks.");
    }
    if (characters > MaxReasonLength)
        return QStringLiteral("The reason can hold at most %1 characters.").arg(MaxReasonLength);
    return std::nullopt;
}

Outcome cancel(Connection &c, qint16 companyId, qint32 settlementId, const QString &reason,
    const AuditRecord &audit)
{
    // A cancelled settlement always says why.
    if (reason.trimmed().isEmpty())
        throw SaveRefusal(QStringLiteral("Enter reason for deletion"));
    if (const std::optional<QString> refusal = reasonRefusal(reason))
        throw SaveRefusal(*refusal);
    Transaction transaction(c);
    QString number;
    bool turned = false;
    inRoutine("CmdDelete_Click ", [&] {
        const BoundQuery lock = c.dialect().lockCompany(InterfaceId, companyId);
        if (!lock.sql.isEmpty())
            c.scalar(lock.sql, lock.params);
        // Only the desk that turns the flag from 0 to 1 gives the amounts
        // back; a second desk finds nothing to update.
        turned = c.execute(QStringLiteral("update CustomerSettlementHeader set cancelled = 1, "
                                          "cancelledremarks = ? where CSID = ? and CompanyID = ? "
                                          "and cancelled = 0"),
                     {reason, settlementId, companyId}) > 0;
        if (turned)
            number = c.scalar(QStringLiteral("select CSNO from CustomerSettlementHeader where "
                                             "CSID = ? and CompanyID = ?"),
                          {settlementId, companyId})
                         .toString();
    });
    if (!turned)
        return Outcome::AlreadyCancelled;
    inRoutine("Dividozoriupdate", [&] { Dividozoriupdate(c, companyId, settlementId); });
    inRoutine("CmdDelete_Click ", [&] {
        writeAudit(c, audit, settlementId, number, QStringLiteral("D"));
        transaction.commit();
    });
    return Outcome::Cancelled;
}

void Dividozoriupdate(Connection &c, qint16 companyId, qint32 settlementId)
{
    // One statement per kind that keeps a settled amount, export invoices
    // included; a row carrying several references gives back to each.
    for (const InvoiceKindInfo &k : invoiceKinds()) {
        if (!k.settledTable)
            continue;
        c.execute(
            QStringLiteral(
                "update %1 set %2 = round(coalesce(%2, 0) - v.xamount, 4) "
                "from (select d.%5 as xid, d.shopid as xshop, sum(d.settlementamount) as xamount "
                "from CustomerSettlementHeader h, CustomerSettlementDetail d "
                "where h.csid = ? and h.companyid = ? and h.cancelled = 1 "
                "and d.csid = h.csid and d.companyid = h.companyid and d.%5 is not null "
                "group by d.%5, d.shopid) as v "
                "where %3 = v.xid and %4 = v.xshop")
                .arg(QLatin1String(k.settledTable), QLatin1String(k.settledColumn),
                    QLatin1String(k.idColumn), QLatin1String(k.shopColumn),
                    QLatin1String(k.detailColumn)),
            {settlementId, companyId});
    }
}

} // namespace Cancellation
