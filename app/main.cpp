// Stands in for the suite's main application: opens the company database,
// hands the user's context to the component by name and calls Show. The work
// without windows goes through the library's host interface.
#include "clsdividozori.h"
#include "hostcommands.h"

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

// What --history, --invoice-history and --upgrade were asked to do, checked
// before the database is opened.
struct HistoryWork {
    std::unique_ptr<HostCommands::Command> command;
    bool any() const { return command != nullptr; }
};

// 0 with the work filled in, or the exit status after saying what is wrong.
int checkHistoryWork(const QCommandLineParser &parser, HistoryWork &work)
{
    // Both lambdas read `parser` by reference, so the answers always reflect the arguments as they
    // were parsed in run.
    const auto set = [&](const char *name) { return parser.isSet(QLatin1String(name)); };
    const auto value = [&](const char *name) { return parser.value(QLatin1String(name)); };
    // Each of the ten action options counts once, so actions is between 0 and 10;
    // checkSettlementWork counts the same list.
    int actions = 0;
    for (const char *name : {"history", "invoice-history", "upgrade", "report", "check",
             "create-empty", "create-demo", "settle", "cancel", "auto-settle"})
        actions += set(name) ? 1 : 0;
    // Combinations are refused here only when this function's own options are among them. For
    // example, --history with --report gives actions 2 and exit 2, while --report with --check is
    // left to other checks.
    const bool ours = set("history") || set("invoice-history") || set("upgrade");
    if (ours && actions > 1) {
        std::fputs("Give one of --history, --invoice-history, --upgrade, --report, --check and "
                   "--create-*.\n",
            stderr);
        return 2;
    }
    // --upgrade takes no value and needs no checking. With it the chain below reaches the final
    // return 0, which keeps the command set here; the action count has already refused --history
    // or --invoice-history alongside it.
    if (set("upgrade"))
        work.command = HostCommands::upgrade();
    // Checked holds either a QString saying what is wrong or the command that was made; the two
    // branches below fill it.
    HostCommands::Checked checked;
    if (set("history"))
        checked = HostCommands::history(value("history"), value("company"), value("financial-year"),
            value("user"), set("pdf") ? std::optional(value("pdf")) : std::nullopt);
    else if (set("invoice-history"))
        checked = HostCommands::invoiceHistory(value("invoice-history"),
            set("shop") ? std::optional(value("shop")) : std::nullopt, value("company"));
    else
        return 0;
    // The error alternative is printed as it stands and counts as a refused option, exit 2, like
    // every refusal before the database is opened.
    if (const QString *wrong = std::get_if<QString>(&checked)) {
        std::fprintf(stderr, "%s\n", qPrintable(*wrong));
        return 2;
    }
    // The command leaves the variant here, so `checked` holds an empty pointer afterwards; only
    // work.command owns it.
    work.command = std::move(std::get<std::unique_ptr<HostCommands::Command>>(checked));
    return 0;
}

// Precondition: work.any() is true. Otherwise work.command is null and is dereferenced, which is
// why run calls this only behind that test.
int runHistoryWork(QObject *connection, const HistoryWork &work)
{
    return work.command->run(connection);
}

// The parser accepts these options in any combination. Which of them go together is enforced by
// checkSettlementWork after parsing, not here.
void addSettlementOptions(QCommandLineParser &parser)
{
    parser.addOptions({
        {QStringLiteral("settle"),
            QStringLiteral("Compose and save one settlement as the entry window does; print its "
                           "number. Needs --customer and --source.")},
        {QStringLiteral("customer"),
            QStringLiteral("Customer of --settle or --auto-settle, by name or id."),
            QStringLiteral("name-or-id")},
        {QStringLiteral("settle-department"),
            QStringLiteral("The settlement's department, by name or id, from the user group's "
                           "list (--department is the session's)."),
            QStringLiteral("name-or-id")},
        {QStringLiteral("source"),
            QStringLiteral("The document --settle spends: receipt, credit-note, "
                           "shop-credit-note, special-return or goods-return, a colon and its "
                           "number, e.g. receipt:RV105."),
            QStringLiteral("kind:number")},
        {QStringLiteral("date"),
            QStringLiteral("Settlement date, yyyy-mm-dd; the process date when not given."),
            QStringLiteral("date")},
        {QStringLiteral("invoice"),
            QStringLiteral("An invoice --settle settles and its amount, e.g. SS935=120.50; "
                           "may be given again. Without it the source is poured over the "
                           "oldest invoices first."),
            QStringLiteral("number=amount")},
        {QStringLiteral("cancel"),
            QStringLiteral("Cancel the settlement with this number, as Delete does. Needs "
                           "--reason."),
            QStringLiteral("number")},
        {QStringLiteral("reason"), QStringLiteral("Why --cancel cancels."), QStringLiteral("text")},
        {QStringLiteral("auto-settle"),
            QStringLiteral("For every customer (or --customer), settle each open source "
                           "document, oldest first, over the oldest open invoices; one line "
                           "per settlement, then a summary. Ctrl+C stops between two.")},
        {QStringLiteral("dry-run"),
            QStringLiteral("With --auto-settle: print what would be settled, writing nothing.")},
    });
}

