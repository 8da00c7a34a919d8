// Node settings files: what is written, reading it back, and the messages for broken files.

#include "data/CommonException.h"
#include "host/session/SettingsFile.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

// Tests that write node settings files with SettingsFile::write and read them back with
// SettingsFile::read. They also check the JSON layout on disk and the exception messages for
// malformed, missing or unwritable files. All slots share one temporary directory and use fixed
// file names in it.
class tst_SettingsFile : public QObject
{
    Q_OBJECT
private:
    // Removed with its contents when the test object is destroyed.
    QTemporaryDir m_dir;

    // The extra "title" and "visible" keys let roundTrip check that only name and value reach the
    // file.
    static QVariantMap record(const QString& name, const QVariant& value)
    {
        // Records carry more than name and value; only those two are stored.
        return {{"name", name}, {"value", value}, {"title", "T"}, {"visible", false}};
    }

private slots:
    void roundTrip()
    {
        const QString name = m_dir.filePath("settings.json");
        SettingsFile::write(name, "MappingNode",
                            {record("title", "Map of sample 4"), record("zAxis", "intensity"), record("xScale", "2.5"),
                             record("smooth", "true")});
        QFile file(name);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
        QCOMPARE(root.value("node").toString(), QStringLiteral("MappingNode"));
        // The first record is named "title", so its stored object holds "name": "title" but no
        // "title" key; the record's own title "T" must be dropped.
        QVERIFY(!root.value("properties").toArray().first().toObject().contains("title"));

        const SettingsFile::Values expected{
            {"title", "Map of sample 4"}, {"zAxis", "intensity"}, {"xScale", "2.5"}, {"smooth", "true"}};
        // Values come back as the strings written, so "2.5" and "true" stay text.
        QCOMPARE(SettingsFile::read(name), expected);
    }

    void broken_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("message");
        // Each message is a prefix; broken() expects it right after the file path and ": ".
        QTest::newRow("not JSON") << QByteArray("{\"properties\": [") << "not valid JSON at offset";
        QTest::newRow("no list") << QByteArray("{\"node\": \"MappingNode\"}")
                                 << "not a settings file: no \"properties\" list";
        QTest::newRow("array document") << QByteArray("[1, 2]") << "not a settings file";
        // Properties are numbered from 1, so the second entry is reported as property 2.
        QTest::newRow("entry without name")
            << QByteArray("{\"properties\": [{\"name\": \"title\", \"value\": \"a\"}, {\"value\": 1}]}")
            << "property 2 has no \"name\" and \"value\"";
    }

    void broken()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, message);
        const QString name = m_dir.filePath("broken.json");
        QFile file(name);
        // Truncate is needed because every data row reuses broken.json, and a longer earlier
        // content would otherwise leave trailing bytes.
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
        file.close();
        try {
            SettingsFile::read(name);
            QFAIL("no exception");
        } catch (const CommonException& e) {
            QVERIFY2(e.message().startsWith(name + ": " + message), qPrintable(e.message()));
        }
    }

    void unreadableAndUnwritable()
    {
        QVERIFY_EXCEPTION_THROWN(SettingsFile::read(m_dir.filePath("missing.json")), CommonException);
        try {
            // The parent folders do not exist, and the test expects write to fail rather than
            // create them.
            SettingsFile::write(m_dir.filePath("no/such/folder/s.json"), "MappingNode", {record("title", "a")});
            QFAIL("no exception");
        } catch (const CommonException& e) {
            QVERIFY2(e.message().contains("cannot write the settings"), qPrintable(e.message()));
        }
    }
};

QTEST_GUILESS_MAIN(tst_SettingsFile)
#include "tst_SettingsFile.moc"
