#pragma once

#include "charts/Axis.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariantMap>
#include <QVector>
#include <QWidget>

#include <algorithm>
#include <functional>

class DIContainer;
class QAction;
class QGraphicsScene;
class QMenuBar;
class QPainter;
class QToolBar;

namespace Charts {
class ChartXY;
class PaintingSurface;
} // namespace Charts

// The widget that puts one x-y chart on screen: a painting surface showing a scene that holds
// the chart, under a tool bar that autoscales, zooms, opens the chart settings and saves the
// chart as a bitmap, an SVG file or a PDF page.
//
// Owns (through Qt parenthood) the tool bar, its menu bar and actions, the surface and the
// scene, and through the scene the chart. The dependency injector is not owned.
class PaintingSurfaceContainer : public QWidget
{
    Q_OBJECT
    // Empty by default. A host that sets a suffix ("png") has "Save" start on that format's
    // filter and gives a name typed without a suffix the suffix of the filter chosen.
    Q_PROPERTY(QString preferredImageSuffix READ preferredImageSuffix WRITE setPreferredImageSuffix)
    // 0 by default: a bitmap is the surface's picture pixel for pixel and a PDF an A4 page. A
    // host that sets a resolution (dots per inch) takes the surface's size as the picture's size
    // in pixels at 96 dpi: a bitmap gets that many more pixels, drawn larger (text and lines
    // too), with the resolution written into the file, and a PDF page the picture's size.
    Q_PROPERTY(int exportDotsPerInch READ exportDotsPerInch WRITE setExportDotsPerInch)
    // False by default. When set, exports leave out the white background: what the chart does
    // not draw (margins, empty cells) stays transparent in SVG and PDF files and in bitmaps whose
    // format keeps transparency (PNG, TIFF, WebP); others keep the white background.
    Q_PROPERTY(bool exportTransparent READ exportTransparent WRITE setExportTransparent)
public:
    // Asks for the name of the file to save into; an empty name cancels. `selectedFilter` holds
    // the filter entry to start on (may be empty) and receives the one chosen.
    using FileNameProvider = std::function<QString(QWidget* parent, const QString& filter, QString* selectedFilter)>;

    explicit PaintingSurfaceContainer(QWidget* parent = nullptr);
    ~PaintingSurfaceContainer() override;

    Charts::ChartXY* chart() const { return m_chart; }
    Charts::PaintingSurface* surface() const { return m_surface; }
    QGraphicsScene* scene() const { return m_scene; }
    QToolBar* toolBar() const { return m_toolBar; }
    // The nine tool bar actions, in tool bar order.
    QList<QAction*> toolBarActions() const;
    DIContainer* dependencyInjector() const { return m_dependencyInjector; }

    // Replaces the file dialog of "Save" (tests, or a host with its own dialog). A null provider
    // brings the file dialog back.
    void setFileNameProvider(FileNameProvider provider);

    QString preferredImageSuffix() const { return m_preferredImageSuffix; }
    void setPreferredImageSuffix(const QString& suffix) { m_preferredImageSuffix = suffix; }
    // The resolution the size of the surface is counted in when an export resolution is set.
    static constexpr int ScreenDotsPerInch = 96;
    int exportDotsPerInch() const { return m_exportDotsPerInch; }
    void setExportDotsPerInch(int dotsPerInch) { m_exportDotsPerInch = std::max(0, dotsPerInch); }
    bool exportTransparent() const { return m_exportTransparent; }
    void setExportTransparent(bool transparent) { m_exportTransparent = transparent; }

    // The filter entry of a suffix ("(*.png)", "Portable Document Format (*.pdf)"), or empty.
    static QString filterEntry(const QString& filter, const QString& suffix);
    // The suffix an entry offers ("png" for "(*.png)"), or empty.
    static QString entrySuffix(const QString& entry);

    // Writes the chart into fileName without asking anything: an SVG or PDF file when the name
    // ends with .svg or .pdf (in any case), otherwise a bitmap in the format of the suffix. The
    // file is written beside its final name and moved into place only when complete, so a
    // failure leaves any earlier file of that name as it was. On failure returns false and,
    // when errorMessage is given, the message for the user. Invokable: a host reaches it through
    // the meta-object of the container it finds in the node's window.
    Q_INVOKABLE bool exportTo(const QString& fileName, QString* errorMessage = nullptr);
    // The same with the chart alone on a PDF page, without the tool bar: for hosts that write
    // the chart into a file of their own (a render command), where the tool bar means nothing.
    Q_INVOKABLE bool exportChartTo(const QString& fileName, QString* errorMessage = nullptr);

    // The chart's fonts, cursor information and layers as plain values (see ChartAppearance),
    // for a host that keeps them between runs; invokable, as exportTo is.
    Q_INVOKABLE QVariantMap chartAppearance() const;
    Q_INVOKABLE void setChartAppearance(const QVariantMap& appearance);

    // Whether a bitmap format keeps an alpha channel ("png" does, "jpg" and "bmp" do not).
    static bool keepsTransparency(const QByteArray& format);

    // The file dialog's filter: one entry per bitmap format (no description text), then SVG and
    // PDF.
    static QString imageFileFilter();
    static QString imageFileFilter(const QList<QByteArray>& bitmapFormats);

signals:
    // "Chart settings" was chosen for the chart.
    void chartSettingsRequested(Charts::ChartXY* chart);

public slots:
    // Stored as given: no ownership, no null test.
    void setDependencyInjector(DIContainer* dependencyInjector);
    // The "Chart settings" action: announces the request through chartSettingsRequested, then
    // runs the chart settings dialog modally with this container's dependency injector. Without
    // an icon service in the injector the user gets a message instead.
    void showChartSettings();

private:
    void applyToCharts(const std::function<void(Charts::ChartXY*)>& action);
    void autoscaleCharts(const QVector<Charts::Axis::Position>& sides);
    void zoomCharts(double factor, bool horizontal);
    // "Save": asks for the name, shows the busy dialog while exporting, reports a failure.
    void saveImage();
    // Lays the scene and the chart out for the surface's current size, so that an export of a
    // container that was never shown draws what the screen would.
    void prepareForExport();
    bool writeBitmap(const QString& fileName, QString* errorMessage);
    // The surface drawn into an image at the export resolution, on the export background (white
    // unless transparent and the file's format keeps transparency).
    QImage renderedBitmap(bool transparencyKept);
    bool writeSvg(const QString& fileName, QString* errorMessage);
    bool writePdf(const QString& fileName, QString* errorMessage);
    // The surface's picture (white background and scene) painted into target.
    void renderSurface(QPainter* painter, const QRectF& target);
    // Whether every raster plot of the charts is drawn without smoothing.
    bool rasterCellsAreSharp();

    Charts::PaintingSurface* m_surface;
    Charts::ChartXY* m_chart = nullptr;
    DIContainer* m_dependencyInjector = nullptr; // not owned
    bool m_chartOnly = false;                    // exportChartTo: the PDF page without the tool bar
    QGraphicsScene* m_scene = nullptr;
    QToolBar* m_toolBar = nullptr;
    QMenuBar* m_menuBar = nullptr;
    FileNameProvider m_fileNameProvider;
    QString m_preferredImageSuffix;
    int m_exportDotsPerInch = 0;
    bool m_exportTransparent = false;
};
