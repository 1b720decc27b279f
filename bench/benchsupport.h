#pragma once

#include "connection.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>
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

// A database name no other run on the same server uses, so benchmarks run at
// once (by two developers, say) never drop each other's data.
inline QString uniqueDatabaseName(const char *stem)
{
    return QStringLiteral("k2bench_%1_%2_%3")
        .arg(QLatin1String(stem))
        .arg(QCoreApplication::applicationPid())
        .arg(QDateTime::currentMSecsSinceEpoch() % 100000000);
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

// A statement written by hand for a floor figure: its text and values, bound
// as they are (the caller gives them in the engine's own forms).
struct FloorStatement {
    const char *name;
    QString sql;
    QVariantList params;
};

// Runs a statement through the bare driver, reading `columns` values of every
// row; a fingerprint of the rows in their order, to check that each statement
// gives what the product shows.
inline size_t readAll(const QSqlDatabase &db, const FloorStatement &s, int columns)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.prepare(s.sql))
        return 0;
    for (int i = 0; i < s.params.size(); ++i)
        q.bindValue(i, s.params[i]);
    if (!q.exec())
        return 0;
    size_t print = 0;
    while (q.next())
        for (int c = 0; c < columns; ++c)
            print = print * 31 + qHash(q.value(c).toString());
    return print;
}

// The fastest of the statements (median of `runs`), each checked to give the
// rows `expected` fingerprints; a negative time when one gives other rows.
inline double floorMs(const QSqlDatabase &db, const QList<FloorStatement> &statements, int columns,
    size_t expected, int runs = 7)
{
    double best = -1;
    const char *winner = "";
    for (const FloorStatement &s : statements) {
        if (readAll(db, s, columns) != expected) {
            std::fprintf(stderr, "floor statement '%s' gives other rows\n", s.name);
            return -1;
        }
        const double ms = medianMs(runs, [&] { readAll(db, s, columns); });
        std::printf("#   floor candidate %s: %.1f ms\n", s.name, ms);
        if (best < 0 || ms < best) {
            best = ms;
            winner = s.name;
        }
    }
    std::printf("# floor: %s, %.1f ms\n", winner, best);
    return best;
}
