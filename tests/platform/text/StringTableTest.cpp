#include "platform/text/StringTable.h"
#include "tests/support/PrintQString.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextStream>
#include <gtest/gtest.h>

using namespace platform::text;

namespace {

// Every "LoadStr(N)", "StrId(N)" or "StrId{N}" in the C++ files under the given folders of
// root whose number is missing from the table, as "path:line: N".
QStringList missingStringNumbers(const QString &root, const QStringList &folders)
{
    static const QRegularExpression use(QStringLiteral(R"(\b(?:LoadStr|StrId)\s*[({]\s*(\d+)\s*[)}])"));
    QStringList missing;
    for (const QString &folder : folders) {
        QDirIterator it(root + u'/' + folder, {QStringLiteral("*.h"), QStringLiteral("*.cpp")},
                        QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly)) {
                missing << path + QStringLiteral(": cannot be read");
                continue;
            }
            QTextStream in(&file);
            int lineNo = 0;
            while (!in.atEnd()) {
                const QString line = in.readLine();
                ++lineNo;
                for (const auto &m : use.globalMatch(line)) {
                    const int id = m.captured(1).toInt();
                    if (!HasStr(id))
                        missing << QStringLiteral("%1:%2: %3").arg(path).arg(lineNo).arg(id);
                }
            }
        }
    }
    return missing;
}

} // namespace

TEST(StringTable, TextsComeWithTheirLineBreaksAndAccents)
{
    const struct {
        int id;
        QString text;
    } cases[] = {
        {49941, QStringLiteral("Atenção!")},
        {47322, QStringLiteral("Erro")},
        {15620, QStringLiteral("Simulador\r\nAtivado")},
        {37075, QStringLiteral("As configurações foram alteradas.\n\nDeseja salvar as alterações?")},
        {40677, QString::fromUtf8(" \u2022 Status da esteira: ")},
        {49949, QStringLiteral("Linha   : ")},
    };
    for (const auto &c : cases) {
        EXPECT_TRUE(HasStr(c.id)) << c.id;
        EXPECT_EQ(LoadStr(c.id), c.text) << c.id;
    }
    EXPECT_EQ(LoadStr(StrId(49941)), LoadStr(49941));
    EXPECT_EQ(LoadStr(StrId{47322}), QStringLiteral("Erro"));
}

TEST(StringTable, MissingNumberShowsAVisibleMarker)
{
    EXPECT_FALSE(HasStr(1));
    EXPECT_EQ(LoadStr(1), QStringLiteral("[#1]"));
    EXPECT_EQ(LoadStr(StrId(99999)), QStringLiteral("[#99999]"));
}

TEST(StringTable, ScanFindsNumbersMissingFromTheTable)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("records/sub")));
    QFile file(dir.path() + QStringLiteral("/records/sub/Exame.cpp"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("box(StrId(49941), LoadStr( 47322 ));\n"
               "ask(StrId{99998});\n"
               "show(text::LoadStr(99997)); // and LoadStr(id) is not a literal\n");
    file.close();

    const QStringList missing = missingStringNumbers(dir.path(), {QStringLiteral("records")});
    ASSERT_EQ(missing.size(), 2) << missing.join(u'\n').toStdString();
    EXPECT_TRUE(missing[0].endsWith(QStringLiteral("Exame.cpp:2: 99998"))) << missing[0].toStdString();
    EXPECT_TRUE(missing[1].endsWith(QStringLiteral("Exame.cpp:3: 99997"))) << missing[1].toStdString();
}

TEST(StringTable, EveryNumberTheCodeUsesIsInTheTable)
{
    const QStringList folders = {
        QStringLiteral("platform"), QStringLiteral("components"), QStringLiteral("records"),
        QStringLiteral("settings"), QStringLiteral("devices"),    QStringLiteral("monitor"),
        QStringLiteral("review"),   QStringLiteral("reports"),    QStringLiteral("patients"),
        QStringLiteral("dbsetup")};
    const QStringList missing = missingStringNumbers(QStringLiteral(KINVEX_SOURCE_DIR), folders);
    EXPECT_TRUE(missing.isEmpty()) << "string numbers missing from resources/strings.tsv:\n"
                                   << missing.join(u'\n').toStdString();
}