// Reads five options in the order company, user, department, financial-year, process-date. An
// option the user left out brings the default given to it in run, e.g. company "1" and department
// "0".
HostCommands::Session sessionOf(const QCommandLineParser &parser)
{
    const auto value = [&](const char *name) { return parser.value(QLatin1String(name)); };
    return {value("company"), value("user"), value("department"), value("financial-year"),
        value("process-date")};
}

// What --settle, --cancel and --auto-settle were asked to do, checked before
// the database is opened: 0 with the command made, or the exit status after
// saying what is wrong.
int checkSettlementWork(
    const QCommandLineParser &parser, std::unique_ptr<HostCommands::Command> &command)
{
    const auto set = [&](const char *name) { return parser.isSet(QLatin1String(name)); };
    const auto value = [&](const char *name) { return parser.value(QLatin1String(name)); };
    // Tells an option that was left out (nullopt) apart from one given with an empty value (an
    // empty string), which value() alone cannot.
    const auto optional = [&](const char *name) {
        return set(name) ? std::optional(value(name)) : std::nullopt;
    };
    const bool settle = set("settle"), cancel = set("cancel"), autoSettle = set("auto-settle");
    int actions = 0;
    for (const char *name : {"history", "invoice-history", "upgrade", "report", "check",
             "create-empty", "create-demo", "settle", "cancel", "auto-settle"})
        actions += set(name) ? 1 : 0;
    // As in checkHistoryWork, a combination is refused only when one of this function's three
    // actions is in it. For example, --settle with --upgrade prints this function's wider list and
    // exits 2.
    if ((settle || cancel || autoSettle) && actions > 1) {
        std::fputs("Give one of --settle, --cancel, --auto-settle, --history, --invoice-history, "
                   "--upgrade, --report, --check and --create-*.\n",
            stderr);
        return 2;
    }
    // Each option belongs to the commands that read it.
    const struct {
        const char *option;
        bool allowed;
        const char *commands;
    } belongs[] = {{"customer", settle || autoSettle, "--settle and --auto-settle"},
        {"settle-department", settle || autoSettle, "--settle and --auto-settle"},
        {"date", settle || autoSettle, "--settle and --auto-settle"},
        {"source", settle, "--settle"}, {"invoice", settle, "--settle"},
        {"reason", cancel, "--cancel"}, {"dry-run", autoSettle, "--auto-settle"}};
    // The rows are tried in order, and the first offending option is the only one reported.
    // --customer and --reason together with --cancel name only --customer.
    for (const auto &b : belongs)
        if (set(b.option) && !b.allowed) {
            std::fprintf(stderr, "--%s goes with %s.\n", b.option, b.commands);
            return 2;
        }
    // --shop is kept out of the table because --report and --invoice-history read it too. It is
    // refused only beside the two settlement actions that never read it.
    if (set("shop") && (cancel || autoSettle)) {
        std::fputs("--shop goes with --settle, --report and --invoice-history.\n", stderr);
        return 2;
    }
    // Stops at the first missing option in list order. --settle with neither option reports only
    // "--settle needs --customer."
    const auto needs = [&](const char *what, std::initializer_list<const char *> options) {
        for (const char *o : options)
            if (!set(o)) {
                std::fprintf(stderr, "%s needs --%s.\n", what, o);
                return false;
            }
        return true;
    };
    HostCommands::Checked checked;
    if (settle) {
        if (!needs("--settle", {"customer", "source"}))
            return 2;
        // parser.values gives every --invoice in the order given, and an empty list when there is
        // none. The other optional fields pass nullopt when left out.
        checked = HostCommands::settle(sessionOf(parser),
            {value("customer"), optional("settle-department"), value("source"), optional("shop"),
                optional("date"), parser.values(QStringLiteral("invoice"))});
    } else if (cancel) {
        if (!needs("--cancel", {"reason"}))
            return 2;
        checked = HostCommands::cancel(sessionOf(parser), value("cancel"), value("reason"));
    } else if (autoSettle) {
        // --auto-settle requires no option: customer, department and date are all optional, and
        // dry-run is a plain flag.
        checked = HostCommands::autoSettle(sessionOf(parser),
            {optional("customer"), optional("settle-department"), optional("date"),
                set("dry-run")});
    } else {
        // No settlement action was given: `command` stays null, and run tests it to decide whether
        // any settlement work follows.
        return 0;
    }
    if (const QString *wrong = std::get_if<QString>(&checked)) {
        std::fprintf(stderr, "%s\n", qPrintable(*wrong));
        return 2;
    }
    command = std::move(std::get<std::unique_ptr<HostCommands::Command>>(checked));
    return 0;
}

