#include "frmcancel.h"

#include "basdividozori.h"
#include "cancellation.h"
#include "messagebox.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QValidator>
#include <utility>

using namespace BasDiviDozori;

namespace {
const QString FormName = QStringLiteral("frmcancel");
constexpr int TwipsPerPixel = 15;

// Lets into the box only what the cancellation stores exactly, however it
// arrives (typing, paste, drop); the apostrophe is refused without a word.
class ReasonValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString &text, int &) const override
    {
        refusal.clear();
        if (text.contains(u'\''))
            return Invalid;
        if (const std::optional<QString> why = Cancellation::reasonRefusal(text)) {
            refusal = *why;
            return Invalid;
        }
        return Acceptable;
    }
    // Why the last input was refused; empty for the apostrophe.
    mutable QString refusal;
};
} // namespace

frmcancel::frmcancel(QString &reason, QWidget *parent)
    : QDialog(parent)
    , m_reason(reason)
{
    setObjectName(QStringLiteral("frmcancel"));
    setModal(true);
    // A title and a close button; nothing to minimise or maximise.
    setWindowFlags(
        Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    Label1 = new QLabel(QStringLiteral("&Reason :"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    txtcanreason = new QLineEdit(this);
    txtcanreason->setObjectName(QStringLiteral("txtcanreason"));
    auto *validator = new ReasonValidator(txtcanreason);
    txtcanreason->setValidator(validator);
    connect(txtcanreason, &QLineEdit::inputRejected, this, [this, validator] {
        const QString why = std::exchange(validator->refusal, QString());
        if (why.isEmpty())
            return;
        // Said once the refused key, paste or drop has finished, not inside it.
        QTimer::singleShot(0, this, [this, why] {
            trapErrors(FormName, QStringLiteral("txtcanreason_Change"),
                [&] { MessageBoxes::show(this, why); });
        });
    });
    txtcanreason->installEventFilter(this);
    Label1->setBuddy(txtcanreason);
    cmdok = new QPushButton(QStringLiteral("&OK"), this);
    cmdok->setObjectName(QStringLiteral("cmdok"));
    // Enter on the focused button presses it; Enter in the box still moves on.
    cmdok->setAutoDefault(true);
    cmdok->setEnabled(false);
    auto *row = new QHBoxLayout(this);
    row->addWidget(Label1);
    row->addWidget(txtcanreason, 1);
    row->addWidget(cmdok);
    connect(cmdok, &QPushButton::clicked, this, &frmcancel::cmdOk_Click);
    connect(txtcanreason, &QLineEdit::textChanged, this, &frmcancel::txtcanreason_KeyUp);
}

void frmcancel::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    Form_Activate();
}

void frmcancel::Form_Activate()
{
    trapErrors(FormName, QStringLiteral("Form_Activate"), [&] {
        setWindowTitle(QStringLiteral("Reason for deletion"));
        resize(6480 / TwipsPerPixel, 915 / TwipsPerPixel);
        m_reason.clear();
    });
}

void frmcancel::txtcanreason_KeyUp()
{
    trapErrors(FormName, QStringLiteral("txtcanreason_KeyUp"),
        [&] { cmdok->setEnabled(!txtcanreason->text().trimmed().isEmpty()); });
}

void frmcancel::cmdOk_Click()
{
    trapErrors(FormName, QStringLiteral("cmdOk_Click"), [&] {
        if (txtcanreason->text().trimmed().isEmpty()) {
            MessageBoxes::show(this, QStringLiteral("Enter reason for deletion"));
            txtcanreason->setFocus();
            return;
        }
        if (const std::optional<QString> why = Cancellation::reasonRefusal(txtcanreason->text())) {
            MessageBoxes::show(this, *why);
            txtcanreason->setFocus();
            return;
        }
        m_reason = txtcanreason->text();
        cmdok->setEnabled(false);
        m_accepted = true;
        accept();
    });
}

void frmcancel::closeEvent(QCloseEvent *event)
{
    trapErrors(FormName, QStringLiteral("Form_QueryUnload"), [&] {
        if (!m_accepted && cmdok->isEnabled())
            cmdOk_Click();
        // Without a reason the window still closes; the cancellation that
        // asked is then refused, as it has nothing to record.
        event->accept();
    });
}

bool frmcancel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == txtcanreason && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        bool swallow = false;
        trapErrors(FormName, QStringLiteral("txtcanreason_KeyPress"), [&] {
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                int code = 13;
                EnterToTab(code);
                swallow = true;
            }
        });
        return swallow;
    }
    return QDialog::eventFilter(watched, event);
}
