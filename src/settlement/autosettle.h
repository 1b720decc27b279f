#pragma once

#include "audit.h"
#include "invoiceline.h"
#include "session.h"
#include "sources.h"

#include <QList>
#include <QString>
#include <functional>
#include <optional>

class Connection;

// Settles, for every customer the user may settle for (or one), each open
// source document, oldest first, over that customer's oldest open invoices:
// one settlement each, composed and saved as the entry window's automatic
// mode does. What is open is read once for all customers; each save checks
// it again under the company's lock.
namespace AutoSettle {

struct Options {
    std::optional<qint32> customerId; // nothing: every customer of the list
    // The department of a settlement whose document has none of its own.
    std::optional<qint32> departmentId;
    QDate date; // the settlement date
    bool dryRun = false;
};

// One settlement of the run: saved, only planned (a dry run), or refused.
struct Settlement {
    QString customer; // as the customer list shows it
    OpenDocument source;
    qint32 departmentId = 0;
    QList<InvoiceLine> lines; // the invoices it settles, with their amounts
    Money amount;
    QString number; // once saved
    std::optional<QString> refusal;
};

class Run {
public:
    Run(Connection &connection, const SessionValues &session, const Options &options);
    ~Run();

    // Checks the date as the window's OK does (`ask` answers its question
    // about another financial year) and plans every settlement, writing
    // nothing: the message when the date is refused.
    std::optional<QString> plan(const std::function<bool(const QString &)> &ask);
    const QList<Settlement> &planned() const { return m_planned; }
    // Documents that would settle something but have no department, while
    // the options name none: the run cannot go.
    const QList<OpenDocument> &withoutDepartment() const { return m_withoutDepartment; }

    // Makes the planned settlements one at a time, each in a transaction of
    // its own with the audit record `audit` gives, telling each when it is
    // done (a dry run tells without writing). `stop` is asked between two;
    // true ends the run there. A run-time error ends it too, thrown.
    // Returns how many were told.
    int run(const std::function<AuditRecord()> &audit,
        const std::function<void(const Settlement &)> &told, const std::function<bool()> &stop);

private:
    Connection &m_c;
    SessionValues m_session;
    Options m_options;
    QList<Settlement> m_planned;
    QList<OpenDocument> m_withoutDepartment;
};

} // namespace AutoSettle
