#pragma once

#include "databaseaddress.h"

#include <QString>

// How a report reaches a data source other than the session's connection.
// The suite shipped these values inside the program; here they are settings
// with those values as defaults, read from the environment
// (K2_REPORT_DRIVER, K2_REPORT_DSN, K2_REPORT_DATABASE, K2_REPORT_USER,
// K2_REPORT_PASSWORD) or from the [logon] group of the settings file
// ~/.config/varnet/k2vs5017-reports.ini (or K2_REPORT_SETTINGS). The password
// is never shown or logged.
struct ReportLogOn {
    QString driver = QStringLiteral("pdsodbc.dll");
    QString dataSource = QStringLiteral("admindsnv2");
    QString database = QStringLiteral("adminv2");
    QString user = QStringLiteral("admin");
    QString password = QStringLiteral("ueodvfwdi456");

    static ReportLogOn fromSettings();
    // The address to open for a report's data source: a PostgreSQL address
    // gets the user, password and database when it names none. A data source
    // that is no address (an ODBC name such as admindsnv2) is an SQLite path
    // here, which opening refuses unless the file is there.
    DatabaseAddress addressFor(const QString &dataSource) const;
};
