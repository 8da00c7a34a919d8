// The render command coloured by a band of the spectra (--band): the picture follows the band's
// values across the map, and values the band cannot use end with exit 64 and a message.

#include "tests/host/MapPicture.h"
#include "tests/support/HostRun.h"
#include "tests/support/TestDatasets.h"
#include "tests/support/TestPaths.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

namespace {

constexpr int columns = 20;
constexpr int rows = 10;

// A map whose spectra carry a Gaussian peak at 1050 growing with x on a flat background, with
// one NaN inside the band.
QByteArray peakMap()
{
    return TestDatasets::peakMapCsv(columns, rows, 0.0, 2.0);
}

// The colour bar runs from blue (lowest) through green to red (highest): the hue falls from 240
// to 0 degrees as the value grows.
int warmth(const QColor& c)
{
    return 240 - c.hsvHue();
}

// The colour drawn inside cell (cx, cy) a fifth of a cell before its centre in x and y: the
// grid's lines pass through centres (every cell in y, every 2.5 cells in x), never there.
QColor inside(const MapPicture& picture, int cx, int cy)
{
    const double w = double(picture.raster.width()) / columns;
    const double h = double(picture.raster.height()) / rows;
    return picture.image.pixelColor(picture.raster.left() + int((cx + 0.3) * w),
                                    picture.raster.bottom() - int((cy + 0.3) * h));
}

} // namespace

class tst_RenderBand : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    QString m_dataset;

    using Run = HostRun;

    Run render(const QStringList& arguments)
    {
        return HostRun::run(QStringList{"--render", m_dir.filePath("band.png")} + arguments);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_dataset = TestPaths::writeFile(QDir(m_dir.path()), QStringLiteral("peaks.csv"), peakMap());
    }

    void coloursFollowTheBand_data()
    {
        QTest::addColumn<QString>("band");
        QTest::newRow("integral") << "1000:1100";
        QTest::newRow("peak") << "1000:1100:peak";
    }
    void coloursFollowTheBand()
    {
        QFETCH(QString, band);
        const Run run = render({"--x", "x", "--y", "y", "--band", band, m_dataset});
        QVERIFY2(run.exitCode == 0, qPrintable(run.err));
        // The NaN inside the band is left out of its row, and the user hears of it.
        QVERIFY2(run.err.contains(QLatin1String("left out in 1 row")), qPrintable(run.err));

        const MapPicture picture{QImage(m_dir.filePath("band.png"))};
        QVERIFY(picture.found());
        // Every row alike: from blue on the left to red on the right, warmer column by column.
        for (int y = 0; y < rows; y += 3) {
            QVERIFY(MapPicture::near(inside(picture, 0, y), Qt::blue, 40));
            QVERIFY(MapPicture::near(inside(picture, columns - 1, y), Qt::red, 40));
            for (int x = 1; x < columns; ++x) {
                QVERIFY2(warmth(inside(picture, x, y)) > warmth(inside(picture, x - 1, y)),
                         qPrintable(QStringLiteral("cell (%1, %2) is %3, its left neighbour %4")
                                        .arg(x)
                                        .arg(y)
                                        .arg(inside(picture, x, y).name(), inside(picture, x - 1, y).name())));
            }
        }
    }

    void refused_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        QTest::newRow("one bound") << QStringList{"--band", "1000"} << "--band: a band is LO:HI";
        QTest::newRow("not numbers") << QStringList{"--band", "low:high"} << "which is not a finite number";
        QTest::newRow("unknown method") << QStringList{"--band", "1000:1100:area"} << "names the method 'area'";
        QTest::newRow("beside the spectra")
            << QStringList{"--band", "2000:2100"}
            << "--band 2000-2100 integral: no spectral column lies in the band 2000 to 2100 (the spectral columns "
               "span 900 to 1200)";
        QTest::newRow("with --color") << QStringList{"--band", "1000:1100", "--color", "label"}
                                      << "--band and --color both choose the colour column";
    }
    void refused()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        QFile::remove(m_dir.filePath("band.png"));
        const Run run = render(arguments + QStringList{m_dataset});
        QCOMPARE(run.exitCode, 64);
        QVERIFY2(run.err.contains(message), qPrintable(run.err));
        QVERIFY(!QFile::exists(m_dir.filePath("band.png")));
    }
};

QTEST_MAIN(tst_RenderBand)
#include "tst_RenderBand.moc"
