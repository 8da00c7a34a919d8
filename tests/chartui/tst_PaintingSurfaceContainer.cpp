/*
 * Tests a container widget that stacks a tool bar above a painting surface showing a chart,
 * covering its layout, tool bar actions, exports and save dialog. Before each test, init builds a
 * shown 640 x 480 container and a 4 x 3 colour map with one undefined cell, hides the grid and
 * paints twice. Cleanup then frees the container and a temporary folder. Tests find cell centres
 * on screen with cellPoint, trigger tool bar actions by their position, and write files into the
 * temporary folder. They rasterise SVG output with QSvgRenderer and PDF output with the external
 * pdftoppm tool, then compare pixel colours against cellColour or largeMapColour.
 */
#include "chartui/ChartSettings.h"
#include "chartui/PaintingSurface.h"
#include "chartui/PaintingSurfaceContainer.h"

#include "charts/AxisGraphicsWidget.h"
#include "charts/AxisMapping.h"
#include "charts/ChartXY.h"
#include "charts/GraphicsViewport.h"
#include "charts/PlotMap.h"
#include "host/icons/IconFontService.h"
#include "plugin/DIContainer.h"
#include "tests/support/ModalDriver.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QGraphicsScene>
#include <QImageReader>
#include <QLayout>
#include <QLoggingCategory>
#include <QMenuBar>
#include <QMessageBox>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QProcess>
#include <QProgressDialog>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>
#include <QtTest>

#include <cmath>
#include <functional>

using Charts::Axis;
using Charts::AxisMapping;
using Charts::ChartXY;
using Charts::PlotMap;

using Sides = QVector<Axis::Position>;

namespace {

// Size of the map that init builds. With the range set to 0..Columns-1 and 0..Rows-1, each cell
// centre lies on a whole axis unit.
constexpr int Columns = 4;
constexpr int Rows = 3;

// Cell (column, row) has its own colour; one cell is left undefined.
QColor cellColour(int column, int row)
{
    // Worked example: cell (1, 1) gives (40+60, 200-70, (37+91)%256) = (100, 130, 128). The
    // largest column, 3, gives red 220 and the largest row, 2, gives green 60, so every channel
    // stays within 0..255 without clamping.
    return QColor(40 + 60 * column, 200 - 70 * row, (column * 37 + row * 91) % 256);
}

// init never sets this cell, so the tests expect background colour at its centre instead of a cell
// colour.
const QPoint UndefinedCell(3, 2);

// Dereferences existingAxis directly, so an axis must already exist at that position.
QPair<double, double> rangeOf(ChartXY* chart, Axis::Position position)
{
    const Axis* axis = chart->existingAxis(position)->axis();
    return {axis->minimum(), axis->maximum()};
}

bool sameRange(const QPair<double, double>& actual, const QPair<double, double>& expected)
{
    // qFuzzyCompare is relative, so an expected value of exactly zero would only match zero. None
    // of the expected ranges in these tests contain a zero end.
    const bool same = qFuzzyCompare(actual.first, expected.first) && qFuzzyCompare(actual.second, expected.second);
    if (!same)
        qWarning() << "range" << actual << "expected" << expected;
    return same;
}

// The largest difference of any channel between two images of one size.
int maxChannelDifference(const QImage& a, const QImage& b, int* differing = nullptr)
{
    // Converting to RGB32 drops alpha and makes every scan line an array of QRgb. The loops take
    // their bounds from a, so b must be at least as large.
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    int worst = 0;
    int count = 0;
    for (int row = 0; row < x.height(); ++row) {
        const QRgb* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
        const QRgb* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
        for (int column = 0; column < x.width(); ++column) {
            // A pixel's difference is its largest single-channel difference.
            const int d = std::max({std::abs(qRed(p[column]) - qRed(q[column])),
                                    std::abs(qGreen(p[column]) - qGreen(q[column])),
                                    std::abs(qBlue(p[column]) - qBlue(q[column]))});
            worst = std::max(worst, d);
            // Only pixels differing by more than 32 in some channel are counted; the return value
            // is the worst difference whatever the count.
            if (d > 32)
                ++count;
        }
    }
    // The count is optional; callers that pass nothing get only the worst difference.
    if (differing)
        *differing = count;
    return worst;
}

// Qt's SVG renderer smooths every image it enlarges, whatever the file asks; a viewer that
// honours "image-rendering: pixelated" shows each image pixel as a sharp square. This copy of
// the file has its marked images enlarged without smoothing, so that Qt draws what such a
// viewer draws (within a sliver at each pixel's edge).
QString pixelatedCopy(const QString& fileName)
{
    QFile file(fileName);
    // If the file cannot be read, the original name is returned and the caller renders the
    // unmodified file.
    if (!file.open(QIODevice::ReadOnly))
        return fileName;
    QString svg = QString::fromUtf8(file.readAll());
    // Group 1 is everything up to the start of the base64 payload, group 2 is the payload. The
    // pattern only matches when the image-rendering style comes before the href inside one image
    // tag.
    static const QRegularExpression marked(
        QStringLiteral("(<image [^>]*image-rendering:pixelated[^>]*xlink:href=\"data:image/png;base64,)([^\"]*)\""));
    QString copy;
    int done = 0;
    for (QRegularExpressionMatchIterator it = marked.globalMatch(svg); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        QImage image;
        image.loadFromData(QByteArray::fromBase64(match.captured(2).toLatin1()), "PNG");
        // Computed in 64 bits so that large images do not overflow the product.
        const qint64 pixels = qint64(image.width()) * image.height();
        // The factor enlarges the image to about 16 million pixels, clamped to 1..16. A 100 x 100
        // image gives sqrt(1600) = 40, clamped to 16. A 2000 x 2000 image gives sqrt(4) = 2. An
        // image that failed to decode has zero pixels and keeps factor 1.
        const int factor = pixels > 0 ? std::clamp(int(std::sqrt(16e6 / double(pixels))), 1, 16) : 1;
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        // FastTransformation repeats each source pixel as a factor x factor block. Qt's later
        // smoothing can then only blend across the thin seam between blocks.
        image.scaled(image.size() * factor, Qt::IgnoreAspectRatio, Qt::FastTransformation).save(&buffer, "PNG");
        // Copies the text since the previous match up to the payload, the new payload and the
        // closing quote. done then moves past the whole match, old quote included.
        copy += svg.mid(done, match.capturedStart(2) - done) + QString::fromLatin1(png.toBase64()) + '"';
        done = match.capturedEnd(0);
    }
    // Appends everything after the last match; with no matches the copy equals the original text.
    copy += svg.mid(done);
    // The copy is written beside the original, inside the test's temporary folder.
    const QString copyName = fileName + QStringLiteral(".pixelated.svg");
    QFile out(copyName);
    if (!out.open(QIODevice::WriteOnly))
        return fileName;
    out.write(copy.toUtf8());
    return copyName;
}

// Closes the next modal widget (the message box of a failed save) and remembers its text.
struct ModalCloser
{
    QString text;
    QString title;
    void arm()
    {
        // A zero timeout fires once an event loop runs, which is the modal loop the triggered
        // action opens. arm must therefore be called before the action is triggered.
        QTimer::singleShot(0, [this] { close(); });
    }
    void close()
    {
        // Until a message box is the active modal widget, close reschedules itself every 10 ms.
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            text = box->text();
            title = box->windowTitle();
            // done ends the box's exec, so the action that showed it can return.
            box->done(QMessageBox::Ok);
            return;
        }
        // The busy dialog or nothing yet: look again shortly.
        QTimer::singleShot(10, [this] { close(); });
    }
};

