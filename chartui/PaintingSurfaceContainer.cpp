#include "chartui/PaintingSurfaceContainer.h"

#include "chartui/ChartAppearance.h"
#include "chartui/ChartSettings.h"
#include "chartui/PaintingSurface.h"

#include "charts/Axis.h"
#include "charts/ChartXY.h"
#include "charts/GraphicsViewport.h"
#include "charts/Plot.h"
#include "charts/PlotMap.h"
#include "plugin/DIContainer.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QDebug>
#include <QFileDialog>
#include <QFileInfo>
#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QImage>
#include <QImageWriter>
#include <QLoggingCategory>
#include <QMenuBar>
#include <QMessageBox>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPixmap>
#include <QProgressDialog>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSvgGenerator>
#include <QToolBar>
#include <QVBoxLayout>

#include <memory>

using Charts::Axis;
using Charts::ChartXY;

Q_LOGGING_CATEGORY(lcImageExport, "mapping.chart.export", QtInfoMsg)

namespace {

const QVector<Axis::Position> XSides{Axis::BOTTOM, Axis::TOP};
const QVector<Axis::Position> YSides{Axis::LEFT, Axis::RIGHT};

QString bitmapError(const QString& fileName)
{
    return QStringLiteral("Error while saving bitmap image into ") + fileName
           + QStringLiteral(". Didn't you forget file extension?");
}

QString vectorError(const QString& kind, const QString& fileName, const QString& reason)
{
    return QStringLiteral("Error while saving %1 into %2: %3").arg(kind, fileName, reason);
}

// Viewers smooth embedded bitmaps when they scale them; these marks ask them not to (the
// attribute for SVG 1.1 viewers, the style for browsers).
QByteArray markImagesUnsmoothed(QByteArray svg)
{
    return svg.replace("<image ", "<image image-rendering=\"optimizeSpeed\" "
                                  "style=\"image-rendering:pixelated\" ");
}

// The generator gives the document's size in millimetres, which readers turn back into pixels at
// resolutions of their own; the size in pixels keeps the picture as large as the surface.
QByteArray setSizeInPixels(QByteArray svg, const QSize& size)
{
    static const QRegularExpression millimetres(QStringLiteral("width=\"[0-9.]+mm\" height=\"[0-9.]+mm\""));
    const int head = svg.indexOf("<svg");
    const int headEnd = svg.indexOf('>', head);
    if (head < 0 || headEnd < 0)
        return svg;
    const QString header = QString::fromUtf8(svg.mid(head, headEnd - head));
    const QRegularExpressionMatch match = millimetres.match(header);
    if (!match.hasMatch())
        return svg;
    const QByteArray pixels =
        QStringLiteral("width=\"%1\" height=\"%2\"").arg(size.width()).arg(size.height()).toUtf8();
    return svg.replace(head + match.capturedStart(), match.capturedLength(), pixels);
}

QString defaultFileName(QWidget* parent, const QString& filter, QString* selectedFilter)
{
    // Without a filter to start on, no selected-filter output: the dialog's own default.
    if (selectedFilter->isEmpty())
        return QFileDialog::getSaveFileName(parent, QStringLiteral("Select image file"), QString(), filter);
    return QFileDialog::getSaveFileName(parent, QStringLiteral("Select image file"), QString(), filter, selectedFilter);
}

} // namespace

