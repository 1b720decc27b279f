/*
 * Writes and reads the audit history of settlements. Each save, edit or cancellation becomes one
 * event row, with one detail row per invoice whose share changed. record writes an event with its
 * rows, first adding a Found event for a settlement that has no history yet. events, rows and
 * trail read them back and, for settlements saved before history, stand in Found entries with id 0
 * built from the live rows. commitOrAsk and committed use an event's action key to learn whether a
 * commit whose connection dropped went through.
 */
#include "history.h"

#include "reload.h"
#include "sources.h"
#include "textforms.h"

#include <QUuid>

namespace History {

namespace {

// Caps both the ids in one in-list and the rows in one multi-row insert; an event with more rows
// than this is never written as one chained statement.
constexpr int BatchRows = 100;

// Stored one-letter codes: Created is N and Cancelled is D. actionOf reads them back, and any code
// it does not know reads as Created.
QChar code(Action a)
{
    switch (a) {
    case Action::Found: return u'F';
    case Action::Created: return u'N';
    case Action::Edited: return u'E';
    case Action::Cancelled: return u'D';
    }
    return u'N';
}

Action actionOf(const QString &code)
{
    if (code == u"F")
        return Action::Found;
    if (code == u"E")
        return Action::Edited;
    if (code == u"D")
        return Action::Cancelled;
    return Action::Created;
}

QVariant money(Money m)
{
    return QVariant::fromValue(m);
}

// Matches the stored header column against each source kind's column, ignoring case. No match, or
// an empty column, leaves the event without a source.
std::optional<SourceKind> sourceOf(const QString &column)
{
    for (const SourceKindInfo &k : sourceKinds())
        if (column.compare(QLatin1String(k.column), Qt::CaseInsensitive) == 0)
            return k.kind;
    return std::nullopt;
}

// readEvent reads these by position 0 to 13, and trail reads its own columns after them at 14 to
// 17, so this order must hold.
const QString EventColumns = QStringLiteral(
    "h.historyid, h.companyid, h.csid, h.csno, h.action, h.userid, h.username, h.actiontime, "
    "h.reason, h.sourcecolumn, h.sourceid, h.sourceshopid, h.totalbefore, h.totalafter");

Event readEvent(const RecordSet &rs)
{
    Event e;
    e.id = rs.field(0).toLongLong();
    e.companyId = qint16(rs.field(1).toInt());
    e.settlementId = rs.field(2).toInt();
    e.settlementNo = rs.field(3).toString();
    e.action = actionOf(rs.field(4).toString());
    e.userId = qint16(rs.field(5).toInt());
    e.userName = rs.field(6).toString();
    e.at = TextForms::toDateTime(rs.field(7));
    e.reason = rs.field(8).toString();
    e.sourceKind = sourceOf(rs.field(9).toString());
    e.sourceId = rs.field(10).toInt();
    e.sourceShopId = rs.field(11).toInt();
    e.totalBefore = TextForms::toMoney(rs.field(12));
    e.totalAfter = TextForms::toMoney(rs.field(13));
    return e;
}

// The numbers and places of invoices, read a kind at a time.
QMap<InvoiceRef, Names> namesOf(Connection &c, qint16 companyId, const QList<InvoiceRef> &invoices)
{
    // Ids are grouped by kind without repeats and read 100 at a time, one query per batch.
    QMap<InvoiceKind, QList<qint32>> byKind;
    for (const InvoiceRef &i : invoices)
        if (!byKind[i.kind].contains(i.invoiceId))
            byKind[i.kind] << i.invoiceId;
    QMap<InvoiceRef, Names> names;
    for (auto it = byKind.cbegin(); it != byKind.cend(); ++it) {
        const InvoiceKindInfo &k = invoiceKindInfo(it.key());
        // Kinds without a shop column, or kept at head office, report shop 0, so their names are
        // keyed with shop 0.
        const QString shop = k.shopColumn && !k.headOffice
            ? QStringLiteral("coalesce(x.%1, 0)").arg(QLatin1String(k.shopColumn))
            : QStringLiteral("0");
        for (qsizetype from = 0; from < it.value().size(); from += BatchRows) {
            const QList<qint32> ids = it.value().mid(from, BatchRows);
            QVariantList params {companyId};
            for (qint32 id : ids)
                params << id;
            RecordSet rs = c.openRecordSet(
                QStringLiteral("select x.%1, %2, x.%3, s.shopname from %4 x "
                               "left join ashops s on s.companyid = x.%5 and s.shopid = %2 "
                               "where x.%5 = ? and x.%1 in (%6)")
                    .arg(QLatin1String(k.idColumn), shop, QLatin1String(k.numberColumn),
                        QLatin1String(k.table), QLatin1String(k.companyColumn),
                        QStringList(ids.size(), QStringLiteral("?")).join(u',')),
                params);
            for (; !rs.eof(); rs.moveNext()) {
                // The key uses the shop the table holds, so a reference with another shop finds no
                // entry here and nameOf falls back. Shop 0, or a shop with no name, reads as Head
                // Quarters.
                const InvoiceRef ref {it.key(), rs.field(0).toInt(), rs.field(1).toInt()};
                const QString shopName = rs.field(3).toString().trimmed();
                names.insert(ref,
                    {rs.field(2).toString().trimmed(),
                        ref.shopId == 0 || shopName.isEmpty() ? QStringLiteral("Head Quarters")
                                                              : shopName});
            }
        }
    }
    return names;
}

// An invoice that was not found keeps the kind's code and its id as its number, and "shop 7" or
// Head Quarters as its place.
Names nameOf(const QMap<InvoiceRef, Names> &names, const InvoiceRef &i)
{
    const auto it = names.constFind(i);
    if (it != names.constEnd())
        return *it;
    // An invoice no longer in its table keeps its kind and id.
    return {
        QStringLiteral("%1 %2").arg(QLatin1String(invoiceKindInfo(i.kind).code)).arg(i.invoiceId),
        i.shopId == 0 ? QStringLiteral("Head Quarters") : QStringLiteral("shop %1").arg(i.shopId)};
}

// Every invoice of the rows with this settlement's share of it, in row order.
QList<DetailRows::ShareChange> shares(const QList<SettlementDetail> &rows)
{
    // changes from no rows lists each invoice with its summed share as after, leaving out one
    // whose shares add up to what a default Money holds; before is then made equal to after.
    QList<DetailRows::ShareChange> s = DetailRows::changes({}, rows);
    for (DetailRows::ShareChange &c : s)
        c.before = c.after;
    return s;
}

BoundQuery eventInsert(const Event &e, const QString &key)
{
    // An invalid time is bound as a null of date-time type.
    const QVariant at = e.at.isValid() ? QVariant(e.at) : QVariant(QMetaType(QMetaType::QDateTime));
    const SourceKindInfo *source = e.sourceKind ? &sourceKindInfo(*e.sourceKind) : nullptr;
    // The user's name as the user table has it where the caller gave none.
    const QVariant user = e.action == Action::Found ? QVariant() : QVariant(e.userId);
    // The user id is bound twice, once as the column and once for the subselect. A Found event
    // binds null to both and to the name, so it records no user. Reason, source, source id and key
    // go in as null when empty or absent, and the source shop only for kinds kept by shop.
    return {QStringLiteral(
                "insert into customersettlementhistory (companyid, csid, csno, action, userid, "
                "username, actiontime, reason, sourcecolumn, sourceid, sourceshopid, "
                "totalbefore, totalafter, actionkey) "
                "values (?, ?, ?, ?, ?, coalesce(?, (select trim(username) from ausers "
                "where userid = ?)), ?, ?, ?, ?, ?, ?, ?, ?) returning historyid"),
        {e.companyId, e.settlementId, e.settlementNo, QString(code(e.action)), user,
            e.action == Action::Found || e.userName.isEmpty() ? QVariant() : QVariant(e.userName),
            user, at, e.reason.isEmpty() ? QVariant() : QVariant(e.reason),
            source ? QVariant(QLatin1String(source->column)) : QVariant(),
            source ? QVariant(e.sourceId) : QVariant(),
            source && source->needsShop ? QVariant(e.sourceShopId) : QVariant(),
            money(e.totalBefore), money(e.totalAfter), key.isEmpty() ? QVariant() : QVariant(key)}};
}

// scalar gives back the historyid that the insert returns.
qint64 insertEvent(Connection &c, const Event &e, const QString &key)
{
    const BoundQuery event = eventInsert(e, key);
    return c.scalar(event.sql, event.params).toLongLong();
}

// A row's values after its event's id, from its line number on.
void rowValues(QVariantList &values, qsizetype i, qint16 companyId, const Row &r)
{
    // Line numbers are 1-based and taken from the index over the whole list, so the second batch
    // of 230 rows starts at 101.
    values << int(i + 1) << companyId << QLatin1String(invoiceKindInfo(r.invoice.kind).code)
           << r.invoice.invoiceId << r.invoice.shopId << r.invoiceNo << r.location
           << money(r.before) << money(r.after);
}

const QString RowsInsert =
    QStringLiteral("insert into customersettlementhistorydetail (historyid, lineno, companyid, "
                   "invoicetype, invoiceid, shopid, invoiceno, location, settledbefore, "
                   "settledafter) ");

void insertRows(Connection &c, qint64 historyId, qint16 companyId, const QList<Row> &rows)
{
    // Batches of at most 100 rows, each sent as one multi-row insert: 230 rows become 100, 100 and
    // 30, and no rows means no statement.
    for (qsizetype from = 0; from < rows.size(); from += BatchRows) {
        const qsizetype count = qMin<qsizetype>(BatchRows, rows.size() - from);
        QVariantList values;
        for (qsizetype i = from; i < from + count; ++i) {
            values << historyId;
            rowValues(values, i, companyId, rows[i]);
        }
        c.execute(RowsInsert + QStringLiteral("values ") +
                QStringList(count, QStringLiteral("(?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"))
                    .join(QStringLiteral(", ")),
            values);
    }
}

// The event and its rows in one statement where the database can chain the
// writes; otherwise the event first, then its rows.
qint64 insertEventAndRows(Connection &c, const Event &e, const QString &key, const QList<Row> &rows,
    std::optional<BoundQuery> *later)
{
    // One statement only when the dialect chains writes and there are 1 to 100 rows. Otherwise the
    // event is inserted for its id and the rows follow in batches.
    if (!c.dialect().chainsWrites() || rows.isEmpty() || rows.size() > BatchRows) {
        const qint64 id = insertEvent(c, e, key);
        insertRows(c, id, e.companyId, rows);
        return id;
    }
    const BoundQuery event = eventInsert(e, key);
    // The event's parameters come first, then each row's values without a history id, which the
    // statement takes from the event instead.
    QVariantList values = event.params;
    for (qsizetype i = 0; i < rows.size(); ++i)
        rowValues(values, i, e.companyId, rows[i]);
    // Each value is cast, so every column of the values list has a fixed type.
    const QString row = QStringLiteral(
        "(cast(? as integer), cast(? as smallint), cast(? as varchar(12)), cast(? as integer), "
        "cast(? as integer), cast(? as varchar(50)), cast(? as varchar(100)), "
        "cast(? as numeric(19,4)), cast(? as numeric(19,4)))");
    // The common table expression inserts the event, and its historyid is cross joined with the
    // values list so every row goes in with the same statement.
    const QString sql =
        QStringLiteral("with e as (%1) %2select e.historyid, v.* from e cross join "
                       "(values %3) as v returning historyid")
            .arg(event.sql, RowsInsert, QStringList(rows.size(), row).join(QStringLiteral(", ")));
    // A caller that passes later gets the statement to send itself, and 0 comes back because no id
    // exists yet.
    if (later) {
        *later = BoundQuery {sql, values};
        return 0;
    }
    return c.scalar(sql, values).toLongLong();
}

// The rows as they stand, named, each share before and after alike.
QList<Row> foundRows(Connection &c, qint16 companyId, const QList<DetailRows::ShareChange> &shares,
    const QMap<InvoiceRef, Names> &known)
{
    // Only invoices that the given names lack are looked up. Each row records the current share as
    // both before and after.
    QList<InvoiceRef> unnamed;
    for (const DetailRows::ShareChange &s : shares)
        if (!known.contains(s.invoice))
            unnamed << s.invoice;
    QMap<InvoiceRef, Names> names = known;
    names.insert(namesOf(c, companyId, unnamed));
    QList<Row> rows;
    for (const DetailRows::ShareChange &s : shares) {
        const Names n = nameOf(names, s.invoice);
        rows << Row {s.invoice, n.invoiceNo, n.location, s.after, s.after};
    }
    return rows;
}

} // namespace

// Created shows as Saved; the empty string after the switch is only for a value outside the enum.
QString actionName(Action action)
{
    switch (action) {
    case Action::Found: return QStringLiteral("Found");
    case Action::Created: return QStringLiteral("Saved");
    case Action::Edited: return QStringLiteral("Edited");
    case Action::Cancelled: return QStringLiteral("Cancelled");
    }
    return {};
}

qint64 record(Connection &c, Record record, const QList<SettlementDetail> &saved,
    const QList<DetailRows::ShareChange> &changes, const QMap<InvoiceRef, Names> &givenNames,
    std::optional<BoundQuery> *later)
{
    // No changed share means no event: nothing is written and 0 is returned.
    if (changes.isEmpty())
        return 0;
    Event &e = record.event;
    // The invoices this settlement's first event named, then the caller's.
    QMap<InvoiceRef, Names> known;
    // For an existing settlement, invoice numbers and places come from the detail of its lowest
    // historyid event, so they stay as first recorded; the caller's names then override them.
    if (e.action != Action::Created) {
        RecordSet rs = c.openRecordSet(
            QStringLiteral("select invoicetype, invoiceid, shopid, invoiceno, location "
                           "from customersettlementhistorydetail where historyid = "
                           "(select min(historyid) from customersettlementhistory "
                           "where companyid = ? and csid = ?)"),
            {e.companyId, e.settlementId});
        for (; !rs.eof(); rs.moveNext())
            if (const auto kind = invoiceKindFromCode(rs.field(0).toString()))
                known.insert(InvoiceRef {*kind, rs.field(1).toInt(), rs.field(2).toInt()},
                    {rs.field(3).toString(), rs.field(4).toString()});
    }
    known.insert(givenNames);
    // What has no history yet was saved before history began.
    if (e.action != Action::Created &&
        c.scalar(QStringLiteral("select count(*) from customersettlementhistory "
                                "where companyid = ? and csid = ?"),
             {e.companyId, e.settlementId})
                .toInt() == 0) {
        // Saved before history began: how it stood comes first, as found.
        Event found = e;
        // The Found copy has no time or reason, a total after equal to its total before, and rows
        // holding the saved shares unchanged. It gets no action key, so a lost commit is looked up
        // only by the caller's event.
        found.action = Action::Found;
        found.at = QDateTime();
        found.reason.clear();
        found.totalAfter = found.totalBefore;
        const QList<Row> rows = foundRows(c, e.companyId, shares(saved), known);
        // Written with its rows before the caller's event is sent.
        insertRows(c, insertEvent(c, found, QString()), e.companyId, rows);
    }
    // Names are read now only for changed invoices that neither the first event nor the caller
    // named.
    QList<InvoiceRef> unnamed;
    for (const DetailRows::ShareChange &ch : changes)
        if (!known.contains(ch.invoice))
            unnamed << ch.invoice;
    QMap<InvoiceRef, Names> names = known;
    names.insert(namesOf(c, e.companyId, unnamed));
    QList<Row> rows;
    for (const DetailRows::ShareChange &ch : changes) {
        const Names n = nameOf(names, ch.invoice);
        rows << Row {ch.invoice, n.invoiceNo, n.location, ch.before, ch.after};
    }
    // The action key goes on this event alone. When later is given, nothing is sent here and 0
    // comes back.
    return insertEventAndRows(c, e, record.actionKey, rows, later);
}

QList<Event> events(Connection &c, qint16 companyId, qint32 settlementId)
{
    QList<Event> out;
    {
        RecordSet rs = c.openRecordSet(
            QStringLiteral("select %1 from customersettlementhistory h "
                           "where h.companyid = ? and h.csid = ? order by h.historyid")
                .arg(EventColumns),
            {companyId, settlementId});
        for (; !rs.eof(); rs.moveNext())
            out << readEvent(rs);
    }
    const auto header = Reload::header(c, companyId, settlementId);
    // A settlement with a header but no history gets one Found event with id 0, whose two totals
    // are both the sum of today's row amounts. With no header either, the list stays empty.
    if (out.isEmpty() && header) {
        // Saved before history began and not changed since: as it stands.
        Event found;
        found.action = Action::Found;
        found.companyId = companyId;
        found.settlementId = settlementId;
        found.settlementNo = header->settlementNo;
        found.sourceKind = header->kind;
        found.sourceId = header->documentId;
        found.sourceShopId = header->shopId.value_or(0);
        for (const SettlementDetail &d : DetailRows::read(c, companyId, settlementId))
            found.totalAfter += d.settlementAmount;
        found.totalBefore = found.totalAfter;
        out << found;
    }
    // The source number is read once, from the first event's source, and given to every event.
    if (!out.isEmpty() && out.first().sourceKind) {
        const Event &first = out.first();
        const QString number = Sources::documentNumber(
            c, *first.sourceKind, companyId, first.sourceId, first.sourceShopId);
        for (Event &e : out)
            e.sourceNo = number;
    }
    return out;
}

QList<Row> rows(Connection &c, const Event &event)
{
    // Id 0 marks an event that events built rather than read, so its rows are today's shares.
    if (event.id == 0)
        return foundRows(c, event.companyId,
            shares(DetailRows::read(c, event.companyId, event.settlementId)), {});
    QList<Row> out;
    RecordSet rs = c.openRecordSet(
        QStringLiteral("select invoicetype, invoiceid, shopid, invoiceno, location, "
                       "settledbefore, settledafter from customersettlementhistorydetail "
                       "where historyid = ? order by lineno"),
        {event.id});
    for (; !rs.eof(); rs.moveNext()) {
        Row r;
        // An unknown type code reads as HService.
        r.invoice.kind =
            invoiceKindFromCode(rs.field(0).toString()).value_or(InvoiceKind::HService);
        r.invoice.invoiceId = rs.field(1).toInt();
        r.invoice.shopId = rs.field(2).toInt();
        r.invoiceNo = rs.field(3).toString();
        r.location = rs.field(4).toString();
        r.before = TextForms::toMoney(rs.field(5));
        r.after = TextForms::toMoney(rs.field(6));
        out << r;
    }
    return out;
}

// Live settlements with a share but no history come first, in csid order, each as its Found event
// with the share as both before and after. Then come every history detail row for the invoice, in
// historyid order. running adds a Found entry's share and every other entry's change. For example,
// a pre-history share of 30 gives 30, a save from 0 to 50 makes 80, and an edit from 50 to 20
// makes 50.
QList<TrailEntry> trail(Connection &c, qint16 companyId, const InvoiceRef &invoice)
{
    const InvoiceKindInfo &k = invoiceKindInfo(invoice.kind);
    QList<TrailEntry> out;
    Money running;
    // Settlements saved before history began that hold a share of it, first.
    {
        RecordSet rs = c.openRecordSet(
            QStringLiteral("select h.csid, sum(d.settlementamount) from customersettlementdetail d "
                           "join customersettlementheader h on h.companyid = d.companyid "
                           "and h.csid = d.csid "
                           "where d.companyid = ? and d.%1 = ? and coalesce(d.shopid, 0) = ? "
                           "and h.cancelled = 0 and not exists (select 1 from "
                           "customersettlementhistory e where e.companyid = d.companyid "
                           "and e.csid = d.csid) group by h.csid order by h.csid")
                .arg(QLatin1String(k.detailColumn)),
            {companyId, invoice.invoiceId, invoice.shopId});
        QList<QPair<qint32, Money>> found;
        for (; !rs.eof(); rs.moveNext())
            found << qMakePair(rs.field(0).toInt(), TextForms::toMoney(rs.field(1)));
        rs.close();
        // Names are read only when there is a pre-history entry to name.
        const Names n =
            found.isEmpty() ? Names() : nameOf(namesOf(c, companyId, {invoice}), invoice);
        for (const auto &[csid, share] : found) {
            const QList<Event> e = events(c, companyId, csid);
            // A settlement whose header is missing gets no Found event and is skipped, and its
            // share is not counted.
            if (e.isEmpty())
                continue;
            running += share;
            out << TrailEntry {
                e.first(), Row {invoice, n.invoiceNo, n.location, share, share}, running};
        }
    }
    RecordSet rs = c.openRecordSet(
        QStringLiteral("select %1, d.invoiceno, d.location, d.settledbefore, d.settledafter "
                       "from customersettlementhistorydetail d "
                       "join customersettlementhistory h on h.historyid = d.historyid "
                       "where d.companyid = ? and d.invoicetype = ? and d.invoiceid = ? "
                       "and d.shopid = ? order by h.historyid")
            .arg(EventColumns),
        {companyId, QLatin1String(k.code), invoice.invoiceId, invoice.shopId});
    for (; !rs.eof(); rs.moveNext()) {
        TrailEntry t;
        t.event = readEvent(rs);
        t.row = Row {invoice, rs.field(14).toString(), rs.field(15).toString(),
            TextForms::toMoney(rs.field(16)), TextForms::toMoney(rs.field(17))};
        // A found entry brings its share; every other event its change.
        running += t.event.action == Action::Found ? t.row.after : t.row.difference();
        t.running = running;
        out << t;
    }
    // Entries taken from events already carry a source number; the rest read theirs with one query
    // per entry.
    for (TrailEntry &t : out)
        if (t.event.sourceKind && t.event.sourceNo.isEmpty())
            t.event.sourceNo = Sources::documentNumber(
                c, *t.event.sourceKind, companyId, t.event.sourceId, t.event.sourceShopId);
    return out;
}

// Searches every kind for the number; a kind with a type column also requires its type value. When
// a shop is given, the same shop expression filters, so head-office kinds match only shop 0. One
// number can give several references across kinds and shops.
QList<InvoiceRef> invoicesNumbered(
    Connection &c, qint16 companyId, const QString &invoiceNo, std::optional<qint32> shopId)
{
    QList<InvoiceRef> out;
    for (const InvoiceKindInfo &k : invoiceKinds()) {
        const QString shop = k.shopColumn && !k.headOffice
            ? QStringLiteral("coalesce(x.%1, 0)").arg(QLatin1String(k.shopColumn))
            : QStringLiteral("0");
        QString sql = QStringLiteral("select x.%1, %2 from %3 x where x.%4 = ? and x.%5 = ?")
                          .arg(QLatin1String(k.idColumn), shop, QLatin1String(k.table),
                              QLatin1String(k.companyColumn), QLatin1String(k.numberColumn));
        QVariantList params {companyId, invoiceNo};
        if (k.typeColumn)
            sql += QStringLiteral(" and x.%1 = %2")
                       .arg(QLatin1String(k.typeColumn), QLatin1String(k.typeValue));
        if (shopId) {
            sql += QStringLiteral(" and %1 = ?").arg(shop);
            params << *shopId;
        }
        RecordSet rs = c.openRecordSet(sql, params);
        for (; !rs.eof(); rs.moveNext())
            out << InvoiceRef {k.kind, rs.field(0).toInt(), rs.field(1).toInt()};
    }
    return out;
}

// A commit that succeeds returns nothing. If the connection drops and there is no history to ask,
// the loss is thrown on. Otherwise the action key is looked up. A failing lookup rethrows the loss
// with the unknown text, no row rethrows it with the notDone text, and a row returns the recorded
// outcome. The rethrown loss keeps the first one's number, source and statement.
std::optional<Outcome> commitOrAsk(Transaction &transaction, Connection &c, bool history,
    const QString &actionKey, const QString &unknown, const QString &notDone)
{
    try {
        transaction.commit();
        return std::nullopt;
    } catch (const ConnectionLost &lost) {
        if (!history)
            throw;
        std::optional<Outcome> done;
        try {
            done = committed(c, actionKey);
        } catch (const DbError &) {
            throw ConnectionLost(lost.number(), lost.source(), unknown, lost.statement());
        }
        if (!done)
            throw ConnectionLost(lost.number(), lost.source(), notDone, lost.statement());
        return done;
    }
}

std::optional<Outcome> committed(Connection &c, const QString &actionKey)
{
    // Without a key there is nothing to look up.
    if (actionKey.isEmpty())
        return std::nullopt;
    RecordSet rs = c.openRecordSet(QStringLiteral("select csid, csno, action from "
                                                  "customersettlementhistory where actionkey = ?"),
        {actionKey});
    if (rs.eof())
        return std::nullopt;
    // The first event stored with this key gives the settlement id, its number and the action.
    return Outcome {rs.field(0).toInt(), rs.field(1).toString(), actionOf(rs.field(2).toString())};
}

QString newActionKey()
{
    // A random UUID as text, without braces.
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

} // namespace History
