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
        // Without a rights row the rights stay as they were, and Preview keeps its state.
        if (const auto read = Rights::read(adoCon(), GIntUserID)) {
            strRights = *read;
            m_rightsRead = true;
        }
        setCommandStates();
    });
}

void FrmMaster::setCommandStates()
{
    Rights::CurrentRow row;
    if (const SettlementList::Row *settlement = currentSettlement()) {
        row.listed = true;
        row.cancelled = settlement->cancelled;
        row.date = settlement->date;
    }
    const Rights::CommandStates states =
        Rights::commandStates(strRights, row, [](const QDate &date) { return IsFrozenDate(date); });
    cmdnew->setEnabled(states.create);
    CmdEdit->setEnabled(states.edit);
    CmdDelete->setEnabled(states.remove);
    cmdHistory->setEnabled(states.history);
    if (m_rightsRead)
        cmdpreview->setEnabled(states.preview);
}

bool FrmMaster::fnUserRights(const QString &letter)
{
    strRights = strRights.trimmed().toUpper();
    return Rights::has(strRights, letter);
}

void FrmMaster::DiableEnableControls(bool state)
{
    trapErrors(FormName, QStringLiteral("DiableEnableControls"), [&] {
        if (state) {
            setCommandStates();
            return;
        }
        if (fnUserRights(QStringLiteral("D")))
            CmdDelete->setEnabled(false);
        if (fnUserRights(QStringLiteral("E")))
            CmdEdit->setEnabled(false);
        if (fnUserRights(QStringLiteral("N")))
            cmdnew->setEnabled(false);
    });
}

void FrmMaster::flexMaster_EnterCell()
{
    if (blnGridLoading)
        return;
    trapErrors(FormName, QStringLiteral("flexMaster_EnterCell"), [&] { setCommandStates(); });
}

void FrmMaster::flexMaster_DblClick()
{
    trapErrors(FormName, QStringLiteral("flexMaster_DblClick"), [&] {
        const SettlementList::Row *settlement = currentSettlement();
        if (CmdEdit->isEnabled() && settlement && !settlement->cancelled)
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
