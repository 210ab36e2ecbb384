#pragma once
// New local databases for tests, copied from one template per build. The template is made once
// from the creation script (resources/schema/kinvex.sql) by the first test program that asks,
// under a file lock so that test programs running side by side wait for that one maker, in the
// build's test output; its name carries the script's hash, so a changed script makes a new one.
// Test thread only.

#include <QString>

namespace testsupport {

// The template for the creation script `script` in `folder`: made there when missing (a
// temporary file, then renamed), fully closed by every engine once this returns. Empty, with
// `erro` set, when it could not be made.
QString TemplateDatabase(const QString &script, const QString &folder, QString *erro);

// Copies a new database from the template of kinvex.sql (in the test output folder) to
// `destino`, which must not exist yet. Fails the test (fatally) when it cannot.
void CopyNewDatabase(const QString &destino);

} // namespace testsupport
