/*
 * Password prompts that Connection calls through the function forThisProgram picks: a dialog in a
 * program with widgets, the terminal otherwise, or none at all.
 */
#include "passwordprompt.h"

#include "basdividozori.h"

#include <QApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <cstdio>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace PasswordPrompt {

std::optional<QString> onTerminal(const QString &question)
{
    const int tty = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (tty < 0)
        return std::nullopt;
    termios saved {};
    const bool isTerminal = tcgetattr(tty, &saved) == 0;
    if (!isTerminal) {
        ::close(tty);
        return std::nullopt;
    }
    // Echo is off but ECHONL still echoes the newline, so later output starts on a fresh line;
    // TCSAFLUSH drops input typed before the prompt.
    termios silent = saved;
    silent.c_lflag &= ~tcflag_t(ECHO);
    silent.c_lflag |= ECHONL;
    tcsetattr(tty, TCSAFLUSH, &silent);
    const QByteArray prompt = question.toLocal8Bit();
    [[maybe_unused]] const ssize_t written =
        ::write(tty, prompt.constData(), size_t(prompt.size()));
    QByteArray typed;
    char c = 0;
    bool ended = false;
    // Bytes are read one at a time up to a newline or carriage return, or until end of input or an
    // error.
    while (::read(tty, &c, 1) == 1) {
        if (c == '\n' || c == '\r') {
            ended = true;
            break;
        }
        typed.append(c);
    }
    tcsetattr(tty, TCSAFLUSH, &saved);
    ::close(tty);
    // End of input with nothing typed gives nothing, while Enter alone gives an empty password.
    if (!ended && typed.isEmpty())
        return std::nullopt;
    return QString::fromLocal8Bit(typed);
}

std::optional<QString> inDialog(const QString &question)
{
    QInputDialog dialog;
    dialog.setObjectName(QStringLiteral("dlgPassword"));
    dialog.setWindowTitle(BasDiviDozori::GStrMsgboxCaption.isEmpty()
            ? QCoreApplication::applicationName()
            : BasDiviDozori::GStrMsgboxCaption);
    dialog.setLabelText(question);
    dialog.setTextEchoMode(QLineEdit::Password);
    dialog.setInputMode(QInputDialog::TextInput);
    InputCursor cursor;
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.textValue();
}

Connection::PasswordPrompt forThisProgram()
{
    // Only a QApplication, not a bare core application, can show the dialog.
    if (qobject_cast<QApplication *>(QCoreApplication::instance()))
        return inDialog;
    if (isatty(STDIN_FILENO) || isatty(STDERR_FILENO))
        return onTerminal;
    return {};
}

} // namespace PasswordPrompt
