#include "databaseaddress.h"

#include <QRegularExpression>
#include <QUrl>
#include <algorithm>
#include <libpq-fe.h>
#include <memory>

namespace {

// Appended to refusals, so the user sees the accepted forms.
const QString Expected = QStringLiteral(
    "a database address is an SQLite file, a postgresql:// or postgres:// URI, a libpq keyword "
    "string (host=... dbname=...) or service=NAME");

QString decoded(const QString &text)
{
    return QUrl::fromPercentEncoding(text.toUtf8());
}

// The passwords a text carries, found without trusting it to parse, so that
// even libpq's message about a malformed address can be cleaned of them.
QStringList secretsIn(const QString &text)
{
    QStringList found;
    auto add = [&](const QString &s) {
        if (s.isEmpty())
            return;
        found << s;
        // A URI may percent-encode its password, so the decoded form is masked as well: "p%40ss"
        // also adds "p@ss".
        if (const QString d = decoded(s); d != s)
            found << d;
    };
    const qsizetype scheme = text.indexOf(QLatin1String("://"));
    if (scheme > 0) {
        const qsizetype start = scheme + 3;
        qsizetype end = start;
        while (end < text.size() && text[end] != u'@' && text[end] != u'/')
            ++end;
        if (end < text.size() && text[end] == u'@') {
            const QString userInfo = text.mid(start, end - start);
            if (const qsizetype colon = userInfo.indexOf(u':'); colon >= 0)
                add(userInfo.mid(colon + 1));
        }
    }
    // Matches password= or sslpassword= at the start, after whitespace, or after ? or & (a URI
    // query). The value is either single-quoted, with backslash escapes and possibly no closing
    // quote, or runs up to whitespace or '&'.
    static const QRegularExpression keyword(
        QStringLiteral("(?:^|[\\s?&])(?:ssl)?password\\s*=\\s*('(?:[^'\\\\]|\\\\.)*'?|[^\\s&]*)"));
    for (auto it = keyword.globalMatch(text); it.hasNext();) {
        QString value = it.next().captured(1);
        add(value);
        // Also masks the value as libpq would read it, unquoted and unescaped: 'a\'b' adds a'b.
        if (value.startsWith(u'\'')) {
            value = value.mid(1);
            if (value.endsWith(u'\''))
                value.chop(1);
            add(value.replace(QLatin1String("\\'"), QLatin1String("'"))
                    .replace(QLatin1String("\\\\"), QLatin1String("\\")));
        }
    }
    // Longest first, so a password is never left half masked by a shorter one.
    std::sort(found.begin(), found.end(),
        [](const QString &a, const QString &b) { return a.size() > b.size(); });
    return found;
}

QString quotedKeywordValue(const QString &value)
{
    static const QRegularExpression plain(QStringLiteral("^[^\\s'\\\\]+$"));
    if (plain.match(value).hasMatch())
        return value;
    QString v = value;
    v.replace(u'\\', QLatin1String("\\\\")).replace(u'\'', QLatin1String("\\'"));
    return u'\'' + v + u'\'';
}

bool isSecret(const QByteArray &keyword)
{
    return keyword == "password" || keyword == "sslpassword";
}

// What libpq checks only when it connects, checked here so that a mistyped
// address is refused at once with the reason.
QString checkValues(const DatabaseAddress &a)
{
    // Empty entries are skipped, so "5432," passes. A leading '+' is refused separately because
    // toInt accepts it.
    const QStringList ports = a.value("port").split(u',');
    if (a.sets("port")) {
        for (const QString &p : ports) {
            if (p.isEmpty())
                continue;
            bool ok = false;
            const int n = p.toInt(&ok);
            if (!ok || n < 1 || n > 65535 || p.startsWith(u'+'))
                return QStringLiteral("bad port '%1': a port is a number from 1 to 65535").arg(p);
        }
    }
    // When no host is set, hostaddr counts; when neither is set, there is one host. The counts
    // must agree only when several ports are given: host=a,b port=1,2,3 gives "3 ports for 2
    // hosts".
    const QString hosts = a.sets("host") ? a.value("host") : a.value("hostaddr");
    const qsizetype hostCount = hosts.isEmpty() ? 1 : hosts.split(u',').size();
    if (a.sets("port") && ports.size() > 1 && ports.size() != hostCount)
        return QStringLiteral("%1 ports for %2 hosts: give one port, or one for each host")
            .arg(ports.size())
            .arg(hostCount);
    if (a.sets("connect_timeout")) {
        bool ok = false;
        a.value("connect_timeout").trimmed().toInt(&ok);
        if (!ok)
            return QStringLiteral("bad connect_timeout '%1': a number of seconds")
                .arg(a.value("connect_timeout"));
    }
    // The match is exact and case-sensitive.
    static const QStringList sslModes {QStringLiteral("disable"), QStringLiteral("allow"),
        QStringLiteral("prefer"), QStringLiteral("require"), QStringLiteral("verify-ca"),
        QStringLiteral("verify-full")};
    if (a.sets("sslmode") && !sslModes.contains(a.value("sslmode")))
        return QStringLiteral("bad sslmode '%1': one of %2")
            .arg(a.value("sslmode"), sslModes.join(QStringLiteral(", ")));
    return {};
}

} // namespace

