#include "reportoutput.h"

#include "connection.h"
#include "reportfiles.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace ReportOutput {

namespace {

[[noreturn]] void cannotWrite(const QString &path, const QString &reason)
{
    throw RuntimeError(ReportFiles::ErrorNumber::Output, ReportFiles::ErrorSource,
        QStringLiteral("The PDF file '%1' cannot be written: %2").arg(path, reason));
}

// Unbuffered, so that a write that fails says why at once; a short write is
// followed by another until the system gives its reason.
bool writeAll(QFileDevice &file, const QByteArray &bytes)
{
    for (qint64 done = 0; done < bytes.size();) {
        const qint64 n = file.write(bytes.constData() + done, bytes.size() - done);
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

void writeDirectly(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) || !writeAll(file, bytes))
        cannotWrite(path, file.errorString());
    file.close();
    if (file.error() != QFileDevice::NoError)
        cannotWrite(path, file.errorString());
}

} // namespace

void write(const QString &path, const QByteArray &bytes)
{
    const QFileInfo target(path);
    if (target.isDir())
        cannotWrite(path, QStringLiteral("it is a folder"));
    if (target.exists() && !target.isFile()) {
        writeDirectly(path, bytes);
        return;
    }
    // A temporary file beside the target, renamed over it once complete.
    const QString left = target.exists() ? QStringLiteral("; the file was left as it was")
                                         : QStringLiteral("; no file was made");
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        cannotWrite(path, file.errorString() + left);
    if (!writeAll(file, bytes)) {
        const QString reason = file.errorString();
        file.cancelWriting();
        cannotWrite(path, reason + left);
    }
    if (!file.commit())
        cannotWrite(path, file.errorString() + left);
}

} // namespace ReportOutput
