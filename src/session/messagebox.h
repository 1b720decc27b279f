#pragma once

#include <QMessageBox>
#include <QString>
#include <functional>

// Every message box of the component goes through here, titled with the
// session caption, so tests can read and answer them.
struct MessageRequest {
    QString title;
    QString text;
    QMessageBox::StandardButtons buttons;
    QMessageBox::Icon icon;
    QMessageBox::StandardButton defaultButton;
};

using MessageHandler = std::function<QMessageBox::StandardButton(const MessageRequest &)>;

namespace MessageBoxes {
QMessageBox::StandardButton show(QWidget *parent, const QString &text,
    QMessageBox::StandardButtons buttons = QMessageBox::Ok,
    QMessageBox::Icon icon = QMessageBox::Information,
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);
// Replaces the real box; an empty handler restores it.
void setHandler(MessageHandler handler);
} // namespace MessageBoxes
