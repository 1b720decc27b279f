/*
 * Builds the log-on values for a report's other data sources by layering the installation's
 * settings file, the user's settings file and environment variables over built-in defaults. It
 * then fills a PostgreSQL address with those values wherever the address lacks them.
 */
#include "reportlogon.h"

#include "reportfiles.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>

QString ReportLogOn::installedFile(const QString &applicationFolder)
{
    // Resolved without regard to case; a missing file leaves QSettings with no values, so the
    // defaults stand.
    return ReportFiles::resolve(
        ReportFiles::join(applicationFolder, QStringLiteral("reports/k2vs5017-reports.ini")));
}

ReportLogOn ReportLogOn::fromSettings(const QString &applicationFolder)
{
    ReportLogOn l;
    // When set, this variable replaces the user's settings path entirely.
    QString file = qEnvironmentVariable("K2_REPORT_SETTINGS");
    if (file.isEmpty())
        file = QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
                   .filePath(QStringLiteral("varnet/k2vs5017-reports.ini"));
    QSettings installed(installedFile(applicationFolder.isEmpty() ? ReportFiles::applicationFolder()
                                                                  : applicationFolder),
        QSettings::IniFormat);
    installed.beginGroup(QStringLiteral("logon"));
    QSettings settings(file, QSettings::IniFormat);
    settings.beginGroup(QStringLiteral("logon"));
    // Each value passes through the default, the installed file, the user file and then the
    // environment; a variable that is set but empty clears the value.
    auto take = [&](QString &value, const char *key, const char *variable) {
        value = installed.value(QLatin1String(key), value).toString();
        value = settings.value(QLatin1String(key), value).toString();
        if (qEnvironmentVariableIsSet(variable))
            value = qEnvironmentVariable(variable);
    };
    take(l.driver, "driver", "K2_REPORT_DRIVER");
    take(l.dataSource, "datasource", "K2_REPORT_DSN");
    take(l.database, "database", "K2_REPORT_DATABASE");
    take(l.user, "user", "K2_REPORT_USER");
    take(l.password, "password", "K2_REPORT_PASSWORD");
    return l;
}

DatabaseAddress ReportLogOn::addressFor(const QString &dataSource) const
{
    DatabaseAddress a = DatabaseAddress::parse(dataSource);
    // Only PostgreSQL addresses are completed; others come back unchanged.
    if (!a.isPostgres())
        return a;
    // When the address names a user or a service, its own credentials stand; a password is added
    // only together with this user and only when it is not empty.
    if (!a.sets("user") && !a.sets("service")) {
        a = a.with("user", user);
        if (!password.isEmpty() && !a.sets("password"))
            a = a.with("password", password);
    }
    if (!a.sets("dbname") && !a.sets("service"))
        a = a.with("dbname", database);
    return a;
}