// Qt keeps a session's runtime files in XDG_RUNTIME_DIR and warns on every
// start when there is none (a root shell, ssh, a service). The host then
// makes a private folder of its own (mode 0700) for as long as it runs. One
// that is set is left alone: a display server's socket may lie in it.
std::unique_ptr<QTemporaryDir> privateRuntimeFolder()
{
    // A variable that is set and not empty means no folder is made. The null pointer then owns
    // nothing, and the environment is left untouched.
    if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR"))
        return nullptr;
    // QTemporaryDir replaces the trailing XXXXXX with a unique name. The folder is removed when
    // the returned pointer is destroyed, so it lives exactly as long as the caller holds it.
    auto folder =
        std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/dividozori-XXXXXX"));
    if (!folder->isValid())
        return nullptr; // Qt's own fallback, and its warning
    // The variable is set in this process's environment, so a Qt application object made
    // afterwards reads it.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(folder->path()));
    return folder;
}

// The address of --database; without it, libpq's own defaults when the
// environment names a service or a database.
std::optional<QString> addressOf(const QCommandLineParser &parser, const QString &option)
{
    // With --database missing, one of PGSERVICE or PGDATABASE must be non-empty. Otherwise nullopt
    // tells run to exit 2, the message having been printed here.
    if (!parser.isSet(option)) {
        if (qEnvironmentVariableIsEmpty("PGSERVICE") && qEnvironmentVariableIsEmpty("PGDATABASE")) {
            std::fputs("--database is needed: an SQLite file, a postgresql:// URI, a libpq "
                       "keyword string (host=... dbname=...) or service=NAME; or set PGSERVICE "
                       "or PGDATABASE to use PostgreSQL's own defaults.\n",
                stderr);
            return std::nullopt;
        }
        // A URI with no host or database, leaving both to libpq's environment and defaults. The
        // open at the end of run passes the same string in the same case.
        return QStringLiteral("postgresql://");
    }
    const QString address = parser.value(option);
    // Only the form of the address is judged here, before any connection is tried.
    const HostCommands::Address checked = HostCommands::checkAddress(address);
    if (!checked.valid) {
        std::fprintf(stderr, "%s\n", qPrintable(checked.error));
        return std::nullopt;
    }
    // A password found in the address only draws a note. The address is still returned and used.
    if (checked.carriesPassword)
        std::fputs("Note: a password on the command line can be read by every user of this "
                   "machine (ps). PGPASSWORD, ~/.pgpass or a service file keep it out of sight.\n",
            stderr);
    // The address is returned unchanged; checkAddress only judges it and does not rewrite it.
    return address;
}