// Whether a busy dialog of an export still exists.
bool busyDialogLeft()
{
    // Counts only top-level widgets, so it finds a progress dialog that has been shown as its own
    // window.
    const QList<QWidget*> windows = QApplication::topLevelWidgets();
    return std::any_of(windows.cbegin(), windows.cend(),
                       [](QWidget* widget) { return qobject_cast<QProgressDialog*>(widget) != nullptr; });
}

QColor largeMapColour(int column, int row)
{
    // Neighbouring cells always differ: a step in column changes red by 37 mod 256, which is never
    // 0, and a step in row changes green by 59. Example: (2, 3) gives (74, 177, 185).
    return QColor((column * 37) % 256, (row * 59) % 256, ((column + row) * 17 + 100) % 256);
}

} // namespace

// QtTest runs each private slot in declaration order with init before it and cleanup after it, so
// every test starts with a fresh shown container.
class tst_PaintingSurfaceContainer : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void refitKeepsSceneAtViewSize_data();
    void refitKeepsSceneAtViewSize();
    void surfaceSettings();
    void widgetTreeAndActionsInOrder();
    void dependencyInjector();
    void autoscaleActions_data();
    void autoscaleActions();
    void zoomActionsAboutPlottingAreaCentre_data();
    void zoomActionsAboutPlottingAreaCentre();
    void chartSettingsOpensTheDialog();
    void chartSettingsWithoutIconServiceTellsTheUser();

    void fileFilter_data();
    void fileFilter();
    void pngShowsCellColours();
    void transparentBitmap_data();
    void transparentBitmap();
    void svgRendersLikeTheScreen();
    void pdfShowsContainerFillingThePage();
    void vectorExportsKeepCellEdgesSharp_data();
    void vectorExportsKeepCellEdgesSharp();
    void smoothRasterStaysSmoothInSvg();
    void exportOfContainerNeverShown();
    void suffixPicksBranchIgnoringCase_data();
    void suffixPicksBranchIgnoringCase();
    void unwritableNameFailsAndLeavesNoFile_data();
    void unwritableNameFailsAndLeavesNoFile();
    void saveWithoutSuffixShowsExactMessage();
    void saveCancelledWritesNothing();
    void saveWritesWhatExportWrites();
    void savePreferringASuffix_data();
    // QtTest pairs a _data slot with its test by name, so this test, declared between them, still
    // runs on its own without data.
    void appearanceKeptAndHostileValuesPassedOver();
    void savePreferringASuffix();

private:
    // Where a point in grid units lies in surface pixels (scene coordinates, 1:1 with the
    // view). Cell (c, r) spans c - 0.5 to c + 0.5 and r - 0.5 to r + 0.5.
    QPointF cellPoint(double column, double row) const;
    // Every file a test writes goes into the temporary folder, which is removed with its contents
    // in cleanup.
    QString path(const QString& name) const { return m_dir->filePath(name); }
    // Replaces the map by size x size cells in which every two neighbours differ in colour.
    void fillLargeMap(int size);
    // An exported SVG or PDF rasterised over region (surface pixels), zoom pixels for each
    // surface pixel; toPixel maps a surface point into the picture.
    struct Raster
    {
        // Null when rasterising failed; callers check it before reading pixels.
        QImage image;
        // Maps a surface point, as returned by cellPoint, to the raster pixel that shows it.
        std::function<QPoint(const QPointF&)> toPixel;
    };
    Raster rasterise(const QString& fileName, const QRectF& region, double zoom);

    // Owned by the test and recreated for each test function by init.
    PaintingSurfaceContainer* m_container = nullptr;
    // Points into the chart; cleanup only clears it and does not delete it.
    PlotMap* m_map = nullptr;
    QTemporaryDir* m_dir = nullptr;
};

void tst_PaintingSurfaceContainer::init()
{
    // The filter goes to Qt's debug log through a category that is off unless switched on.
    QLoggingCategory::setFilterRules(QStringLiteral("mapping.chart.export.debug=true"));
    m_dir = new QTemporaryDir;
    QVERIFY(m_dir->isValid());
    m_container = new PaintingSurfaceContainer;
    // Showing the container and waiting for exposure gives the surface real geometry before any
    // pixel is checked.
    m_container->resize(640, 480);
    m_container->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_container));

    ChartXY* chart = m_container->chart();
    m_map = chart->addPlotMap(Axis::LEFT, Axis::BOTTOM);
    // A range of 0..3 by 0..2 with a 4 x 3 grid puts each cell's centre on a whole unit and its
    // edges on half units.
    m_map->setRange(0, Columns - 1, 0, Rows - 1);
    m_map->setGridSize(Columns, Rows);
    for (int column = 0; column < Columns; ++column) {
        for (int row = 0; row < Rows; ++row) {
            // The undefined cell is skipped; every other setCell must succeed.
            if (QPoint(column, row) != UndefinedCell)
                QVERIFY(m_map->setCell(
                    column, row, MapPoint{double(column), double(row), double(column + row), cellColour(column, row)}));
        }
    }
    // The grid's lines run through the cells; the colour checks want the cells alone.
    for (Charts::Plot* plot : chart->plots()) {
        // Only plots of type GRID are hidden; the map itself stays visible.
        if (plot->plotType() == Charts::Plot::GRID)
            plot->setVisible(false);
    }
    // Autoscaling before the paints means the first layout already uses the final ranges.
    chart->autoscale();
    // Two paints: the first lays the chart out over the scene, the second draws it so.
    m_container->surface()->viewport()->repaint();
    QCoreApplication::processEvents();
    m_container->surface()->viewport()->repaint();
}

void tst_PaintingSurfaceContainer::cleanup()
{
    // The container goes before the temporary folder. m_map is only cleared, since it was never
    // allocated by the test.
    delete m_container;
    m_container = nullptr;
    m_map = nullptr;
    delete m_dir;
    m_dir = nullptr;
}