DatabaseAddress DatabaseAddress::parse(const QString &input)
{
    // The secrets and m_given are set first, so even a refused address carries no password. refuse
    // returns a copy with no engine and no parameters.
    DatabaseAddress a;
    const QString text = input.trimmed();
    a.m_secrets = secretsIn(text);
    a.m_given = a.scrub(text);
    auto refuse = [&](const QString &why) {
        a.m_engine = Engine::None;
        a.m_parameters.clear();
        a.m_error = a.scrub(why);
        return a;
    };
    if (text.isEmpty())
        return refuse(QStringLiteral("no database address was given: ") + Expected);

    static const QRegularExpression schemed(QStringLiteral("^([A-Za-z][A-Za-z0-9+.-]*):"));
    static const QRegularExpression keywords(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*\\s*="));
    const QRegularExpressionMatch scheme = schemed.match(text);
    if (text.startsWith(QLatin1String("postgresql://")) ||
        text.startsWith(QLatin1String("postgres://"))) {
        a.m_form = Form::Uri;
        a.m_scheme = scheme.captured(1);
    } else if (scheme.hasMatch() && scheme.captured(1).size() > 1) {
        const QString name = scheme.captured(1);
        if (name.compare(QLatin1String("postgresql"), Qt::CaseInsensitive) == 0 ||
            name.compare(QLatin1String("postgres"), Qt::CaseInsensitive) == 0)
            return refuse(QStringLiteral("'%1' is no PostgreSQL URI: one starts with "
                                         "postgresql:// or postgres://, in small letters")
                              .arg(text));
        return refuse(QStringLiteral("unknown scheme '%1:' in '%2': %3 (a file whose name has a "
                                     "colon is written ./%2)")
                          .arg(name, text, Expected));
    } else if (keywords.match(text).hasMatch()) {
        a.m_form = Form::Keywords;
    } else {
        // Any other text is an SQLite path, trimmed but otherwise taken as given, without libpq.
        a.m_form = Form::Path;
        a.m_engine = Engine::SQLite;
        a.m_path = text;
        return a;
    }

    char *message = nullptr;
    const QByteArray utf8 = text.toUtf8();
    // The unique_ptr frees the option array with PQconninfoFree on every return below.
    std::unique_ptr<PQconninfoOption, void (*)(PQconninfoOption *)> options(
        PQconninfoParse(utf8.constData(), &message), PQconninfoFree);
    if (!options) {
        QString why = message ? QString::fromUtf8(message).trimmed()
                              : QStringLiteral("libpq could not read it (out of memory?)");
        PQfreemem(message);
        return refuse(QStringLiteral("'%1' is no database address: %2").arg(text, why));
    }
    // The array ends at a null keyword. Only options that have a value are kept, in libpq's order.
    // Values libpq itself marks secret (dispchar '*') go to the front of the secrets.
    for (PQconninfoOption *o = options.get(); o->keyword; ++o) {
        if (!o->val)
            continue;
        const QByteArray keyword(o->keyword);
        a.m_parameters.append({keyword, QByteArray(o->val)});
        if (isSecret(keyword) || (o->dispchar && *o->dispchar == '*'))
            a.m_secrets.prepend(QString::fromUtf8(o->val));
    }
    a.m_engine = Engine::PostgreSQL;
    // refuse clears the engine set just above.
    if (const QString why = checkValues(a); !why.isEmpty())
        return refuse(QStringLiteral("'%1' is no database address: %2").arg(text, why));
    return a;
}

// Returns the first entry for the keyword, or an empty string when there is none. sets() tells an
// unset keyword from an empty one.
QString DatabaseAddress::value(const char *keyword) const
{
    for (const auto &[k, v] : m_parameters)
        if (k == keyword)
            return QString::fromUtf8(v);
    return {};
}

bool DatabaseAddress::sets(const char *keyword) const
{
    for (const auto &[k, v] : m_parameters)
        if (k == keyword)
            return true;
    return false;
}

// Overwrites every entry with this keyword, or appends one when there is none. A non-empty
// password joins the secrets, so later messages mask it too.
DatabaseAddress DatabaseAddress::with(const char *keyword, const QString &value) const
{
    DatabaseAddress a = *this;
    const QByteArray v = value.toUtf8();
    bool found = false;
    for (auto &[k, old] : a.m_parameters)
        if (k == keyword) {
            old = v;
            found = true;
        }
    if (!found)
        a.m_parameters.append({QByteArray(keyword), v});
    if (isSecret(keyword) && !value.isEmpty())
        a.m_secrets.prepend(value);
    return a;
}

QString DatabaseAddress::shown() const
{
    // A refused address shows the scrubbed text it was given. The keyword form lists its
    // non-secret pairs, quoted where needed.
    if (m_engine == Engine::SQLite)
        return m_path;
    if (m_engine == Engine::None)
        return m_given;
    if (m_form == Form::Keywords) {
        QStringList parts;
        for (const auto &[k, v] : m_parameters)
            if (!isSecret(k))
                parts << QString::fromLatin1(k) + u'=' + quotedKeywordValue(QString::fromUtf8(v));
        return parts.join(u' ');
    }
    auto enc = [](const QString &s) { return QString::fromLatin1(QUrl::toPercentEncoding(s)); };
    const QStringList hosts = value("host").split(u',');
    const QStringList ports = value("port").split(u',');
    // Socket folders and empty hosts go into the query, as libpq reads them there.
    const bool hostsInAuthority = std::none_of(hosts.cbegin(), hosts.cend(),
        [](const QString &h) { return h.startsWith(u'/') || h.startsWith(u'@'); });
    // m_scheme is whichever of postgresql or postgres was written.
    QString s = m_scheme + QStringLiteral("://");
    if (sets("user"))
        s += enc(value("user")) + u'@';
    QStringList query;
    if (hostsInAuthority && (sets("host") || sets("port"))) {
        QStringList authority;
        for (qsizetype i = 0; i < std::max(hosts.size(), ports.size()); ++i) {
            QString h = hosts.value(i, hosts.size() == 1 ? hosts.first() : QString());
            if (h.contains(u':'))
                h = u'[' + h + u']';
            const QString p = ports.value(i, ports.size() == 1 ? ports.first() : QString());
            authority << (p.isEmpty() ? h : h + u':' + p);
        }
        s += authority.join(u',');
    } else {
        if (sets("host"))
            query << QStringLiteral("host=") + enc(value("host"));
        if (sets("port"))
            query << QStringLiteral("port=") + enc(value("port"));
    }
    if (sets("dbname"))
        s += u'/' + enc(value("dbname"));
    // Every other parameter goes into the query, percent-encoded, with password keywords left out.
    for (const auto &[k, v] : m_parameters) {
        if (k == "user" || k == "host" || k == "port" || k == "dbname" || isSecret(k))
            continue;
        query << QString::fromLatin1(k) + u'=' + enc(QString::fromUtf8(v));
    }
    if (!query.isEmpty())
        s += u'?' + query.join(u'&');
    return s;
}

QString DatabaseAddress::scrub(QString message) const
{
    // Each non-empty secret found anywhere in the message becomes ****.
    for (const QString &secret : m_secrets)
        if (!secret.isEmpty())
            message.replace(secret, QStringLiteral("****"));
    return message;
}
