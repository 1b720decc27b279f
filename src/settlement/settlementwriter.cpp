#include "settlementwriter.h"

#include "allocation.h"
#include "documentlocks.h"
#include "history.h"
#include "numbering.h"
#include "schema.h"
#include "session.h"
#include "settledamounts.h"
#include "settling.h"
#include "sources.h"
#include "textforms.h"

#include <QMap>
#include <QSet>
#include <set>
#include <tuple>

namespace {

QVariant money(Money m)
{
    return QVariant::fromValue(m);
}

Money total(const QList<SettlementDetail> &rows)
{
    Money sum;
    for (const SettlementDetail &r : rows)
        sum += r.settlementAmount;
    return sum;
}

} // namespace

SaveOutcome SettlementWriter::save(SettlementDraft &draft, const AuditRecord &audit)
{
    checkNothingNegative(draft);
    // A key of its own when the caller keeps none to ask by.
    const QString key = draft.actionKey.isEmpty() ? History::newActionKey() : draft.actionKey;
    const bool history = Schema::hasHistory(m_c);
    // Where the database allows it, the documents a save spends are guarded by
    // their own rows and a new settlement takes its id and number last, so that
    // desks of one company queue only while one of them is numbered. Elsewhere
    // saves of one company queue for the whole save.
    const bool guarded = Schema::numbersLast(m_c);
    const bool numberLast = guarded && !draft.edit;
    const Numbering::Request numbering {draft.companyId, draft.financialYear,
        draft.departmentChosen.value_or(0), draft.sessionDepartment};
    Transaction transaction(m_c);
    QList<SettlementDetail> before;
    std::optional<History::Outcome> earlier;
    inStep(SaveStep::Save, [&] {
        if (!guarded)
            lockCompany(draft.companyId);
        else if (draft.edit)
            DocumentLocks::settlement(m_c, draft.companyId, draft.settlementId);
        // A repeat of an action whose commit was lost on the way back.
        if (history && !draft.freshKey && !draft.actionKey.isEmpty())
            earlier = History::committed(m_c, key);
        if (earlier)
            return;
        if (draft.edit) {
            before = DetailRows::read(m_c, draft.companyId, draft.settlementId);
            checkUnchangedSinceOpened(draft, before);
        }
    });
    if (earlier) {
        draft.settlementId = earlier->settlementId;
        draft.settlementNo = earlier->settlementNo;
        return SaveOutcome::SavedEarlier;
    }
    if (numberLast) {
        // No id until it is numbered: the history written before then stands
        // under 0, which no settlement has, and is moved to the real one.
        draft.settlementId = 0;
    } else if (!draft.edit) {
        UpdateSettlementHeader(draft);
    }
    QList<SettlementDetail> after;
    QList<DetailRows::ShareChange> changes;
    inStep(SaveStep::SettledAmounts, [&] {
        after = rowsAfter(draft, before);
        changes = DetailRows::changes(before, after);
    });
    // Under the locks, before this save's rows are written: what is open on
    // its source apart from it, read in the round trip that locks.
    std::optional<Money> sourceOpen;
    inStep(SaveStep::Save, [&] {
        const QList<BoundQuery> locks = guarded
            ? DocumentLocks::sourceAndInvoices(m_c.dialect(), draft.companyId, draft.kind,
                  draft.documentId, draft.shopId.value_or(0), changes)
            : QList<BoundQuery> {};
        if (!mayOverspend(draft, before, after)) {
            m_c.executeAll(locks);
            return;
        }
        const BoundQuery open = Sources::openAmountApartFromQuery(draft.kind, draft.companyId,
            draft.edit ? draft.settlementId : 0, draft.documentId, draft.customerId,
            draft.shopId.value_or(0));
        RecordSet row = m_c.openRecordSetAfter(locks, open.sql, open.params);
        sourceOpen = Sources::openAmountApartFrom(row);
    });
    const QMap<InvoiceRef, SettledAmounts::Moved> moved = CustomerSettleSave(changes);
    inStep(SaveStep::Save, [&] {
        if (sourceOpen && !Settling::fits(total(after), *sourceOpen))
            throw SaveRefusal(QStringLiteral("Can not Settle more than receipt amount"));
        checkInvoicesNotOverSettled(draft, changes, moved);
    });
    // Numbered last, a new settlement's rows go in under its id once it has
    // one: moving them there would rewrite every row and its indexes.
    if (!numberLast)
        UpdateSettlementDetail(draft, before, after);
    inStep(SaveStep::Save, [&] {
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
    });
    // Numbered last, the history's event goes to the server with the
    // numbering lock and stands under id 0 until the number is known.
    qint64 event = 0;
    std::optional<BoundQuery> eventLater;
    if (history)
        inStep(SaveStep::Save, [&] {
            event = recordHistory(
                draft, audit, key, before, after, changes, numberLast ? &eventLater : nullptr);
        });
    if (numberLast)
        takeNumber(draft, numbering, event || eventLater ? key : QString(), eventLater, before,
            after, audit);
    else
        inStep(SaveStep::Save,
            [&] { writeAudit(m_c, audit, draft.settlementId, draft.settlementNo, draft.mode); });
    SaveOutcome outcome = SaveOutcome::Saved;
    inStep(SaveStep::Save, [&] {
        const std::optional<History::Outcome> done =
            History::commitOrAsk(transaction, m_c, history, key,
                QStringLiteral("The connection to the database was lost while the settlement was "
                               "being saved, and whether it was saved cannot be told until the "
                               "database is back. Pressing OK again then saves it only if it was "
                               "not saved."),
                QStringLiteral("The connection to the database was lost while saving, and nothing "
                               "was saved. It is open again: press OK to save."));
        if (done) {
            draft.settlementId = done->settlementId;
            draft.settlementNo = done->settlementNo;
            outcome = SaveOutcome::SavedAsConnectionWasLost;
        }
    });
    return outcome;
}

