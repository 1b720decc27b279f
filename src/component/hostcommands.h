#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <variant>

// The host program's way into the library beside the component class: the
// work of its command line. A command is checked as typed, before anything
// is opened; then it runs on the connection the host opened (OpenConnection),
// prints what it did, and gives the exit status: 0 done, 1 refused by the
// component's rules or failed, 2 not run because what it was given does not
// fit (a malformed value, or one that names nothing the database holds).
namespace HostCommands {

// The session the host hands over (--company, --user, --department,
// --financial-year, --process-date), as typed.
struct Session {
    QString company;
    QString user;
    QString department;
    QString financialYear;
    QString processDate;
};
// What a demo database's session is: its current year, its process date.
QString demoFinancialYear();
QString demoProcessDate();
// Whole numbers in their ranges and a date: the message when one is not.
std::optional<QString> checkSessionForm(const Session &session);
// Each names what the database holds: the message for the first that does not.
std::optional<QString> checkSession(QObject *connection, const Session &session);

// A database address as libpq reads it (or an SQLite file).
struct Address {
    bool valid = false;
    QString error; // why it is not one
    bool carriesPassword = false;
};
Address checkAddress(const QString &address);

// Creates the suite's tables (with the demo data, and `scale` more
// settlements) in a new database at the address, asking for a password
// when the server wants one.
int createDatabase(const QString &address, bool demo, int scale);

class Command {
public:
    virtual ~Command();
    virtual int run(QObject *connection) = 0;
};
// A command ready to run, or why it cannot.
using Checked = std::variant<std::unique_ptr<Command>, QString>;

std::unique_ptr<Command> check();
std::unique_ptr<Command> upgrade();
Checked history(const QString &number, const QString &company, const QString &financialYear,
    const QString &user, const std::optional<QString> &pdf);
Checked invoiceHistory(
    const QString &invoiceNo, const std::optional<QString> &shop, const QString &company);
Checked report(const QString &report, const QString &id, const std::optional<QString> &shop,
    const QString &company, const QString &user, const QString &pdf);

// --settle: one settlement composed as the entry window composes it.
struct SettleArguments {
    QString customer; // name or id
    std::optional<QString> department; // --settle-department: name or id
    QString source; // KIND:NUMBER
    std::optional<QString> shop;
    std::optional<QString> date; // yyyy-mm-dd; the process date when not given
    QStringList invoices; // NUMBER=AMOUNT each; none: automatic allocation
};
Checked settle(const Session &session, const SettleArguments &arguments);

// --cancel: the browser's Delete.
Checked cancel(const Session &session, const QString &number, const QString &reason);

// --auto-settle: every open source document of every customer (or one),
// oldest first, over the customer's oldest open invoices.
struct AutoSettleArguments {
    std::optional<QString> customer;
    std::optional<QString> department; // for documents without one of their own
    std::optional<QString> date;
    bool dryRun = false;
};
Checked autoSettle(const Session &session, const AutoSettleArguments &arguments);

} // namespace HostCommands
