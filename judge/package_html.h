// The report of a package's judging as one self-contained HTML page: the
// package, its format and limits, the tests not trusted when any, and a
// row per submission (what its rules promise, what it got, kept or
// BROKEN, the rule it broke, its warnings), each with the table of its
// tests, which opens with a click. It opens from disk, with no script and
// no network; every name from the package is escaped.
#pragma once

#include <string>

#include "judge/package_report.h"

namespace judge {

std::string formatPackageHtml(const PackageJson& report);

}  // namespace judge