qint64 SettlementWriter::recordHistory(const SettlementDraft &draft, const AuditRecord &audit,
    const QString &actionKey, const QList<SettlementDetail> &before,
    const QList<SettlementDetail> &after, const QList<DetailRows::ShareChange> &changes,
    std::optional<BoundQuery> *later)
{
    History::Record r;
    History::Event &e = r.event;
    e.companyId = draft.companyId;
    e.settlementId = draft.settlementId;
    e.settlementNo = draft.settlementNo;
    e.action = draft.edit ? History::Action::Edited : History::Action::Created;
    e.userId = audit.userId;
    e.at = QDateTime::currentDateTime();
    e.sourceKind = draft.kind;
    e.sourceId = draft.documentId;
    e.sourceShopId = draft.shopId.value_or(0);
    e.totalBefore = total(before);
    e.totalAfter = total(after);
    r.actionKey = actionKey;
    // The list names the invoices it showed; the history reads the others.
    QMap<InvoiceRef, History::Names> known;
    for (const InvoiceLine &l : draft.rows)
        if (const auto kind = l.kind())
            known.insert({*kind, l.invoiceId, invoiceKindInfo(*kind).headOffice ? 0 : l.shopId},
                {l.invoiceNo.trimmed(), l.location.trimmed()});
    return History::record(m_c, r, before, changes, known, later);
}

QList<SettlementDetail> SettlementWriter::rowsAfter(
    const SettlementDraft &draft, const QList<SettlementDetail> &before)
{
    const QList<qsizetype> from = DetailRows::shownRows(draft.rows, before);
    QList<bool> shown(before.size(), false);
    for (qsizetype j : from)
        if (j >= 0)
            shown[j] = true;
    QList<SettlementDetail> after;
    QSet<qint16> kept;
    for (qsizetype j = 0; j < before.size(); ++j)
        if (!shown[j]) {
            after << before[j];
            kept.insert(before[j].detailId);
        }
    // The lines are numbered in list order around the line numbers kept.
    qint16 number = 1;
    for (qsizetype i = 0; i < draft.rows.size(); ++i) {
        while (kept.contains(number))
            ++number;
        auto detail = detailFromLine(draft.rows[i], number);
        if (!detail)
            continue;
        if (from[i] >= 0) {
            // A saved row keeps every invoice it names, and its shop.
            detail->references = before[from[i]].references;
            detail->shopId = before[from[i]].shopId;
        }
        after << *detail;
        ++number;
    }
    std::sort(after.begin(), after.end(), [](const SettlementDetail &a, const SettlementDetail &b) {
        return a.detailId < b.detailId;
    });
    return after;
}

