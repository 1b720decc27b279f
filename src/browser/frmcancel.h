#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

// Asks why a settlement is cancelled. The accepted reason, as typed, is
// left in the string it was given.
class frmcancel : public QDialog {
    Q_OBJECT
public:
    explicit frmcancel(QString &reason, QWidget *parent = nullptr);

    void Form_Activate();
    void cmdOk_Click();
    void txtcanreason_KeyUp();

    QLabel *Label1;
    QLineEdit *txtcanreason;
    QPushButton *cmdok;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QString &m_reason;
    bool m_accepted = false;
};
