#pragma once

#include "records.h"

#include <QDate>
#include <QString>
#include <functional>

class Connection;

// What the OK action checks before a settlement may be saved.
struct ValidationInput {
    bool edit = false;
    qint32 settlementId = 0; // the edited settlement
    QDate date;
    Money sourceAmount; // open on the chosen document
    Money total; // the list's settle amounts
    bool negativeLine = false; // some line settles less than nothing
    bool departmentChosen = false;
    bool customerChosen = false;
    SourceKind kind = SourceKind::AdvanceReceipt;
    bool documentChosen = false;
    qint16 companyId = 0;
    qint16 userId = 0;
};

struct ValidationResult {
    enum class Focus { None, Date, List, Department, Customer, Document };
    bool ok = true;
    QString message; // empty when the user refused the question
    Focus focus = Focus::None;
};

// Runs the checks in their order; `ask` answers the question about a date
// outside the current financial year (true to go on).
ValidationResult validateSettlement(Connection &connection, const ValidationInput &input,
    const std::function<bool(const QString &)> &ask);

// The same checks in two halves, for many new settlements of one date: the
// date's own (its year, the package date, the freeze date), then the choices
// and amounts. validateSettlement runs both, in this order.
ValidationResult validateNewDate(Connection &connection, const QDate &date, qint16 userId,
    const std::function<bool(const QString &)> &ask);
ValidationResult validateChoices(const ValidationInput &input);

inline const QString OtherYearQuestion = QStringLiteral(
    "Date entered does not fall in the current financial year\r\nDo you want to continue ?");
