/*
 * Turns a run-time error number into a RuntimeError carrying the system's standard description for
 * that number.
 */
#include "errors.h"

RuntimeError RuntimeError::standard(qint32 number, QString source)
{
    QString description;
    switch (number) {
    case ErrorNumber::InvalidProcedureCall:
        description = QStringLiteral("Invalid procedure call or argument");
        break;
    case ErrorNumber::Overflow: description = QStringLiteral("Overflow"); break;
    case ErrorNumber::TypeMismatch: description = QStringLiteral("Type mismatch"); break;
    case ErrorNumber::InvalidArrayIndex:
        description = QStringLiteral("Invalid property array index");
        break;
    // Any number not listed above, including the database numbers, gets the generic description.
    default: description = QStringLiteral("Application-defined or object-defined error"); break;
    }
    return RuntimeError(number, std::move(source), description);
}