void SettlementWriter::lockCompany(qint16 companyId)
{
    const BoundQuery lock = m_c.dialect().lockCompany(InterfaceId, companyId);
    if (!lock.sql.isEmpty())
        m_c.scalar(lock.sql, lock.params);
}

BoundQuery SettlementWriter::headerInsert(const SettlementDraft &draft) const
{
    const QString column = QLatin1String(sourceKindInfo(draft.kind).column);
    return {QStringLiteral(
                "insert into CustomerSettlementHeader (companyid, CSID, CSNO, CSDate, CustomerID, "
                "departmentid, shopid, %1, Cancelled, financialid) "
                "values (?, ?, ?, ?, ?, ?, ?, ?, 0, ?)")
                .arg(column),
        {draft.companyId, draft.settlementId, draft.settlementNo, draft.date, draft.customerId,
            draft.departmentChosen ? QVariant(*draft.departmentChosen) : QVariant(),
            draft.shopId ? QVariant(*draft.shopId) : QVariant(), draft.documentId,
            draft.financialYear}};
}

void SettlementWriter::UpdateSettlementHeader(SettlementDraft &draft)
{
    inStep(SaveStep::Header, [&] {
        inStep(SaveStep::Numbering, [&] {
            const Numbering::Numbered n = Numbering::next(m_c,
                {draft.companyId, draft.financialYear, draft.departmentChosen.value_or(0),
                    draft.sessionDepartment});
            draft.settlementId = n.settlementId;
            draft.settlementNo = n.number;
        });
        const BoundQuery header = headerInsert(draft);
        m_c.execute(header.sql, header.params);
    });
}

void SettlementWriter::takeNumber(SettlementDraft &draft, const Numbering::Request &numbering,
    const QString &eventKey, const std::optional<BoundQuery> &event,
    const QList<SettlementDetail> &before, const QList<SettlementDetail> &after,
    const AuditRecord &audit)
{
    // From here to the commit the company's numbering is this save's. The
    // history's event if it waits, then the lock, then the read of the
    // number, in one round trip: each a statement of its own, the read
    // starting once the lock is granted.
    QList<BoundQuery> first;
    if (event)
        first << *event;
    const qsizetype lockAt = first.size();
    const BoundQuery lock = m_c.dialect().lockCompany(InterfaceId, draft.companyId);
    if (!lock.sql.isEmpty())
        first << lock;
    qsizetype failed = -1;
    try {
        const Numbering::Numbered n = Numbering::next(m_c, numbering, first, &failed);
        draft.settlementId = n.settlementId;
        draft.settlementNo = n.number;
    } catch (...) {
        if (failed >= 0 && failed < lockAt)
            inStep(SaveStep::Save, [] { throw; });
        inStep(SaveStep::Header, [&] {
            inStep(
                failed >= lockAt && failed < first.size() ? SaveStep::Header : SaveStep::Numbering,
                [] { throw; });
        });
    }
    // Then every write that waits on the number at once: the numbering lock
    // is held for as few round trips as can be. Each is still its own
    // statement, so a failure is told under its own step.
    QList<BoundQuery> header {headerInsert(draft)};
    if (!eventKey.isEmpty())
        header << BoundQuery {QStringLiteral("update customersettlementhistory set csid = ?, "
                                             "csno = ? where actionkey = ? and csid = 0"),
            {draft.settlementId, draft.settlementNo, eventKey}};
    QList<BoundQuery> writes = m_c.dialect().together(header);
    const qsizetype headerEnd = writes.size();
    writes += detailWrites(draft, before, after);
    const qsizetype detailEnd = writes.size();
    writes << auditWrite(audit, draft.settlementId, draft.settlementNo, draft.mode);
    failed = -1;
    try {
        m_c.executeAll(writes, &failed);
    } catch (...) {
        inStep(failed < headerEnd    ? SaveStep::Header
                : failed < detailEnd ? SaveStep::DetailRows
                                     : SaveStep::Save,
            [] { throw; });
    }
}