QPointF tst_PaintingSurfaceContainer::cellPoint(double column, double row) const
{
    ChartXY* chart = m_container->chart();
    // AxisMapping is built from the axis's current range on every call, so cellPoint follows any
    // later zoom or autoscale.
    const AxisMapping x(*chart->existingAxis(Axis::BOTTOM)->axis());
    const AxisMapping y(*chart->existingAxis(Axis::LEFT)->axis());
    // Axis pixels are viewport-relative; mapToScene lifts them into scene coordinates, which are
    // surface pixels.
    return chart->viewport()->mapToScene(QPointF(x.toPixel(column), y.toPixel(row)));
}

void tst_PaintingSurfaceContainer::refitKeepsSceneAtViewSize_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("grown") << QSize(900, 700);
    QTest::newRow("shrunk") << QSize(300, 250);
    QTest::newRow("wide and flat") << QSize(1200, 320);
}

void tst_PaintingSurfaceContainer::refitKeepsSceneAtViewSize()
{
    QFETCH(QSize, size);
    // processEvents delivers the resize so the container can refit its scene.
    m_container->resize(size);
    QCoreApplication::processEvents();
    Charts::PaintingSurface* surface = m_container->surface();
    // The expected rectangle comes from the surface's size, not the container's, because the tool
    // bar takes part of the height.
    const QRectF expected(0, 0, surface->width(), surface->height());
    QCOMPARE(m_container->scene()->sceneRect(), expected);
    QCOMPARE(surface->sceneRect(), expected);
    // 1:1: scene coordinates are view pixels.
    QVERIFY(surface->transform().isIdentity());
    QCOMPARE(surface->mapFromScene(QPointF(17, 23)), QPoint(17, 23));
    // The chart follows on its next paint.
    surface->viewport()->repaint();
    QCoreApplication::processEvents();
    QCOMPARE(m_container->chart()->geometry(), expected);
}

void tst_PaintingSurfaceContainer::surfaceSettings()
{
    // A surface built on its own, with no container around it, to check its defaults.
    Charts::PaintingSurface surface;
    QCOMPARE(surface.backgroundBrush().color(), QColor(255, 255, 255, 255));
    QCOMPARE(surface.renderHints(),
             QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    QCOMPARE(surface.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QCOMPARE(surface.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);

    // The slot serves owners that resize the view without events reaching it.
    QGraphicsScene scene;
    surface.setScene(&scene);
    surface.setGeometry(5, 7, 210, 130);
    // resized is called directly after setGeometry; the test expects the scene rectangle to take
    // the new size, with its origin at zero and not at the widget's position.
    surface.resized();
    QCOMPARE(scene.sceneRect(), QRectF(0, 0, 210, 130));
}

void tst_PaintingSurfaceContainer::widgetTreeAndActionsInOrder()
{
    QToolBar* toolBar = m_container->toolBar();
    // The tool bar is installed as the layout's menu bar, which places it above the surface.
    QCOMPARE(m_container->layout()->menuBar(), toolBar);
    auto* menuBar = toolBar->findChild<QMenuBar*>();
    QVERIFY(menuBar);
    QCOMPARE(menuBar->parentWidget(), toolBar);
    // The tool bar sits above the surface.
    QVERIFY(toolBar->geometry().bottom() < m_container->surface()->geometry().top());

    QStringList texts;
    // Each action must be owned by the container and carry no icon or shortcut.
    for (QAction* action : menuBar->actions()) {
        texts << action->text();
        QCOMPARE(action->parent(), m_container);
        QVERIFY(action->icon().isNull());
        QVERIFY(action->shortcut().isEmpty());
    }
    // This order is what other tests rely on when they index actions: 0 Autoscale, 1 and 2 per
    // axis, 3 to 6 zooms, 7 Chart settings, 8 Save.
    QCOMPARE(texts, QStringList(
                        {"Autoscale", "Autoscale X", "Autoscale Y", "X+", "X-", "Y+", "Y-", "Chart settings", "Save"}));
    QCOMPARE(m_container->toolBarActions(), menuBar->actions());

    QCOMPARE(m_container->scene()->parent(), m_container);
    QCOMPARE(m_container->chart()->scene(), m_container->scene());
    QCOMPARE(m_container->surface()->scene(), m_container->scene());
}

void tst_PaintingSurfaceContainer::dependencyInjector()
{
    QCOMPARE(m_container->dependencyInjector(), defaultContainer());
    DIContainer own;
    m_container->setDependencyInjector(&own);
    QCOMPARE(m_container->dependencyInjector(), &own);
    // A null injector is accepted and handed back as null.
    m_container->setDependencyInjector(nullptr);
    QCOMPARE(m_container->dependencyInjector(), static_cast<DIContainer*>(nullptr));
}

void tst_PaintingSurfaceContainer::autoscaleActions_data()
{
    // Index into toolBarActions, matching the order checked in widgetTreeAndActionsInOrder.
    QTest::addColumn<int>("action");
    QTest::addColumn<bool>("fitsX");
    QTest::addColumn<bool>("fitsY");
    QTest::newRow("Autoscale") << 0 << true << true;
    QTest::newRow("Autoscale X") << 1 << true << false;
    QTest::newRow("Autoscale Y") << 2 << false << true;
}

void tst_PaintingSurfaceContainer::autoscaleActions()
{
    QFETCH(int, action);
    QFETCH(bool, fitsX);
    QFETCH(bool, fitsY);
    ChartXY* chart = m_container->chart();
    // Ranges far from the data, so a fitted axis is easy to tell from an untouched one.
    chart->axis(Axis::BOTTOM)->axis()->setRange(-50, 50);
    chart->axis(Axis::LEFT)->axis()->setRange(-70, 70);

    m_container->toolBarActions().at(action)->trigger();

    // Cells from 0 to 3 in x and 0 to 2 in y, whole (half a cell beyond the centres), with a
    // tenth of the extent added on each side.
    const QPair<double, double> x = fitsX ? qMakePair(-0.9, 3.9) : qMakePair(-50.0, 50.0);
    const QPair<double, double> y = fitsY ? qMakePair(-0.8, 2.8) : qMakePair(-70.0, 70.0);
    QVERIFY(sameRange(rangeOf(chart, Axis::BOTTOM), x));
    QVERIFY(sameRange(rangeOf(chart, Axis::LEFT), y));
}

void tst_PaintingSurfaceContainer::zoomActionsAboutPlottingAreaCentre_data()
{
    QTest::addColumn<int>("action");
    QTest::addColumn<double>("factor");
    QTest::addColumn<bool>("horizontal");
    QTest::addColumn<QSize>("resizeTo");
    // A default QSize is invalid, so those rows skip the resize.
    const QSize same;
    const QSize maximised(1400, 1000);
    // + rows narrow the range by 0.8, - rows widen it by 1.2.
    QTest::newRow("X+") << 3 << 0.8 << true << same;
    QTest::newRow("X-") << 4 << 1.2 << true << same;
    QTest::newRow("Y+") << 5 << 0.8 << false << same;
    QTest::newRow("Y-") << 6 << 1.2 << false << same;
    QTest::newRow("X+ after the window grew") << 3 << 0.8 << true << maximised;
    QTest::newRow("Y- after the window grew") << 6 << 1.2 << false << maximised;
}

void tst_PaintingSurfaceContainer::zoomActionsAboutPlottingAreaCentre()
{
    QFETCH(int, action);
    QFETCH(double, factor);
    QFETCH(bool, horizontal);
    QFETCH(QSize, resizeTo);
    ChartXY* chart = m_container->chart();
    // Resizing, then painting, makes the plotting area's centre move before the zoom uses it.
    if (resizeTo.isValid()) {
        m_container->resize(resizeTo);
        QCoreApplication::processEvents();
        m_container->surface()->viewport()->repaint();
        QCoreApplication::processEvents();
    }
    chart->axis(Axis::BOTTOM)->axis()->setRange(0, 100);
    chart->axis(Axis::LEFT)->axis()->setRange(10, 30);

    m_container->toolBarActions().at(action)->trigger();

    // The value in the middle of the plotting area stays there; the width scales by factor.
    const QPair<double, double> zoomedX(50 - 50 * factor, 50 + 50 * factor);
    const QPair<double, double> zoomedY(20 - 10 * factor, 20 + 10 * factor);
    const QPair<double, double> x = rangeOf(chart, Axis::BOTTOM);
    const QPair<double, double> y = rangeOf(chart, Axis::LEFT);
    const QPair<double, double> expectedX = horizontal ? zoomedX : qMakePair(0.0, 100.0);
    const QPair<double, double> expectedY = horizontal ? qMakePair(10.0, 30.0) : zoomedY;
    // The centre is a pixel position, so allow for the axis line not being centred on it to
    // within half a pixel.
    QVERIFY2(std::abs(x.first - expectedX.first) < 0.2 && std::abs(x.second - expectedX.second) < 0.2,
             qPrintable(QString("x %1..%2").arg(x.first).arg(x.second)));
    QVERIFY2(std::abs(y.first - expectedY.first) < 0.05 && std::abs(y.second - expectedY.second) < 0.05,
             qPrintable(QString("y %1..%2").arg(y.first).arg(y.second)));
    // QCOMPARE on doubles is fuzzy, so this checks the width exactly scaled, independent of any
    // shift of the centre.
    QCOMPARE(x.second - x.first, expectedX.second - expectedX.first);
}

void tst_PaintingSurfaceContainer::chartSettingsOpensTheDialog()
{
    // The icon service is registered in a private injector that the container then uses, so the
    // dialog can be built.
    IconFontService icons;
    DIContainer injector;
    icons.registerIn(injector);
    m_container->setDependencyInjector(&injector);

    // The request signal must fire once, carrying the container's chart.
    QSignalSpy spy(m_container, &PaintingSurfaceContainer::chartSettingsRequested);
    QWidget* parent = nullptr;
    {
        // The driver's callback receives the modal widget; it records the dialog's parent and
        // rejects it so that the triggered action returns.
        ModalDriver driver([&parent](QWidget* widget) {
            auto* dialog = qobject_cast<ChartSettings*>(widget);
            QVERIFY(dialog);
            parent = dialog->parentWidget();
            dialog->reject();
        });
        // Index 7 is Chart settings.
        m_container->toolBarActions().at(7)->trigger();
        QVERIFY(driver.handled());
    }
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).value<ChartXY*>(), m_container->chart());
    QCOMPARE(parent, m_container);
    // Every activation makes a new dialog; a closed one is released.
    QVERIFY(m_container->findChildren<ChartSettings*>().isEmpty());
}

