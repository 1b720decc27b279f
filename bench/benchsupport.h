#pragma once

#include "connection.h"

#include <QElapsedTimer>
#include <QSqlDatabase>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <sys/resource.h>
#include <vector>

// Median of several timed runs, in milliseconds.
inline double medianMs(int runs, const std::function<void()> &body)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        body();
        times.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

inline double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

inline double peakMb()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

inline void figure(const char *name, double value)
{
    std::printf("%s %.2f\n", name, value);
}

// The plain way to the same database for the bare side of a figure: Qt's
// driver on the connection's own SQLite file, or Qt's PostgreSQL driver in a
// session of its own on the same server and database.
inline QSqlDatabase bareDatabase(const Connection &c)
{
    if (!c.dialect().isPostgres())
        return QSqlDatabase::database(c.connectionName());
    const QString name = c.connectionName() + QStringLiteral("-bare");
    if (QSqlDatabase::contains(name))
        return QSqlDatabase::database(name);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
    const DatabaseAddress &a = c.address();
    db.setHostName(a.value("host"));
    if (a.sets("port"))
        db.setPort(a.value("port").toInt());
    db.setUserName(a.value("user"));
    db.setPassword(a.value("password"));
    db.setDatabaseName(a.value("dbname"));
    db.open();
    return db;
}
