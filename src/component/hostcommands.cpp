/*
 * Commands the host can run against a database. It checks session values and addresses, creates
 * databases, and builds Command objects for the consistency check, the upgrade, the two kinds of
 * history, and PDF reports. Arguments are checked when a command is built, so a wrong one returns
 * its message in Checked before any connection is needed. Command::run later receives the opened
 * connection and returns an exit code, with 0 meaning success.
 */
#include "hostcommands.h"

#include "connection.h"
#include "consistency.h"
#include "databaseaddress.h"
#include "demodata.h"
#include "historycommand.h"
#include "hostsession.h"
#include "passwordprompt.h"
#include "reportcommand.h"
#include "schema.h"
#include "sessioncheck.h"

#include <cstdio>

namespace HostCommands {

Command::~Command() = default;

QString demoFinancialYear()
{
    return QString::number(DemoData::CurrentYear);
}

QString demoProcessDate()
{
    // The demo process date as ISO text, yyyy-MM-dd.
    return DemoData::ProcessDate.toString(Qt::ISODate);
}

std::optional<QString> checkSessionForm(const Session &session)
{
    // Checks only the form of the values. checkSession also looks them up in the database.
    const auto checked = HostSession::check(session);
    if (const QString *wrong = std::get_if<QString>(&checked))
        return *wrong;
    return std::nullopt;
}

std::optional<QString> checkSession(QObject *connection, const Session &session)
{
    const auto checked = HostSession::check(session);
    if (const QString *wrong = std::get_if<QString>(&checked))
        return *wrong;
    // The object passed in has to be a Connection, because the cast is dereferenced without a
    // test. SessionCheck gives the message for values the database does not know.
    return SessionCheck::unknown(
        *qobject_cast<Connection *>(connection), std::get<SessionValues>(checked));
}

Address checkAddress(const QString &text)
{
    const DatabaseAddress address = DatabaseAddress::parse(text);
    // The third field says whether the address sets a password.
    return {address.isValid(), address.error(), address.sets("password")};
}

int createDatabase(const QString &text, bool demo, int scale)
{
    const DatabaseAddress address = DatabaseAddress::parse(text);
    Connection target;
    target.setPasswordPrompt(PasswordPrompt::forThisProgram());
    QString error;
    // Opened in Create mode. A failure here returns 1.
    if (!target.open(address, &error, Connection::OpenMode::Create)) {
        qCritical(
            "Cannot open the database %s: %s", qPrintable(address.shown()), qPrintable(error));
        return 1;
    }
    // Returns 2 and leaves the database as it is when the suite's tables already exist.
    if (Schema::exists(target)) {
        qCritical("The database already holds the suite's tables; nothing was changed.");
        return 2;
    }
    try {
        Schema::create(target);
        // Demo rows are generated at the given scale only when demo is set. A DbError from either
        // step returns 1.
        if (demo)
            DemoData::generate(target, {scale});
    } catch (const DbError &e) {
        qCritical("Creating the database failed: %s", qPrintable(e.description()));
        return 1;
    }
    return 0;
}

namespace {

Connection &connectionOf(QObject *connection)
{
    // Precondition: the host's object is a Connection, because the cast result is not tested.
    return *qobject_cast<Connection *>(connection);
}

// A command whose work is one function of the open connection.
template <typename F> class Work : public Command {
public:
    explicit Work(F work)
        : m_work(std::move(work))
    {
    }
    // The work's result becomes the command's exit code.
    int run(QObject *connection) override { return m_work(connectionOf(connection)); }

private:
    F m_work;
};

template <typename F> std::unique_ptr<Command> work(F f)
{
    // F is deduced, so each lambda gets its own Work type.
    return std::make_unique<Work<F>>(std::move(f));
}

} // namespace

std::unique_ptr<Command> check()
{
    return work([](Connection &connection) {
        try {
            // Exit codes: 0 when nothing differs, 1 when findings were printed to stdout, 2 when
            // the database could not be read.
            const Consistency::Findings findings = Consistency::check(connection);
            for (const QString &line : findings.lines())
                std::printf("%s\n", qPrintable(line));
            if (findings.clean())
                std::printf("No differences found.\n");
            return findings.clean() ? 0 : 1;
        } catch (const DbError &e) {
            qCritical("The check could not read the database: %s", qPrintable(e.description()));
            return 2;
        }
    });
}

std::unique_ptr<Command> upgrade()
{
    return work([](Connection &connection) {
        try {
            // done lists the steps applied. An empty list means the database is already current,
            // which still returns 0.
            const QStringList done = Schema::upgrade(connection);
            for (const QString &line : done)
                std::printf("%s\n", qPrintable(line));
            if (done.isEmpty())
                std::printf("The database is already at version %d; nothing was changed.\n",
                    Schema::CurrentVersion);
            return 0;
        } catch (const DbError &e) {
            // Errors go to stderr with exit code 1.
            std::fprintf(stderr, "The upgrade failed, and nothing of it was kept: %s\n",
                qPrintable(e.description()));
            return 1;
        }
    });
}

Checked history(const QString &number, const QString &company, const QString &financialYear,
    const QString &user, const std::optional<QString> &pdf)
{
    const auto checked = HistoryCommand::check(
        HistoryCommand::HistoryArguments {number, company, financialYear, user, pdf});
    if (const QString *wrong = std::get_if<QString>(&checked))
        return *wrong;
    // The checked options are captured by value, so run uses them when the host runs the command
    // later, after this function has returned.
    return work([options = std::get<HistoryCommand::HistoryOptions>(checked)](
                    Connection &c) { return HistoryCommand::run(c, options); });
}

Checked invoiceHistory(
    const QString &invoiceNo, const std::optional<QString> &shop, const QString &company)
{
    // Same pattern as history, with the invoice-trail arguments and options.
    const auto checked =
        HistoryCommand::check(HistoryCommand::TrailArguments {invoiceNo, shop, company});
    if (const QString *wrong = std::get_if<QString>(&checked))
        return *wrong;
    return work([options = std::get<HistoryCommand::TrailOptions>(checked)](
                    Connection &c) { return HistoryCommand::run(c, options); });
}

Checked report(const QString &report, const QString &id, const std::optional<QString> &shop,
    const QString &company, const QString &user, const QString &pdf)
{
    // The report's arguments are checked the same way; on success the command writes the PDF
    // through ReportCommand.
    const auto checked = ReportCommand::check({report, id, shop, company, user, pdf});
    if (const QString *wrong = std::get_if<QString>(&checked))
        return *wrong;
    return work([options = std::get<ReportCommand::Options>(checked)](
                    Connection &c) { return ReportCommand::writePdf(c, options); });
}

} // namespace HostCommands
