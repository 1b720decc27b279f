/*
 * In-process versions of the components that windows create by prog id through createSuiteObject.
 * ClsCommonDb builds queries over a table text that may carry its own where clause and bound
 * values. ClsCommonGen helps with combo boxes and numeric typing. ClsUserAuditing snapshots named
 * controls to detect edits and to write audit details, ClsMasterGridSetting keeps column widths
 * per user, company and grid, and ErrorDetails logs and shows errors. ClsCommonDb and
 * ClsUserAuditing fall back to the session connection when given none, and ErrorDetails always
 * uses it.
 */
#include "suitecomponents.h"

#include "basdividozori.h"
#include "connection.h"
#include "flexgrid.h"
#include "messagebox.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QRegularExpression>
#include <QWidget>

ClsCommonDb::ClsCommonDb(QObject *parent)
    : QObject(parent)
{
}

Connection *ClsCommonDb::adocon() const
{
    return m_connection ? m_connection.data() : &BasDiviDozori::adoCon();
}

void ClsCommonDb::setStrTableName(const QString &table, const QVariantList &params)
{
    // The table text may hold a where clause with "?" placeholders, such as "ausers where userid =
    // ?"; its values are bound ahead of each call's own.
    m_table = table;
    m_tableParams = params;
}

QString ClsCommonDb::select(const QString &columns, const QString &condition) const
{
    // The test uses word boundaries, so a table named "nowhere" does not count as having a where
    // clause.
    static const QRegularExpression whereWord(
        QStringLiteral("\\bwhere\\b"), QRegularExpression::CaseInsensitiveOption);
    QString sql = QStringLiteral("select ") + columns + QStringLiteral(" from ") + m_table;
    // Table "ausers where userid = ?" with condition "active" gives "select c from ausers where
    // userid = ? and (active)"; the brackets keep an "or" in the condition from escaping the
    // table's filter.
    if (!condition.trimmed().isEmpty())
        sql +=
            (m_table.contains(whereWord) ? QStringLiteral(" and (") : QStringLiteral(" where (")) +
            condition + u')';
    return sql;
}

QVariant ClsCommonDb::fnReturnField(
    const QString &expression, const QString &condition, const QVariantList &params)
{
    // Only the first row is read, in whatever order the server returns it. The table's values come
    // before the call's, matching the order of the placeholders.
    return adocon()->scalar(
        select(expression, condition) + QStringLiteral(" limit 1"), m_tableParams + params);
}

qint32 ClsCommonDb::fnGetNextMaxNo(const QString &column)
{
    const QVariant v = adocon()->scalar(
        select(QStringLiteral("coalesce(max(%1), 0) + 1").arg(column), {}), m_tableParams);
    return v.toInt();
}

void ClsCommonDb::populateComboorList(QComboBox *combo, const QString &valueExpression,
    const QString &displayExpression, const QString &condition, const QVariantList &params)
{
    RecordSet rs = adocon()->openRecordSet(
        select(valueExpression + QStringLiteral(", ") + displayExpression, condition),
        m_tableParams + params);
    // Signals are blocked so that clearing and refilling fire no change handlers; the list ends
    // with no item chosen.
    const QSignalBlocker blocker(combo);
    combo->clear();
    for (; !rs.eof(); rs.moveNext())
        combo->addItem(rs.field(1).toString().trimmed(), rs.field(0));
    combo->setCurrentIndex(-1);
}

void ClsCommonDb::fnInsertListview(InvoiceListTarget &list, int, const InvoiceLine &row)
{
    list.appendInvoiceRow(row);
}

void ClsCommonGen::selectcomboitembyvalue(QComboBox *combo, const QVariant &value)
{
    for (int i = 0; i < combo->count(); ++i) {
        // Compared as text, so 5 and "5" match; without a match the selection stays as it was.
        if (combo->itemData(i).toString() == value.toString()) {
            combo->setCurrentIndex(i);
            return;
        }
    }
}

