#pragma once

#include <QString>

// Where report files lie and how they are read. The suite writes report paths
// in any letter case ("\reports\..." and "\Reports\..."); on a case-sensitive
// file system they are found whatever the case of their folders and name.
namespace ReportFiles {

// Numbers of the run-time errors the reports raise.
namespace ErrorNumber {
constexpr qint32 FileNotFound = 53;
constexpr qint32 FileInUse = 70;
constexpr qint32 BadReport = 1010; // a report file that cannot be understood
constexpr qint32 BadFormula = 1011; // a selection formula that cannot be applied
constexpr qint32 BadParameter = 1012; // a parameter value that does not fit
constexpr qint32 DataSource = 1013; // another data source that cannot be reached
constexpr qint32 Output = 1014; // a PDF that cannot be written
} // namespace ErrorNumber

inline const QString ErrorSource = QStringLiteral("k2vs5017.Reports");

// The program's own folder, where the reports lie; for a program without
// them, the folder the library was installed with them.
QString applicationFolder();
// The shops' application folder: every "accounts", in any letter case,
// becomes "POS".
QString shopsFolder(const QString &applicationFolder);
// A folder followed by a report file text such as "\reports\rptcrdrNote.rpt".
QString join(const QString &folder, const QString &fileText);
// The existing file whose path matches without regard to letter case; the
// path itself when there is none.
QString resolve(const QString &path);
// The text of a report file; throws "not found" or "in use" with the full path.
QString read(const QString &path);

QString notFoundMessage(const QString &path);
QString inUseMessage(const QString &path);

} // namespace ReportFiles
