// The headless render command, run as a user runs it: the written PNG, SVG and PDF show the
// colour model's colours at the cells, and each failure ends with its exit code and message.

#include "host/reading/DatasetReader.h"
#include "tests/host/MapPicture.h"
#include "tests/support/HostRun.h"
#include "tests/support/TestPaths.h"

#include <QFile>
#include <QPainter>
#include <QProcess>
#include <QSet>
#include <QStandardPaths>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

#include <sys/stat.h>

// Cells of a rendered map and the colours expected at their centres.
using CellColours = QVector<QPair<QPoint, QColor>>;
// Registers CellColours with Qt's meta-type system, so that QTest::addColumn<CellColours> and
// QFETCH in extremes can carry a list of cells and colours as one column of test data.
Q_DECLARE_METATYPE(CellColours)

class tst_RenderJob : public QObject
{
    Q_OBJECT
private:
    // Holds every dataset, settings file and picture the tests write. Its validity is checked once
    // in initTestCase, and it is removed together with the test object.
    QTemporaryDir m_dir;
    // The example dataset, read once. MapPicture::compare checks rendered cells against its
    // columns on a 40 x 30 grid. Several tests also borrow its intensity or temperature by row
    // index, with row = y * 40 + x.
    Matrix m_example;

    // Resolves the shipped example map from the source tree, so the tests do not depend on the
    // working directory.
    static QString example() { return TestPaths::sourceFile(QStringLiteral("examples/map.csv")); }

    using Run = HostRun;

    // Passes the arguments to HostRun::run unchanged. Each caller must therefore name --render and
    // the output path itself; nothing is prepended here, unlike the helpers of the other render
    // tests.
    static Run render(const QStringList& arguments) { return HostRun::run(arguments); }

