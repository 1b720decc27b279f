#pragma once

#include <QDialog>

class QPushButton;

// The entry window in which one settlement is composed.
class frmCust : public QDialog {
    Q_OBJECT
public:
    explicit frmCust(QWidget *parent = nullptr);

private:
    QPushButton *cmdCancel;
};
