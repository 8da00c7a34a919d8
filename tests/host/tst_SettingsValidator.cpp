// Stored node settings checked before the node sees them: hostile values are refused one by one
// with their key and value, hostile files and documents whole, and good values pass unchanged.

#include "host/session/SettingsValidator.h"
#include "tests/support/TestPaths.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

// Data-driven tests of SettingsValidator: values() and files() run once for each row of their
// _data tables, and each row names an input and the exact refusal or the start of the document
// error it must produce. The other slots test quoting and the in-memory check directly.
class tst_SettingsValidator : public QObject
{
    Q_OBJECT
private:
    // Holds every file that files_data writes. It lives as long as the test object, so the paths
    // stay valid for all rows of files().
    QTemporaryDir m_dir;

    // The node type is spliced in as raw JSON text, so callers pass it already quoted. For
    // example, document("", "\"LineNode\"") gives {"node": "LineNode", "properties": []}.
    static QByteArray document(const QByteArray& properties, const QByteArray& node = "\"MappingNode\"")
    {
        return "{\"node\": " + node + ", \"properties\": [" + properties + "]}";
    }

private slots:
    // If the temporary folder cannot be made, no file row would have anywhere to write, so the
    // whole run stops here.
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void values_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("refusal"); // empty: accepted

        // Both scale keys share this refusal. The bounds are inclusive: 0.0001 and 1000 pass,
        // while 0.00009, 0, -1 and 1e308 fail. "nan", "inf", a decimal comma and a boolean are
        // refused as well.
        const QString scale = QStringLiteral("needs a number from 0.0001 to 1000");
        QTest::newRow("scale as the node writes it") << "xScale" << QVariant("2.5") << "";
        QTest::newRow("scale as a JSON number") << "yScale" << QVariant(0.5) << "";
        QTest::newRow("smallest scale") << "xScale" << QVariant("0.0001") << "";
        QTest::newRow("largest scale") << "yScale" << QVariant(1000) << "";
        QTest::newRow("nan") << "xScale" << QVariant("nan") << scale;
        QTest::newRow("infinity") << "xScale" << QVariant("inf") << scale;
        QTest::newRow("1e308") << "yScale" << QVariant(1e308) << scale;
        QTest::newRow("zero") << "xScale" << QVariant("0") << scale;
        QTest::newRow("negative") << "yScale" << QVariant(-1) << scale;
        QTest::newRow("below the form's step") << "xScale" << QVariant("0.00009") << scale;
        QTest::newRow("decimal comma") << "xScale" << QVariant("2,5") << scale;
        QTest::newRow("scale as a flag") << "xScale" << QVariant(true) << scale;
        // Only the exact lowercase strings or a JSON boolean pass, so "TRUE", "yes" and the number
        // 1 are refused.
        QTest::newRow("smooth true") << "smooth" << QVariant("true") << "";
        QTest::newRow("smooth as a JSON flag") << "smooth" << QVariant(false) << "";
        QTest::newRow("smooth yes") << "smooth" << QVariant("yes") << "needs \"true\" or \"false\"";
        QTest::newRow("smooth TRUE") << "smooth" << QVariant("TRUE") << "needs \"true\" or \"false\"";
        QTest::newRow("smooth as a number") << "smooth" << QVariant(1) << "needs \"true\" or \"false\"";
        // Column names take any text, even with ':' and ';' in it. Only values that are not text
        // are refused.
        QTest::newRow("column name") << "zAxis" << QVariant("a:b;c") << "";
        QTest::newRow("column as a number") << "xAxis" << QVariant(3) << "needs a text";
        QTest::newRow("title as a list") << "title" << QVariant(QVariantList{1, 2}) << "needs a text";
        QTest::newRow("null title") << "title" << QVariant() << "needs a text";
        // An unknown key passes through unchecked, whatever its value.
        QTest::newRow("key the node does not know") << "colour" << QVariant(7) << "";
    }

    void values()
    {
        QFETCH(QString, key);
        QFETCH(QVariant, value);
        QFETCH(QString, refusal);
        // A good title goes in beside each row's value, so the test can see that good values
        // survive when another value is refused. For the title rows, the list then holds two title
        // entries, and only this one is expected back.
        const SettingsFile::Values before{{"title", "kept"}};
        const SettingsFile::Values all = before + SettingsFile::Values{{key, value}};
        const SettingsValidator::Outcome outcome = SettingsValidator::check(all);
        // A bad value never becomes a document error; that field is kept for input refused whole.
        QCOMPARE(outcome.documentError, QString());
        if (refusal.isEmpty()) {
            // Accepted values must come back unchanged, type included: the string "2.5" stays a
            // string.
            QCOMPARE(outcome.accepted, all);
            QVERIFY(outcome.ok());
            return;
        }
        // The good value passes, the bad one is named with its key and value and left out.
        QCOMPARE(outcome.accepted, before);
        QCOMPARE(outcome.refusals.size(), 1);
        // For the "nan" row this expands to: setting "xScale" = "nan" refused: needs a number from
        // 0.0001 to 1000.
        const QString expected =
            QStringLiteral("setting \"%1\" = %2 refused: %3").arg(key, SettingsValidator::quoted(value), refusal);
        QCOMPARE(outcome.refusals.first(), expected);
        // With one refusal and no source name given to check(), message() is exactly that refusal,
        // with no prefix.
        QCOMPARE(outcome.message(), expected);
    }

    void quotedValues()
    {
        // Strings come back quoted, doubles in exponent form (1e308 gives 1e+308), and an invalid
        // QVariant as null. A 5000-character string is cut to under 100 characters ending in
        // "...".
        QCOMPARE(SettingsValidator::quoted(QVariant("nan")), QStringLiteral("\"nan\""));
        QCOMPARE(SettingsValidator::quoted(QVariant(1e308)), QStringLiteral("1e+308"));
        QCOMPARE(SettingsValidator::quoted(QVariant()), QStringLiteral("null"));
        const QString longValue = SettingsValidator::quoted(QVariant(QString(5000, QLatin1Char('x'))));
        QVERIFY(longValue.size() < 100 && longValue.endsWith(QLatin1String("...")));
    }

    void files_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("documentError"); // empty: the document itself is sound
        QTest::addColumn<int>("accepted");
        QTest::addColumn<QString>("refusals");

        // The files are written while the table is built, so every row's path exists by the time
        // files() runs.
        const QDir dir(m_dir.path());
        const QString good = TestPaths::writeFile(
            dir, "good.json", document(R"({"name": "title", "value": "T"}, {"name": "xScale", "value": "2.5"})"));
        QTest::newRow("good file") << good << "" << 2 << "";
        const QString mixed = TestPaths::writeFile(dir, "mixed.json", document(R"({"name": "xScale", "value": "nan"},
            {"name": "zAxis", "value": "v"}, {"name": "yScale", "value": 1e308}, {"name": "smooth", "value": "yes"})"));
        // Only zAxis passes. The three refusals each carry the file path as a prefix and are
        // expected in document order, joined by "; ".
        QTest::newRow("some values refused")
            << mixed << "" << 1
            << mixed + ": setting \"xScale\" = \"nan\" refused: needs a number from 0.0001 to 1000; " + mixed
                   + ": setting \"yScale\" = 1e+308 refused: needs a number from 0.0001 to 1000; " + mixed
                   + ": setting \"smooth\" = \"yes\" refused: needs \"true\" or \"false\"";
        const QString other = TestPaths::writeFile(dir, "other.json", document("", "\"LineNode\""));
        QTest::newRow("wrong node type") << other << other + ": settings of node type \"LineNode\", not \"MappingNode\""
                                         << 0 << "";
        // A document with no "node" member is reported with an empty type rather than as broken
        // JSON.
        const QString anonymous = TestPaths::writeFile(dir, "anonymous.json", R"({"properties": []})");
        QTest::newRow("no node type") << anonymous << anonymous + ": settings of node type \"\", not \"MappingNode\""
                                      << 0 << "";
        const QString broken = TestPaths::writeFile(dir, "broken.json", "{\"node\": ");
        // files() compares only a prefix, so the offset number after this text is left open.
        QTest::newRow("not JSON") << broken << broken + ": not valid JSON at offset" << 0 << "";
        QTest::newRow("/dev/zero") << "/dev/zero"
                                   << "/dev/zero: cannot read the settings: not a regular file" << 0 << "";
        QTest::newRow("a folder") << m_dir.path() << m_dir.path() + ": cannot read the settings: a folder, not a file"
                                  << 0 << "";
        // The text stops at "No such file", so the rest of the system's message is not pinned.
        QTest::newRow("missing file") << dir.filePath("missing.json")
                                      << dir.filePath("missing.json") + ": cannot read the settings: No such file" << 0
                                      << "";
        // Valid JSON all the way, only too long.
        const QString large = TestPaths::writeFile(
            dir, "large.json",
            document("{\"name\": \"title\", \"value\": \"" + QByteArray(2 * 1024 * 1024, 'a') + "\"}"));
        // The size in the message is the file's real size, which is larger than the 2 MiB of
        // padding because of the document around it.
        QTest::newRow("2 MB file") << large
                                   << QStringLiteral("%1: cannot read the settings: %2 bytes, more than the 1048576 a "
                                                     "settings file may have")
                                          .arg(large)
                                          .arg(QFileInfo(large).size())
                                   << 0 << "";
        const QString fifo = dir.filePath("fifo.json");
        // Opening a FIFO for reading blocks until a writer appears, so this row expects it to be
        // refused as not a regular file.
        QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
        QTest::newRow("FIFO without a writer")
            << fifo << fifo + ": cannot read the settings: not a regular file" << 0 << "";
    }

    void files()
    {
        QFETCH(QString, file);
        QFETCH(QString, documentError);
        QFETCH(int, accepted);
        QFETCH(QString, refusals);
        const SettingsValidator::Outcome outcome = SettingsValidator::checkFile(file);
        // On a mismatch, the actual document error is printed.
        if (documentError.isEmpty())
            QCOMPARE(outcome.documentError, QString());
        else
            QVERIFY2(outcome.documentError.startsWith(documentError), qPrintable(outcome.documentError));
        QCOMPARE(outcome.accepted.size(), accepted);
        QCOMPARE(outcome.refusals.join(QStringLiteral("; ")), refusals);
        // ok() must be true exactly when there is neither a document error nor any refusal.
        QCOMPARE(outcome.ok(), documentError.isEmpty() && refusals.isEmpty());
    }

    void keptSettingsAreCheckedLikeAFile()
    {
        // The caller's name "last settings" takes the place a file path has as the prefix. The
        // values are strings: "-1" is refused and "3" is kept.
        const SettingsValidator::Outcome refused = SettingsValidator::checkDocument(
            document(R"({"name": "xScale", "value": "-1"}, {"name": "yScale", "value": "3"})"), "last settings");
        QCOMPARE(refused.accepted, (SettingsFile::Values{{"yScale", "3"}}));
        QCOMPARE(
            refused.message(),
            QStringLiteral("last settings: setting \"xScale\" = \"-1\" refused: needs a number from 0.0001 to 1000"));
        const QByteArray huge(SettingsFile::maximumSize + 1, ' ');
        // One byte over maximumSize, all spaces, is refused on size alone. Unlike a file, the
        // message carries no "cannot read the settings" part.
        QVERIFY(SettingsValidator::checkDocument(huge, "last settings")
                    .documentError.startsWith("last settings: 1048577 bytes, more than"));
    }
};

QTEST_GUILESS_MAIN(tst_SettingsValidator)
#include "tst_SettingsValidator.moc"