// Without an icon service, the settings action must explain itself in a message box instead of
// opening the dialog.
void tst_PaintingSurfaceContainer::chartSettingsWithoutIconServiceTellsTheUser()
{
    // The default container holds no icon service.
    QCOMPARE(m_container->dependencyInjector(), defaultContainer());
    QString text;
    {
        ModalDriver driver([&text](QWidget* widget) {
            auto* box = qobject_cast<QMessageBox*>(widget);
            QVERIFY(box);
            text = box->text();
            box->done(QMessageBox::Ok);
        });
        m_container->toolBarActions().at(7)->trigger();
        QVERIFY(driver.handled());
    }
    QVERIFY2(text.contains("QtAwesome"), qPrintable(text));
    QVERIFY(m_container->findChildren<ChartSettings*>().isEmpty());
    // The chart stays usable.
    m_container->toolBarActions().at(0)->trigger();
}

void tst_PaintingSurfaceContainer::fileFilter_data()
{
    QTest::addColumn<QList<QByteArray>>("formats");
    QTest::addColumn<QString>("filter");
    // Each bitmap format becomes a bare pattern before the two fixed vector entries.
    QTest::newRow("bmp and png") << QList<QByteArray>{
        "bmp", "png"} << "(*.bmp);;(*.png);;Scalable Vector Graphics (*.svg);;Portable Document Format (*.pdf)";
    // With no bitmap format the first entry degenerates to "(*.)", still followed by SVG and PDF.
    QTest::newRow("no bitmap format") << QList<QByteArray>{}
                                      << "(*.);;Scalable Vector Graphics (*.svg);;Portable Document Format (*.pdf)";
}

void tst_PaintingSurfaceContainer::fileFilter()
{
    QFETCH(QList<QByteArray>, formats);
    QFETCH(QString, filter);
    // The static function is given the format list directly, so the result does not depend on the
    // platform's image plugins.
    QCOMPARE(PaintingSurfaceContainer::imageFileFilter(formats), filter);
}

// A host's transparent export: the empty cell and the margins let the page through where the
// format keeps transparency, and stay white where it would turn them black.
void tst_PaintingSurfaceContainer::transparentBitmap_data()
{
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<bool>("transparent");
    QTest::newRow("png keeps it") << "png" << true;
    QTest::newRow("jpg cannot, white stays") << "jpg" << false;
    QTest::newRow("bmp cannot, white stays") << "bmp" << false;
}

void tst_PaintingSurfaceContainer::transparentBitmap()
{
    QFETCH(QString, suffix);
    QFETCH(bool, transparent);
    // Transparency is requested before the export so that margins and the undefined cell are left
    // unpainted where possible.
    m_container->setExportTransparent(true);
    QString message;
    QVERIFY2(m_container->exportTo(path("clear." + suffix), &message), qPrintable(message));
    // Converting to ARGB32 makes alpha readable for every format; JPEG and BMP load as opaque.
    const QImage image = QImage(path("clear." + suffix)).convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(image.size(), m_container->surface()->size());
    const auto isBackground = [&](const QPoint& at) {
        const QColor c = image.pixelColor(at);
        // In transparent formats the background must be fully clear; elsewhere it must be opaque
        // and nearly white.
        return transparent ? c.alpha() == 0 : c.alpha() == 255 && c.red() > 245 && c.green() > 245 && c.blue() > 245;
    };
    // (1, 1) lies in the surface's margin, outside the plotting area.
    QVERIFY(isBackground(QPoint(1, 1)));
    QVERIFY(isBackground(cellPoint(UndefinedCell.x(), UndefinedCell.y()).toPoint()));
    const QColor cell = image.pixelColor(cellPoint(1, 1).toPoint());
    QCOMPARE(cell.alpha(), 255);
    // Only red is compared, within 8, since JPEG compression shifts colours slightly.
    QVERIFY(std::abs(cell.red() - cellColour(1, 1).red()) <= 8); // JPEG rounds a little
}

