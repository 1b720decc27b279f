/*
 * Gives every history view the same settlement heading and event texts. `settlement` reads the
 * header row with one column per source kind and takes the first filled one as the source. It
 * takes that source's number from the first event when the event names the same kind, and
 * otherwise asks `Sources`. `numbered` finds a settlement's id from a typed number, and the
 * remaining functions turn an event or a settlement into display text.
 */
#include "historyview.h"

#include "sources.h"
#include "textforms.h"

namespace HistoryView {

std::optional<Settlement> settlement(
    Connection &c, qint16 companyId, qint32 settlementId, const QList<History::Event> &events)
{
    QStringList sources;
    // The source columns follow `sourceKinds()` order, so result column 6 + i belongs to kind i in
    // the loop below.
    for (const SourceKindInfo &k : sourceKinds())
        sources << QStringLiteral("h.") + QLatin1String(k.column);
    RecordSet rs = c.openRecordSet(
        QStringLiteral("select h.csno, h.csdate, h.cancelled, h.cancelledremarks, c.customername, "
                       "h.shopid, %1 from customersettlementheader h "
                       "left join acustomermaster c on c.companyid = h.companyid "
                       "and c.customerid = h.customerid where h.companyid = ? and h.csid = ?")
            .arg(sources.join(QStringLiteral(", "))),
        {companyId, settlementId});
    // No header for this company and id gives nothing, not an empty heading.
    if (rs.eof())
        return std::nullopt;
    Settlement s;
    s.id = settlementId;
    s.number = rs.field(0).toString().trimmed();
    s.date = TextForms::toDate(rs.field(1));
    s.cancelled = rs.field(2).toInt() != 0;
    s.cancelReason = rs.field(3).toString().trimmed();
    s.customer = rs.field(4).toString().trimmed();
    const qint32 shopId = rs.field(5).toInt();
    std::optional<SourceKind> kind;
    qint32 documentId = 0;
    // The first non-null source column decides the kind; if only the second is set, the kind is
    // `sourceKinds()[1].kind` and its value is the document id.
    for (int i = 0; i < int(sourceKinds().size()); ++i)
        if (!rs.field(6 + i).isNull()) {
            kind = sourceKinds()[i].kind;
            documentId = rs.field(6 + i).toInt();
            break;
        }
    // Closed before `Sources::documentNumber` can run a further query on the same connection.
    rs.close();
    if (kind) {
        // The events name the source already; a settlement's source never changes.
        QString number;
        // Only the first event is checked, and only when its kind matches the header's.
        if (!events.isEmpty() && events.first().sourceKind == kind)
            number = events.first().sourceNo;
        if (number.isEmpty())
            number = Sources::documentNumber(c, *kind, companyId, documentId, shopId);
        // Trimmed so an empty number leaves "Credit note" rather than "Credit note " with a
        // trailing space.
        s.source = (sourceKindName(*kind) + u' ' + number).trimmed();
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
    // A null result means no settlement has that number in the year.
    if (id.isNull())
        return std::nullopt;
    return id.toInt();
}

QString when(const History::Event &event)
{
    // Any event without a valid time reads as found, whatever its action.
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
    // Reached only for a kind value outside the listed cases.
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
