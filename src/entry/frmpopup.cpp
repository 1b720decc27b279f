/*
 * Edits the settlement amount of one invoice line at a time, in a modal dialog over the entry
 * window's invoice list. The constructor builds read-only invoice fields, an amount box with a
 * validator, and navigation, Ok and Close buttons, and routes each button handler except Close
 * through trapErrors. showFor loads a row and runs the dialog. The navigation handlers move
 * through rows with showRow, which also selects the row in the list, and enable or disable the
 * navigation buttons by position. cmdOk_Click hands the typed amount to the composer, emits
 * changedByUser when auditing reports a change, and then moves to the next row or closes after the
 * last. An event filter handles tooltips, selection on focus, Enter on buttons and key filtering
 * in the amount box.
 */
#include "frmpopup.h"

#include "basdividozori.h"
#include "invoicelist.h"
#include "messagebox.h"
#include "settlementcomposer.h"
#include "suitecomponents.h"
#include "textforms.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

using namespace BasDiviDozori;

namespace {
const QString FormName = QStringLiteral("frmPopup");
}

frmPopup::frmPopup(InvoiceListView *list, SettlementComposer *composer, QWidget *parent)
    : QDialog(parent)
    , m_list(list)
    , m_composer(composer)
{
    setObjectName(QStringLiteral("frmPopup"));
    setWindowTitle(QStringLiteral("Settlements"));
    // A dialog to answer, not a window to keep: no minimise or maximise.
    setWindowFlags(
        Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    auto field = [this](const char *name, bool editable) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        e->setReadOnly(!editable);
        return e;
    };
    txtLocation = field("txtLocation", false);
    txtInvNo = field("txtInvNo", false);
    txtInvDate = field("txtInvDate", false);
    txtInvAmt = field("txtInvAmt", false);
    txtInvAmt->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The only editable field. Its validator accepts 1234.5 and 12. but not 1.234.
    txtSetAmt = field("txtSetAmt", true);
    txtSetAmt->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Typing, paste, drop and input methods all pass the validator: only a
    // plain amount of at most 15 digits and 2 decimals gets in.
    txtSetAmt->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9]{0,15}(\\.[0-9]{0,2})?")), txtSetAmt));

    auto button = [this](const char *name, const QString &caption) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(QLatin1String(name));
        // Buttons are not auto-default; Enter on a focused button is handled in eventFilter
        // instead.
        b->setAutoDefault(false);
        return b;
    };
    cmdOk = button("cmdOk", QStringLiteral("&Ok"));
    cmdCancel = button("cmdCancel", QStringLiteral("&Close"));
    cmdFirst = button("cmdFirst", QString());
    cmdPrev = button("cmdPrev", QString());
    cmdNext = button("cmdNext", QString());
    cmdLast = button("cmdLast", QString());
    cmdFirst->setIcon(style()->standardIcon(QStyle::SP_MediaSkipBackward));
    cmdPrev->setIcon(style()->standardIcon(QStyle::SP_MediaSeekBackward));
    cmdNext->setIcon(style()->standardIcon(QStyle::SP_MediaSeekForward));
    cmdLast->setIcon(style()->standardIcon(QStyle::SP_MediaSkipForward));
    cmdFirst->setToolTip(QStringLiteral("First"));
    cmdPrev->setToolTip(QStringLiteral("Previous"));
    cmdNext->setToolTip(QStringLiteral("Next"));
    cmdLast->setToolTip(QStringLiteral("Last"));

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Location"), txtLocation);
    form->addRow(QStringLiteral("Invoice No:"), txtInvNo);
    form->addRow(QStringLiteral("Invoice Date:"), txtInvDate);
    form->addRow(QStringLiteral("Invoice Amount:"), txtInvAmt);
    form->addRow(QStringLiteral("&Settlement Amount:"), txtSetAmt);
    auto *navigation = new QHBoxLayout;
    for (QPushButton *b : {cmdFirst, cmdPrev, cmdNext, cmdLast})
        navigation->addWidget(b);
    navigation->addStretch();
    navigation->addWidget(cmdOk);
    navigation->addWidget(cmdCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(navigation);

    // cmdOk_Click reports a user change only while this Tag is non-empty.
    setProperty("Tag", QStringLiteral("Loaded"));
    if (GObjFormColor)
        GObjFormColor->Applyformcolor(this);
    objGen = createSuite<ClsCommonGen>("commonmodule.clscommongen", this);

    // Wraps a member handler so that its errors are trapped and reported under the given routine
    // name.
    auto trap = [this](const char *name, void (frmPopup::*member)()) {
        return [this, name, member] {
            trapErrors(FormName, QLatin1String(name), [&] { (this->*member)(); });
        };
    };
    connect(cmdOk, &QPushButton::clicked, this, trap("cmdok_Click ", &frmPopup::cmdOk_Click));
    // Close rejects directly, with no error trapping and no amount saved.
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(
        cmdFirst, &QPushButton::clicked, this, trap("cmdfirst_Click ", &frmPopup::cmdFirst_Click));
    connect(cmdPrev, &QPushButton::clicked, this, trap("cmdprev_Click ", &frmPopup::cmdPrev_Click));
    connect(cmdNext, &QPushButton::clicked, this, trap("cmdnext_Click ", &frmPopup::cmdNext_Click));
    connect(cmdLast, &QPushButton::clicked, this, trap("cmdlast_Click ", &frmPopup::cmdLast_Click));
    txtSetAmt->installEventFilter(this);
    txtInvAmt->installEventFilter(this);
    // Installed after all six buttons exist, so each of them gets the Enter handling.
    for (QPushButton *b : findChildren<QPushButton *>())
        b->installEventFilter(this);
}

