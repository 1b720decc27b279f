// Stands in for the suite's main application: opens the company database,
// hands the user's context to the component by name and calls Show.
#include "clsdividozori.h"
#include "connection.h"
#include "consistency.h"
#include "demodata.h"
#include "historycommand.h"
#include "passwordprompt.h"
#include "reportcommand.h"
#include "schema.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QMetaObject>
#include <QTemporaryDir>
#include <QWidget>
#include <cstdio>
#include <memory>
#include <optional>
#include <variant>

namespace {

int create(Connection &connection, bool demo, int scale)
{
    if (Schema::exists(connection)) {
        qCritical("The database already holds the suite's tables; nothing was changed.");
        return 2;
    }
    try {
        Schema::create(connection);
        if (demo)
            DemoData::generate(connection, {scale});
    } catch (const DbError &e) {
        qCritical("Creating the database failed: %s", qPrintable(e.description()));
        return 1;
    }
    return 0;
}

int check(Connection &connection)
{
    try {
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
}

int upgrade(Connection &connection)
{
    try {
        const QStringList done = Schema::upgrade(connection);
        for (const QString &line : done)
            std::printf("%s\n", qPrintable(line));
        if (done.isEmpty())
            std::printf("The database is already at version %d; nothing was changed.\n",
                Schema::CurrentVersion);
        return 0;
    } catch (const DbError &e) {
        std::fprintf(stderr, "The upgrade failed, and nothing of it was kept: %s\n",
            qPrintable(e.description()));
        return 1;
    }
}

// What --history, --invoice-history and --upgrade were asked to do, checked
// before the database is opened.
struct HistoryWork {
    std::optional<HistoryCommand::HistoryOptions> history;
    std::optional<HistoryCommand::TrailOptions> trail;
    bool upgrade = false;
    bool any() const { return history || trail || upgrade; }
};

// 0 with the work filled in, or the exit status after saying what is wrong.
int checkHistoryWork(const QCommandLineParser &parser, HistoryWork &work)
{
    const auto set = [&](const char *name) { return parser.isSet(QLatin1String(name)); };
    const auto value = [&](const char *name) { return parser.value(QLatin1String(name)); };
    int actions = 0;
    for (const char *name :
        {"history", "invoice-history", "upgrade", "report", "check", "create-empty", "create-demo"})
        actions += set(name) ? 1 : 0;
    const bool ours = set("history") || set("invoice-history") || set("upgrade");
    if (ours && actions > 1) {
        std::fputs("Give one of --history, --invoice-history, --upgrade, --report, --check and "
                   "--create-*.\n",
            stderr);
        return 2;
    }
    work.upgrade = set("upgrade");
    if (set("history")) {
        const auto checked = HistoryCommand::check(HistoryCommand::HistoryArguments {
            value("history"), value("company"), value("financial-year"), value("user"),
            set("pdf") ? std::optional(value("pdf")) : std::nullopt});
        if (const QString *wrong = std::get_if<QString>(&checked)) {
            std::fprintf(stderr, "%s\n", qPrintable(*wrong));
            return 2;
        }
        work.history = std::get<HistoryCommand::HistoryOptions>(checked);
    }
    if (set("invoice-history")) {
        const auto checked =
            HistoryCommand::check(HistoryCommand::TrailArguments {value("invoice-history"),
                set("shop") ? std::optional(value("shop")) : std::nullopt, value("company")});
        if (const QString *wrong = std::get_if<QString>(&checked)) {
            std::fprintf(stderr, "%s\n", qPrintable(*wrong));
            return 2;
        }
        work.trail = std::get<HistoryCommand::TrailOptions>(checked);
    }
    return 0;
}

int runHistoryWork(Connection &connection, const HistoryWork &work)
{
    if (work.upgrade)
        return upgrade(connection);
    if (work.history)
        return HistoryCommand::run(connection, *work.history);
    return HistoryCommand::run(connection, *work.trail);
}

// Qt keeps a session's runtime files in XDG_RUNTIME_DIR and warns on every
// start when there is none (a root shell, ssh, a service). The host then
// makes a private folder of its own (mode 0700) for as long as it runs. One
// that is set is left alone: a display server's socket may lie in it.
std::unique_ptr<QTemporaryDir> privateRuntimeFolder()
{
    if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        return nullptr;
    auto folder =
        std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/dividozori-XXXXXX"));
    if (!folder->isValid())
        return nullptr; // Qt's own fallback, and its warning
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(folder->path()));
    return folder;
}

// The address of --database; without it, libpq's own defaults when the
// environment names a service or a database.
std::optional<DatabaseAddress> addressOf(const QCommandLineParser &parser, const QString &option)
{
    if (!parser.isSet(option)) {
        if (qEnvironmentVariableIsEmpty("PGSERVICE") && qEnvironmentVariableIsEmpty("PGDATABASE")) {
            std::fputs("--database is needed: an SQLite file, a postgresql:// URI, a libpq "
                       "keyword string (host=... dbname=...) or service=NAME; or set PGSERVICE "
                       "or PGDATABASE to use PostgreSQL's own defaults.\n",
                stderr);
            return std::nullopt;
        }
        return DatabaseAddress::parse(QStringLiteral("postgresql://"));
    }
    const DatabaseAddress address = DatabaseAddress::parse(parser.value(option));
    if (!address.isValid()) {
        std::fprintf(stderr, "%s\n", qPrintable(address.error()));
        return std::nullopt;
    }
    if (address.sets("password"))
        std::fputs("Note: a password on the command line can be read by every user of this "
                   "machine (ps). PGPASSWORD, ~/.pgpass or a service file keep it out of sight.\n",
            stderr);
    return address;
}

int run(int argc, char **argv)
{
    QCoreApplication::setApplicationName(QStringLiteral("dividozori-host"));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(k2vs5017Version()));
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Customer settlement on a Varnet company database."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption database(QStringLiteral("database"),
        QStringLiteral("SQLite file, postgresql:// URI, libpq keyword string or service=NAME; "
                       "may be left out when PGSERVICE or PGDATABASE is set."),
        QStringLiteral("address"));
    const QCommandLineOption company(QStringLiteral("company"), QStringLiteral("Company id."),
        QStringLiteral("id"), QStringLiteral("1"));
    const QCommandLineOption user(QStringLiteral("user"), QStringLiteral("User id."),
        QStringLiteral("id"), QStringLiteral("1"));
    const QCommandLineOption department(QStringLiteral("department"),
        QStringLiteral("Department id, 0 for none."), QStringLiteral("id"), QStringLiteral("0"));
    const QCommandLineOption year(QStringLiteral("financial-year"),
        QStringLiteral("Financial year id."), QStringLiteral("id"),
        QString::number(DemoData::CurrentYear));
    const QCommandLineOption processDate(QStringLiteral("process-date"),
        QStringLiteral("Process date, yyyy-mm-dd."), QStringLiteral("date"),
        DemoData::ProcessDate.toString(Qt::ISODate));
    const QCommandLineOption caption(QStringLiteral("caption"),
        QStringLiteral("Message box title."), QStringLiteral("text"), QStringLiteral("Varnet"));
    const QCommandLineOption createEmpty(
        QStringLiteral("create-empty"), QStringLiteral("Create the suite's tables and exit."));
    const QCommandLineOption createDemo(QStringLiteral("create-demo"),
        QStringLiteral("Create the tables with the demo data and exit."));
    const QCommandLineOption scale(QStringLiteral("scale"),
        QStringLiteral("Extra settlements in the demo, for benchmarks."), QStringLiteral("count"),
        QStringLiteral("0"));
    const QCommandLineOption report(QStringLiteral("report"),
        QStringLiteral("Write this report as PDF and exit, e.g. rptCustomerSettlement."),
        QStringLiteral("name"));
    const QCommandLineOption reportId(QStringLiteral("id"),
        QStringLiteral("Settlement or document id of --report."), QStringLiteral("id"));
    const QCommandLineOption reportShop(QStringLiteral("shop"),
        QStringLiteral("Shop id of a shop document's --report (RptGoodsReturn, "
                       "rptSpecialInvReturn), or of the invoice of --invoice-history (0: head "
                       "office)."),
        QStringLiteral("id"));
    const QCommandLineOption pdf(QStringLiteral("pdf"),
        QStringLiteral("PDF file that --report or --history writes."), QStringLiteral("file"));
    const QCommandLineOption history(QStringLiteral("history"),
        QStringLiteral("Print the history of the settlement with this number, of --company and "
                       "--financial-year, and exit; with --pdf, write its report instead."),
        QStringLiteral("number"));
    const QCommandLineOption invoiceHistory(QStringLiteral("invoice-history"),
        QStringLiteral("Print every change any settlement made to the invoice with this number, "
                       "with its settled amount after each, and exit."),
        QStringLiteral("number"));
    const QCommandLineOption upgradeOption(QStringLiteral("upgrade"),
        QStringLiteral("Bring a database made by an earlier version up to this one, in one "
                       "transaction; print what was done, and exit."));
    const QCommandLineOption checkOption(QStringLiteral("check"),
        QStringLiteral("List every invoice whose settled amount differs from its live "
                       "settlements and every overspent source; exit 1 when there is any."));
    parser.addOptions({database, company, user, department, year, processDate, caption, createEmpty,
        createDemo, scale, report, reportId, reportShop, pdf, checkOption, history, invoiceHistory,
        upgradeOption});
    // Parsed before any application object exists: help, a bad option and
    // the work without windows must not need a display.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    if (!parser.parse(arguments)) {
        std::fprintf(stderr, "%s\nTry --help.\n", qPrintable(parser.errorText()));
        return 2;
    }
    if (parser.isSet(QStringLiteral("help"))) {
        std::fputs(qPrintable(parser.helpText().replace(
                       QStringLiteral("<executable_name>"), QStringLiteral("dividozori-host"))),
            stdout);
        return 0;
    }
    const bool historyPages = parser.isSet(history) && parser.isSet(pdf);
    const std::unique_ptr<QTemporaryDir> runtimeFolder = privateRuntimeFolder();
    if (parser.isSet(QStringLiteral("version"))) {
        std::printf("dividozori-host %s\n", k2vs5017Version());
        return 0;
    }
    const std::optional<DatabaseAddress> address = addressOf(parser, QStringLiteral("database"));
    if (!address)
        return 2;
    std::unique_ptr<QCoreApplication> app;
    if (parser.isSet(createEmpty) || parser.isSet(createDemo) || parser.isSet(checkOption) ||
        ((parser.isSet(history) || parser.isSet(invoiceHistory) || parser.isSet(upgradeOption)) &&
            !historyPages)) {
        app = std::make_unique<QCoreApplication>(argc, argv);
    } else if (parser.isSet(report) || historyPages) {
        // Pages are laid out with fonts, but no window ever opens.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        app = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        if (qEnvironmentVariableIsEmpty("DISPLAY") &&
            qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
            qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
            std::fputs(
                "There is no display to open the window on: set DISPLAY, or run ./run from "
                "a terminal to be offered one over VNC. --create-empty, --create-demo, --check, "
                "--report, --history, --invoice-history and --upgrade need no display.\n",
                stderr);
            return 1;
        }
        app = std::make_unique<QApplication>(argc, argv);
    }

    HistoryWork historyWork;
    if (const int refused = checkHistoryWork(parser, historyWork))
        return refused;
    // What a report is given is checked before the database is opened.
    ReportCommand::Options reportOptions;
    if (parser.isSet(report)) {
        if (!parser.isSet(reportId) || !parser.isSet(pdf)) {
            qCritical("--report needs --id and --pdf.");
            return 2;
        }
        const auto checked = ReportCommand::check({parser.value(report), parser.value(reportId),
            parser.isSet(reportShop) ? std::optional(parser.value(reportShop)) : std::nullopt,
            parser.value(company), parser.value(user), parser.value(pdf)});
        if (const QString *wrong = std::get_if<QString>(&checked)) {
            std::fprintf(stderr, "%s\n", qPrintable(*wrong));
            return 2;
        }
        reportOptions = std::get<ReportCommand::Options>(checked);
    }

    if (parser.isSet(createEmpty) || parser.isSet(createDemo)) {
        Connection target;
        target.setPasswordPrompt(PasswordPrompt::forThisProgram());
        QString error;
        if (!target.open(*address, &error, Connection::OpenMode::Create)) {
            qCritical(
                "Cannot open the database %s: %s", qPrintable(address->shown()), qPrintable(error));
            return 1;
        }
        return create(target, parser.isSet(createDemo), parser.value(scale).toInt());
    }
    // The library says why when it cannot: no file, no server, no suite tables.
    std::unique_ptr<QObject> connection(OpenConnection(
        parser.isSet(database) ? parser.value(database).toUtf8().constData() : "postgresql://"));
    if (!connection)
        return 1;

    if (parser.isSet(checkOption))
        return check(*qobject_cast<Connection *>(connection.get()));
    if (historyWork.any())
        return runHistoryWork(*qobject_cast<Connection *>(connection.get()), historyWork);

    if (parser.isSet(report))
        return ReportCommand::writePdf(
            *qobject_cast<Connection *>(connection.get()), reportOptions);
    const QDate date = QDate::fromString(parser.value(processDate), Qt::ISODate);
    if (!date.isValid()) {
        qCritical("The process date must be written yyyy-mm-dd.");
        return 1;
    }
    std::unique_ptr<QObject> component(DllGetClassObject("k2vs5017.clsDiviDozori"));
    component->setProperty("adocon", QVariant::fromValue(connection.get()));
    component->setProperty("strMsgboxCaption", parser.value(caption));
    component->setProperty("intCompanyID", qint16(parser.value(company).toShort()));
    component->setProperty("intUserID", qint16(parser.value(user).toShort()));
    component->setProperty("intdepartmentid", qint16(parser.value(department).toShort()));
    component->setProperty("intFinancialID", qint16(parser.value(year).toShort()));
    component->setProperty("dtProcessDate", date);
    QMetaObject::invokeMethod(component.get(), "Show");
    // A report preview is not closed with the browser that opened it: the
    // host runs on until the user has closed the last window.
    for (const QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible())
            return app->exec();
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    // Whatever the windows or the engine did not expect ends the command
    // with its message, never with an abort.
    try {
        return run(argc, argv);
    } catch (const RuntimeError &e) {
        std::fprintf(stderr, "dividozori-host: %s\n", qPrintable(e.description()));
    } catch (const std::exception &e) {
        std::fprintf(stderr, "dividozori-host: %s\n", e.what());
    }
    return 1;
}
