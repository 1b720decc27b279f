// --settle, --cancel and --auto-settle: settlements composed, saved and
// cancelled as the windows do it, by the same composer and engine, without
// a display.
#include "autosettle.h"
#include "calendar.h"
#include "cancellation.h"
#include "connection.h"
#include "hostcommands.h"
#include "hostsession.h"
#include "rights.h"
#include "sessioncheck.h"
#include "settlementcomposer.h"
#include "settlementlist.h"
#include "textforms.h"

#include <QMap>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <limits>
#include <unistd.h>

using namespace HostSession;

namespace HostCommands {

namespace {

// The longest texts their columns hold.
constexpr int NameLength = 100;
// NumberLength bounds a source document's and a settlement's number, InvoiceNoLength an invoice's;
// NameLength bounds a customer or department name.
constexpr int NumberLength = 30;
constexpr int InvoiceNoLength = 50;

// Ties each source kind to the word --source takes and the words messages use. KindNames is
// searched both ways: by option when parsing, by kind when printing.
struct KindName {
    const char *option; // as --source writes it
    const char *words; // as a message says it
    SourceKind kind;
};
constexpr KindName KindNames[] = {
    {"receipt", "advance receipt", SourceKind::AdvanceReceipt},
    {"credit-note", "credit note", SourceKind::CreditNote},
    {"shop-credit-note", "shop credit note", SourceKind::ShopCreditNote},
    {"special-return", "special invoice return", SourceKind::SpecialReturn},
    {"goods-return", "goods return note", SourceKind::GoodsReturn},
};

const KindName &kindName(SourceKind kind)
{
    for (const KindName &k : KindNames)
        if (k.kind == kind)
            return k;
    // A kind not in the table falls back to the first row rather than failing.
    return KindNames[0];
}

// A name from a list of the window ("Evergreen Farms--->USD"): the part
// before the currency.
QString nameOf(const ListItem &item)
{
    // Everything before the first '--->', trimmed, so 'Evergreen Farms--->USD' gives 'Evergreen
    // Farms'. Text without the arrow is taken whole.
    return item.text.section(QStringLiteral("--->"), 0, 0).trimmed();
}

// The entry of a window's list that a name or an id names, or why none does.
std::variant<qint32, QString> find(
    const ListItems &items, const QString &typed, const char *what, const QString &among)
{
    const QString t = typed.trimmed();
    bool isId = false;
    // Text that parses as an integer is matched only as an id, never as a name, so a customer
    // named '42' can be chosen only by its own id.
    const qint32 id = t.toInt(&isId);
    QList<const ListItem *> found;
    for (const ListItem &item : items)
        if (isId ? item.id.toInt() == id : nameOf(item).compare(t, Qt::CaseInsensitive) == 0)
            found << &item;
    // Exactly one match wins; none or several give a message. Two customers named 'acme' with ids
    // 4 and 9 give 'Several customers are named 'acme' (ids 4, 9): give the id.'
    if (found.size() == 1)
        return found.first()->id.toInt();
    if (found.isEmpty())
        return QStringLiteral("No %1 among %2 %3.")
            .arg(QLatin1String(what), among,
                isId ? QStringLiteral("has the id %1").arg(id)
                     : QStringLiteral("is named '%1'").arg(t));
    QStringList ids;
    for (const ListItem *item : found)
        ids << QString::number(item->id.toInt());
    return QStringLiteral("Several %1s are named '%2' (ids %3): give the id.")
        .arg(QLatin1String(what), t, ids.join(QStringLiteral(", ")));
}

// The customer's name as the lines show it: "Evergreen Farms (5)".
QString customerShown(const ListItems &customers, qint32 id)
{
    for (const ListItem &item : customers)
        if (item.id.toInt() == id)
            return QStringLiteral("%1 (%2)").arg(nameOf(item)).arg(id);
    // An id missing from the list is shown as 'customer N'.
    return QStringLiteral("customer %1").arg(id);
}

// The question the window asks about a date in another financial year: on a
// terminal it is asked there; otherwise no one can answer it, and it is No.
bool askOnTerminal(const QString &question)
{
    // Both are needed because the question goes to stderr and the answer comes from stdin; a piped
    // or redirected run answers No and says why.
    if (!isatty(STDIN_FILENO) || !isatty(STDERR_FILENO)) {
        // The question may carry CRLF line breaks; they become spaces so it fits on one line.
        error(QString(question).replace(QStringLiteral("\r\n"), QStringLiteral(" ")) +
            QStringLiteral(" No: there is no terminal to answer on."));
        return false;
    }
    std::fprintf(stderr, "%s [y/N] ",
        qPrintable(QString(question).replace(QStringLiteral("\r\n"), QStringLiteral(" "))));
    std::fflush(stderr);
    char answer[16] = {};
    // End of input counts as No. Only an answer starting with y or Y is Yes, so an empty line
    // takes the default N.
    if (!std::fgets(answer, sizeof answer, stdin))
        return false;
    return answer[0] == 'y' || answer[0] == 'Y';
}

// The session once the database is open: known to it, with the user's group,
// and the user holding the right the command needs. The exit status when not.
std::variant<SessionValues, int> openSession(
    Connection &c, SessionValues s, const char *right, const char *action)
{
    // An id the database does not know is a fault in the input (exit 2); a missing right is a
    // refusal (exit 1).
    if (const std::optional<QString> unknown = SessionCheck::unknown(c, s)) {
        error(*unknown);
        return 2;
    }
    // userGroupId is not typed on the command line; it is read from the database before the
    // session is passed on.
    s.userGroupId = SettlementList::userGroup(c, s.userId);
    const std::optional<QString> rights = Rights::read(c, s.userId);
    // The stored rights are trimmed and upper-cased before the test. A user with no stored rights
    // is treated like one lacking the right.
    if (!rights || !Rights::has(rights->trimmed().toUpper(), QLatin1String(right))) {
        error(QStringLiteral("User %1 may not %2 settlements (right %3).")
                  .arg(s.userId)
                  .arg(QLatin1String(action), QLatin1String(right)));
        return 1;
    }
    return s;
}

// The audit stamp given to every save: the session's company, user and department, InterfaceId,
// the current time, and 'command line'.
AuditRecord auditOf(const SessionValues &s)
{
    return {s.companyId, s.userId, s.departmentId, InterfaceId, QDateTime::currentDateTime(),
        QStringLiteral("command line")};
}

// Reports a failure of the engine: the step it arose in, and why.
int failed(const std::exception &e)
{
    // A SaveFailure is shown by its own description, prefixed with 'Nothing was saved'; any other
    // exception by its what() text. Both end with exit 1.
    if (const auto *failure = dynamic_cast<const SaveFailure *>(&e))
        error(QStringLiteral("Nothing was saved: %1").arg(failure->description()));
    else
        error(QString::fromStdString(e.what()));
    return 1;
}

// The settlement's department: the session's when it is bound to one (the
// window shows no other), else the one named from the user's group's list.
std::variant<std::optional<qint32>, QString> departmentOf(
    const SettlementComposer &composer, const std::optional<QString> &typed)
{
    const ListItems departments = composer.departments();
    const QString among =
        QStringLiteral("the departments of user %1's group").arg(composer.session().userId);
    // With a session department (nonzero), a typed department must name that same one. Session 3
    // with --settle-department 5 is refused; with 3 typed or nothing typed, 3 is used.
    if (composer.session().departmentId != 0) {
        const qint32 session = composer.session().departmentId;
        if (typed) {
            const auto named = find(departments, *typed, "department", among);
            if (const QString *wrong = std::get_if<QString>(&named))
                return *wrong;
            if (std::get<qint32>(named) != session)
                return QStringLiteral("The session works in department %1: a settlement is "
                                      "that department's, not department %2's.")
                    .arg(session)
                    .arg(std::get<qint32>(named));
        }
        // The session's department is used only if the user's group lists it; otherwise the
        // settlement gets no department.
        for (const ListItem &d : departments)
            if (d.id.toInt() == session)
                return std::optional<qint32>(session);
        return std::optional<qint32>();
    }
    // Without a session department, the typed one is used if given; if none is typed, there is no
    // department.
    if (!typed)
        return std::optional<qint32>();
    const auto named = find(departments, *typed, "department", among);
    if (const QString *wrong = std::get_if<QString>(&named))
        return *wrong;
    return std::optional<qint32>(std::get<qint32>(named));
}

// --settle as settle() checked it: the fields hold trimmed, validated values. run drives the
// composer through its steps in order: date, customer, department, source document, allocation,
// amounts, validation and save.
class Settle : public Command {
public:
    SessionValues session;
    QString customer;
    std::optional<QString> department;
    SourceKind kind = SourceKind::AdvanceReceipt;
    QString documentNo;
    std::optional<qint32> shop;
    QDate date;
    // Invoice number and amount pairs in the order typed; empty means automatic allocation.
    QList<std::pair<QString, Money>> invoices;

