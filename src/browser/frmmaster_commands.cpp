#include "frmmaster.h"

#include "basdividozori.h"
#include "flexgrid.h"
#include "frmcust.h"
#include "messagebox.h"
#include "rights.h"
#include "suitecomponents.h"
#include "textforms.h"

#include <QPushButton>

using namespace BasDiviDozori;

namespace {
const QString FormName = QStringLiteral("FrmMaster");
} // namespace

void FrmMaster::UserRights()
{
    trapErrors(FormName, QStringLiteral("UserRights"), [&] {
        const auto read = Rights::read(adoCon(), GIntUserID);
        if (!read)
            return;
        strRights = *read;
        cmdnew->setEnabled(fnUserRights(QStringLiteral("N")));
        CmdEdit->setEnabled(fnUserRights(QStringLiteral("E")));
        CmdDelete->setEnabled(fnUserRights(QStringLiteral("D")));
        cmdpreview->setEnabled(fnUserRights(QStringLiteral("P")));
    });
    historyCommandState();
}

void FrmMaster::historyCommandState()
{
    cmdHistory->setEnabled(fnUserRights(QStringLiteral("P")) && flexMaster->rows() >= 2 &&
        !currentCell(ColNumber).isEmpty());
}

bool FrmMaster::fnUserRights(const QString &letter)
{
    strRights = strRights.trimmed().toUpper();
    return Rights::has(strRights, letter);
}

void FrmMaster::DiableEnableControls(bool state)
{
    trapErrors(FormName, QStringLiteral("DiableEnableControls"), [&] {
        if (fnUserRights(QStringLiteral("D")))
            CmdDelete->setEnabled(state);
        if (fnUserRights(QStringLiteral("E")))
            CmdEdit->setEnabled(state);
        if (fnUserRights(QStringLiteral("N")))
            cmdnew->setEnabled(state);
    });
}

void FrmMaster::flexMaster_EnterCell()
{
    if (blnGridLoading)
        return;
    trapErrors(FormName, QStringLiteral("flexMaster_EnterCell"), [&] {
        historyCommandState();
        if (currentRowCancelled()) {
            CmdDelete->setEnabled(false);
            return;
        }
        CmdEdit->setEnabled(fnUserRights(QStringLiteral("E")));
        bool frozen = false;
        if (fnUserRights(QStringLiteral("D"))) {
            const QDate date = TextForms::fromDateText(currentCell(ColDate));
            frozen = date.isValid() && IsFrozenDate(date);
        }
        CmdDelete->setEnabled(Rights::mayDelete(strRights, false, frozen));
    });
}

void FrmMaster::flexMaster_DblClick()
{
    trapErrors(FormName, QStringLiteral("flexMaster_DblClick"), [&] {
        if (CmdEdit->isEnabled() && currentCell(ColCancelled) == u"No")
            CmdEdit_Click();
    });
}

void FrmMaster::cmdNew_Click()
{
    trapErrors(FormName, QStringLiteral("cmdNew_Click"), [&] {
        if (GObjUserAuditing)
            GObjUserAuditing->LoggedTime = QDateTime::currentDateTime();
        GStrMasterNewEditFlag = QStringLiteral("N");
        frmCust entry(frmCust::Mode::New, 0, this);
        connect(&entry, &frmCust::saved, this, &FrmMaster::settlementSaved);
        connect(&entry, &frmCust::financialYearChosen, this, &FrmMaster::financialYearChosen);
        {
            // Busy while the window loads, not while the user works in it.
            HourGlass wait;
            entry.Form_Load();
        }
        entry.exec();
        flexMaster_SelChange();
    });
}

void FrmMaster::cmdClose_Click()
{
    trapErrors(FormName, QStringLiteral("cmdClose_Click"), [&] { close(); });
}

void FrmMaster::resetCommands()
{
    UserRights();
    flexMaster_EnterCell();
    if (flexMaster->textMatrix(1, ColNumber).isEmpty()) {
        CmdEdit->setEnabled(false);
        CmdDelete->setEnabled(false);
    }
    if (currentRowCancelled())
        CmdDelete->setEnabled(false);
    historyCommandState();
}
