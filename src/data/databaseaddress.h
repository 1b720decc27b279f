#pragma once

#include "dialect.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <utility>

// Where a company database is: an SQLite file, or a PostgreSQL server in any
// form libpq reads (a postgresql:// or postgres:// URI, a keyword string such
// as "host=db1 dbname=acct", service=NAME). libpq itself parses the PostgreSQL
// forms, so an address means here what it means to psql; what libpq would only
// find out when connecting (a port that is no number) is refused here already.
// Nothing that is not an address is taken for a file name.
class DatabaseAddress {
public:
    using Engine = Dialect::Engine;
    using Parameter = std::pair<QByteArray, QByteArray>;

    DatabaseAddress() = default;
    static DatabaseAddress parse(const QString &text);

    bool isValid() const { return m_engine != Engine::None; }
    // Why the text is no address; empty when it is one.
    const QString &error() const { return m_error; }
    Engine engine() const { return m_engine; }
    bool isPostgres() const { return m_engine == Engine::PostgreSQL; }

    // The SQLite file.
    const QString &path() const { return m_path; }

    // The libpq keywords the address sets, in libpq's order. What it leaves
    // out (host, port, user, password, database) libpq takes from the
    // environment, the service file and its own defaults when connecting.
    const QList<Parameter> &parameters() const { return m_parameters; }
    QString value(const char *keyword) const;
    bool sets(const char *keyword) const;
    // The same address with one keyword set (a password asked for, the
    // report log-on's user).
    DatabaseAddress with(const char *keyword, const QString &value) const;

    // Fit for messages, logs and titles: the form it was given in, without
    // any password (a text that is no address: that text, its passwords masked).
    QString shown() const;
    // A message with every password this address carries (and the text it
    // came from) masked; for driver messages that may quote it.
    QString scrub(QString message) const;

private:
    enum class Form { Path, Uri, Keywords };

    Engine m_engine = Engine::None;
    Form m_form = Form::Path;
    QString m_error;
    QString m_given; // the text as given, passwords masked
    QString m_path;
    QString m_scheme;
    QList<Parameter> m_parameters;
    QStringList m_secrets; // password texts as given, raw and decoded
};