void ClsCommonGen::textvalidatenum(QLineEdit *box, int &keyCode, int digits, int decimals)
{
    // 8 (backspace) and 0 (already consumed) pass; any other key is refused by setting it to 0.
    if (keyCode == 8 || keyCode == 0)
        return;
    const QChar key(keyCode);
    if (!key.isDigit() && key != u'.') {
        keyCode = 0;
        return;
    }
    QString text = box->text();
    // The text is rebuilt as it would be after the key, replacing any selection: with 5 digits and
    // 2 decimals, typing 6 after "123.45" gives three decimals and is refused.
    int from = box->cursorPosition();
    if (box->hasSelectedText()) {
        from = box->selectionStart();
        text.remove(from, box->selectedText().size());
    }
    text.insert(from, key);
    const qsizetype point = text.indexOf(u'.');
    // A second point is refused.
    if (point >= 0 && text.indexOf(u'.', point + 1) >= 0) {
        keyCode = 0;
        return;
    }
    const qsizetype whole = point < 0 ? text.size() : point;
    const qsizetype fraction = point < 0 ? 0 : text.size() - point - 1;
    if (whole > digits || fraction > decimals)
        keyCode = 0;
}

void ClsUserAuditing::OpenObject(Connection *&connection, qint16 companyId, qint16 userId,
    qint32 departmentId, qint16 interfaceId, const QDateTime &when)
{
    m_connection = connection;
    m_companyId = companyId;
    m_userId = userId;
    m_departmentId = departmentId;
    m_interfaceId = interfaceId;
    LoggedTime = when;
}

