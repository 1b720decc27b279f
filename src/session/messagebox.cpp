/*
 * Routes every message box through one replaceable handler: when one is set it answers in place of
 * a QMessageBox, and either way the ordinary pointer shows while the question is open.
 */
#include "messagebox.h"

#include "basdividozori.h"

namespace {
MessageHandler &handler()
{
    // A function-local static is built on first use, so setHandler works whatever the order of
    // static initialisation.
    static MessageHandler h;
    return h;
}
} // namespace

namespace MessageBoxes {

QMessageBox::StandardButton show(QWidget *parent, const QString &text,
    QMessageBox::StandardButtons buttons, QMessageBox::Icon icon,
    QMessageBox::StandardButton defaultButton)
{
    const MessageRequest request {
        BasDiviDozori::GStrMsgboxCaption, text, buttons, icon, defaultButton};
    const InputCursor pointer;
    if (handler())
        return handler()(request);
    QMessageBox box(icon, request.title, text, buttons, parent);
    box.setObjectName(QStringLiteral("msgbox"));
    if (defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(defaultButton);
    return QMessageBox::StandardButton(box.exec());
}

void setHandler(MessageHandler h)
{
    handler() = std::move(h);
}

} // namespace MessageBoxes