PaintingSurfaceContainer::PaintingSurfaceContainer(QWidget* parent)
    : QWidget(parent)
    , m_surface(new Charts::PaintingSurface(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_toolBar = new QToolBar(this);
    m_menuBar = new QMenuBar(m_toolBar);
    // A desktop's global menu would otherwise take the entries out of the tool bar.
    m_menuBar->setNativeMenuBar(false);
    m_toolBar->addWidget(m_menuBar);
    layout->setMenuBar(m_toolBar);
    layout->addWidget(m_surface);

    const auto addAction = [this](const char* text, const std::function<void()>& handler) {
        auto* action = new QAction(QString::fromLatin1(text), this);
        connect(action, &QAction::triggered, this, handler);
        m_menuBar->addAction(action);
    };
    addAction("Autoscale", [this] { autoscaleCharts(ChartXY::allPositions()); });
    addAction("Autoscale X", [this] { autoscaleCharts(XSides); });
    addAction("Autoscale Y", [this] { autoscaleCharts(YSides); });
    addAction("X+", [this] { zoomCharts(0.8, true); });
    addAction("X-", [this] { zoomCharts(1.2, true); });
    addAction("Y+", [this] { zoomCharts(0.8, false); });
    addAction("Y-", [this] { zoomCharts(1.2, false); });
    addAction("Chart settings", [this] { showChartSettings(); });
    addAction("Save", [this] { saveImage(); });

    m_scene = new QGraphicsScene(this);
    m_surface->setScene(m_scene);
    m_scene->setSceneRect(QRectF(m_surface->geometry()));

    m_chart = new ChartXY(m_scene, nullptr);
    // The chart may have put itself into the scene already; adding it twice only warns.
    if (m_chart->scene() != m_scene)
        m_scene->addItem(m_chart);

    m_dependencyInjector = defaultContainer();

    // For queued connections and signal spies on chartSettingsRequested.
    qRegisterMetaType<ChartXY*>();
}

PaintingSurfaceContainer::~PaintingSurfaceContainer() = default;

QList<QAction*> PaintingSurfaceContainer::toolBarActions() const
{
    return m_menuBar->actions();
}

void PaintingSurfaceContainer::setDependencyInjector(DIContainer* dependencyInjector)
{
    m_dependencyInjector = dependencyInjector;
}

QVariantMap PaintingSurfaceContainer::chartAppearance() const
{
    return ChartAppearance::of(m_chart);
}

void PaintingSurfaceContainer::setChartAppearance(const QVariantMap& appearance)
{
    ChartAppearance::apply(m_chart, appearance);
}

void PaintingSurfaceContainer::setFileNameProvider(FileNameProvider provider)
{
    m_fileNameProvider = std::move(provider);
}

void PaintingSurfaceContainer::showChartSettings()
{
    applyToCharts([this](ChartXY* chart) {
        emit chartSettingsRequested(chart);
        // Reports a missing icon service itself: nothing escapes into the event loop.
        ChartSettings::openFor(chart, m_dependencyInjector, this);
    });
}

void PaintingSurfaceContainer::applyToCharts(const std::function<void(ChartXY*)>& action)
{
    const QList<QGraphicsItem*> items = m_surface->items();
    for (QGraphicsItem* item : items) {
        if (item->type() == ChartXY::Type)
            action(static_cast<ChartXY*>(item));
    }
}

void PaintingSurfaceContainer::autoscaleCharts(const QVector<Axis::Position>& sides)
{
    applyToCharts([&sides](ChartXY* chart) { chart->autoscale(sides); });
}

void PaintingSurfaceContainer::zoomCharts(double factor, bool horizontal)
{
    // About the middle of the plotting area as it is now, in the viewport's coordinates (those
    // of the chart's zoom), so the buttons zoom toward the centre whatever the window's size.
    applyToCharts([factor, horizontal](ChartXY* chart) {
        chart->zoom(factor, chart->viewport()->rect().center(), horizontal ? XSides : YSides);
    });
}

QString PaintingSurfaceContainer::imageFileFilter()
{
    return imageFileFilter(QImageWriter::supportedImageFormats());
}

QString PaintingSurfaceContainer::imageFileFilter(const QList<QByteArray>& bitmapFormats)
{
    QByteArray filter = "(*.";
    for (int i = 0; i < bitmapFormats.size(); ++i) {
        if (i > 0)
            filter += ");;(*.";
        filter += bitmapFormats.at(i);
    }
    filter += ");;Scalable Vector Graphics (*.svg);;Portable Document Format (*.pdf)";
    return QString::fromLatin1(filter);
}

QString PaintingSurfaceContainer::filterEntry(const QString& filter, const QString& suffix)
{
    if (suffix.isEmpty())
        return QString();
    const QString pattern = QStringLiteral("(*.") + suffix + QLatin1Char(')');
    for (const QString& entry : filter.split(QStringLiteral(";;"))) {
        if (entry.endsWith(pattern, Qt::CaseInsensitive))
            return entry;
    }
    return QString();
}

QString PaintingSurfaceContainer::entrySuffix(const QString& entry)
{
    static const QRegularExpression pattern(QStringLiteral("\\(\\*\\.([A-Za-z0-9]+)\\)$"));
    const QRegularExpressionMatch match = pattern.match(entry);
    return match.hasMatch() ? match.captured(1) : QString();
}

void PaintingSurfaceContainer::saveImage()
{
    const QString filter = imageFileFilter();
    // Qt's debug log, off unless its rules switch the category on (QT_LOGGING_RULES).
    qCDebug(lcImageExport) << filter;
    QString selected = filterEntry(filter, m_preferredImageSuffix);
    QString fileName = m_fileNameProvider ? m_fileNameProvider(this, filter, &selected)
                                          : defaultFileName(this, filter, &selected);
    if (fileName.isEmpty())
        return;
    qCDebug(lcImageExport) << "chosen filter" << selected;
    if (!m_preferredImageSuffix.isEmpty() && QFileInfo(fileName).suffix().isEmpty()) {
        const QString suffix = entrySuffix(selected);
        if (!suffix.isEmpty())
            fileName += QLatin1Char('.') + suffix;
    }

    QString message;
    bool written;
    {
        // Hidden and released when the export ends, whichever way it ends.
        std::unique_ptr<QProgressDialog> progress(new QProgressDialog(QStringLiteral("Exporting..."), QString(), 0, 0));
        progress->setModal(true);
        progress->setValue(0);
        progress->show();
        // Once, so that the dialog shows before the work blocks the event loop.
        QCoreApplication::processEvents();
        written = exportTo(fileName, &message);
        progress->hide();
    }
    if (!written)
        QMessageBox::critical(this, QStringLiteral("Error"), message, QMessageBox::Ok);
}

bool PaintingSurfaceContainer::exportTo(const QString& fileName, QString* errorMessage)
{
    prepareForExport();
    QString message;
    bool written;
    if (fileName.endsWith(QLatin1String(".svg"), Qt::CaseInsensitive))
        written = writeSvg(fileName, &message);
    else if (fileName.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
        written = writePdf(fileName, &message);
    else
        written = writeBitmap(fileName, &message);
    if (!written && errorMessage)
        *errorMessage = message;
    return written;
}

bool PaintingSurfaceContainer::exportChartTo(const QString& fileName, QString* errorMessage)
{
    m_chartOnly = true;
    const bool written = exportTo(fileName, errorMessage);
    m_chartOnly = false;
    return written;
}

void PaintingSurfaceContainer::prepareForExport()
{
    if (QLayout* own = layout())
        own->activate();
    m_surface->resized();
    // The chart lays itself out from its paint; an export may come before any paint.
    applyToCharts([](ChartXY* chart) {
        chart->onResized();
        if (QGraphicsLayout* grid = chart->layout())
            grid->activate();
    });
    // The axes make their ticks while they paint, and the grid is drawn at those ticks: one
    // paint beforehand settles them, as the screen's first paint does.
    const QSize size = m_surface->size();
    if (!size.isEmpty()) {
        QImage scratch(size, QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&scratch);
        m_scene->render(&painter, QRectF(scratch.rect()), m_scene->sceneRect(), Qt::KeepAspectRatio);
    }
}

void PaintingSurfaceContainer::renderSurface(QPainter* painter, const QRectF& target)
{
    if (!m_exportTransparent)
        painter->fillRect(target, m_surface->backgroundBrush());
    m_scene->render(painter, target, m_scene->sceneRect(), Qt::KeepAspectRatio);
}

bool PaintingSurfaceContainer::rasterCellsAreSharp()
{
    bool sharp = true;
    applyToCharts([&sharp](ChartXY* chart) {
        for (const Charts::Plot* plot : chart->plots()) {
            if (plot->plotType() == Charts::Plot::MAP && static_cast<const Charts::PlotMap*>(plot)->smooth())
                sharp = false;
        }
    });
    return sharp;
}

bool PaintingSurfaceContainer::writeBitmap(const QString& fileName, QString* errorMessage)
{
    // The format comes from the suffix, as the image writer would choose it for a file name;
    // the writer is given the format because it writes to the file beside the final one.
    const QByteArray format = QFileInfo(fileName).suffix().toLower().toLatin1();
    if (format.isEmpty() || !QImageWriter::supportedImageFormats().contains(format)) {
        *errorMessage = bitmapError(fileName);
        return false;
    }
    // The surface as the screen shows it, unless the host asked for another resolution or
    // background.
    const QImage image = m_exportDotsPerInch > 0 || m_exportTransparent
                             ? renderedBitmap(keepsTransparency(format))
                             : m_surface->grab(QRect(QPoint(0, 0), QSize(-1, -1))).toImage();
    if (image.isNull()) {
        *errorMessage = bitmapError(fileName);
        return false;
    }
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly)) {
        *errorMessage = bitmapError(fileName);
        return false;
    }
    QImageWriter writer(&file, format);
    writer.setQuality(-1);
    if (!writer.write(image) || !file.commit()) {
        *errorMessage = bitmapError(fileName);
        return false;
    }
    return true;
}