void frmPopup::remember()
{
    // Called after each row is shown and before the user edits it; cmdOk_Click later asks the same
    // object whether the data changed.
    if (GObjUserAuditing)
        GObjUserAuditing->SaveInToTag(this);
}

void frmPopup::showFor(int row)
{
    // An out-of-range row reads as a default InvoiceLine, as QList::value returns one.
    const InvoiceLine r = m_composer->lines().rows().value(row);
    txtLocation->setText(r.location);
    txtInvNo->setText(r.invoiceNo);
    txtInvDate->setText(TextForms::date(r.invoiceDate));
    txtInvAmt->setText(TextForms::amount(r.invoiceAmount));
    txtSetAmt->setText(TextForms::amount(r.settleAmount));
    setProperty("Tag", QStringLiteral("Loaded"));
    EnableDisbleControl();
    remember();
    txtSetAmt->setFocus();
    txtSetAmt->selectAll();
    // The input cursor is held for as long as the modal dialog runs.
    const InputCursor pointer;
    exec();
}

void frmPopup::showRow(int row)
{
    const InvoiceLine r = m_composer->lines().rows().value(row);
    txtLocation->setText(r.location);
    txtInvNo->setText(r.invoiceNo);
    txtInvDate->setText(TextForms::date(r.invoiceDate));
    txtInvAmt->setText(TextForms::amount(r.invoiceAmount));
    txtSetAmt->setText(TextForms::amount(r.settleAmount));
    // Unlike showFor, this moves the list's selection, which the navigation and Ok handlers read
    // as the current row.
    m_list->selectRow(row);
    txtSetAmt->setFocus();
    txtSetAmt->selectAll();
}

void frmPopup::setNavigation(bool firstPrev, bool nextLast)
{
    cmdFirst->setEnabled(firstPrev);
    cmdPrev->setEnabled(firstPrev);
    cmdNext->setEnabled(nextLast);
    cmdLast->setEnabled(nextLast);
}

void frmPopup::EnableDisbleControl()
{
    const bool any = m_list->invoiceRowCount() > 0;
    // All four buttons depend only on whether rows exist, not on the position.
    setNavigation(any, any);
}