QMap<InvoiceRef, SettledAmounts::Moved> SettlementWriter::CustomerSettleSave(
    const QList<DetailRows::ShareChange> &changes)
{
    // Each invoice that keeps a settled amount moves by what this
    // settlement's share of it moved: an edit that changes nothing moves
    // nothing, and an invoice set to zero, or no longer listed, gets back
    // what this settlement had taken from it.
    QMap<InvoiceRef, SettledAmounts::Moved> moved;
    inStep(SaveStep::SettledAmounts,
        [&] { moved = SettledAmounts::apply(m_c, changes, m_batchRows); });
    return moved;
}

void SettlementWriter::UpdateSettlementDetail(const SettlementDraft &draft,
    const QList<SettlementDetail> &before, const QList<SettlementDetail> &after)
{
    inStep(SaveStep::DetailRows, [&] { m_c.executeAll(detailWrites(draft, before, after)); });
}

QList<BoundQuery> SettlementWriter::detailWrites(const SettlementDraft &draft,
    const QList<SettlementDetail> &before, const QList<SettlementDetail> &after) const
{
    QList<BoundQuery> writes;
    // The saved rows that no line showed are kept as they are.
    QSet<qint16> kept;
    for (const SettlementDetail &a : after)
        for (const SettlementDetail &b : before)
            if (a == b) {
                kept.insert(a.detailId);
                break;
            }
    if (draft.edit) {
        QString sql =
            QStringLiteral("delete from CustomerSettlementDetail where companyid = ? and CSID = ?");
        QVariantList params {draft.companyId, draft.settlementId};
        if (!kept.isEmpty()) {
            QStringList marks;
            for (qint16 id : kept) {
                marks << QStringLiteral("?");
                params << id;
            }
            sql +=
                QStringLiteral(" and CSDetailID not in (%1)").arg(marks.join(QStringLiteral(", ")));
        }
        writes << BoundQuery {sql, params};
    }
    // Rows that name the same columns go in one statement, a batch at a
    // time, so each statement names only the reference columns it fills.
    QMap<QString, QList<const SettlementDetail *>> byColumns;
    for (const SettlementDetail &d : after) {
        if (kept.contains(d.detailId))
            continue;
        QStringList columns;
        for (const auto &r : d.references)
            columns << QLatin1String(invoiceKindInfo(r.first).detailColumn);
        if (d.shopId)
            columns << QStringLiteral("shopid");
        byColumns[columns.join(QStringLiteral(", "))].append(&d);
    }
    for (auto group = byColumns.cbegin(); group != byColumns.cend(); ++group) {
        const qsizetype width =
            group.value().first()->references.size() + (group.value().first()->shopId ? 1 : 0);
        const QString insert =
            QStringLiteral("insert into CustomerSettlementDetail (companyid, CSID, "
                           "CSDetailID, %1Invoiceamount, Settlementamount) values ")
                .arg(group.key().isEmpty() ? QString() : group.key() + QStringLiteral(", "));
        QStringList rowMarks(5 + width, QStringLiteral("?"));
        const QString marks = u'(' + rowMarks.join(QStringLiteral(", ")) + u')';
        QVariantList values;
        int pending = 0;
        auto flush = [&] {
            if (pending == 0)
                return;
            QStringList rows(pending, marks);
            writes << BoundQuery {insert + rows.join(QStringLiteral(", ")), values};
            values.clear();
            pending = 0;
        };
        for (const SettlementDetail *d : group.value()) {
            values << draft.companyId << draft.settlementId << d->detailId;
            for (const auto &r : d->references)
                values << r.second;
            if (d->shopId)
                values << *d->shopId;
            values << money(d->invoiceAmount) << money(d->settlementAmount);
            if (++pending == m_batchRows)
                flush();
        }
        flush();
    }
    return writes;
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
    s.rows = DetailRows::read(c, companyId, settlementId);
    return s;
}