bool PaintingSurfaceContainer::keepsTransparency(const QByteArray& format)
{
    static const QList<QByteArray> withAlpha{"png", "tif", "tiff", "webp", "ico", "cur", "icns"};
    return withAlpha.contains(format.toLower());
}

QImage PaintingSurfaceContainer::renderedBitmap(bool transparencyKept)
{
    const QSize size = m_surface->size();
    const double scale = m_exportDotsPerInch > 0 ? double(m_exportDotsPerInch) / ScreenDotsPerInch : 1.0;
    const QSize pixels(qRound(size.width() * scale), qRound(size.height() * scale));
    if (pixels.isEmpty())
        return QImage();
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) // too large for memory
        return image;
    // A format without an alpha channel would turn a transparent background black.
    image.fill(m_exportTransparent && transparencyKept ? QColor(Qt::transparent) : QColor(Qt::white));
    {
        // The chart keeps the layout it made for the surface; the painter enlarges all of it,
        // so the picture is the screen's at a finer grain.
        QPainter painter(&image);
        painter.scale(double(pixels.width()) / size.width(), double(pixels.height()) / size.height());
        renderSurface(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
    }
    // Only now: fonts given in points are sized by the device's resolution while painting.
    if (m_exportDotsPerInch > 0) {
        const int dotsPerMetre = qRound(m_exportDotsPerInch / 0.0254);
        image.setDotsPerMeterX(dotsPerMetre);
        image.setDotsPerMeterY(dotsPerMetre);
    }
    return image;
}