void frmPopup::cmdOk_Click()
{
    InvoiceListView *list = m_list;
    const int row = list->selectedRow();
    const QString text = txtSetAmt->text().trimmed();
    // An empty box is sent as a default Money, and any other text as TextForms::convert returns
    // it; the composer decides whether to refuse it.
    const auto typed = text.isEmpty() ? std::optional<Money>(Money()) : TextForms::convert(text);
    const std::optional<QString> refused = m_composer->setAmount(row, typed);
    if (refused) {
        MessageBoxes::show(this, *refused);
        txtSetAmt->setFocus();
        return;
    }
    if (!property("Tag").toString().isEmpty() && GObjUserAuditing &&
        GObjUserAuditing->DataChanged(this))
        emit changedByUser();
    // Example: with five rows, Ok on row 4 closes the dialog, and on row 2 it moves on to row 3.
    if (row == list->invoiceRowCount() - 1)
        accept();
    else
        cmdNext_Click();
}

void frmPopup::cmdFirst_Click()
{
    showRow(0);
    setNavigation(false, true);
    remember();
}

void frmPopup::cmdPrev_Click()
{
    // Example: with row 3 selected, row 2 is shown and all the buttons are enabled; with row 1 or
    // no selection, row 0 is shown and First and Previous are disabled.
    const int target = qMax(1, m_list->selectedRow());
    showRow(target - 1);
    if (target == 1)
        setNavigation(false, true);
    else
        EnableDisbleControl();
    remember();
}

void frmPopup::cmdNext_Click()
{
    const int count = m_list->invoiceRowCount();
    // target is the 1-based position of the next row. Example: with five rows and row 3 selected,
    // target is 5, row 4 is shown, and Next and Last are disabled; with row 4 selected, target 6
    // is past the end and the row stays.
    const int target = m_list->selectedRow() + 2;
    if (target <= count) {
        showRow(target - 1);
        EnableDisbleControl();
    } else {
        setNavigation(true, false);
    }
    if (target == count)
        setNavigation(true, false);
    remember();
}

void frmPopup::cmdLast_Click()
{
    showRow(m_list->invoiceRowCount() - 1);
    setNavigation(true, false);
    remember();
}

bool frmPopup::eventFilter(QObject *watched, QEvent *event)
{
    // The tooltip is rebuilt from the box's current text before it shows; returning false lets the
    // tooltip event go on.
    if (event->type() == QEvent::ToolTip && (watched == txtInvAmt || watched == txtSetAmt)) {
        auto *box = static_cast<QLineEdit *>(watched);
        box->setToolTip(TextForms::toolTipAmount(TextForms::read(box->text())));
        return false;
    }
    if (watched == txtSetAmt && event->type() == QEvent::FocusIn) {
        // Selecting is deferred until after the focus event has been handled, so the line edit's
        // own focus handling runs first.
        QTimer::singleShot(0, txtSetAmt, &QLineEdit::selectAll);
        return false;
    }
    if (event->type() == QEvent::KeyPress) {
        // Enter presses the button that has the focus, as Space does.
        auto *key = static_cast<QKeyEvent *>(event);
        auto *button = qobject_cast<QPushButton *>(watched);
        if (button && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
            if (button->isEnabled())
                button->click();
            // Enter is swallowed on a disabled button too, so it never reaches the dialog.
            return true;
        }
    }
    if (watched != txtSetAmt || event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    bool swallow = false;
    trapErrors(FormName, QStringLiteral("txtSetAmt_KeyPress"), [&] {
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // Return and Enter move on as a tab, passing 13 as the key code, and are swallowed.
            int code = 13;
            EnterToTab(code);
            swallow = true;
            return;
        }
        // Moving keys, Tab, Escape and shortcuts pass; only characters are filtered.
        if (key->text().isEmpty() || key->modifiers() & (Qt::ControlModifier | Qt::AltModifier) ||
            (!key->text().at(0).isPrint() && key->key() != Qt::Key_Backspace))
            return;
        // Backspace is passed as 8 and any other character as its code point. textvalidatenum
        // checks against 15 digits and 2 decimals, and a code set to 0 swallows the key.
        int code = key->key() == Qt::Key_Backspace ? 8 : key->text().at(0).unicode();
        objGen->textvalidatenum(txtSetAmt, code, 15, 2);
        swallow = code == 0;
    });
    return swallow;
}
