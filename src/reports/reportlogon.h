#pragma once

#include "databaseaddress.h"

#include <QString>

// How a report reaches a data source other than the session's connection.
// The suite built these values into the program. Here the password comes
// only from the installation's settings file, reports/k2vs5017-reports.ini
// beside the report files; the other values have defaults. Each is then read
// from the [logon] group of the user's settings file
// ~/.config/varnet/k2vs5017-reports.ini (or K2_REPORT_SETTINGS) and from the
// environment (K2_REPORT_DRIVER, K2_REPORT_DSN, K2_REPORT_DATABASE,
// K2_REPORT_USER, K2_REPORT_PASSWORD), each over the one before. The
// password is never shown or logged.
struct ReportLogOn {
    QString driver = QStringLiteral("pdsodbc.dll");
    QString dataSource = QStringLiteral("admindsnv2");
    QString database = QStringLiteral("adminv2");
    QString user = QStringLiteral("admin");
    QString password;

    // The installation's file lies in the reports folder of applicationFolder
    // (the program's own folder when empty).
    static ReportLogOn fromSettings(const QString &applicationFolder = {});
    // The installation's settings file of a program folder.
    static QString installedFile(const QString &applicationFolder);
    // The address to open for a report's data source: a PostgreSQL address
    // gets the user, password and database when it names none. A data source
    // that is no address (an ODBC name such as admindsnv2) is an SQLite path
    // here, which opening refuses unless the file is there.
    DatabaseAddress addressFor(const QString &dataSource) const;
};