void tst_PaintingSurfaceContainer::pngShowsCellColours()
{
    QString message;
    QVERIFY2(m_container->exportTo(path("chart.png"), &message), qPrintable(message));
    QImage image(path("chart.png"));
    QCOMPARE(image.size(), m_container->surface()->size());
    for (int column = 0; column < Columns; ++column) {
        for (int row = 0; row < Rows; ++row) {
            const QPoint at = cellPoint(column, row).toPoint();
            // The undefined cell must show the surface's white background; every other cell must
            // match exactly in a PNG.
            const QColor expected = QPoint(column, row) == UndefinedCell ? QColor(Qt::white) : cellColour(column, row);
            QCOMPARE(image.pixelColor(at), expected);
        }
    }
}

void tst_PaintingSurfaceContainer::svgRendersLikeTheScreen()
{
    QString message;
    QVERIFY2(m_container->exportTo(path("chart.png"), &message), qPrintable(message));
    QVERIFY2(m_container->exportTo(path("chart.svg"), &message), qPrintable(message));
    QSvgRenderer renderer(path("chart.svg"));
    QVERIFY(renderer.isValid());
    QCOMPARE(renderer.defaultSize(), m_container->surface()->size());

    // The image is filled white to match the surface's background before the SVG is drawn over it.
    QImage svg(renderer.defaultSize(), QImage::Format_RGB32);
    svg.fill(Qt::white);
    {
        QPainter painter(&svg);
        // SmoothPixmapTransform is not set, unlike on the surface.
        painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
        renderer.render(&painter);
    }
    const QImage png(path("chart.png"));
    // Text, antialiased edges and the screen's whole-pixel cell edges may differ by a little;
    // the picture may not.
    int differing = 0;
    maxChannelDifference(png, svg, &differing);
    // Fewer than one pixel in fifty may differ by more than 32 in a channel; a 600 x 400 surface
    // would allow 4800.
    QVERIFY2(differing < png.width() * png.height() / 50, qPrintable(QString::number(differing) + " pixels differ"));
    for (int column = 0; column < Columns; ++column) {
        for (int row = 0; row < Rows; ++row) {
            if (QPoint(column, row) != UndefinedCell)
                QCOMPARE(svg.pixelColor(cellPoint(column, row).toPoint()), cellColour(column, row));
        }
    }
}

void tst_PaintingSurfaceContainer::pdfShowsContainerFillingThePage()
{
    QString message;
    QVERIFY2(m_container->exportTo(path("chart.pdf"), &message), qPrintable(message));
    // 50 dots per inch: an A4 landscape page of about 585 x 413 pixels.
    QProcess pdftoppm;
    // pdftoppm must be on the PATH. With -singlefile it writes page.png without a page-number
    // suffix.
    pdftoppm.start("pdftoppm", {"-png", "-r", "50", "-singlefile", path("chart.pdf"), path("page")});
    QVERIFY(pdftoppm.waitForFinished(60000));
    QCOMPARE(pdftoppm.exitCode(), 0);
    const QImage page(path("page.png"));
    QVERIFY(!page.isNull());
    QVERIFY(page.width() > page.height());

    // The container fills the page as far as its aspect ratio allows, centred, and matches its
    // own picture, tool bar included.
    const QImage screen = m_container->grab().toImage();
    // The scale that fits the grabbed container into the page while keeping its aspect ratio.
    const double scale = std::min(double(page.width()) / screen.width(), double(page.height()) / screen.height());
    const QSize size = (QSizeF(screen.size()) * scale).toSize();
    // The fit must be limited by width, with the container spanning at least 90% of the page.
    QVERIFY(size.width() > page.width() * 0.9);
    // The part of the page where the centred container should appear.
    const QImage shown = page.copy(
        QRect(QPoint((page.width() - size.width()) / 2, (page.height() - size.height()) / 2), size));
    const QImage expected = screen.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    int differing = 0;
    maxChannelDifference(shown, expected, &differing);
    // Up to one pixel in twenty may differ by more than 32; PDF rasterising and smooth scaling
    // blur more than the SVG comparison does.
    QVERIFY2(differing < shown.width() * shown.height() / 20,
             qPrintable(QString::number(differing) + " pixels differ"));

    // The tool bar is there: its band is not the surface's white.
    const int toolBarHeight = qRound(m_container->toolBar()->height() * scale);
    const QImage band = shown.copy(0, 0, shown.width(), toolBarHeight);
    int white = 0;
    for (int y = 0; y < band.height(); ++y)
        for (int x = 0; x < band.width(); ++x)
            white += band.pixelColor(x, y) == QColor(Qt::white);
    // Less than half the band may be pure white, or the tool bar would be missing from the export.
    QVERIFY(white < band.width() * band.height() / 2);
}

void tst_PaintingSurfaceContainer::fillLargeMap(int size)
{
    // Clearing first so no cell of the old 4 x 3 map survives under the new grid.
    m_map->clearData();
    m_map->setRange(0, size - 1, 0, size - 1);
    m_map->setGridSize(size, size);
    // Sets size x size cells; 700 gives 490,000 calls.
    for (int column = 0; column < size; ++column) {
        for (int row = 0; row < size; ++row)
            m_map->setCell(column, row, MapPoint{double(column), double(row), 0.0, largeMapColour(column, row)});
    }
}

