#pragma once

#include <QString>
#include <QVariant>
#include <functional>
#include <optional>

// Record-selection formulas, such as
//   {vwDebitCreditNote.dcncompanyid} = 1 and {vwDebitCreditNote.dcnID} = 17
// become a where clause in which every value is a bound parameter. Fields
// must be known to the report; anything that is not a field, a value, a
// comparison, "and", "or", "not" or a parenthesis is refused, so a formula
// never adds SQL of its own.
namespace SelectionFormula {

struct Condition {
    QString sql; // empty when the formula is empty
    QVariantList values;
};

// How deep brackets and "not" may nest; a formula nested deeper is refused.
constexpr int MaxDepth = 100;

// The SQL name of {table.column}; nothing when the report has no such field.
using FieldLookup =
    std::function<std::optional<QString>(const QString &table, const QString &column)>;
// The value of {?name}; nothing when the report has no such parameter.
using ParameterLookup = std::function<std::optional<QVariant>(const QString &name)>;

// Throws a RuntimeError (ReportFiles::ErrorNumber::BadFormula) that names
// the unknown field or the place where the formula stops making sense or
// nests too deep.
Condition translate(
    const QString &formula, const FieldLookup &fields, const ParameterLookup &parameters = {});

} // namespace SelectionFormula