QHash<QString, QString> ClsUserAuditing::controlValues(QWidget *window)
{
    QHash<QString, QString> values;
    // Controls without an object name are skipped, as the name is the key.
    const auto children = window->findChildren<QWidget *>();
    for (QWidget *w : children) {
        const QString name = w->objectName();
        if (name.isEmpty())
            continue;
        if (auto *e = qobject_cast<QLineEdit *>(w)) {
            // The line edit inside a combo box is skipped; the combo reports itself as
            // "index|text".
            if (!qobject_cast<QComboBox *>(w->parentWidget()))
                values.insert(name, e->text());
        } else if (auto *c = qobject_cast<QComboBox *>(w)) {
            values.insert(name, QString::number(c->currentIndex()) + u'|' + c->currentText());
        } else if (auto *b = qobject_cast<QAbstractButton *>(w)) {
            // Only checkable buttons have a state to record, as "1" or "0".
            if (b->isCheckable())
                values.insert(name, b->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
        } else if (auto *d = qobject_cast<QDateTimeEdit *>(w)) {
            values.insert(name, d->dateTime().toString(Qt::ISODate));
        } else if (auto *v = qobject_cast<QAbstractItemView *>(w)) {
            const QAbstractItemModel *m = v->model();
            if (!m)
                continue;
            // A view records every cell's text and check state, with the unit separator between
            // them and the record separator after each cell, so an edit to any cell changes the
            // snapshot.
            QString all;
            for (int r = 0; r < m->rowCount(); ++r)
                for (int c = 0; c < m->columnCount(); ++c) {
                    const QModelIndex i = m->index(r, c);
                    all += i.data().toString() + u'\x1f' + i.data(Qt::CheckStateRole).toString() +
                        u'\x1e';
                }
            values.insert(name, all);
        }
    }
    return values;
}

void ClsUserAuditing::SaveInToTag(QWidget *window)
{
    m_tags.insert(window, controlValues(window));
}

bool ClsUserAuditing::DataChanged(QWidget *window) const
{
    const auto it = m_tags.constFind(window);
    // A window never tagged by SaveInToTag reads as unchanged.
    return it != m_tags.constEnd() && *it != controlValues(window);
}

AuditRecord ClsUserAuditing::record(QWidget *window) const
{
    AuditRecord r {m_companyId, m_userId, m_departmentId, m_interfaceId, LoggedTime, {}};
    if (window) {
        const auto values = controlValues(window);
        QStringList names = values.keys();
        names.sort();
        // Names are sorted so that details keep a fixed order; item views are left out of the
        // details.
        for (const QString &name : names)
            if (!qobject_cast<QAbstractItemView *>(window->findChild<QWidget *>(name)))
                r.details += name + u'=' + values.value(name) + u';';
    }
    return r;
}

void ClsUserAuditing::SaveUserAuditingInfo(
    qint32 recordId, const QString &recordNo, bool saved, const QString &mode, QWidget *window)
{
    Q_UNUSED(saved);
    writeAudit(m_connection ? *m_connection : BasDiviDozori::adoCon(), record(window), recordId,
        recordNo, mode);
}

void ClsFormcolor::Applyformcolor(QWidget *window)
{
    QPalette p = window->palette();
    // The colour is fixed, and setAutoFillBackground makes the widget paint its Window colour at
    // all.
    p.setColor(QPalette::Window, QColor(0xEE, 0xF1, 0xF5));
    window->setPalette(p);
    window->setAutoFillBackground(true);
}

void ClsMasterGridSetting::fnGridSettings(
    qint16 userId, qint16 companyId, FlexGrid *grid, Connection *&connection, bool apply)
{
    // With apply false, or with no connection or grid, the widths stay as they are.
    if (!apply || !connection || !grid)
        return;
    RecordSet rs = connection->openRecordSet(
        QStringLiteral("select columnno, columnwidth from amastergridsettings "
                       "where userid = ? and companyid = ? and gridname = ?"),
        {userId, companyId, grid->objectName()});
    for (; !rs.eof(); rs.moveNext()) {
        const int column = rs.field(0).toInt();
        // Column 0 is never set, and rows for columns the grid no longer has are ignored.
        if (column > 0 && column < grid->cols())
            grid->setColWidth(column, rs.field(1).toInt());
    }
}

void ClsMasterGridSetting::saveGridSettings(
    qint16 userId, qint16 companyId, FlexGrid *grid, Connection &connection)
{
    // A closed connection, or one already inside a transaction, is left alone and nothing is
    // saved.
    if (!connection.isOpen() || connection.inTransaction())
        return;
    Transaction transaction(connection);
    // Written in place, not deleted and inserted again, so two windows of one
    // user closing at once cannot collide on the key.
    for (int c = 1; c < grid->cols(); ++c)
        connection.execute(QStringLiteral("insert into amastergridsettings "
                                          "(userid, companyid, gridname, columnno, columnwidth) "
                                          "values (?, ?, ?, ?, ?) "
                                          "on conflict (userid, companyid, gridname, columnno) "
                                          "do update set columnwidth = excluded.columnwidth"),
            {userId, companyId, grid->objectName(), c, grid->colWidth(c)});
    // Rows for columns past the current count are removed: a grid of 6 columns deletes columnno 6
    // and above, left over from a wider grid.
    connection.execute(
        QStringLiteral("delete from amastergridsettings "
                       "where userid = ? and companyid = ? and gridname = ? and columnno >= ?"),
        {userId, companyId, grid->objectName(), grid->cols()});
    transaction.commit();
}

void ErrorDetails::ErrorTrack(const QString &formName, const QString &userName,
    const QString &procedureName, qint32 errorNumber, const QString &errorSource,
    const QString &errorDescription, const QString &context, bool show)
{
    // The warning is written every time, whether or not the log row or the box follows.
    qWarning("k2vs5017: error %d in %s.%s: %s", errorNumber, qPrintable(formName.trimmed()),
        qPrintable(procedureName.trimmed()), qPrintable(errorDescription));
    Connection &connection = BasDiviDozori::adoCon();
    // A record written inside an open transaction would vanish with its rollback.
    if (connection.isOpen() && !connection.inTransaction()) {
        try {
            // Descriptions are cut to 4000 characters before logging.
            connection.execute(
                QStringLiteral(
                    "insert into aerrorlog (loggedat, formname, username, procedurename, "
                    "errornumber, errorsource, errordescription, context) "
                    "values (?, ?, ?, ?, ?, ?, ?, ?)"),
                {QDateTime::currentDateTime(), formName, userName, procedureName, errorNumber,
                    errorSource, errorDescription.left(4000), context});
        } catch (const DbError &) {
            // The log is best effort; the user still sees the error below.
        }
    }
    // With show false the error goes only to the warning output and the log.
    if (show)
        MessageBoxes::show(nullptr,
            QStringLiteral("Error %1 in %2 (%3):\n%4")
                .arg(errorNumber)
                .arg(procedureName.trimmed(), formName.trimmed(), errorDescription),
            QMessageBox::Ok, QMessageBox::Critical);
}

QObject *createSuiteObject(const QString &progId, QObject *parent)
{
    // Prog ids are matched trimmed and regardless of case; an unknown one gives nullptr, and the
    // parent, when given, owns the new object.
    const QString id = progId.trimmed().toLower();
    if (id == u"commonmodule.clscommondb")
        return new ClsCommonDb(parent);
    if (id == u"commonmodule.clscommongen")
        return new ClsCommonGen(parent);
    if (id == u"userauditing.clsuserauditing")
        return new ClsUserAuditing(parent);
    if (id == u"formcolor.clsformcolor")
        return new ClsFormcolor(parent);
    if (id == u"mastergridsetting.clsmastergridsetting")
        return new ClsMasterGridSetting(parent);
    if (id == u"errorhandler.errordetails")
        return new ErrorDetails(parent);
    return nullptr;
}