tst_PaintingSurfaceContainer::Raster tst_PaintingSurfaceContainer::rasterise(const QString& fileName,
                                                                             const QRectF& region, double zoom)
{
    Raster raster;
    if (fileName.endsWith(".svg")) {
        // Rendering the pixelated copy makes Qt show each embedded pixel as a sharp square, like a
        // viewer that honours the marking.
        QSvgRenderer renderer(pixelatedCopy(fileName));
        // The view box picks the region in surface pixels, and the image is sized so that one
        // surface pixel becomes zoom raster pixels.
        renderer.setViewBox(region);
        raster.image = QImage((region.size() * zoom).toSize(), QImage::Format_RGB32);
        raster.image.fill(Qt::white);
        QPainter painter(&raster.image);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter);
        // Maps surface points relative to the region's corner, scaled by zoom.
        raster.toPixel = [=](const QPointF& point) { return ((point - region.topLeft()) * zoom).toPoint(); };
        return raster;
    }
    // The page holds the container scaled to fit and centred, in units of the screen's pixels.
    const int dpi = m_container->logicalDpiX();
    // The full A4 landscape page, without margins, in pixels at the container's dpi.
    const QSizeF page =
        QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF()).fullRectPixels(dpi).size();
    const QSizeF own(m_container->size());
    // The same fit-and-centre as pdfShowsContainerFillingThePage, but computed for the container's
    // own size.
    const double scale = std::min(page.width() / own.width(), page.height() / own.height());
    const QPointF offset((page.width() - own.width() * scale) / 2, (page.height() - own.height() * scale) / 2);
    // Surface points are offset by the surface's position inside the container, below the tool
    // bar.
    const QPointF surfaceAt = m_container->surface()->geometry().topLeft();
    // Makes one surface pixel zoom raster pixels. For example, dpi 96, scale 1.5 and zoom 4 give
    // resolution 256, and 1.5 × 256 / 96 = 4.
    const double resolution = zoom * dpi / scale;
    const auto toPage = [=](const QPointF& point) {
        return (offset + (surfaceAt + point) * scale) * (resolution / dpi);
    };
    // Top-left of the crop, in pixels of the page rendered at that resolution.
    const QPoint corner = toPage(region.topLeft()).toPoint();
    const QSize size = (region.size() * zoom).toSize();
    QProcess pdftoppm;
    // The -x, -y, -W and -H options crop the rendered page to the region, so huge pages are never
    // rendered whole.
    pdftoppm.start("pdftoppm",
                   {"-png", "-singlefile", "-r", QString::number(resolution), "-x", QString::number(corner.x()), "-y",
                    QString::number(corner.y()), "-W", QString::number(size.width()), "-H",
                    QString::number(size.height()), fileName, path("raster")});
    // On failure the image stays null; callers check it with QVERIFY.
    if (!pdftoppm.waitForFinished(120000) || pdftoppm.exitCode() != 0)
        return raster;
    raster.image = QImage(path("raster.png"));
    // Raster pixels are page pixels minus the crop's corner.
    raster.toPixel = [=](const QPointF& point) { return toPage(point).toPoint() - corner; };
    return raster;
}

void tst_PaintingSurfaceContainer::vectorExportsKeepCellEdgesSharp_data()
{
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<int>("mapSize");
    QTest::addColumn<double>("visibleFrom"); // both axes, in grid units; NaN: autoscaled
    QTest::addColumn<bool>("embedsBitmap");
    // NaN marks rows that keep the autoscaled range; it is tested with isnan, since NaN never
    // compares equal.
    const double all = std::nan("");
    for (const QString suffix : {"svg", "pdf"}) {
        // Both carry the cells as one image at any size, so their edges are read as a bitmap's.
        QTest::addRow("%s, few cells", qPrintable(suffix)) << suffix << 0 << all << true;
        QTest::addRow("%s, many cells", qPrintable(suffix)) << suffix << 700 << all << true;
        // With 700 cells the axes become 50.3..648.7, so the plotting area cuts the border cells
        // partway.
        QTest::addRow("%s, cells cut by the plotting area", qPrintable(suffix)) << suffix << 700 << 50.3 << true;
    }
}

void tst_PaintingSurfaceContainer::vectorExportsKeepCellEdgesSharp()
{
    QFETCH(QString, suffix);
    QFETCH(int, mapSize);
    QFETCH(double, visibleFrom);
    QFETCH(bool, embedsBitmap);
    ChartXY* chart = m_container->chart();
    const auto colourOf = [mapSize](int column, int row) {
        return mapSize == 0 ? cellColour(column, row) : largeMapColour(column, row);
    };
    if (mapSize > 0) {
        fillLargeMap(mapSize);
        chart->autoscale();
    }
    if (!std::isnan(visibleFrom)) {
        // For 700 cells: 699 - 50.3 = 648.7, a range symmetric to the lower end.
        const double to = mapSize - 1 - visibleFrom;
        chart->axis(Axis::BOTTOM)->axis()->setRange(visibleFrom, to);
        chart->axis(Axis::LEFT)->axis()->setRange(visibleFrom, to);
    }
    const QString fileName = path("chart." + suffix);
    QString message;
    QVERIFY2(m_container->exportTo(fileName, &message), qPrintable(message));
    QFile file(fileName);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray content = file.readAll();
    if (suffix == "svg") {
        // With an embedded bitmap the SVG must mark it for unsmoothed enlargement.
        QCOMPARE(content.contains("<image"), embedsBitmap);
        if (embedsBitmap)
            QVERIFY(content.contains("image-rendering=\"optimizeSpeed\""));
        // A 700 x 700 map must still fit in under 50 MiB of SVG.
        QVERIFY(content.size() < 50 * 1024 * 1024);
    }

    // A cell at least 16 pixels wide in the picture, and at least four times the screen's.
    const double cellPixels = cellPoint(1, 0).x() - cellPoint(0, 0).x();
    // For the 4 x 3 map cells are wide and zoom stays 4; a cell 0.7 pixels wide gives 16 / 0.7 ≈
    // 22.9.
    const double zoom = std::max(4.0, 16.0 / cellPixels);
    // Around the edges between a cell, its right and its upper neighbour (y grows upwards),
    // the colours are the cells' own, not a blend: rectangles are sharp up to the edge; an
    // SVG's bitmap is marked to be enlarged without smoothing, a PDF's is enlarged beforehand,
    // so that a smoothing viewer blends no more than a sliver on either side.
    const int column = mapSize == 0 ? 1 : mapSize / 2;
    const int row = column == 1 ? 0 : column;
    // The two corners swap vertically because y grows upwards on the chart and downwards in the
    // scene, so the rectangle is normalised.
    const QRectF region = QRectF(cellPoint(column - 0.5, row + 1.5), cellPoint(column + 1.5, row - 0.5)).normalized();
    const Raster raster = rasterise(fileName, region, zoom);
    QVERIFY(!raster.image.isNull());
    const auto colourAt = [&](double x, double y) { return raster.image.pixelColor(raster.toPixel(cellPoint(x, y))); };
    // Bitmap edges are probed farther from the edge, 0.35 of a cell, leaving room for the sliver a
    // smoothing viewer may blend.
    const double off = embedsBitmap ? 0.35 : 0.1; // from the edge, in cells
    // A blend with the neighbour would differ by far more than the one unit a PDF image's colour
    // conversion may round by.
    const auto same = [](const QColor& a, const QColor& b) {
        return std::abs(a.red() - b.red()) <= 2 && std::abs(a.green() - b.green()) <= 2
               && std::abs(a.blue() - b.blue()) <= 2;
    };
    // Left of the right edge the cell's own colour, right of it the neighbour's; then the same
    // across the upper edge.
    QVERIFY(same(colourAt(column + 0.5 - off, row), colourOf(column, row)));
    QVERIFY(same(colourAt(column + 0.5 + off, row), colourOf(column + 1, row)));
    QVERIFY(same(colourAt(column, row + 0.5 - off), colourOf(column, row)));
    QVERIFY(same(colourAt(column, row + 0.5 + off), colourOf(column, row + 1)));

    if (!std::isnan(visibleFrom)) {
        // The cell cut by the plotting area's lower left corner shows its visible sliver and
        // stops at the corner: the file's viewers may know nothing of clipping.
        const int cut = int(std::round(visibleFrom));
        // The plotting area's lower-left corner in scene coordinates.
        const QPointF corner = chart->viewport()->mapToScene(chart->viewport()->rect().bottomLeft());
        // A 12 x 12 surface-pixel window centred on the corner.
        const QRectF around(corner - QPointF(6, 6), QSizeF(12, 12));
        const Raster cornerRaster = rasterise(fileName, around, zoom);
        QVERIFY(!cornerRaster.image.isNull());
        // Midway between the axis minimum and the cell's upper edge: (50 + 0.5 + 50.3) / 2 = 50.4.
        const double inside = (cut + 0.5 + visibleFrom) / 2;
        QCOMPARE(cornerRaster.image.pixelColor(cornerRaster.toPixel(cellPoint(inside, inside))), colourOf(cut, cut));
        // Three pixels left of and below the corner lies outside the plotting area, which must
        // stay white.
        QCOMPARE(cornerRaster.image.pixelColor(cornerRaster.toPixel(corner + QPointF(-3, 3))), QColor(Qt::white));
    }
}

