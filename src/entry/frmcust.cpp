#include "frmcust.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

frmCust::frmCust(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmCust"));
    setWindowTitle(QStringLiteral("Customer Settlement"));
    auto *layout = new QVBoxLayout(this);
    layout->addStretch();
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    cmdCancel = new QPushButton(QStringLiteral("&Close"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel->setAutoDefault(false);
    buttons->addWidget(cmdCancel);
    layout->addLayout(buttons);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    resize(900, 600);
}
