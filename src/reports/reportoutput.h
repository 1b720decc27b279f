#pragma once

#include <QByteArray>
#include <QString>

// Where a finished PDF goes. A report is drawn in memory first, so a file is
// either written whole or not at all.
namespace ReportOutput {

// Writes the bytes to path. A regular file (new or existing) is replaced at
// once or left as it was; a device or a pipe that already exists there is
// written directly, as nothing may be created beside it. Throws a
// RuntimeError (ReportFiles::ErrorNumber::Output) with the system's reason.
void write(const QString &path, const QByteArray &bytes);

} // namespace ReportOutput