void tst_PaintingSurfaceContainer::smoothRasterStaysSmoothInSvg()
{
    // The user asked for blended cells: the bitmap goes in as it is and unmarked.
    m_map->setSmooth(true);
    QVERIFY(m_container->exportTo(path("chart.svg")));
    QFile file(path("chart.svg"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray content = file.readAll();
    QVERIFY(content.contains("<image"));
    QVERIFY(!content.contains("image-rendering"));
}

void tst_PaintingSurfaceContainer::exportOfContainerNeverShown()
{
    // A headless render: the container is made, filled and exported without an event loop.
    PaintingSurfaceContainer hidden;
    hidden.resize(500, 400);
    PlotMap* map = hidden.chart()->addPlotMap(Axis::LEFT, Axis::BOTTOM);
    // Range 0..1 by 0..0 with a 2 x 1 grid puts the two cell centres at x = 0 and x = 1.
    map->setRange(0, 1, 0, 0);
    map->setGridSize(2, 1);
    QVERIFY(map->setCell(0, 0, MapPoint{0, 0, 0, cellColour(0, 0)}));
    QVERIFY(map->setCell(1, 0, MapPoint{1, 0, 1, cellColour(1, 0)}));
    hidden.chart()->autoscale();
    for (Charts::Plot* plot : hidden.chart()->plots())
        plot->setVisible(plot->plotType() != Charts::Plot::GRID);

    QString message;
    QVERIFY2(hidden.exportTo(path("hidden.png"), &message), qPrintable(message));
    // Exporting must not show the container.
    QVERIFY(!hidden.isVisible());
    const QImage image(path("hidden.png"));
    QCOMPARE(image.size(), hidden.surface()->size());
    // The export itself must size the scene and lay out the chart from the surface's size.
    QCOMPARE(hidden.scene()->sceneRect(), QRectF(QPointF(0, 0), QSizeF(image.size())));
    ChartXY* chart = hidden.chart();
    QCOMPARE(chart->geometry(), hidden.scene()->sceneRect());
    const AxisMapping x(*chart->existingAxis(Axis::BOTTOM)->axis());
    const AxisMapping y(*chart->existingAxis(Axis::LEFT)->axis());
    for (int column = 0; column < 2; ++column) {
        const QPoint at = chart->viewport()->mapToScene(QPointF(x.toPixel(column), y.toPixel(0))).toPoint();
        QCOMPARE(image.pixelColor(at), cellColour(column, 0));
    }
}

void tst_PaintingSurfaceContainer::suffixPicksBranchIgnoringCase_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("start");
    // Mixed-case suffixes must still pick the matching writer, which the file's first bytes
    // reveal; a PNG starts with the byte 0x89 followed by "PNG".
    QTest::newRow(".SVG") << "chart.SVG" << QByteArray("<?xml");
    QTest::newRow(".Pdf") << "chart.Pdf" << QByteArray("%PDF");
    QTest::newRow(".PNG") << "chart.PNG" << QByteArray("\x89PNG");
    QTest::newRow(".bmp") << "chart.bmp" << QByteArray("BM");
}

void tst_PaintingSurfaceContainer::suffixPicksBranchIgnoringCase()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, start);
    QString message;
    QVERIFY2(m_container->exportTo(path(name), &message), qPrintable(message));
    QFile file(path(name));
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Only the signature's length is read.
    QCOMPARE(file.read(start.size()), start);
}

void tst_PaintingSurfaceContainer::unwritableNameFailsAndLeavesNoFile_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("nameIsFolder");
    for (const QString suffix : {"png", "svg", "pdf"}) {
        // A name under a folder that does not exist, and a name that already is a folder.
        QTest::addRow("%s in a missing folder", qPrintable(suffix)) << "missing/chart." + suffix << false;
        QTest::addRow("%s named like a folder", qPrintable(suffix)) << "chart." + suffix << true;
    }
}

void tst_PaintingSurfaceContainer::unwritableNameFailsAndLeavesNoFile()
{
    QFETCH(QString, name);
    QFETCH(bool, nameIsFolder);
    const QString fileName = path(name);
    // Creating a folder under the target name makes writing the file impossible.
    if (nameIsFolder)
        QVERIFY(QDir(m_dir->path()).mkdir(name));
    const QDir dir(m_dir->path());
    // Snapshot of the folder, to prove the failed export leaves no entry behind.
    const QStringList before = dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    QString message;
    QVERIFY(!m_container->exportTo(fileName, &message));
    // The message must name the file that could not be written.
    QVERIFY2(message.contains(fileName), qPrintable(message));
    QCOMPARE(QFileInfo(fileName).isDir(), nameIsFolder);
    // Nothing written, not even a temporary file beside the name.
    QCOMPARE(dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
}

void tst_PaintingSurfaceContainer::saveWithoutSuffixShowsExactMessage()
{
    // A name without a suffix, which the save must refuse.
    const QString fileName = path("chart");
    QString filter;
    // The provider gets the parent, the offered filter and a pointer to the selected filter; its
    // returned name is what gets saved, and an empty name cancels.
    m_container->setFileNameProvider([&](QWidget* parent, const QString& offered, QString*) {
        // QCOMPARE returns from the enclosing function on failure, and the provider must return a
        // QString, so the check runs inside its own void lambda.
        [&] { QCOMPARE(parent, static_cast<QWidget*>(m_container)); }();
        filter = offered;
        return fileName;
    });
    ModalCloser closer;
    // Armed before the trigger, so its timer fires inside the error box's modal loop.
    closer.arm();
    // The save logs the filter at debug level; ignoreMessage also makes the test fail if no such
    // line appears.
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("Scalable Vector Graphics"));
    m_container->toolBarActions().at(8)->trigger();

    QCOMPARE(filter, PaintingSurfaceContainer::imageFileFilter());
    QCOMPARE(closer.title, QString("Error"));
    QCOMPARE(closer.text, "Error while saving bitmap image into " + fileName + ". Didn't you forget file extension?");
    // A refused name must leave the folder without files.
    QVERIFY(QDir(m_dir->path()).entryList(QDir::Files).isEmpty());
    QVERIFY(!busyDialogLeft());
}

