#include "basdividozori.h"

#include "connection.h"
#include "flexgrid.h"
#include "invoicelist.h"
#include "messagebox.h"
#include "suitecomponents.h"
#include "textforms.h"

#include <QApplication>
#include <QKeyEvent>
#include <QRegularExpression>
#include <memory>

HourGlass::HourGlass() { QApplication::setOverrideCursor(Qt::WaitCursor); }
HourGlass::~HourGlass() { QApplication::restoreOverrideCursor(); }

namespace BasDiviDozori {

Connection &adoCon()
{
    if (GAdoCon)
        return *GAdoCon;
    static Connection *fresh = new Connection;
    return *fresh;
}

qint32 reduceErrorNumber(qint32 number)
{
    const QString text = QString::number(number);
    if (text.size() <= 5 || (number < 0 && text.size() <= 6))
        return number;
    return text.right(5).toInt();
}

void ReportError(const QString &formName, qint16 userId, const QString &procedureName,
                 qint32 &errorNumber, const QString &errorSource, const QString &errorDescription,
                 const QString &context)
{
    std::unique_ptr<ErrorDetails> details(createSuite<ErrorDetails>("ErrorHandler.ErrorDetails"));
    errorNumber = reduceErrorNumber(errorNumber);
    QString userName;
    try {
        std::unique_ptr<ClsCommonDb> db(createSuite<ClsCommonDb>("CommonModule.clsCommonDb"));
        db->setAdocon(&adoCon());
        db->setStrTableName(QStringLiteral("ausers where userid = ?"), {userId});
        userName = db->fnReturnField(QStringLiteral("username")).toString();
    } catch (const std::exception &) {
        // The report must reach the user even when the database cannot name them.
    }
    if (userName.isEmpty())
        userName = QString::number(userId);
    details->ErrorTrack(formName, userName, procedureName, errorNumber, errorSource,
                        errorDescription, context, true);
}

void ReportException(const QString &formName, const QString &procedureName,
                     const std::exception &error, const QString &context)
{
    qint32 number = 5;
    QString source = QStringLiteral("k2vs5017");
    QString description = QString::fromUtf8(error.what());
    if (const auto *e = dynamic_cast<const RuntimeError *>(&error)) {
        number = e->number();
        source = e->source();
        description = e->description();
    } else if (dynamic_cast<const std::overflow_error *>(&error)) {
        number = 6;
    }
    ReportError(formName, GIntUserID, procedureName, number, source, description, context);
}

void EnterToTab(int &keyCode)
{
    if (keyCode != 13)
        return;
    keyCode = 0;
    if (QWidget *w = QApplication::focusWidget()) {
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        QCoreApplication::sendEvent(w, &tab);
    }
}

QDate GetAccountsFreezeDate()
{
    ClsCommonDb db;
    db.setAdocon(&adoCon());
    db.setStrTableName(QStringLiteral("MiscSettings"));
    return TextForms::toDate(db.fnReturnField(QStringLiteral("AccountsFreezeDate")));
}

bool IsFrozenDate(const QDate &date)
{
    const QDate freeze = GetAccountsFreezeDate();
    return freeze.isValid() && date.isValid() && freeze >= date;
}

void UpdateEditedRow(const QString &condition, const QVariantList &params, qint32 settlementId)
{
    trapErrors(QStringLiteral("BasDiviDozori"), QStringLiteral("UpdateEditedRow"), [&] {
        FlexGrid *grid = GFlexMaster;
        if (!grid)
            return;
        const int c = grid->cols();
        static const QRegularExpression orderBy(QStringLiteral("order\\s+by"),
                                                QRegularExpression::CaseInsensitiveOption);
        static const QRegularExpression whereWord(QStringLiteral("\\bwhere\\b"),
                                                  QRegularExpression::CaseInsensitiveOption);
        QString sql = GStrGridSQL;
        const auto match = orderBy.match(sql);
        if (match.hasMatch())
            sql = sql.left(match.capturedStart());
        sql += sql.contains(whereWord) ? QStringLiteral(" and ") : QStringLiteral(" where ");
        sql += condition;
        RecordSet rs = adoCon().openRecordSet(sql, GGridSQLParams + params);
        if (rs.eof())
            return;
        const int fields = qMin(c, rs.fieldCount());
        auto text = [&](int i) { return i == 2 ? TextForms::date(TextForms::toDate(rs.field(i)))
                                               : TextForms::fieldText(rs.field(i)); };
        if (GStrMasterNewEditFlag != u"E") {
            if (grid->textMatrix(1, 0).isEmpty() && grid->rows() == 2) {
                for (int i = 0; i < fields; ++i)
                    grid->setTextMatrix(1, i, text(i));
            } else {
                QStringList cells{QString::number(settlementId)};
                for (int i = 1; i < fields; ++i)
                    cells << text(i);
                grid->addItem(cells.join(u'\t'));
                grid->selectWholeRow(grid->rows() - 1);
            }
        } else if (grid->row() >= 1) {
            for (int i = 1; i < fields; ++i)
                grid->setTextMatrix(grid->row(), i, text(i));
        }
    });
}

void LoadUserGroupDepartments()
{
    RecordSet rs = adoCon().openRecordSet(
        QStringLiteral("select DepartmentID, DepartmentName from adepartmentmaster where DepartmentID in "
                       "(select deptid from AuserGroupDeptDetails where UserGroupID = ?)"),
        {GIntUserGroupID});
    QStringList ids;
    GDepartmentIds.clear();
    for (; !rs.eof(); rs.moveNext()) {
        GDepartmentIds << rs.field(QStringLiteral("departmentid")).toInt();
        ids << QString::number(GDepartmentIds.last());
    }
    if (ids.isEmpty()) {
        ids << QStringLiteral("0");
        GDepartmentIds << 0;
    }
    GStrDepartmentList = QStringLiteral(" IN (") + ids.join(u',') + u')';
}

void ApplyListViewSort(InvoiceListView *list, int order, int sortKey)
{
    list->listModel()->sortBy(sortKey, order == 1, [](const QString &text) { return text.toCaseFolded(); });
}

bool SortListView(InvoiceListView *list, int column, int order, int kind)
{
    InvoiceListModel *model = list->listModel();
    const int key = column - 1;
    try {
        switch (kind) {
        case 0:
            ApplyListViewSort(list, order, key);
            break;
        case 1: {
            for (const InvoiceRow &r : model->rows()) {
                const QString text = InvoiceListModel::cell(r, key).trimmed();
                if (text.isEmpty() || TextForms::convert(text))
                    continue;
                static const QRegularExpression number(QStringLiteral("^[-+]?[0-9]*\\.?[0-9]*$"));
                if (number.match(text).hasMatch())
                    throw std::overflow_error("Overflow");
                throw RuntimeError(13, QStringLiteral("DiviDozori"), QStringLiteral("Type mismatch"));
            }
            model->sortBy(key, order == 1, [](const QString &text) {
                return TextForms::convert(text).value_or(Money()).units();
            });
            model->setColumnText(key, [](const QString &text) {
                return TextForms::amount(TextForms::convert(text).value_or(Money()));
            });
            break;
        }
        case 2: {
            auto parse = [](const QString &text) {
                const QDate d = TextForms::fromDateText(text);
                return d.isValid() ? d : TextForms::toDate(text);
            };
            model->sortBy(key, order == 1, [&](const QString &text) { return parse(text).toJulianDay(); });
            model->setColumnText(key, [&](const QString &text) {
                const QDate d = parse(text);
                return d.isValid() ? TextForms::date(d) : text;
            });
            break;
        }
        default:
            break;
        }
    } catch (const std::overflow_error &) {
        MessageBoxes::show(list, QStringLiteral("Values in this column is too big to sort"));
        if (column != 1)
            return SortListView(list, 1, 0, 1);
    } catch (const RuntimeError &e) {
        MessageBoxes::show(list, QStringLiteral("ERROR IN SORT ROUTINE:") + u'\n' +
                                     QString::number(e.number()) + u'\t' + e.description(),
                           QMessageBox::Ok, QMessageBox::NoIcon);
    }
    return true;
}

} // namespace BasDiviDozori