    int run(QObject *connection) override;

private:
    // A located source document: its list id, plus its shop for the kinds kept in shops.
    struct Document {
        std::optional<qint32> shop;
        qint32 id = 0;
    };
    // The document named, in its shop; the exit status when there is none.
    std::variant<Document, int> document(SettlementComposer &composer, const QString &customerName);
};

std::variant<Settle::Document, int> Settle::document(
    SettlementComposer &composer, const QString &customerName)
{
    const KindName &name = kindName(kind);
    auto numbered = [&](const ListItems &items) -> std::optional<qint32> {
        // The document number must equal the list entry's text exactly; no trimming or case
        // folding is done here.
        for (const ListItem &item : items)
            if (item.text == documentNo)
                return item.id.toInt();
        return std::nullopt;
    };
    auto missing = [&](const QString &where) {
        error(QStringLiteral("%1 has no open %2 %3%4 dated up to %5.")
                  .arg(customerName, QLatin1String(name.words), documentNo, where,
                      date.toString(Qt::ISODate)));
        // Not found gives exit 2, since the number names nothing open for this customer up to the
        // settlement date.
        return 2;
    };
    // The kind is chosen before any of the composer's lists are read.
    composer.chooseKind(kind);
    if (!sourceKindInfo(kind).needsShop) {
        // Advance receipts are looked up in receipts(true); the other head-office kind is looked
        // up in creditNotes().
        const std::optional<qint32> id = kind == SourceKind::AdvanceReceipt
            ? numbered(composer.receipts(true))
            : numbered(composer.creditNotes());
        if (!id)
            return missing(QString());
        Document d;
        d.id = *id;
        return d;
    }
    // The shops that hold open documents of the kind for the customer, as
    // the window's shop list offers them.
    QList<std::pair<qint32, qint32>> found;
    for (const ListItem &s : composer.shops()) {
        // With --shop only that shop is tried; otherwise every shop the composer lists.
        if (shop && s.id.toInt() != *shop)
            continue;
        // Each shop is chosen in turn to read its documents. The shop finally used is passed again
        // to chooseSource in run.
        composer.chooseShop(s.id.toInt());
        if (const std::optional<qint32> id = numbered(composer.shopDocuments()))
            found << std::pair(s.id.toInt(), *id);
    }
    if (found.isEmpty())
        return missing(shop ? QStringLiteral(" in shop %1").arg(*shop) : QString());
    // The same number open in two shops is ambiguous: found in shops 2 and 7, the message ends
    // '(2, 7): give --shop.' and the exit status is 2.
    if (found.size() > 1) {
        QStringList shops;
        for (const auto &f : found)
            shops << QString::number(f.first);
        error(QStringLiteral("%1 has an open %2 %3 in several shops (%4): give --shop.")
                  .arg(customerName, QLatin1String(name.words), documentNo,
                      shops.join(QStringLiteral(", "))));
        return 2;
    }
    Document d;
    d.shop = found.first().first;
    d.id = found.first().second;
    return d;
}

int Settle::run(QObject *connection)
{
    Connection &c = *qobject_cast<Connection *>(connection);
    try {
        // 'N' is the right this command needs to create settlements.
        const auto opened = openSession(c, session, "N", "create");
        if (const int *status = std::get_if<int>(&opened))
            return *status;
        SettlementComposer composer(
            c, std::get<SessionValues>(opened), SettlementComposer::Mode::New);
        // The date is set before any list is read; the documents looked up are reported as dated
        // up to it.
        composer.setDate(date);

        const ListItems customers = composer.customers();
        const auto chosen = find(customers, customer, "customer",
            QStringLiteral("the customers user %1 may settle for").arg(session.userId));
        if (const QString *wrong = std::get_if<QString>(&chosen)) {
            error(*wrong);
            return 2;
        }
        composer.chooseCustomer(std::get<qint32>(chosen));
        const QString customerName = customerShown(customers, std::get<qint32>(chosen));
        const auto dept = departmentOf(composer, department);
        if (const QString *wrong = std::get_if<QString>(&dept)) {
            error(*wrong);
            return 2;
        }
        // An empty optional here means the settlement carries no department.
        composer.chooseDepartment(std::get<std::optional<qint32>>(dept));

        const auto doc = document(composer, customerName);
        if (const int *status = std::get_if<int>(&doc))
            return *status;
        const Document chosenDocument = std::get<Document>(doc);
        // Automatic allocation when no --invoice was given, manual otherwise. It is set before the
        // source is chosen.
        composer.setAllocation(invoices.isEmpty() ? SettlementComposer::AllocationMode::Automatic
                                                  : SettlementComposer::AllocationMode::Manual);
        // A source the composer refuses is a refusal by its rules (exit 1), unlike a lookup miss
        // (exit 2).
        if (const std::optional<QString> refused =
                composer.chooseSource(kind, chosenDocument.shop, chosenDocument.id)) {
            error(*refused);
            return 1;
        }
        // Each invoice named once among the lines the window lists; each
        // amount as the amount dialog takes it.
        QList<std::pair<int, Money>> amounts;
        // Each invoice is matched by trimmed number against the composer's current lines. Every
        // row is found before any amount is set, so a bad --invoice leaves the amounts untouched.
        for (const auto &[number, amount] : std::as_const(invoices)) {
            QList<int> rows;
            const QList<InvoiceLine> &lines = composer.lines().rows();
            for (int r = 0; r < lines.size(); ++r)
                if (lines[r].invoiceNo.trimmed() == number)
                    rows << r;
            if (rows.isEmpty()) {
                error(QStringLiteral("Invoice %1 is not among the open invoices the window lists "
                                     "for %2 on %3.")
                          .arg(number, customerName, date.toString(Qt::ISODate)));
                return 2;
            }
            // Two open lines with one number cannot be told apart from the command line; the
            // message lists each line's invoice type and location, and the exit status is 2.
            if (rows.size() > 1) {
                QStringList where;
                for (int r : std::as_const(rows))
                    where << QStringLiteral("%1 at %2")
                                 .arg(lines[r].invoiceType, lines[r].location.trimmed());
                error(QStringLiteral("Several open invoices of %1 are numbered %2 (%3); settle "
                                     "them from the window.")
                          .arg(customerName, number, where.join(QStringLiteral(", "))));
                return 2;
            }
            amounts << std::pair(rows.first(), amount);
        }
        // The first amount setAmount refuses stops the run with exit 1.
        for (const auto &[row, amount] : std::as_const(amounts))
            if (const std::optional<QString> refused = composer.setAmount(row, amount)) {
                error(*refused);
                return 1;
            }
        // validate may ask about a date in another financial year; askOnTerminal answers it. A
        // failure without a message still exits 1.
        const ValidationResult checked = composer.validate(askOnTerminal);
        if (!checked.ok) {
            if (!checked.message.isEmpty())
                error(checked.message);
            return 1;
        }
        const SaveOutcome outcome = composer.save(auditOf(composer.session()));
        // The settlement number is the only line written to stdout on success.
        out(composer.settlementNo());
        // A save that went through even though the connection dropped still exits 0, with a
        // warning on stderr.
        if (outcome == SaveOutcome::SavedAsConnectionWasLost)
            error(QStringLiteral("The connection to the database was lost while saving, but the "
                                 "settlement was saved as %1.")
                      .arg(composer.settlementNo()));
        return 0;
    } catch (const SaveRefusal &refusal) {
        error(refusal.message());
        return 1;
    } catch (const std::exception &e) {
        return failed(e);
    }
}

// --cancel as cancel() checked it: the trimmed settlement number, and the reason as typed.
class Cancel : public Command {
public:
    SessionValues session;
    QString number;
    QString reason;
    int run(QObject *connection) override;
};

int Cancel::run(QObject *connection)
{
    Connection &c = *qobject_cast<Connection *>(connection);
    try {
        // 'D' is the right this command needs to cancel settlements.
        const auto opened = openSession(c, session, "D", "cancel");
        if (const int *status = std::get_if<int>(&opened))
            return *status;
        // Looked up by company and number. The id, date and cancelled flag are read, and the
        // record set is closed before the cancellation runs.
        RecordSet rs = c.openRecordSet(QStringLiteral("select csid, csdate, cancelled from "
                                                      "customersettlementheader where companyid = "
                                                      "? and csno = ?"),
            {session.companyId, number});
        if (rs.eof()) {
            error(QStringLiteral("No settlement of company %1 is numbered %2.")
                      .arg(session.companyId)
                      .arg(number));
            return 2;
        }
        const qint32 id = rs.field(0).toInt();
        const QDate date = TextForms::toDate(rs.field(1));
        const bool cancelled = rs.field(2).toInt() != 0;
        rs.close();
        // A date in the frozen period is refused before the cancelled flag is looked at. A date
        // that does not convert skips the freeze test.
        if (date.isValid() && isFrozenDate(c, date)) {
            error(QStringLiteral("This entry cannot be deleted because the date ") +
                QStringLiteral("is before account freeze date"));
            return 1;
        }
        if (cancelled) {
            error(QStringLiteral("Settlement %1 is already cancelled; nothing was changed.")
                      .arg(number));
            return 1;
        }
        // Cancellation::cancel reports AlreadyCancelled when the settlement was cancelled between
        // the read above and its own update.
        const Cancellation::Outcome outcome =
            Cancellation::cancel(c, session.companyId, id, reason, auditOf(session));
        if (outcome == Cancellation::Outcome::AlreadyCancelled) {
            error(QStringLiteral("This settlement was already cancelled at another desk; "
                                 "nothing was changed."));
            return 1;
        }
        // Any outcome other than Cancelled or AlreadyCancelled is reported as a connection lost
        // after cancelling, and the run still ends with exit 0.
        if (outcome != Cancellation::Outcome::Cancelled)
            error(QStringLiteral("The connection to the database was lost while cancelling, but "
                                 "settlement %1 was cancelled.")
                      .arg(number));
        out(QStringLiteral("Cancelled %1.").arg(number));
        return 0;
    } catch (const SaveRefusal &refusal) {
        error(refusal.message());
        return 1;
    } catch (const std::exception &e) {
        return failed(e);
    }
}

// Ctrl+C ends an automatic run between two settlements.
std::atomic<bool> interrupted = false;
// Only stores to the atomic flag; the automatic run reads it between settlements through the stop
// callback.
extern "C" void onInterrupt(int)
{
    interrupted = true;
}

// --auto-settle as autoSettle() checked it; an empty customer means every customer the user may
// settle for.
class AutoSettleRun : public Command {
public:
    SessionValues session;
    std::optional<QString> customer;
    std::optional<QString> department;
    QDate date;
    bool dryRun = false;
    int run(QObject *connection) override;
};

int AutoSettleRun::run(QObject *connection)
{
    Connection &c = *qobject_cast<Connection *>(connection);
    // SIGINT is caught only while run lasts. The previous action is saved here, and Restore's
    // destructor puts it back on every return, including those from the catch blocks.
    struct sigaction previous { };
    struct sigaction handler { };
    handler.sa_handler = onInterrupt;
    sigemptyset(&handler.sa_mask);
    // SA_RESTART lets system calls that the signal interrupts resume instead of failing.
    handler.sa_flags = SA_RESTART;
    // Reset so a Ctrl+C from an earlier run does not stop this one.
    interrupted = false;
    sigaction(SIGINT, &handler, &previous);
    struct Restore {
        struct sigaction &previous;
        ~Restore() { sigaction(SIGINT, &previous, nullptr); }
    } restore {previous};
    // Progress text and line clearing are written only when stderr is a terminal.
    const bool terminal = isatty(STDERR_FILENO);
    try {
        const auto opened = openSession(c, session, "N", "create");
        if (const int *status = std::get_if<int>(&opened))
            return *status;
        const SessionValues s = std::get<SessionValues>(opened);
        SettlementComposer composer(c, s, SettlementComposer::Mode::New);
        const ListItems customers = composer.customers();
        AutoSettle::Options options;
        options.date = date;
        options.dryRun = dryRun;
        // A single customer is set in the options only when --customer is given.
        if (customer) {
            const auto chosen = find(customers, *customer, "customer",
                QStringLiteral("the customers user %1 may settle for").arg(s.userId));
            if (const QString *wrong = std::get_if<QString>(&chosen)) {
                error(*wrong);
                return 2;
            }
            options.customerId = std::get<qint32>(chosen);
        }
        // The same department rule as --settle; here it applies to documents that lack a
        // department of their own.
        const auto dept = departmentOf(composer, department);
        if (const QString *wrong = std::get_if<QString>(&dept)) {
            error(*wrong);
            return 2;
        }
        options.departmentId = std::get<std::optional<qint32>>(dept);

        AutoSettle::Run run(c, s, options);
        // plan runs before any settlement is made below; a refusal from it makes nothing and exits
        // 1.
        if (const std::optional<QString> refused = run.plan(askOnTerminal)) {
            error(*refused);
            return 1;
        }
        // If plan reports documents without a department, none are settled at all. Each is listed
        // as 'KIND NUMBER of customer', and the exit status is 2.
        if (!run.withoutDepartment().isEmpty()) {
            QStringList documents;
            for (const OpenDocument &d : run.withoutDepartment())
                documents << QStringLiteral("%1 %2 of %3")
                                 .arg(QLatin1String(kindName(d.kind).option), d.number,
                                     customerShown(customers, d.customerId));
            error(QStringLiteral("Nothing was settled: %1 open document(s) have no department "
                                 "of their own (%2); give --settle-department.")
                      .arg(documents.size())
                      .arg(documents.join(QStringLiteral(", "))));
            return 2;
        }
        // planned is counted before running. A done count below it is reported as a stop by
        // Ctrl+C.
        const int planned = int(run.planned().size());
        int told = 0, saved = 0, refused = 0, settledInvoices = 0;
        Money total;
        // run takes three callbacks: the audit stamp for each save, a report for each settlement
        // made or refused, and the test for an interrupt.
        const int done = run.run([&] { return auditOf(s); },
            [&](const AutoSettle::Settlement &settlement) {
                ++told;
                QStringList numbers;
                for (const InvoiceLine &l : settlement.lines)
                    numbers << l.invoiceNo.trimmed();
                const QString what =
                    QStringLiteral("%1  %2 %3  %4")
                        .arg(customerShown(customers, settlement.source.customerId),
                            QLatin1String(kindName(settlement.source.kind).option),
                            settlement.source.number, TextForms::amount(settlement.amount));
                // On a terminal, a carriage return and the clear-line escape erase the progress
                // line before each result is printed; the line is then rewritten as 'N of M
                // settlements'. Results scroll on stdout while one progress line stays last.
                if (terminal)
                    std::fputs("\r\033[K", stderr);
                // A refused settlement is counted and printed but does not stop the run.
                if (settlement.refusal) {
                    ++refused;
                    out(QStringLiteral("refused  %1: %2").arg(what, *settlement.refusal));
                } else {
                    ++saved;
                    settledInvoices += int(settlement.lines.size());
                    total += settlement.amount;
                    out(QStringLiteral("%1  %2  %3")
                            .arg(dryRun ? QStringLiteral("would settle") : settlement.number, what,
                                numbers.join(QStringLiteral(", "))));
                }
                if (terminal) {
                    std::fprintf(stderr, "%d of %d settlements", told, planned);
                    std::fflush(stderr);
                }
            },
            [] { return interrupted.load(); });
        // The last progress line is cleared once, after the run.
        if (terminal && told > 0)
            std::fputs("\r\033[K", stderr);
        // Nothing planned is a success with its own line and no summary.
        if (planned == 0) {
            out(QStringLiteral("Nothing to settle."));
            return 0;
        }
        out(QStringLiteral("%1 %2 settlement(s) of %3 invoice(s), %4 in all; %5 refused.")
                .arg(dryRun ? QStringLiteral("Would save") : QStringLiteral("Saved"))
                .arg(saved)
                .arg(settledInvoices)
                .arg(TextForms::amount(total))
                .arg(refused));
        if (done < planned) {
            out(QStringLiteral("Stopped by Ctrl+C after %1 of %2; the rest was not settled.")
                    .arg(done)
                    .arg(planned));
            // 130 is the status shells give a program ended by SIGINT (128 + 2).
            return 130;
        }
        // Otherwise any refusal makes the exit 1: 5 saved and 1 refused ends with 1.
        return refused > 0 ? 1 : 0;
    } catch (const SaveRefusal &refusal) {
        error(refusal.message());
        return 1;
    } catch (const std::exception &e) {
        // A newline first, so the message does not land on the progress line.
        if (terminal)
            std::fputs("\n", stderr);
        return failed(e);
    }
}

// The date a settlement is made on: --date, or the session's process date.
std::variant<QDate, QString> settlementDate(
    const std::optional<QString> &typed, const SessionValues &session)
{
    // Without --date, the session's process date is used; HostSession::check has already found it
    // valid.
    if (!typed)
        return session.processDate;
    const QDate date = isoDate(*typed);
    if (!date.isValid())
        return QStringLiteral("--date must be a date written yyyy-mm-dd, not '%1'.")
            .arg(TextForms::printable(*typed));
    return date;
}

} // namespace

// Checks everything that needs no database, in this order: session, customer, department, source,
// shop, date and invoices. The first fault becomes the returned message, and no command is made.
Checked settle(const Session &session, const SettleArguments &a)
{
    const auto checked = HostSession::check(session);
    if (const QString *wrong = std::get_if<QString>(&checked))
        return *wrong;
    auto command = std::make_unique<Settle>();
    command->session = std::get<SessionValues>(checked);
    if (const auto bad = badText("--customer", a.customer, NameLength))
        return *bad;
    command->customer = a.customer.trimmed();
    if (a.department) {
        if (const auto bad = badText("--settle-department", *a.department, NameLength))
            return *bad;
        command->department = a.department->trimmed();
    }
    // 'goods-return:GR 12' splits at the first colon into the kind 'goods-return' (lower-cased)
    // and the number 'GR 12'; any later colons stay in the number.
    const QString kind = a.source.section(u':', 0, 0).trimmed().toLower();
    const QString number = a.source.section(u':', 1).trimmed();
    const KindName *name = nullptr;
    for (const KindName &k : KindNames)
        if (kind == QLatin1String(k.option))
            name = &k;
    // Text without a colon is refused even when it is a valid kind.
    if (!name || !a.source.contains(u':')) {
        QStringList kinds;
        for (const KindName &k : KindNames)
            kinds << QLatin1String(k.option);
        return QStringLiteral("--source must be KIND:NUMBER, KIND one of %1; not '%2'.")
            .arg(kinds.join(QStringLiteral(", ")), TextForms::printable(a.source));
    }
    if (const auto bad = badText("--source's number", number, NumberLength))
        return *bad;
    command->kind = name->kind;
    command->documentNo = number;
    if (a.shop) {
        // --shop is accepted only for kinds that need a shop.
        if (!sourceKindInfo(name->kind).needsShop)
            return QStringLiteral("--shop is for shop documents; a %1 is head office's.")
                .arg(QLatin1String(name->words));
        // Shop ids may go up to the qint32 maximum, unlike the session's ids.
        const auto shop = wholeNumber(*a.shop, 1, std::numeric_limits<qint32>::max());
        if (!shop)
            return wrongNumber("--shop", *a.shop, 1, std::numeric_limits<qint32>::max());
        command->shop = qint32(*shop);
    }
    const auto date = settlementDate(a.date, command->session);
    if (const QString *wrong = std::get_if<QString>(&date))
        return *wrong;
    command->date = std::get<QDate>(date);
    QSet<QString> named;
    for (const QString &invoice : a.invoices) {
        // The last '=' splits the text, so 'A=1=250.00' is invoice 'A=1' for 250.00.
        const qsizetype at = invoice.lastIndexOf(u'=');
        const QString number = invoice.left(at).trimmed();
        if (at < 0)
            return QStringLiteral("--invoice must be NUMBER=AMOUNT, not '%1'.")
                .arg(TextForms::printable(invoice));
        if (const auto bad = badText("--invoice's number", number, InvoiceNoLength))
            return *bad;
        const std::optional<Money> amount = TextForms::convert(invoice.mid(at + 1).trimmed());
        // The amount must convert, be zero or more, and need no more than cents: '12.345' is
        // refused because rounding it to cents changes it.
        if (!amount || amount->isNegative() || amount->roundedToCents() != *amount)
            return QStringLiteral("--invoice %1 needs an amount of at most two decimals, not "
                                  "below zero, not '%2'.")
                .arg(number, TextForms::printable(invoice.mid(at + 1)));
        // Duplicates are found on the trimmed number, with case kept, so 'a1' and 'A1' count as
        // two invoices.
        if (named.contains(number))
            return QStringLiteral("--invoice names %1 twice.").arg(number);
        named.insert(number);
        command->invoices << std::pair(number, *amount);
    }
    return command;
}

// The reason is passed on as typed, neither trimmed nor checked.
Checked cancel(const Session &session, const QString &number, const QString &reason)
{
    const auto checked = HostSession::check(session);
    if (const QString *wrong = std::get_if<QString>(&checked))
        return *wrong;
    if (const auto bad = badText("--cancel", number, NumberLength))
        return *bad;
    auto command = std::make_unique<Cancel>();
    command->session = std::get<SessionValues>(checked);
    command->number = number.trimmed();
    command->reason = reason;
    return command;
}

// Checks the optional customer and department and the date as settle does; dryRun is copied
// unchanged.
Checked autoSettle(const Session &session, const AutoSettleArguments &a)
{
    const auto checked = HostSession::check(session);
    if (const QString *wrong = std::get_if<QString>(&checked))
        return *wrong;
    auto command = std::make_unique<AutoSettleRun>();
    command->session = std::get<SessionValues>(checked);
    if (a.customer) {
        if (const auto bad = badText("--customer", *a.customer, NameLength))
            return *bad;
        command->customer = a.customer->trimmed();
    }
    if (a.department) {
        if (const auto bad = badText("--settle-department", *a.department, NameLength))
            return *bad;
        command->department = a.department->trimmed();
    }
    const auto date = settlementDate(a.date, command->session);
    if (const QString *wrong = std::get_if<QString>(&date))
        return *wrong;
    command->date = std::get<QDate>(date);
    command->dryRun = a.dryRun;
    return command;
}

} // namespace HostCommands