void tst_PaintingSurfaceContainer::saveCancelledWritesNothing()
{
    int asked = 0;
    m_container->setFileNameProvider([&](QWidget*, const QString&, QString*) {
        ++asked;
        // An empty name is a cancelled dialog.
        return QString();
    });
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("Portable Document Format"));
    m_container->toolBarActions().at(8)->trigger();
    QCOMPARE(asked, 1);
    QVERIFY(QDir(m_dir->path()).entryList(QDir::Files).isEmpty());
    // Cancelling must open no message or busy dialog.
    QCOMPARE(QApplication::activeModalWidget(), static_cast<QWidget*>(nullptr));
}

void tst_PaintingSurfaceContainer::saveWritesWhatExportWrites()
{
    // For each format, the Save action and exportTo must produce byte-identical files, so SVG
    // output must not vary between two writes.
    for (const QString suffix : {"png", "svg"}) {
        const QString saved = path("saved." + suffix);
        // The lambda captures saved by reference; it is used during the trigger, while this
        // iteration's string still exists.
        m_container->setFileNameProvider([&](QWidget*, const QString&, QString*) { return saved; });
        // Each save logs once, so the expectation is renewed on every pass.
        QTest::ignoreMessage(QtDebugMsg, QRegularExpression("Scalable Vector Graphics"));
        m_container->toolBarActions().at(8)->trigger();
        const QString exported = path("exported." + suffix);
        QVERIFY(m_container->exportTo(exported));
        QFile a(saved);
        QFile b(exported);
        QVERIFY(a.open(QIODevice::ReadOnly));
        QVERIFY(b.open(QIODevice::ReadOnly));
        QCOMPARE(a.readAll(), b.readAll());
    }
    QVERIFY(!busyDialogLeft());
}

void tst_PaintingSurfaceContainer::savePreferringASuffix_data()
{
    QTest::addColumn<QString>("preferred");
    // Empty means the provider leaves the selected filter as offered.
    QTest::addColumn<QString>("chosenFilter"); // empty: the one offered
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("offered");
    QTest::addColumn<QString>("written");
    // Without a typed suffix, the preferred format's pattern is offered first and its suffix
    // added.
    QTest::newRow("PNG first, no suffix typed") << "png" << QString() << "map"
                                                << "(*.png)"
                                                << "map.png";
    // A filter chosen in the dialog wins over the preferred suffix when the name has none.
    QTest::newRow("PDF chosen, no suffix typed") << "png"
                                                 << "Portable Document Format (*.pdf)"
                                                 << "map"
                                                 << "(*.png)"
                                                 << "map.pdf";
    // A suffix the user typed is kept, whatever was offered.
    QTest::newRow("a typed suffix stays") << "png" << QString() << "map.svg"
                                          << "(*.png)"
                                          << "map.svg";
    QTest::newRow("SVG preferred") << "svg" << QString() << "map"
                                   << "Scalable Vector Graphics (*.svg)"
                                   << "map.svg";
}

void tst_PaintingSurfaceContainer::savePreferringASuffix()
{
    QFETCH(QString, preferred);
    QFETCH(QString, chosenFilter);
    QFETCH(QString, typed);
    QFETCH(QString, offered);
    QFETCH(QString, written);
    // As a host sets it, through the meta-object.
    QVERIFY(m_container->setProperty("preferredImageSuffix", preferred));
    QString started;
    m_container->setFileNameProvider([&](QWidget*, const QString&, QString* selected) {
        // Records the filter pre-selected when the dialog opens.
        started = *selected;
        if (!chosenFilter.isEmpty())
            *selected = chosenFilter;
        return path(typed);
    });
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("Scalable Vector Graphics"));
    // The save also logs the chosen filter at debug level.
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("chosen filter"));
    m_container->toolBarActions().at(8)->trigger();
    QCOMPARE(started, offered);
    // Exactly one file, under the expected name, and not empty.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList{written});
    QVERIFY(QFileInfo(path(written)).size() > 0);
    QVERIFY(!busyDialogLeft());
}

void tst_PaintingSurfaceContainer::appearanceKeptAndHostileValuesPassedOver()
{
    ChartXY* chart = m_container->chart();
    chart->setTitle("Title");
    const QVariantMap before = m_container->chartAppearance();
    // The chart's plots appear as layers: the map and its hidden grid.
    QCOMPARE(before.value("layers").toList().size(), 2); // the map and its grid

    // Values of the wrong kind, and a layer the chart does not have, change nothing.
    m_container->setChartAppearance({{"titleFont", "Serif"},
                                     {"cursorInfo", "no"},
                                     {"layers", QVariantList{QVariantMap{{"name", "absent"}, {"visible", false}}}},
                                     {"xLabelFont", QVariant()}});
    QCOMPARE(m_container->chartAppearance(), before);

    // A kept appearance comes back whole: fonts, switch, the layers' order, visibility, colour.
    QVariantMap changed = before;
    // Starting from the chart's own title font keeps everything but the point size.
    QFont title = chart->titleFont();
    title.setPointSize(9);
    changed.insert("titleFont", title);
    changed.insert("cursorInfo", false);
    QVariantList layers = changed.value("layers").toList();
    QVariantMap grid = layers.at(1).toMap();
    grid.insert("visible", false);
    grid.insert("color", QColor(Qt::magenta));
    // The grid is moved in front of the map to check that the layers' order is kept.
    changed.insert("layers", QVariantList{grid, layers.at(0)});
    m_container->setChartAppearance(changed);
    // Reading back must give exactly the map that was applied.
    QCOMPARE(m_container->chartAppearance(), changed);
    // After the reorder, the chart's first plot is expected to have an empty name.
    QCOMPARE(chart->plots().first()->name(), QString());
    QVERIFY(!chart->showCursorInfo());
}

// QTEST_MAIN creates the QApplication that the widgets need and runs the slots. The moc include is
// needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(tst_PaintingSurfaceContainer)
#include "tst_PaintingSurfaceContainer.moc"
