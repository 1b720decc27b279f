#pragma once

#include <QStringList>

// The views the report files read, part of the suite's schema on both engines.
namespace ReportViews {

QStringList statements(bool postgres);

} // namespace ReportViews
