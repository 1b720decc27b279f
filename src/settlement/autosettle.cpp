/*
 * Plans and then makes automatic settlements. plan reads the open source documents and invoices
 * once, pours each document over its customer's invoices in memory and keeps what it would settle,
 * writing nothing. Amounts that earlier planned settlements take are subtracted from later ones
 * through a running map keyed by invoice. run then feeds each planned settlement through one
 * SettlementComposer in automatic mode, started again for each, which pours again and saves. plan
 * must come first, since run only walks the list that plan filled.
 */
#include "autosettle.h"

#include "allocation.h"
#include "connection.h"
#include "outstandinginvoices.h"
#include "settlementcomposer.h"
#include "settling.h"

#include <QHash>
#include <QMap>
#include <tuple>

namespace AutoSettle {

namespace {
// An invoice as the run keeps count of what it took from it.
using InvoiceKey = std::tuple<QString, qint32, qint32>;

// Type, id and shop together name one invoice, so the same id under another shop or type counts
// apart.
InvoiceKey keyOf(const InvoiceLine &l)
{
    return {l.invoiceType, l.invoiceId, l.shopId};
}
} // namespace

Run::Run(Connection &connection, const SessionValues &session, const Options &options)
    : m_c(connection)
    , m_session(session)
    , m_options(options)
{
}

Run::~Run() = default;

std::optional<QString> Run::plan(const std::function<bool(const QString &)> &ask)
{
    m_planned.clear();
    m_withoutDepartment.clear();
    SettlementComposer composer(m_c, m_session, SettlementComposer::Mode::New);
    composer.setDate(m_options.date);
    const ValidationResult date = composer.validateDate(ask);
    if (!date.ok)
        return date.message.isEmpty() ? OtherYearQuestion : date.message;

    // The customers the entry window offers this user.
    QHash<qint32, QString> customers;
    for (const ListItem &c : composer.customers())
        if (!m_options.customerId || c.id.toInt() == *m_options.customerId)
            customers.insert(c.id.toInt(), c.text);

    // Only the customers with a document to spend have invoices worth reading.
    QList<OpenDocument> documents = Sources::openDocuments(m_c, m_session, m_options.date);
    QList<qint32> spending;
    for (const OpenDocument &d : std::as_const(documents))
        if (customers.contains(d.customerId) &&
            (spending.isEmpty() || spending.last() != d.customerId))
            spending << d.customerId;
    QHash<qint32, QList<OpenInvoice>> invoices;
    for (OpenInvoice &i : outstandingInvoicesOf(m_c, m_session.companyId, spending, m_options.date))
        invoices[i.customerId].append(std::move(i));

    // What earlier settlements of the run take is no longer open for later ones.
    QMap<InvoiceKey, Money> taken;
    for (const OpenDocument &d : std::as_const(documents)) {
        if (!customers.contains(d.customerId))
            continue;
        const std::optional<qint32> department =
            d.departmentId ? d.departmentId : m_options.departmentId;
        // A session bound to a department lists that department's invoices.
        const qint32 listed =
            m_session.departmentId != 0 ? m_session.departmentId : department.value_or(0);
        QList<InvoiceLine> lines;
        for (const OpenInvoice &i : std::as_const(invoices[d.customerId])) {
            // Invoices without a department are offered whatever department is listed.
            if (listed != 0 && i.departmentId && *i.departmentId != listed)
                continue;
            // An invoice of 500 from which an earlier document of the run took 300 is offered with
            // 200 left; one fully taken is skipped.
            const Money left = i.line.invoiceAmount - taken.value(keyOf(i.line));
            if (!Settling::isOpen(left))
                continue;
            lines.append(i.line);
            lines.last().invoiceAmount = left;
        }
        Allocation::pourFromTop(lines, d.open);
        // Only the lines that take something: the ones below take nothing.
        while (!lines.isEmpty() && lines.last().settleAmount.isZero())
            lines.removeLast();
        if (lines.isEmpty())
            continue;
        // Only a document that would settle something is reported as lacking a department.
        if (!department) {
            m_withoutDepartment.append(d);
            continue;
        }
        Settlement s;
        s.customer = customers.value(d.customerId);
        s.source = d;
        s.departmentId = *department;
        s.amount = Allocation::settlementSum(lines);
        for (InvoiceLine &l : lines) {
            // The allocated amounts go into taken before they are cleared, so later documents of
            // the same customer see less open.
            taken[keyOf(l)] += l.settleAmount;
            // The composer pours the source again, as the window does.
            l.settleAmount = Money();
        }
        s.lines = std::move(lines);
        m_planned.append(std::move(s));
    }
    return std::nullopt;
}

int Run::run(const std::function<AuditRecord()> &audit,
    const std::function<void(const Settlement &)> &told, const std::function<bool()> &stop)
{
    SettlementComposer composer(m_c, m_session, SettlementComposer::Mode::New);
    composer.setDate(m_options.date);
    composer.setAllocation(SettlementComposer::AllocationMode::Automatic);
    const QList<qint32> usable = composer.userGroupDepartments();
    int done = 0;
    // Each planned settlement is copied, so m_planned keeps the plan while told receives the
    // recomposed lines and amount.
    for (Settlement s : std::as_const(m_planned)) {
        if (stop())
            break;
        composer.startAgain();
        composer.chooseCustomer(s.source.customerId);
        composer.chooseDepartment(s.departmentId);
        composer.chooseKnownSource(
            s.source.kind, s.source.shopId, s.source.id, s.source.open, s.lines);
        s.lines.clear();
        for (const InvoiceLine &l : composer.lines().rows())
            if (!l.settleAmount.isZero())
                s.lines.append(l);
        s.amount = composer.sum();
        const ValidationResult checked = composer.validateChoices();
        // Refusals are checked in this order, and a refused settlement is still counted and told;
        // audit() is called only for a real save, and only SaveRefusal is caught.
        if (!usable.contains(s.departmentId))
            s.refusal =
                QStringLiteral("Department %1 is not one of the user's group.").arg(s.departmentId);
        else if (!checked.ok)
            s.refusal = checked.message;
        else if (!m_options.dryRun) {
            try {
                composer.save(audit());
                s.number = composer.settlementNo();
            } catch (const SaveRefusal &refusal) {
                s.refusal = refusal.message();
            }
        }
        ++done;
        told(s);
    }
    return done;
}

} // namespace AutoSettle
