#pragma once

#include <QDate>

class Connection;

// A deterministic suite database for trying the component and for benchmarks.
namespace DemoData {

// The demo's fixed calendar.
inline const QDate ProcessDate {2026, 12, 10};
inline const QDate FreezeDate {2026, 6, 30};
inline const QDate PackageDate {2027, 6, 30};
constexpr qint16 CompanyId = 1;
constexpr qint16 CurrentYear = 3;

struct Options {
    // Extra settlements, each with its own receipt and invoice, dated inside
    // the browser's window of company 1; 0 for the plain demo.
    int scaleSettlements = 0;
};

// Fills an empty suite database (schema already created) in one transaction.
void generate(Connection &connection, const Options &options = {});

} // namespace DemoData
