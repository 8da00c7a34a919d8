// The headless render command, run as a user runs it: the written PNG, SVG and PDF show the
// colour model's colours at the cells, and each failure ends with its exit code and message.

#include "host/reading/DatasetReader.h"
#include "tests/host/MapPicture.h"
#include "tests/support/TestPaths.h"

#include <QFile>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

class tst_RenderJob : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    Matrix m_example;

    static QString example() { return TestPaths::sourceFile(QStringLiteral("examples/map.csv")); }

    struct Run
    {
        int exitCode = -1;
        QString out;
        QString err;
    };

    static Run render(const QStringList& arguments)
    {
        QProcess host;
        // The render job needs no display, whatever the environment offers.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
        environment.remove(QStringLiteral("DISPLAY"));
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        host.setProcessEnvironment(environment);
        host.start(TestPaths::hostBinary(), arguments);
        Run run;
        if (!host.waitForFinished(120000))
            return run;
        run.exitCode = host.exitStatus() == QProcess::NormalExit ? host.exitCode() : -2;
        run.out = QString::fromUtf8(host.readAllStandardOutput());
        run.err = QString::fromUtf8(host.readAllStandardError());
        return run;
    }

    QString write(const QString& name, const QByteArray& content)
    {
        return TestPaths::writeFile(QDir(m_dir.path()), name, content);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_example = DatasetReader::read(example());
    }

    void png()
    {
        const QString out = m_dir.filePath(QStringLiteral("map.png"));
        const Run run = render({"--render", out, "--color", "intensity", "--size", "720x540", "--verbose", example()});
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        QCOMPARE(run.out.trimmed(), out);
        for (const char* step : {"loading", "mapping", "writing"})
            QVERIFY2(run.err.contains(QStringLiteral("mapping-host: %1 ").arg(QLatin1String(step))),
                     qPrintable(run.err));

        const QImage image(out);
        QCOMPARE(image.size(), QSize(720, 540));
        const QString mismatch = MapPicture(image).compare(m_example, QStringLiteral("intensity"), 40, 30, 2);
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    }

    void svg()
    {
        const QString out = m_dir.filePath(QStringLiteral("map.svg"));
        const Run run = render({"--render", out, "--color", "temperature", "--title", "Temperature", example()});
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        QSvgRenderer svg(out);
        QVERIFY(svg.isValid());
        QCOMPARE(svg.defaultSize(), QSize(800, 600));
        QImage image(svg.defaultSize(), QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        svg.render(&painter);
        painter.end();
        const QString mismatch = MapPicture(image).compare(m_example, QStringLiteral("temperature"), 40, 30, 3);
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    }

    void pdf()
    {
        const QString pdftoppm = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
        if (pdftoppm.isEmpty())
            QSKIP("pdftoppm (poppler-utils) is not installed");
        const QString out = m_dir.filePath(QStringLiteral("map.pdf"));
        const Run run = render({"--render", out, "--color", "intensity", example()});
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        QCOMPARE(QProcess::execute(pdftoppm, {"-png", "-r", "60", "-singlefile", out, m_dir.filePath("page")}), 0);
        const QString mismatch =
            MapPicture(QImage(m_dir.filePath("page.png"))).compare(m_example, QStringLiteral("intensity"), 40, 30, 8);
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    }

    void failures_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message");
        const QString ragged = write("ragged.csv", "x,y,v\n1,2,3\n4,5\n");
        const QString out = m_dir.filePath("failed.png");
        QTest::newRow("missing plug-in") << QStringList{"--render", out, "--plugins", "/nonexistent", example()} << 1
                                         << "no plug-in found: /nonexistent does not exist";
        QTest::newRow("missing file") << QStringList{"--render", out, "/nonexistent/map.csv"} << 2
                                      << "/nonexistent/map.csv: cannot open the file";
        QTest::newRow("ragged file") << QStringList{"--render", out, ragged} << 2
                                     << ragged + ": line 3: expected 3 fields as in the header, found 2";
        QTest::newRow("folder") << QStringList{"--render", out, m_dir.path()} << 2
                                << m_dir.path() + ": is a folder, not a dataset file";
        // Nobody ever writes to it: the command still ends, within seconds.
        const QString fifo = m_dir.filePath("silent.fifo");
        QFile::remove(fifo);
        mkfifo(QFile::encodeName(fifo).constData(), 0600);
        QTest::newRow("FIFO without a writer") << QStringList{"--render", out, fifo} << 2 << fifo + ": no header row";
        QTest::newRow("unknown column") << QStringList{"--render", out, "--color", "colour", example()} << 2
                                        << "has no column 'colour' (its columns: x, y, intensity, temperature, class)";
        QTest::newRow("same X and Y") << QStringList{"--render", out, "--x", "x", "--y", "x", example()} << 3
                                      << "the node asks for confirmation: It seems that settings you have selected "
                                         "could cause unsuccessful map creation";
        QTest::newRow("unwritable folder") << QStringList{"--render", "/nonexistent/folder/map.png", example()} << 4
                                           << "cannot write /nonexistent/folder/map.png";
        QTest::newRow("unknown image suffix") << QStringList{"--render", m_dir.filePath("map.nosuchformat"), example()}
                                              << 4 << "Didn't you forget file extension?";
        QTest::newRow("bad option") << QStringList{"--render", out, "--size", "wide", example()} << 64
                                    << "--size needs WIDTHxHEIGHT";
        QTest::newRow("broken settings file")
            << QStringList{"--render", out, "--settings", ragged, example()} << 64 << ragged + ": not valid JSON";
    }

    void failures()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, message);
        const Run run = render(arguments);
        QCOMPARE(run.exitCode, exitCode);
        QVERIFY2(run.err.contains(message), qPrintable(run.err));
        // One line of the host's own, and nothing claimed as written.
        QCOMPARE(run.err.count(QStringLiteral("mapping-host: ")), 1);
        QVERIFY(run.out.isEmpty());
        QVERIFY(!QFile::exists(m_dir.filePath("failed.png")));
    }

    void forceComputesTheDiagonal()
    {
        const QString out = m_dir.filePath(QStringLiteral("diagonal.png"));
        const Run run = render({"--render", out, "--x", "x", "--y", "x", "--force", example()});
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        QVERIFY(QImage(out).width() == 800);
    }

    void settingsFileAndGridInference()
    {
        // Stage positions in micrometres with jitter; the settings file names those columns and
        // the command line's title wins over the file's.
        QByteArray csv("x_um,y_um,value\n");
        for (int y = 0; y < 30; ++y) {
            for (int x = 0; x < 40; ++x) {
                const double jx = 0.04 * ((x * 7 + y * 3) % 5 - 2);
                const double jy = 0.03 * ((x * 5 + y * 11) % 5 - 2);
                csv += QByteArray::number(5.0 + 1.25 * (x + jx), 'f', 4) + ','
                       + QByteArray::number(1.25 * (y + jy), 'f', 4) + ','
                       + QByteArray::number(m_example.metadata().value(y * 40 + x, "intensity").toDouble()) + '\n';
            }
        }
        const QString data = write("stage.csv", csv);
        const QString settings = write("settings.json", R"({"node": "MappingNode", "properties": [
            {"name": "title", "value": "from the file"}, {"name": "xAxis", "value": "x_um"},
            {"name": "yAxis", "value": "y_um"}, {"name": "zAxis", "value": "value"}]})");
        const QString out = m_dir.filePath(QStringLiteral("stage.png"));

        // Without the grid the node refuses the fractional positions.
        QCOMPARE(render({"--render", out, "--settings", settings, data}).exitCode, 3);

        const Run run = render({"--render", out, "--settings", settings, "--grid", "auto", "--title", "Stage", data});
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        QVERIFY2(run.err.contains("grid x_um: step 1.25 from 5, 40 positions; 0 of 1200 rows snapped"),
                 qPrintable(run.err));
        QVERIFY2(run.err.contains("grid y_um: step 1.25"), qPrintable(run.err));
        const Matrix stage = DatasetReader::read(data);
        const QString mismatch = MapPicture(QImage(out)).compare(stage, QStringLiteral("value"), 40, 30, 2);
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    }
};

QTEST_MAIN(tst_RenderJob)
#include "tst_RenderJob.moc"