    // Writes the content into the temporary folder under the given name and returns the path that
    // TestPaths::writeFile gives back. Datasets, settings files and data-function files all go
    // through this.
    QString write(const QString& name, const QByteArray& content)
    {
        return TestPaths::writeFile(QDir(m_dir.path()), name, content);
    }

private slots:
    // Runs once before any test. A failing QVERIFY here stops the whole run, so every later test
    // can count on m_dir existing and m_example being loaded.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_example = DatasetReader::read(example());
    }

    // With --verbose the host reports each stage on standard error as "mapping-host: <step> ".
    // Only the written path goes to standard output.
    void png()
    {
        const QString out = m_dir.filePath(QStringLiteral("map.png"));
        const Run run = render({"--render", out, "--color", "intensity", "--size", "720x540", "--verbose", example()});
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        // trimmed() drops the line end. The output is compared with the path exactly as it was
        // given on the command line.
        QCOMPARE(run.out.trimmed(), out);
        // Each of the three stage names must appear followed by a space, so a longer word that
        // merely starts with the step name does not count.
        for (const char* step : {"loading", "mapping", "writing"})
            QVERIFY2(run.err.contains(QStringLiteral("mapping-host: %1 ").arg(QLatin1String(step))),
                     qPrintable(run.err));

        const QImage image(out);
        QCOMPARE(image.size(), QSize(720, 540));
        // compare returns an empty string when the cells match the example's column and a
        // description otherwise, which QVERIFY2 prints. Its last argument is 2 here, 3 for the SVG
        // and 8 for the PDF rasterised at 60 dpi.
        const QString mismatch = MapPicture(image).compare(m_example, QStringLiteral("intensity"), 40, 30, 2);
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    }

    // No --size is given, so the SVG declares 800 x 600. That is the same default width that
    // forceComputesTheDiagonal expects of a PNG.
    void svg()
    {
        const QString out = m_dir.filePath(QStringLiteral("map.svg"));
        const Run run = render({"--render", out, "--color", "temperature", "--title", "Temperature", example()});
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        QSvgRenderer svg(out);
        QVERIFY(svg.isValid());
        QCOMPARE(svg.defaultSize(), QSize(800, 600));
        // The SVG is drawn onto a white-filled RGB32 image. Areas the document leaves undrawn then
        // read as white, as in a written PNG, so MapPicture can find the raster the same way.
        QImage image(svg.defaultSize(), QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        svg.render(&painter);
        // The painter is ended before the image is read, because QPainter must finish with its
        // device first.
        painter.end();
        const QString mismatch = MapPicture(image).compare(m_example, QStringLiteral("temperature"), 40, 30, 3);
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    }

    // The test skips instead of failing where pdftoppm is not installed; the PDF is only checked
    // through that tool's rendering.
    void pdf()
    {
        const QString pdftoppm = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
        if (pdftoppm.isEmpty())
            QSKIP("pdftoppm (poppler-utils) is not installed");
        const QString out = m_dir.filePath(QStringLiteral("map.pdf"));
        const Run run = render({"--render", out, "--color", "intensity", example()});
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        // -r 60 renders the page at 60 dpi, and -singlefile writes page.png without a page-number
        // suffix. The low resolution blurs the cells, which is why compare gets its widest
        // allowance of 8 below.
        QCOMPARE(QProcess::execute(pdftoppm, {"-png", "-r", "60", "-singlefile", out, m_dir.filePath("page")}), 0);
        const QString mismatch =
            MapPicture(QImage(m_dir.filePath("page.png"))).compare(m_example, QStringLiteral("intensity"), 40, 30, 8);
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    }

    void pdfHoldsTheChartAloneWithoutSeams()
    {
        const QString pdftoppm = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
        if (pdftoppm.isEmpty())
            QSKIP("pdftoppm (poppler-utils) is not installed");
        // A checkerboard of black and red cells: a seam would let the white page through
        // between them, which neither colour has in its green and blue. (Pixels on a border may
        // mix the two colours: that is red and black, never white.)
        QByteArray csv("x,y,c\n");
        // (x + y) % 2 alternates the text categories "a" and "b" between neighbours. This gives a
        // 40 x 30 board in which every cell differs from the cells beside it.
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x)
                csv += QByteArray::number(x) + ',' + QByteArray::number(y) + ',' + ((x + y) % 2 ? "a" : "b") + '\n';
        const QString data = write("checkerboard.csv", csv);
        const QString out = m_dir.filePath(QStringLiteral("checkerboard.pdf"));
        const Run run = render({"--render", out, "--color", "c", data});
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        // At 300 dpi the cells are many pixels wide. Suppose the PDF follows the page size that
        // tst_RenderFiles checks (400 x 300 pixels giving 300 x 225 points). Then the default
        // 800-pixel-wide chart is 600 points, or 2500 pixels wide here.
        QCOMPARE(QProcess::execute(pdftoppm, {"-png", "-r", "300", "-singlefile", out, m_dir.filePath("board")}), 0);
        // Converting to RGB32 makes pixel() return opaque 0xffRRGGBB values, which can be compared
        // directly with qRgb.
        const QImage page = QImage(m_dir.filePath("board.png")).convertToFormat(QImage::Format_RGB32);
        QVERIFY(!page.isNull());

        // No tool bar: the page's top edge is the chart's white margin.
        for (int x = page.width() / 4; x < page.width() * 3 / 4; x += 7)
            QCOMPARE(page.pixel(x, 3), qRgb(255, 255, 255));

        // The red cells' extent on the left three quarters (the legend's swatch lies beyond).
        QRect red;
        // Samples every third pixel in each direction and grows the bounding rectangle of exact
        // red. A null QRect united with a 1 x 1 rect becomes that rect, so the first hit starts
        // the extent.
        for (int y = 0; y < page.height(); y += 3)
            for (int x = 0; x < page.width() * 3 / 4; x += 3)
                if (page.pixel(x, y) == qRgb(255, 0, 0))
                    red |= QRect(x, y, 1, 1);
        // The size check proves the board was found as a large area, not as a few stray red
        // pixels.
        QVERIFY(red.width() > 1000 && red.height() > 700);
        // Counts pixels with green or blue above 40. Pure red, black and any blend of the two keep
        // both channels at zero, but white from the page would not.
        int seams = 0;
        // The 20-pixel inset stays inside the board, away from its outer edge where the white
        // margin begins.
        for (int y = red.top() + 20; y < red.bottom() - 20; ++y)
            for (int x = red.left() + 20; x < red.right() - 20; ++x)
                seams += qGreen(page.pixel(x, y)) > 40 || qBlue(page.pixel(x, y)) > 40 ? 1 : 0;
        QCOMPARE(seams, 0);
    }

    // Each row gives the arguments, the expected exit code and a substring of standard error. The
    // codes seen here are 1 for plug-ins, 2 for reading the file, 3 for data that cannot be
    // mapped, 4 for writing and 64 for bad options or settings.
    void failures_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message");
        const QString ragged = write("ragged.csv", "x,y,v\n1,2,3\n4,5\n");
        // Every row that renders a picture names this one path, and failures checks afterwards
        // that it was never created.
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
        // mkfifo fails on an existing path, so any earlier entry of that name is removed first.
        QFile::remove(fifo);
        // Creates a named pipe readable and writable only by the owner. The test never opens it
        // for writing.
        mkfifo(QFile::encodeName(fifo).constData(), 0600);
        QTest::newRow("FIFO without a writer") << QStringList{"--render", out, fifo} << 2 << fifo + ": no header row";
        QTest::newRow("unknown column") << QStringList{"--render", out, "--color", "colour", example()} << 2
                                        << "has no column 'colour' (its columns: x, y, intensity, temperature, class)";
        // Using x for both axes makes the node ask for confirmation, which ends with exit 3.
        // forceComputesTheDiagonal shows --force getting past it.
        QTest::newRow("same X and Y") << QStringList{"--render", out, "--x", "x", "--y", "x", example()} << 3
                                      << "the node asks for confirmation: It seems that settings you have selected "
                                         "could cause unsuccessful map creation";
        // Decided before anything is computed: the command ends at once, saying why.
        const QString far = write("far.csv", "x,y,z\n0,0,1\n6000,0,2\n0,6000,3\n");
        // Coordinates from 0 to 6000 inclusive span 6001 cells each way. The message quotes that
        // size and the row count before anything is allocated.
        QTest::newRow("far-apart points") << QStringList{"--render", out, "--color", "z", far} << 3
                                          << "map anyway? The rows span 6,001 x 6,001 cells (about 610 MB) for 3 rows. "
                                             "(use --force to compute anyway)";
        const QString fraction = write("fraction.csv", "x,y,z\n0,0,1\n0.5,1,2\n");
        QTest::newRow("a fraction says which and where")
            << QStringList{"--render", out, "--color", "z", fraction} << 3
            << "Reason: column x holds values that are not whole numbers (the first: row 2, 0.5); try Infer grid "
               "(--grid auto).";
        // 3000000000 is above the largest 32-bit int, 2,147,483,647. With --force the span from 0
        // to 3e9 reaches 3,000,000,001 columns, and the node's own memory message is expected.
        const QString wide = write("wide.csv", "x,y,z\n0,0,1\n1000000,1,2\n3000000000,2,3\n");
        QTest::newRow("forced beyond an int: the node's memory message")
            << QStringList{"--render", out, "--color", "z", "--force", wide} << 3
            << "Not enough free memory for this settings. Error description: a raster of 3,000,000,001 x 3 cells is "
               "too large";
        // A file with a header and no rows ends with exit 3 even under --force.
        const QString header = write("header.csv", "x,y,z\n");
        QTest::newRow("a header and no rows") << QStringList{"--render", out, "--force", header} << 3
                                              << "nothing to map: " + header + ": the dataset has no rows";
        // One value of z is empty and the other is "nan", so no row leaves a finite value to
        // colour by.
        const QString noColour = write("nocolour.csv", "x,y,z\n0,0,\n1,0,nan\n");
        QTest::newRow("no finite colour") << QStringList{"--render", out, "--color", "z", noColour} << 3
                                          << "nothing to map: " + noColour
                                                 + ": column z holds no value to colour by (every cell is empty or "
                                                   "not a finite number)";
        // The folder does not exist, so writing fails after a successful mapping, with exit code
        // 4.
        QTest::newRow("unwritable folder") << QStringList{"--render", "/nonexistent/folder/map.png", example()} << 4
                                           << "cannot write /nonexistent/folder/map.png";
        // A suffix that no image writer knows also counts as a writing failure (4). The quoted
        // question is the message that is expected to be passed on.
        QTest::newRow("unknown image suffix") << QStringList{"--render", m_dir.filePath("map.nosuchformat"), example()}
                                              << 4 << "Didn't you forget file extension?";
        QTest::newRow("bad option") << QStringList{"--render", out, "--size", "wide", example()} << 64
                                    << "--size needs WIDTHxHEIGHT";
        // The single column holds only fractions, so nothing qualifies as a column of whole
        // numbers for X and Y.
        QTest::newRow("no coordinates") << QStringList{"--render", out, write("values.csv", "value\n0.5\n0.25\n")} << 3
                                        << "values.csv: no X and Y columns to map: no column of whole numbers";
        QTest::newRow("unknown colour map") << QStringList{"--render", out, "--colormap", "jet", example()} << 64
                                            << "--colormap: unknown colour map \"jet\"";
        QTest::newRow("bad range") << QStringList{"--render", out, "--range", "p5", example()} << 64
                                   << "--range: bad range \"p5\"";
        QTest::newRow("broken settings file")
            << QStringList{"--render", out, "--settings", ragged, example()} << 64 << ragged + ": not valid JSON";
        // Both values are wrong. The expected text holds both refusals joined by "; ", so every
        // refused setting is reported, not only the first.
        const QString hostile = write("hostile.json", R"({"node": "MappingNode", "properties": [
            {"name": "xScale", "value": "nan"}, {"name": "smooth", "value": "yes"}]})");
        QTest::newRow("refused settings value")
            << QStringList{"--render", out, "--settings", hostile, example()} << 64
            << hostile + ": setting \"xScale\" = \"nan\" refused: needs a number from 0.0001 to 1000; " + hostile
                   + ": setting \"smooth\" = \"yes\" refused: needs \"true\" or \"false\"";
        // /dev/zero never ends. It must be refused as not a regular file rather than read.
        QTest::newRow("endless settings file") << QStringList{"--render", out, "--settings", "/dev/zero", example()}
                                               << 64 << "/dev/zero: cannot read the settings: not a regular file";
    }

    // The checks shared by every failure row: the expected code, the message, a single report line
    // and no output.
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
        // Only failed.png is checked. The rows for the unwritable folder and the unknown suffix
        // aim elsewhere, and for them this holds trivially.
        QVERIFY(!QFile::exists(m_dir.filePath("failed.png")));
    }

    // The host finds the X, Y and colour columns without being told, both by default and under
    // unfamiliar names.
    void columnsChosenFromTheData()
    {
        // Without --color the first number column beside X and Y: the same picture as naming it.
        const QString chosen = m_dir.filePath(QStringLiteral("chosen.png"));
        const QString named = m_dir.filePath(QStringLiteral("named.png"));
        // Without --color the host is expected to pick intensity. QImage's operator== compares the
        // two pictures pixel by pixel.
        Run run = render({"--render", chosen, example()});
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        run = render({"--render", named, "--color", "intensity", example()});
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        QCOMPARE(QImage(chosen), QImage(named));

        // Coordinates under other names, and whole numbers without names.
        QByteArray csv("label,Y position,X position,counts\n");
        // Rows are written y-major, with y = row / 40 and x = row % 40. The X and Y columns come
        // in swapped order under unusual names, and the text column "label" must be passed over.
        for (int row = 0; row < 1200; ++row)
            csv += "p," + QByteArray::number(row / 40) + ',' + QByteArray::number(row % 40) + ','
                   + QByteArray::number(m_example.metadata().value(row, "temperature").toDouble()) + '\n';
        const QString out = m_dir.filePath(QStringLiteral("positions.png"));
        run = render({"--render", out, write("positions.csv", csv)});
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        const QString mismatch = MapPicture(QImage(out)).compare(m_example, QStringLiteral("temperature"), 40, 30, 2);
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    }

    // Percentile bounds spread the colour map over ordinary values that a single outlier would
    // otherwise squeeze into one colour.
    void percentilesSpreadTheRestOfAnOutlier()
    {
        // 10 x 10 cells of 0 .. 98 and one of 1e8: over the full range the rest is one colour.
        QByteArray csv("x,y,v\n");
        // Cell (x, y) holds x + 10 * y, giving 0 to 98, except (9, 9), which holds 1e8. Over the
        // full range 0 to 1e8, 98 lies below a millionth of the span, so those cells collapse to
        // at most two colours.
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 10; ++x)
                csv += QByteArray::number(x) + ',' + QByteArray::number(y) + ','
                       + (x == 9 && y == 9 ? QByteArray("1e8") : QByteArray::number(x + 10 * y)) + '\n';
        const QString data = write("outlier.csv", csv);
        // Renders with viridis and the given range options and collects the distinct colours of
        // the 99 ordinary cells. A failed render returns an empty set, which the checks below
        // reject.
        auto distinctColors = [&](const QStringList& range) {
            const QString out = m_dir.filePath(QStringLiteral("outlier.png"));
            const Run run = render(QStringList{"--render", out, "--color", "v", "--colormap", "viridis"} + range
                                   + QStringList{data});
            if (run.exitCode != 0)
                return QSet<QRgb>();
            const MapPicture picture{QImage(out)};
            QSet<QRgb> colors;
            for (int y = 0; y < 10; ++y)
                for (int x = 0; x < 10; ++x)
                    if (x != 9 || y != 9)
                        colors.insert(picture.cell(x, y, 10, 10).rgb());
            return colors;
        };
        const QSet<QRgb> full = distinctColors({});
        const QSet<QRgb> percentiles = distinctColors({"--range", "p1,p99"});
        // The non-empty check catches a failed render. The size bound holds the full range to one
        // or two colours.
        QVERIFY2(!full.isEmpty() && full.size() <= 2, qPrintable(QString::number(full.size())));
        // With p1,p99 the bounds fall among the ordinary values, so at least 60 of the 99 cells
        // must differ in colour.
        QVERIFY2(percentiles.size() >= 60, qPrintable(QString::number(percentiles.size())));
        // A specific viridis colour must be among the ordinary cells once the range is clipped.
        QVERIFY(percentiles.contains(QColor("#440154").rgb()));
    }

    // nan, inf and -inf each count as one row without a finite value, three in all. The remaining
    // finite row still lets the command succeed.
    void nonFiniteCellsAreCounted()
    {
        const QString data = write("nonfinite.csv", "x,y,v\n0,0,nan\n1,0,inf\n2,0,-inf\n3,0,1\n");
        const QString out = m_dir.filePath(QStringLiteral("nonfinite.png"));
        const Run run = render({"--render", out, "--x", "x", "--y", "y", "--color", "v", data});
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        QVERIFY2(run.err.contains("mapping-host: 3 rows have no finite value (NaN or infinite)"), qPrintable(run.err));
    }

    // --force overrides the confirmation that the "same X and Y" failure row stops at, and a
    // picture of the default width is written.
    void forceComputesTheDiagonal()
    {
        const QString out = m_dir.filePath(QStringLiteral("diagonal.png"));
        const Run run = render({"--render", out, "--x", "x", "--y", "x", "--force", example()});
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        QVERIFY(QImage(out).width() == 800);
    }

    // Under --force, empty and text X values are left out and counted, not drawn at x = 0.
    void forcedUnreadableCoordinatesAreLeftOut()
    {
        QByteArray csv("x,y,z\n");
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                csv += QByteArray::number(x) + ',' + QByteArray::number(y) + ',' + QByteArray::number(x + 4 * y) + '\n';
        // Two extra rows, one with an empty x and one with text. Together with the 16 grid rows
        // they make the 18 in the expected message.
        csv += ",1,100\nabc,2,100\n"; // at x = 0 they would cover (0, 1) and (0, 2) in red
        const QString data = write("texts.csv", csv);
        const QString out = m_dir.filePath(QStringLiteral("texts.png"));
        const Run run = render({"--render", out, "--color", "z", "--force", data});
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        QVERIFY2(run.err.contains("mapping-host: 2 of 18 rows were left out: their x or y value is empty, NaN or "
                                  "not a number"),
                 qPrintable(run.err));
        const MapPicture picture{QImage(out)};
        QVERIFY(picture.found());
        // Builds the colour model over the same file and column. Rows are y-major with 4 per row,
        // so row 4 * y is cell (0, y). Its colour, not that of the value 100, must show where the
        // left-out rows would have landed.
        MetadataColorModel colours;
        colours.setMatrix(DatasetReader::read(data), QStringLiteral("z"));
        for (int y : {1, 2}) {
            const QColor drawn = picture.cell(0, y, 4, 4);
            QVERIFY2(MapPicture::near(drawn, colours.color(4 * y), 8), qPrintable(drawn.name()));
        }
    }

    // A settings file supplies the column names, and --grid auto turns jittered stage positions
    // into a 40 x 30 grid.
    void settingsFileAndGridInference()
    {
        // Stage positions in micrometres with jitter; the settings file names those columns and
        // the command line's title wins over the file's.
        QByteArray csv("x_um,y_um,value\n");
        for (int y = 0; y < 30; ++y) {
            for (int x = 0; x < 40; ++x) {
                // ((x * 7 + y * 3) % 5 - 2) runs from -2 to 2, so x moves by at most 0.08 of a
                // cell. For example, at (0, 0) it is -2, giving jx = -0.08 and a position of 5 +
                // 1.25 * -0.08 = 4.9.
                const double jx = 0.04 * ((x * 7 + y * 3) % 5 - 2);
                const double jy = 0.03 * ((x * 5 + y * 11) % 5 - 2);
                csv += QByteArray::number(5.0 + 1.25 * (x + jx), 'f', 4) + ','
                       + QByteArray::number(1.25 * (y + jy), 'f', 4) + ','
                       + QByteArray::number(m_example.metadata().value(y * 40 + x, "intensity").toDouble()) + '\n';
            }
        }
        const QString data = write("stage.csv", csv);
        // The file names x_um, y_um and value as the X, Y and colour columns and sets its own
        // title. The command line's --title below replaces that title.
        const QString settings = write("settings.json", R"({"node": "MappingNode", "properties": [
            {"name": "title", "value": "from the file"}, {"name": "xAxis", "value": "x_um"},
            {"name": "yAxis", "value": "y_um"}, {"name": "zAxis", "value": "value"}]})");
        const QString out = m_dir.filePath(QStringLiteral("stage.png"));

        // Without the grid the node refuses the fractional positions.
        QCOMPARE(render({"--render", out, "--settings", settings, data}).exitCode, 3);

        // --grid auto infers the step, and the report line gives the step, origin, positions and
        // snapped rows for each axis.
        const Run run = render(
            {"--render", out, "--settings", settings, "--grid", "auto", "--title", "Stage", "--scale-bar", data});
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        QVERIFY2(run.err.contains("grid x_um: step 1.25 from 5, 40 positions; 0 of 1200 rows snapped"),
                 qPrintable(run.err));
        QVERIFY2(run.err.contains("grid y_um: step 1.25"), qPrintable(run.err));
        const Matrix stage = DatasetReader::read(data);
        const MapPicture picture{QImage(out)};
        const QString mismatch = picture.compare(stage, QStringLiteral("value"), 40, 30, 2);
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
        // The cells are 1.25 um apart, and the scale bar measures micrometres, not cells.
        const double cell = double(picture.raster.width()) / 40;
        const QRect bar = picture.scaleBar();
        QVERIFY2(MapPicture::isRoundLength(bar.width() / cell * 1.25, 1.5 / cell * 1.25),
                 qPrintable(QStringLiteral("%1 px over cells of %2 px").arg(bar.width()).arg(cell)));
    }

    void tenByTenMapIsSquareByDefault()
    {
        // Whole-number positions: equal scale unless the command line says otherwise.
        QByteArray csv("x,y,v\n");
        // The value x + y gives a smooth diagonal gradient. Only the raster's shape is checked
        // here.
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 10; ++x)
                csv += QByteArray::number(x) + ',' + QByteArray::number(y) + ',' + QByteArray::number(x + y) + '\n';
        const QString data = write("ten.csv", csv);
        const QString out = m_dir.filePath(QStringLiteral("ten.png"));
        Run run = render({"--render", out, data});
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        const QRect square = MapPicture(QImage(out)).raster;
        QVERIFY2(square.width() > 200 && std::abs(square.width() - square.height()) <= 2,
                 qPrintable(QStringLiteral("%1 x %2").arg(square.width()).arg(square.height())));
        // --no-equal-scale lets the raster fill the wider-than-tall plotting area, so its width
        // must exceed its height by more than 50 pixels.
        run = render({"--render", out, "--no-equal-scale", data});
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        const QRect stretched = MapPicture(QImage(out)).raster;
        QVERIFY2(stretched.width() > stretched.height() + 50,
                 qPrintable(QStringLiteral("%1 x %2").arg(stretched.width()).arg(stretched.height())));
    }

    // A scale bar is a dark bar 4 pixels high, 1, 2 or 5 x 10^k cells long, where the X and Y
    // columns share a unit or one is given.
    void scaleBar_data()
    {
        QTest::addColumn<QString>("x");
        QTest::addColumn<QString>("y");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("drawn");
        QTest::addColumn<QString>("message"); // on standard error; empty: none expected
        QTest::newRow("micrometres by name") << "x_um"
                                             << "y_um" << QStringList{"--scale-bar"} << true << QString();
        QTest::newRow("not asked for") << "x_um"
                                       << "y_um" << QStringList{} << false << QString();
        QTest::newRow("no shared unit")
            << "x"
            << "y" << QStringList{"--scale-bar"} << false
            << "mapping-host: no scale bar: X \"x\" and Y \"y\" share no unit by their names (such as x_um and "
               "y_um) (give one with --scale-bar-unit)";
        QTest::newRow("unit given") << "x"
                                    << "y" << QStringList{"--scale-bar-unit", "mm"} << true << QString();
        QTest::newRow("stretched map") << "X (mm)"
                                       << "Y (mm)" << QStringList{"--scale-bar", "--no-equal-scale"} << true
                                       << QString();
    }

    void scaleBar()
    {
        QFETCH(QString, x);
        QFETCH(QString, y);
        QFETCH(QStringList, arguments);
        QFETCH(bool, drawn);
        QFETCH(QString, message);
        // Header names are quoted so that names with spaces and parentheses, such as "X (mm)",
        // stay one field each.
        QByteArray csv = '"' + x.toUtf8() + "\",\"" + y.toUtf8() + "\",v\n";
        for (int row = 0; row < 1200; ++row)
            csv += QByteArray::number(row % 40) + ',' + QByteArray::number(row / 40) + ','
                   + QByteArray::number(m_example.metadata().value(row, "intensity").toDouble()) + '\n';
        const QString out = m_dir.filePath(QStringLiteral("bar.png"));
        const Run run = render(QStringList{"--render", out} + arguments + QStringList{write("bar.csv", csv)});
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        // "no scale bar" appears on standard error exactly when the row expects a message;
        // otherwise the bar must be drawn without remark.
        QCOMPARE(run.err.contains(QLatin1String("no scale bar")), !message.isEmpty());
        if (!message.isEmpty())
            QVERIFY2(run.err.contains(message), qPrintable(run.err));

        const MapPicture picture{QImage(out)};
        QVERIFY(picture.found());
        const QImage& image = picture.image;
        const QRect bar = picture.scaleBar();
        // A detected bar narrower than 10 pixels counts as no bar.
        QCOMPARE(bar.width() >= 10, drawn);
        if (!drawn)
            return;
        // In the lower right of the picture, a round number of cells long (one cell is one unit).
        QVERIFY2(bar.left() > image.width() / 2 && bar.top() > image.height() / 2,
                 qPrintable(QStringLiteral("bar at %1,%2").arg(bar.left()).arg(bar.top())));
        // Coordinates are whole cell indices, so one cell is one unit. The bar's length in cells
        // must then be 1, 2 or 5 times a power of ten, within 1.5 pixels.
        const double cell = double(picture.raster.width()) / 40;
        QVERIFY2(MapPicture::isRoundLength(bar.width() / cell, 1.5 / cell),
                 qPrintable(QStringLiteral("%1 px over cells of %2 px").arg(bar.width()).arg(cell)));
    }

    // Files and options that load correctly give a picture a user can read: texts of megabytes
    // are cut and drawn at once, many categories leave the map its place, extreme values get
    // their colours and every computed cell is drawn, down to the smallest size accepted.
    void extremes_data()
    {
        QTest::addColumn<QByteArray>("data");     // the dataset; empty: the example
        QTest::addColumn<QByteArray>("settings"); // a settings file; empty: none
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QSize>("raster"); // the smallest raster expected; empty: see `thin`
        QTest::addColumn<QSize>("grid");   // columns and rows of the raster
        QTest::addColumn<CellColours>("cells");
        QTest::addColumn<int>("thin"); // a raster narrower than MapPicture finds: coloured pixels left of the legend

        // The two extra numeric columns, named 1 and 2, get 0.1 and 0.2 in every row. The rows
        // helper adds them after x, y and v.
        const QByteArray header("x,y,v,1,2\n");
        const auto rows = [&header](const QVector<QList<QByteArray>>& cells) {
            QByteArray csv = header;
            for (const QList<QByteArray>& cell : cells)
                csv += cell.at(0) + ',' + cell.at(1) + ',' + cell.at(2) + ",0.1,0.2\n";
            return csv;
        };
        // The colours expected at particular cells; MapPicture::near compares them with an
        // allowance of 2.
        const QColor black(0, 0, 0), red(255, 0, 0), green(5, 217, 5), blue(0, 0, 255);
        // --force keeps the host's size and spacing confirmations from stopping rows whose
        // coordinates lie far apart.
        const QStringList byV{"--color", "v", "--force"};

        const QByteArray quote(1, char(34)); // a literal quote character confuses moc's scanner
        // A field of 3 MiB of 'a' between quotes, making one very long category name in the colour
        // column.
        const QByteArray huge = quote + QByteArray(3 * 1024 * 1024, 'a') + quote;
        QTest::newRow("a 3 MB text in the colour column")
            // The first category is black, which the picture reader does not see: it is drawn over.
            << rows({{"0", "0", "z"}, {"0", "0", huge}, {"1", "0", "b"}, {"0", "1", "c"}, {"1", "1", "d"}})
            << QByteArray() << byV << QSize(800, 600) << QSize(300, 400) << QSize(2, 2)
            << CellColours{{{0, 0}, red}, {{1, 0}, green}, {{0, 1}, blue}} << 0;
        // As long as a settings file may hold (1 MB, the rest of the file included).
        QTest::newRow("a 1000 KB title")
            << QByteArray()
            << "{\"node\": \"MappingNode\", \"properties\": [{\"name\": \"title\", \"value\": \""
                   + QByteArray(1000 * 1024, 'T') + "\"}]}"
            << QStringList{"--color", "intensity", "--settings", "SETTINGS"} << QSize(800, 600) << QSize(400, 400)
            << QSize(40, 30) << CellColours{} << 0;

        QVector<QList<QByteArray>> categories;
        // 400 cells on a 20 x 20 grid. Odd i get text such as "t1" at (1, 0), and even i get plain
        // numbers, so half the categories look numeric.
        for (int i = 0; i < 400; ++i)
            categories.append({QByteArray::number(i % 20), QByteArray::number(i / 20),
                               i % 2 ? "t" + QByteArray::number(i) : QByteArray::number(i)});
        QTest::newRow("400 categories, half numbers")
            << rows(categories) << QByteArray() << byV << QSize(800, 600) << QSize(300, 400) << QSize(20, 20)
            << CellColours{{{1, 0}, red}} << 0;
        // mid(100) drops the first 100 cells, which are rows y = 0 to 4. That leaves 300 cells on
        // 20 columns and 15 rows.
        QTest::newRow("300 categories") << rows(categories.mid(100)) << QByteArray() << byV << QSize(800, 600)
                                        << QSize(300, 400) << QSize(20, 15) << CellColours{} << 0;

        // Each row of three cells runs through the lowest, middle and highest value, which are
        // expected to show as blue, green and red.
        QTest::newRow("colour values near the largest double")
            << rows({{"0", "0", "-1e308"},
                     {"1", "0", "0"},
                     {"2", "0", "1e308"},
                     {"0", "1", "1e308"},
                     {"1", "1", "-1e308"},
                     {"2", "1", "0"}})
            << QByteArray() << byV << QSize(800, 600) << QSize(300, 400) << QSize(3, 2)
            << CellColours{{{0, 0}, QColor(0, 0, 255)}, {{1, 0}, QColor(0, 255, 0)}, {{2, 0}, red}, {{0, 1}, red},
                           {{1, 1}, QColor(0, 0, 255)}, {{2, 1}, QColor(0, 255, 0)}}
            << 0;
        // No minimum raster is given. thin = 200 instead requires at least 200 coloured pixels in
        // the picture's left three quarters.
        QTest::newRow("one column at x = 9e15")
            << rows({{"9000000000000000", "0", "1"}, {"9000000000000000", "1", "2"}}) << QByteArray() << byV
            << QSize(800, 600) << QSize() << QSize() << CellColours{} << 200;
        QTest::newRow("two points at -9.3e18")
            << rows({{"-9300000000000000000", "0", "1"}, {"-9300000000000000000", "1", "2"}}) << QByteArray() << byV
            << QSize(800, 600) << QSize() << QSize() << CellColours{} << 200;
        QVector<QList<QByteArray>> nearLimit;
        for (int i = 0; i < 10; ++i)
            for (int j = 0; j < 3; ++j)
                nearLimit.append(
                    {QByteArray::number(9007199254740987LL + i), QByteArray::number(j), QByteArray::number(i + j)});
        QTest::newRow("coordinates near 2^53") << rows(nearLimit) << QByteArray() << byV << QSize(800, 600)
                                               << QSize(300, 400) << QSize(10, 3) << CellColours{{{0, 0}, blue}} << 0;
        // A 320 x 280 picture, described as the smallest size accepted, must still give the 40 x
        // 30 map at least 60 x 60 pixels.
        QTest::newRow("the smallest size") << QByteArray() << QByteArray()
                                           << QStringList{"--color", "intensity", "--title", "map", "--size", "320x280"}
                                           << QSize(320, 280) << QSize(60, 60) << QSize(40, 30) << CellColours{} << 0;
    }

    void extremes()
    {
        QFETCH(QByteArray, data);
        QFETCH(QByteArray, settings);
        QFETCH(QStringList, arguments);
        QFETCH(QSize, size);
        QFETCH(QSize, raster);
        QFETCH(QSize, grid);
        QFETCH(CellColours, cells);
        QFETCH(int, thin);

        const QString out = m_dir.filePath(QStringLiteral("extreme.png"));
        // Removing the previous row's picture keeps a stale file from passing the size check.
        QFile::remove(out);
        // The literal SETTINGS in the arguments is replaced with the path of the settings file
        // just written.
        if (!settings.isEmpty())
            arguments.replaceInStrings(QStringLiteral("SETTINGS"), write(QStringLiteral("extreme.json"), settings));
        // The output is prepended first and --render second, so the arguments begin "--render
        // <out>".
        arguments.prepend(out);
        arguments.prepend(QStringLiteral("--render"));
        // The least room each picture leaves its map is measured on the stretched map.
        arguments.append(QStringLiteral("--no-equal-scale"));
        // The dataset goes last, after every option.
        arguments.append(data.isEmpty() ? example() : write(QStringLiteral("extreme.csv"), data));
        const Run run = render(arguments);
        // Standard error is cut to 2000 characters, because messages may quote megabytes of data.
        QVERIFY2(run.exitCode == 0, qPrintable(run.err.left(2000)));

        const QImage image(out);
        QCOMPARE(image.size(), size);
        const MapPicture picture(image);
        // Rows with an empty raster size skip the raster and legend checks; the thin check covers
        // them instead.
        if (!raster.isEmpty()) {
            QVERIFY2(picture.raster.width() >= raster.width() && picture.raster.height() >= raster.height(),
                     qPrintable(QString("raster %1x%2").arg(picture.raster.width()).arg(picture.raster.height())));
            QVERIFY(image.rect().contains(picture.raster));
            // The legend stands beside the map, inside the picture: coloured marks right of it.
            int legend = 0;
            // Counts coloured pixels at least 10 pixels right of the raster. Fifty or more show a
            // legend drawn inside the picture.
            for (int y = 0; y < image.height(); ++y)
                for (int x = picture.raster.right() + 10; x < image.width(); ++x)
                    legend += MapPicture::isColoured(image.pixel(x, y)) ? 1 : 0;
            QVERIFY2(legend >= 50, qPrintable(QString::number(legend)));
        }
        for (const auto& cell : qAsConst(cells)) {
            // Off the centre, where the grid lines of integer ticks run.
            const QRect r = picture.raster;
            // The sample lies 0.7 of a cell from the lower-left corner. For example, with 2
            // columns over 300 pixels, cell x = 1 is sampled 1.7 * 300 / 2 = 255 pixels right of
            // the raster's left edge.
            const QColor seen = image.pixelColor(r.left() + int((cell.first.x() + 0.7) * r.width() / grid.width()),
                                                 r.bottom() - int((cell.first.y() + 0.7) * r.height() / grid.height()));
            QVERIFY2(MapPicture::near(seen, cell.second, 2), qPrintable(QString("cell %1,%2: %3, expected %4")
                                                                            .arg(cell.first.x())
                                                                            .arg(cell.first.y())
                                                                            .arg(seen.name(), cell.second.name())));
        }
        // For rasters too narrow for MapPicture to find, coloured pixels anywhere in the left
        // three quarters show that the cells were drawn.
        if (thin > 0) {
            int coloured = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width() * 3 / 4; ++x)
                    coloured += MapPicture::isColoured(image.pixel(x, y)) ? 1 : 0;
            QVERIFY2(coloured >= thin, qPrintable(QString::number(coloured)));
        }
    }
};

QTEST_MAIN(tst_RenderJob)
#include "tst_RenderJob.moc"