int run(int argc, char **argv)
{
    QCoreApplication::setApplicationName(QStringLiteral("dividozori-host"));
    // k2vs5017Version is read as Latin-1 here and printed directly by --version below, so both
    // show the same text.
    QCoreApplication::setApplicationVersion(QString::fromLatin1(k2vs5017Version()));
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Customer settlement on a Varnet company database."));
    parser.addHelpOption();
    parser.addVersionOption();
    // No default value, so parser.isSet is the only way to tell whether an address was given;
    // addressOf and the open at the end rely on it.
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
    // The financial year and the process date take their defaults from HostCommands' demo values,
    // not from the database.
    const QCommandLineOption year(QStringLiteral("financial-year"),
        QStringLiteral("Financial year id."), QStringLiteral("id"),
        HostCommands::demoFinancialYear());
    const QCommandLineOption processDate(QStringLiteral("process-date"),
        QStringLiteral("Process date, yyyy-mm-dd."), QStringLiteral("date"),
        HostCommands::demoProcessDate());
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
    // Registered before addSettlementOptions adds its own, so these come first in --help.
    parser.addOptions({database, company, user, department, year, processDate, caption, createEmpty,
        createDemo, scale, report, reportId, reportShop, pdf, checkOption, history, invoiceHistory,
        upgradeOption});
    addSettlementOptions(parser);
    // Parsed before any application object exists: help, a bad option and
    // the work without windows must not need a display.
    QStringList arguments;
    // parse is used instead of process because process needs an application object and exits by
    // itself on a bad option. Here the error text is printed and the status is 2.
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    if (!parser.parse(arguments)) {
        std::fprintf(stderr, "%s\nTry --help.\n", qPrintable(parser.errorText()));
        return 2;
    }
    // parse does not act on --help or --version, so both are handled here. Without an application
    // object the help text carries a placeholder for the program name, which is replaced.
    if (parser.isSet(QStringLiteral("help"))) {
        std::fputs(qPrintable(parser.helpText().replace(
                       QStringLiteral("<executable_name>"), QStringLiteral("dividozori-host"))),
            stdout);
        return 0;
    }
    // --history with --pdf lays out pages, so it needs the same GUI application as --report rather
    // than the plain core one.
    const bool historyPages = parser.isSet(history) && parser.isSet(pdf);
    // Made before any application object so Qt sees the variable. Because it is declared before
    // `app`, it is destroyed after it, which keeps the folder until the application is gone.
    const std::unique_ptr<QTemporaryDir> runtimeFolder = privateRuntimeFolder();
    if (parser.isSet(QStringLiteral("version"))) {
        std::printf("dividozori-host %s\n", k2vs5017Version());
        return 0;
    }
    // From here on a missing or malformed address ends the command, even for actions that would
    // not use it.
    const std::optional<QString> address = addressOf(parser, QStringLiteral("database"));
    if (!address)
        return 2;
    const bool settlementWork = parser.isSet(QStringLiteral("settle")) ||
        parser.isSet(QStringLiteral("cancel")) || parser.isSet(QStringLiteral("auto-settle"));
    std::unique_ptr<QCoreApplication> app;
    // The core application serves every action that writes no pages and opens no window; a history
    // with --pdf falls to the branch below.
    if (parser.isSet(createEmpty) || parser.isSet(createDemo) || parser.isSet(checkOption) ||
        settlementWork ||
        ((parser.isSet(history) || parser.isSet(invoiceHistory) || parser.isSet(upgradeOption)) &&
            !historyPages)) {
        app = std::make_unique<QCoreApplication>(argc, argv);
    } else if (parser.isSet(report) || historyPages) {
        // Pages are laid out with fonts, but no window ever opens.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        app = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        // The session is checked before a window is even thought of.
        if (const std::optional<QString> wrong =
                HostCommands::checkSessionForm(sessionOf(parser))) {
            std::fprintf(stderr, "%s\n", qPrintable(*wrong));
            return 2;
        }
        // With no display and no platform chosen, the command stops here with its own message and
        // status 1 instead of constructing QApplication.
        if (qEnvironmentVariableIsEmpty("DISPLAY") &&
            qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
            qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
            std::fputs(
                "There is no display to open the window on: set DISPLAY, or run ./run from "
                "a terminal to be offered one over VNC. --create-empty, --create-demo, --check, "
                "--report, --history, --invoice-history, --upgrade, --settle, --cancel and "
                "--auto-settle need no display.\n",
                stderr);
            return 1;
        }
        app = std::make_unique<QApplication>(argc, argv);
    }

    // Both checks run after an application object exists, history first. If both kinds of action
    // are given, checkHistoryWork's message is the one printed.
    HistoryWork historyWork;
    if (const int refused = checkHistoryWork(parser, historyWork))
        return refused;
    std::unique_ptr<HostCommands::Command> settlementCommand;
    if (const int refused = checkSettlementWork(parser, settlementCommand))
        return refused;
    // What a report is given is checked before the database is opened.
    std::unique_ptr<HostCommands::Command> reportCommand;
    if (parser.isSet(report)) {
        if (!parser.isSet(reportId) || !parser.isSet(pdf)) {
            // Reported through qCritical, unlike the other refusals, which write to stderr; the
            // status is 2 all the same.
            qCritical("--report needs --id and --pdf.");
            return 2;
        }
        auto checked = HostCommands::report(parser.value(report), parser.value(reportId),
            parser.isSet(reportShop) ? std::optional(parser.value(reportShop)) : std::nullopt,
            parser.value(company), parser.value(user), parser.value(pdf));
        if (const QString *wrong = std::get_if<QString>(&checked)) {
            std::fprintf(stderr, "%s\n", qPrintable(*wrong));
            return 2;
        }
        reportCommand = std::move(std::get<std::unique_ptr<HostCommands::Command>>(checked));
    }

    // Creating needs no open connection, so it runs before the database is opened. A --scale that
    // is not a number becomes 0 through toInt.
    if (parser.isSet(createEmpty) || parser.isSet(createDemo))
        return HostCommands::createDatabase(
            *address, parser.isSet(createDemo), parser.value(scale).toInt());
    // The library says why when it cannot: no file, no server, no suite tables.
    std::unique_ptr<QObject> connection(OpenConnection(
        parser.isSet(database) ? parser.value(database).toUtf8().constData() : "postgresql://"));
    // Failing to open gives status 1, while refused options give 2.
    if (!connection)
        return 1;

    // The check command's own status is returned; by its help text that is 1 when anything is
    // found.
    if (parser.isSet(checkOption))
        return HostCommands::check()->run(connection.get());
    // The actions are dispatched in the order check, history, settlement, report, and the first
    // one found returns; none of them reaches the window.
    if (historyWork.any())
        return runHistoryWork(connection.get(), historyWork);
    if (settlementCommand)
        return settlementCommand->run(connection.get());

    if (reportCommand)
        return reportCommand->run(connection.get());
    // A session the database does not know would open an empty browser.
    if (const std::optional<QString> wrong =
            HostCommands::checkSession(connection.get(), sessionOf(parser))) {
        std::fprintf(stderr, "%s\n", qPrintable(*wrong));
        return 2;
    }
    // A malformed process date gives a null QDate here. checkSessionForm has already judged the
    // session before the window branch.
    const QDate date = QDate::fromString(parser.value(processDate), Qt::ISODate);
    // The component is created by name and owned by `component`, so it is destroyed when run
    // returns, after app->exec() if a window stays open.
    std::unique_ptr<QObject> component(DllGetClassObject("k2vs5017.clsDiviDozori"));
    // Each property is set before Show is invoked. The ids go through toShort, which gives 0 for
    // text that is not a number and for values beyond 32767.
    component->setProperty("adocon", QVariant::fromValue(connection.get()));
    component->setProperty("strMsgboxCaption", parser.value(caption));
    component->setProperty("intCompanyID", qint16(parser.value(company).toShort()));
    component->setProperty("intUserID", qint16(parser.value(user).toShort()));
    component->setProperty("intdepartmentid", qint16(parser.value(department).toShort()));
    component->setProperty("intFinancialID", qint16(parser.value(year).toShort()));
    component->setProperty("dtProcessDate", date);
    // The method is invoked by name through the meta-object, so a component without a Show slot is
    // not caught when compiling.
    QMetaObject::invokeMethod(component.get(), "Show");
    // A report preview is not closed with the browser that opened it: the
    // host runs on until the user has closed the last window.
    for (const QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible())
            return app->exec();
    // When Show leaves no window visible, the host ends with 0 without ever entering the event
    // loop.
    return 0;
}

} // namespace

// Every exit status comes from run except the 1 that follows a caught exception.
int main(int argc, char **argv)
{
    // Whatever the windows or the engine did not expect ends the command
    // with its message, never with an abort.
    try {
        return run(argc, argv);
    } catch (const std::exception &e) {
        // Only std::exception is caught here; the message is printed with the program's name in
        // front.
        std::fprintf(stderr, "dividozori-host: %s\n", e.what());
    }
    return 1;
}