bool PaintingSurfaceContainer::writeSvg(const QString& fileName, QString* errorMessage)
{
    const QString kind = QStringLiteral("SVG image");
    // The document is made in memory first: the marks for the raster's bitmap go in before it
    // reaches the file.
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QSvgGenerator generator;
        generator.setOutputDevice(&buffer);
        generator.setSize(m_surface->size());
        generator.setViewBox(QRect(QPoint(0, 0), m_surface->size()));
        // Fonts are sized for the device: at the screen's resolution the text keeps the size
        // that the axes laid themselves out for.
        generator.setResolution(m_surface->logicalDpiX());
        QPainter painter;
        if (!painter.begin(&generator)) {
            *errorMessage = vectorError(kind, fileName, QStringLiteral("the drawing could not start"));
            return false;
        }
        renderSurface(&painter, QRectF(QPointF(0, 0), QSizeF(m_surface->size())));
        painter.end();
    }
    QByteArray svg = setSizeInPixels(buffer.buffer(), m_surface->size());
    if (rasterCellsAreSharp())
        svg = markImagesUnsmoothed(std::move(svg));

    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly)) {
        *errorMessage = vectorError(kind, fileName, file.errorString());
        return false;
    }
    if (file.write(svg) != svg.size() || !file.commit()) {
        *errorMessage = vectorError(kind, fileName, file.errorString());
        return false;
    }
    return true;
}

bool PaintingSurfaceContainer::writePdf(const QString& fileName, QString* errorMessage)
{
    const QString kind = QStringLiteral("PDF document");
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly)) {
        *errorMessage = vectorError(kind, fileName, file.errorString());
        return false;
    }
    {
        // An A4 landscape page without margins; with an export resolution, a page of the
        // picture's own size.
        QPdfWriter writer(&file);
        // Fonts are sized for the device; at the screen's resolution the text keeps its size
        // relative to the layout the chart made for the screen. The page stays vector graphics,
        // so the resolution costs no sharpness.
        writer.setResolution(logicalDpiX());
        const QSizeF own(m_chartOnly ? m_surface->size() : size());
        if (m_exportDotsPerInch > 0 && !own.isEmpty()) {
            const QPageSize pageSize(own / ScreenDotsPerInch, QPageSize::Inch, QString(), QPageSize::ExactMatch);
            writer.setPageLayout(QPageLayout(pageSize, QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
        } else {
            writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF(0, 0, 0, 0)));
        }
        QPainter painter;
        if (!painter.begin(&writer)) {
            *errorMessage = vectorError(kind, fileName, QStringLiteral("the page could not start"));
            return false;
        }
        // The container at its pixel size would be a stamp in the page's corner at this
        // resolution: scale it to fill the page, keeping its aspect ratio, and centre it.
        const QSizeF page(writer.width(), writer.height());
        const QRect surfaceRect = m_surface->geometry();
        if (!own.isEmpty()) {
            const double scale = std::min(page.width() / own.width(), page.height() / own.height());
            painter.translate((page.width() - own.width() * scale) / 2, (page.height() - own.height() * scale) / 2);
            painter.scale(scale, scale);
        }
        if (m_chartOnly) {
            renderSurface(&painter, QRectF(QPointF(0, 0), QSizeF(surfaceRect.size())));
        } else {
            // The tool bar and the rest of the container as widgets; the surface is drawn from
            // the scene, so the chart stays vector graphics instead of a picture of the screen.
            render(&painter, QPoint(), QRegion(rect()).subtracted(surfaceRect),
                   QWidget::DrawWindowBackground | QWidget::DrawChildren);
            renderSurface(&painter, QRectF(surfaceRect));
        }
        painter.end();
    }
    if (!file.commit()) {
        *errorMessage = vectorError(kind, fileName, file.errorString());
        return false;
    }
    return true;
}
