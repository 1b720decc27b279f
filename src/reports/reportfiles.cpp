/*
 * Finds the folder that holds the reports, builds report paths from a folder and a file text, and
 * reads a report file whatever the letter case of each part of its path. applicationFolder tries
 * the program's folder first and then a folder derived from the shared library's own location.
 * resolve walks down from the root, matching each path part without regard to case. read resolves
 * the path first and throws a RuntimeError numbered FileNotFound or FileInUse. join and
 * shopsFolder only rework strings.
 */
#include "reportfiles.h"

#include "connection.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <dlfcn.h>

namespace ReportFiles {

namespace {

bool hasReports(const QString &folder)
{
    // A subfolder named "reports" in any case counts, such as "Reports"; a missing folder lists
    // nothing and gives false.
    const QStringList dirs = QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    return std::any_of(dirs.cbegin(), dirs.cend(), [](const QString &d) {
        return d.compare(QLatin1String("reports"), Qt::CaseInsensitive) == 0;
    });
}

// Where an installed library keeps its report files, found from the library's own path.
QString installedFolder()
{
    // dladdr on a function of this library yields the file of the shared object that contains it;
    // if that fails the result is empty and the caller keeps the program folder.
    Dl_info info {};
    if (!dladdr(reinterpret_cast<void *>(&hasReports), &info) || !info.dli_fname)
        return {};
    // The build supplies the relative path appended to the library's folder; cleanPath folds any
    // ".." in it.
    return QDir::cleanPath(QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath() +
        QStringLiteral("/" K2VS5017_DATA_FROM_LIB));
}

} // namespace

QString applicationFolder()
{
    // The reports lie beside the program, as the suite kept them; a host
    // program elsewhere finds those installed with the library.
    const QString program = QCoreApplication::applicationDirPath();
    // The program's folder wins whenever it has a reports subfolder.
    if (hasReports(program))
        return program;
    const QString installed = installedFolder();
    // When neither folder has reports, the program folder is still returned, so later paths and
    // error messages name a place.
    return !installed.isEmpty() && hasReports(installed) ? installed : program;
}

QString shopsFolder(const QString &applicationFolder)
{
    // Static, so the expression is built once; every match is replaced, also inside longer words:
    // "/opt/Accounts/bin" becomes "/opt/POS/bin".
    static const QRegularExpression accounts(
        QStringLiteral("accounts"), QRegularExpression::CaseInsensitiveOption);
    return QString(applicationFolder).replace(accounts, QStringLiteral("POS"));
}

QString join(const QString &folder, const QString &fileText)
{
    // Backslashes become slashes and leading slashes go, and the folder loses its trailing slashes
    // (down to one character): join("/app/", "\reports\x.rpt") gives "/app/reports/x.rpt".
    QString file = QString(fileText).replace(u'\\', u'/');
    while (file.startsWith(u'/'))
        file.remove(0, 1);
    QString base = folder;
    while (base.size() > 1 && base.endsWith(u'/'))
        base.chop(1);
    return base + u'/' + file;
}

namespace {

// The first existing path below folder whose remaining parts match without
// regard to case; a folder may hold both "reports" and "Reports".
QString findBelow(const QString &folder, const QStringList &parts, qsizetype next)
{
    // Every part has been matched, so folder is the whole path found.
    if (next == parts.size())
        return folder;
    const QString &part = parts[next];
    QStringList candidates;
    // The exact spelling is tried before the other spellings, which follow in name order, so an
    // exact match wins.
    if (QFileInfo::exists(QDir(folder).filePath(part)))
        candidates << part;
    const QStringList entries = QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &entry : entries)
        if (entry != part && entry.compare(part, Qt::CaseInsensitive) == 0)
            candidates << entry;
    // Depth first with backtracking: if "reports" exists but lacks the file, "Reports" is tried
    // next.
    for (const QString &candidate : candidates) {
        const QString found = findBelow(QDir(folder).filePath(candidate), parts, next + 1);
        if (!found.isEmpty())
            return found;
    }
    return {};
}

} // namespace

QString resolve(const QString &path)
{
    if (QFileInfo::exists(path))
        return path;
    // A relative path is made absolute against the current directory and cleaned, so "." and ".."
    // never become parts to match; "/App/REPORTS/a.rpt" splits into App, REPORTS, a.rpt and the
    // search starts at "/".
    const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    const QString found =
        findBelow(QStringLiteral("/"), absolute.split(u'/', Qt::SkipEmptyParts), 0);
    // With no match, the path as given is returned, so messages name what was asked for.
    return found.isEmpty() ? path : found;
}

QString notFoundMessage(const QString &path)
{
    return QStringLiteral("Report file '") + path + QStringLiteral("' not found in your system");
}

QString inUseMessage(const QString &path)
{
    return QStringLiteral("The file '") + path +
        QStringLiteral("' is in use by another application.");
}

QString read(const QString &path)
{
    const QString found = resolve(path);
    // The not-found message names the path as given, while the in-use message names the resolved
    // path; a folder, or a file that cannot be opened, is reported as in use.
    if (!QFileInfo::exists(found))
        throw RuntimeError(ErrorNumber::FileNotFound, ErrorSource, notFoundMessage(path));
    QFile file(found);
    if (!QFileInfo(found).isFile() || !file.open(QIODevice::ReadOnly | QIODevice::Text))
        throw RuntimeError(ErrorNumber::FileInUse, ErrorSource, inUseMessage(found));
    // The whole file is decoded as UTF-8; Text mode turns "\r\n" into "\n" as it reads.
    return QString::fromUtf8(file.readAll());
}

} // namespace ReportFiles