void SettlementWriter::checkUnchangedSinceOpened(
    const SettlementDraft &d, const QList<SettlementDetail> &rows)
{
    RecordSet header = m_c.openRecordSet(QStringLiteral("select cancelled, updatetime from "
                                                        "CustomerSettlementHeader where CSID = ? "
                                                        "and CompanyID = ?"),
        {d.settlementId, d.companyId});
    EditStamp now;
    if (!header.eof()) {
        now.cancelled = header.field(0).toInt() != 0;
        now.updateTime = header.field(1).toString();
    }
    header.close();
    now.rows = rows;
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

bool SettlementWriter::mayOverspend(const SettlementDraft &d, const QList<SettlementDetail> &before,
    const QList<SettlementDetail> &after)
{
    // Taking less than before never overspends.
    return !d.edit || total(after) > total(before);
}

void SettlementWriter::checkInvoicesNotOverSettled(const SettlementDraft &d,
    const QList<DetailRows::ShareChange> &changes,
    const QMap<InvoiceRef, SettledAmounts::Moved> &moved)
{
    // Only invoices this save takes more from can have been taken beyond
    // what is open on them: the settlement's share of each after the save.
    QMap<InvoiceKind, QMap<QPair<qint32, qint32>, Money>> taken;
    QMap<InvoiceRef, Money> shareBefore;
    for (const DetailRows::ShareChange &c : changes)
        if (c.after > c.before) {
            taken[c.invoice.kind][{c.invoice.invoiceId, c.invoice.shopId}] = c.after;
            shareBefore[c.invoice] = c.before;
        }
    if (taken.isEmpty())
        return;
    QMap<InvoiceRef, QString> numbers;
    for (const InvoiceLine &l : d.rows)
        if (const auto kind = l.kind())
            numbers[{*kind, l.invoiceId, invoiceKindInfo(*kind).headOffice ? 0 : l.shopId}] =
                l.invoiceNo;
    auto fits = [&](const InvoiceRef &i, Money share, Money left, const QString &number) {
        if (!Settling::fits(share, left + share))
            throw SaveRefusal(QStringLiteral(
                "Invoice %1 has only %2 open now: another desk settled it meanwhile. "
                "Nothing was saved; choose the source again to refresh the list.")
                                  .arg(number.isEmpty() ? numbers.value(i) : number,
                                      TextForms::amount(Settling::open(left + share))));
    };
    auto gone = [&](const InvoiceRef &i) {
        throw SaveRefusal(QStringLiteral("Invoice %1 is no longer open: nothing was saved.")
                              .arg(numbers.value(i,
                                  QStringLiteral("%1 %2")
                                      .arg(QLatin1String(invoiceKindInfo(i.kind).code))
                                      .arg(i.invoiceId))));
    };
    for (auto kind = taken.cbegin(); kind != taken.cend(); ++kind) {
        const InvoiceKindInfo &k = invoiceKindInfo(kind.key());
        if (k.settledTable) {
            // Moved by this save, under the company's lock: what is left on
            // each came back with it.
            for (auto it = kind->cbegin(); it != kind->cend(); ++it) {
                const InvoiceRef i {kind.key(), it.key().first, it.key().second};
                const auto m = moved.constFind(i);
                if (m == moved.constEnd() || m->customerId != d.customerId)
                    gone(i);
                fits(i, *it, m->open, m->invoiceNo);
            }
            continue;
        }
        // Read under the invoices' locks, before this save's rows are written:
        // only the invoices it takes more from, however many the customer has
        // open; what is open on them apart from this settlement.
        QList<qint32> ids;
        for (auto it = kind->cbegin(); it != kind->cend(); ++it)
            if (!ids.contains(it.key().first))
                ids << it.key().first;
        const int places =
            k.place == DocumentPlace::Either ? 2 : 1; // fines: at head office and at shops
        QVariantList params;
        for (int place = 0; place < places; ++place) {
            params << d.companyId;
            for (qint32 id : ids)
                params << id;
        }
        RecordSet rs =
            m_c.openRecordSet(Schema::openAmountsOf(kind.key(), int(ids.size())), params);
        QSet<QPair<qint32, qint32>> seen;
        for (; !rs.eof(); rs.moveNext()) {
            const QPair<qint32, qint32> key {rs.field(0).toInt(), rs.field(1).toInt()};
            const auto it = kind->constFind(key);
            if (it == kind->constEnd() || rs.field(4).toInt() != d.customerId)
                continue;
            seen.insert(key);
            const InvoiceRef i {kind.key(), key.first, key.second};
            fits(i, *it, TextForms::toMoney(rs.field(3)) + shareBefore.value(i) - *it,
                rs.field(2).toString().trimmed());
        }
        for (auto it = kind->cbegin(); it != kind->cend(); ++it)
            if (!seen.contains(it.key()))
                gone({kind.key(), it.key().first, it.key().second});
    }
}
