#include "historyview.h"

#include "reload.h"
#include "sources.h"
#include "textforms.h"

namespace HistoryView {

std::optional<Settlement> settlement(Connection &c, qint16 companyId, qint32 settlementId)
{
    const std::optional<Reload::Header> h = Reload::header(c, companyId, settlementId);
    if (!h)
        return std::nullopt;
    Settlement s;
    s.id = settlementId;
    s.number = h->settlementNo;
    s.date = h->date;
    s.cancelled = h->cancelled;
    RecordSet rs = c.openRecordSet(
        QStringLiteral("select c.customername, h.cancelledremarks from customersettlementheader h "
                       "left join acustomermaster c on c.companyid = h.companyid "
                       "and c.customerid = h.customerid where h.companyid = ? and h.csid = ?"),
        {companyId, settlementId});
    if (!rs.eof()) {
        s.customer = rs.field(0).toString().trimmed();
        s.cancelReason = rs.field(1).toString().trimmed();
    }
    rs.close();
    if (h->kind) {
        const QString number =
            Sources::documentNumber(c, *h->kind, companyId, h->documentId, h->shopId.value_or(0));
        s.source = (sourceKindName(*h->kind) + u' ' + number).trimmed();
    }
    return s;
}

std::optional<qint32> numbered(
    Connection &c, qint16 companyId, qint16 financialYear, const QString &number)
{
    const QVariant id = c.scalar(QStringLiteral("select csid from customersettlementheader "
                                                "where companyid = ? and financialid = ? "
                                                "and csno = ?"),
        {companyId, financialYear, number.trimmed()});
    if (id.isNull())
        return std::nullopt;
    return id.toInt();
}

QString when(const History::Event &event)
{
    if (event.action == History::Action::Found || !event.at.isValid())
        return QStringLiteral("when history began");
    return TextForms::date(event.at.date()) + u' ' +
        event.at.time().toString(QStringLiteral("HH:mm:ss"));
}

QString status(const Settlement &s)
{
    if (!s.cancelled)
        return QStringLiteral("Live");
    return s.cancelReason.isEmpty() ? QStringLiteral("Cancelled")
                                    : QStringLiteral("Cancelled: ") + s.cancelReason;
}

QString sourceKindName(SourceKind kind)
{
    switch (kind) {
    case SourceKind::AdvanceReceipt: return QStringLiteral("Advance receipt");
    case SourceKind::CreditNote: return QStringLiteral("Credit note");
    case SourceKind::GoodsReturn: return QStringLiteral("Goods return note");
    case SourceKind::SpecialReturn: return QStringLiteral("Special invoice return");
    case SourceKind::ShopCreditNote: return QStringLiteral("Shop credit note");
    }
    return {};
}

QString upgradeNeeded()
{
    return QStringLiteral(
        "This database does not keep the history of settlements yet. It needs the upgrade of "
        "this version, made once by an administrator with:  dividozori-host --database "
        "ADDRESS --upgrade\nEverything else works as before.");
}

} // namespace HistoryView
