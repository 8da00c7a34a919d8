#include "mapping/MappingNode.h"

#include "ui_MappingNode.h"

#include "charts/AxisGraphicsWidget.h"
#include "charts/ChartXY.h"
#include "charts/Legend.h"
#include "charts/PlotMap.h"
#include "data/AlgorithmOperationStopped.h"
#include "data/CommonException.h"
#include "data/ComputationAborted.h"
#include "data/CoordinateExtent.h"
#include "data/MetadataTable.h"
#include "data/MetadataValues.h"
#include "data/Runnable.h"
#include "plugin/DIContainer.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThreadPool>

#include <limits>
#include <new>
#include <optional>
#include <stdexcept>

namespace {

// Rows whose coordinates are checked before a computation starts at once.
constexpr quint64 checkedRows = 1000;
// Rows read under one lock of the table while the raster's extent is found.
constexpr qint64 extentSlice = 1 << 16;

// Integral in the sense of the check: readable as an int and as a double, both the same number.
bool isIntegral(const QVariant& value)
{
    bool intOk = false;
    bool doubleOk = false;
    const int asInt = value.toInt(&intOk);
    const double asDouble = value.toDouble(&doubleOk);
    return intOk && doubleOk && static_cast<double>(asInt) == asDouble;
}

// The number of integer coordinates from lo to hi, computed unsigned: the difference of two
// 64-bit values may not fit a signed one.
quint64 span(qint64 lo, qint64 hi)
{
    const quint64 difference = static_cast<quint64>(hi) - static_cast<quint64>(lo);
    return difference == std::numeric_limits<quint64>::max() ? difference : difference + 1;
}

quint64 saturatingProduct(quint64 a, quint64 b)
{
    if (a != 0 && b > std::numeric_limits<quint64>::max() / a)
        return std::numeric_limits<quint64>::max();
    return a * b;
}

} // namespace

MappingNode::MappingNode()
    : m_form(std::make_unique<Ui::MappingNode>())
    , m_widget(std::make_unique<QWidget>())
{
    m_form->setupUi(m_widget.get());
    connect(this, &nodeweft::Node::dependencyInjectorChanged, m_form->paintingSurfaceContainer,
            &PaintingSurfaceContainer::setDependencyInjector);
    m_chart = m_form->paintingSurfaceContainer->chart();
    m_plot = m_chart->addPlotMap(Charts::Axis::LEFT, Charts::Axis::BOTTOM);
    m_chart->setCursorInfoMap(m_plot);

    connect(m_form->comboBox_xValues, &QComboBox::currentTextChanged, this, &MappingNode::onXAxisChanged);
    connect(m_form->comboBox_yValues, &QComboBox::currentTextChanged, this, &MappingNode::onYAxisChanged);
    connect(m_form->comboBox_zValues, &QComboBox::currentTextChanged, this, &MappingNode::onZAxisChanged);
    connect(m_form->spinBox_xScale, qOverload<double>(&QDoubleSpinBox::valueChanged), this,
            &MappingNode::onXScaleChanged);
    connect(m_form->spinBox_yScale, qOverload<double>(&QDoubleSpinBox::valueChanged), this,
            &MappingNode::onYScaleChanged);
    connect(m_form->checkBox_smooth, &QCheckBox::clicked, this, &MappingNode::onSmoothChanged);
    connect(m_form->lineEdit_title, &QLineEdit::textEdited, this, &MappingNode::onTitleEdited);
    // Automatic: the mapper reports from a pool thread, so this is queued to the node's thread.
    connect(&m_mapper, &AlgorithmOperation::progressChanged, this, &MappingNode::setComputationProgress);
    connect(this, &MappingNode::fillingCompleted, this, &MappingNode::onFillingCompleted, Qt::QueuedConnection);
    connect(this, &nodeweft::Node::progressChanged, this, &MappingNode::onProgressChanged, Qt::QueuedConnection);
    // First: what the button computes was confirmed by the user.
    connect(m_form->button_compute, &QPushButton::clicked, this, [this] { m_confirmed = true; });
    connect(m_form->button_compute, &QPushButton::clicked, this, &MappingNode::redraw);
    connect(m_form->button_compute, &QPushButton::clicked, this, &MappingNode::hideConfirmation);

    // Runs inside the mapper's start(), on the task's thread, once its running flag is set: a
    // run that became stale between its task's check and this point is stopped here.
    connect(
        &m_mapper, &AlgorithmOperation::started, this,
        [this] {
            std::lock_guard<std::mutex> lock(m_generationMutex);
            if (m_taskGeneration != m_generation.load())
                m_mapper.stop();
        },
        Qt::DirectConnection);

    m_form->label_warning->hide();
    m_form->button_compute->hide();
}

MappingNode::~MappingNode()
{
    supersedeComputations();
    std::unique_lock<std::mutex> lock(m_liveTasksMutex);
    m_liveTasksDone.wait(lock, [this] { return m_liveTasks == 0; });
}

QVector<NodeDescription> MappingNode::descriptions()
{
    NodeDescription description;
    description.inputs.append(QLatin1Char('1')
                              + QString::fromLatin1(QMetaObject::normalizedSignature("input(Matrix)")));
    description.inputInfo.insert(
        QStringLiteral("input"),
        portInfo(QStringLiteral("Input dataset"),
                 QStringLiteral("Dataset which metadata will be used as x, y, and fill coordinates.")));
    description.properties = {
        shownProperty(QStringLiteral("title"), QStringLiteral("Title"), m_title, QString()),
        hiddenProperty(QStringLiteral("xAxis"), m_xAxis),
        hiddenProperty(QStringLiteral("yAxis"), m_yAxis),
        hiddenProperty(QStringLiteral("zAxis"), m_zAxis),
        hiddenProperty(QStringLiteral("xScale"), QString::number(m_xScale, 'g', 6)),
        hiddenProperty(QStringLiteral("yScale"), QString::number(m_yScale, 'g', 6)),
        hiddenProperty(QStringLiteral("smooth"), m_plot->smooth() ? QStringLiteral("true") : QStringLiteral("false")),
    };
    return {description};
}

void MappingNode::valueChanged(QString key, QVariant value)
{
    QVariant previous;
    if (key == QLatin1String("title")) {
        previous = m_title;
        m_title = value.toString();
        m_widget->setWindowTitle(m_title);
        m_chart->setTitle(m_title);
        m_form->lineEdit_title->setText(m_title);
    } else if (key == QLatin1String("xAxis")) {
        previous = m_xAxis;
        m_xAxis = value.toString();
    } else if (key == QLatin1String("yAxis")) {
        previous = m_yAxis;
        m_yAxis = value.toString();
    } else if (key == QLatin1String("zAxis")) {
        previous = m_zAxis;
        m_zAxis = value.toString();
    } else if (key == QLatin1String("smooth")) {
        previous = m_plot->smooth();
        const bool smooth = value.toBool();
        if (smooth != m_plot->smooth()) {
            m_plot->setSmooth(smooth);
            emit m_plot->redrawRequest();
        }
    } else if (key == QLatin1String("xScale") || key == QLatin1String("yScale")) {
        const bool isX = key == QLatin1String("xScale");
        double& field = isX ? m_xScale : m_yScale;
        previous = field;
        field = value.toDouble();
        // Shown, so the form never contradicts the configuration; applied at the next computation.
        QDoubleSpinBox* box = isX ? m_form->spinBox_xScale : m_form->spinBox_yScale;
        const QSignalBlocker blocker(box);
        box->setValue(field);
    } else {
        return;
    }
    if (!previous.isNull() && emitValueChanges())
        emit valuesChanged(key, previous, value);
}

void MappingNode::setComputationProgress(double p)
{
    CommonNode::setComputationProgress(p);
}

void MappingNode::input(Matrix m)
{
    if (m != m_dataset) {
        m_dataset = m;
        emit configurationChanged();
    }
    if (!m_dataset.isNull())
        runProcedure();
}

void MappingNode::runProcedure()
{
    if (m_dataset.isNull())
        return;
    runAbortable([this] {
        if (!processEvents(true))
            return;
        const Matrix dataset = m_dataset;
        m_widget->setWindowTitle(m_title);
        fillComboBox(m_form->comboBox_xValues, dataset, {});
        fillComboBox(m_form->comboBox_yValues, dataset, {});
        fillComboBox(m_form->comboBox_zValues, dataset, {});
        {
            const QSignalBlocker blockX(m_form->comboBox_xValues);
            const QSignalBlocker blockY(m_form->comboBox_yValues);
            const QSignalBlocker blockZ(m_form->comboBox_zValues);
            const QSignalBlocker blockSmooth(m_form->checkBox_smooth);
            const MetadataTable& metadata = dataset.metadata();
            const QString firstColumn = metadata.headerData(0, Qt::Horizontal, Qt::DisplayRole).toString();
            for (QString* column : {&m_xAxis, &m_yAxis, &m_zAxis}) {
                if (!metadata.hasColumn(*column))
                    *column = firstColumn;
            }
            m_form->comboBox_xValues->setCurrentText(m_xAxis);
            m_form->comboBox_yValues->setCurrentText(m_yAxis);
            m_form->comboBox_zValues->setCurrentText(m_zAxis);
            m_form->checkBox_smooth->setChecked(m_plot->smooth());
        }
        checkSettings();
        emit show(m_widget.get());
    });
}

bool MappingNode::settingsLookSafe() const
{
    if (m_xAxis == m_yAxis)
        return false;
    const quint64 rows = m_dataset.rows();
    if (rows > rowLimit)
        return false;
    const MetadataTable& metadata = m_dataset.metadata();
    try {
        for (quint64 i = 0; i < rows && i < checkedRows; ++i) {
            const auto row = static_cast<qint64>(i);
            if (!isIntegral(metadata.value(row, m_xAxis)) || !isIntegral(metadata.value(row, m_yAxis)))
                return false;
        }
    } catch (const CommonException&) {
        return false; // a stored column name the dataset does not have
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

MappingNode::RasterCheck MappingNode::checkRasterSize(const Matrix& dataset, const QString& xColumn,
                                                      const QString& yColumn, quint64 generation) const
{
    const auto rows = static_cast<qint64>(dataset.rows());
    const MetadataTable& metadata = dataset.metadata();
    const QVector<int> columns = {MetadataValues::existingColumn(metadata, xColumn),
                                  MetadataValues::existingColumn(metadata, yColumn)};
    // A missing column reads as zeros: one row or column of cells.
    if (rows == 0 || columns.contains(-1))
        return RasterFits;
    // As the mapper reads them: rows without a place on the raster are left out.
    CoordinateExtent extent;
    for (qint64 first = 0; first < rows; first += extentSlice) {
        if (!isCurrent(generation))
            return RasterCheckStale;
        extent.add(metadata, columns[0], columns[1], first, qMin(extentSlice, rows - first));
    }
    if (extent.isEmpty())
        return RasterFits;
    const quint64 cells = saturatingProduct(span(extent.minX, extent.maxX), span(extent.minY, extent.maxY));
    const bool tooLarge = cells > cellLimit && cells > saturatingProduct(cellsPerRowLimit, static_cast<quint64>(rows));
    return tooLarge ? RasterTooLarge : RasterFits;
}

void MappingNode::checkSettings()
{
    if (m_dataset.isNull())
        return;
    if (settingsLookSafe()) {
        hideConfirmation();
        m_confirmed = false;
        redraw();
    } else {
        showConfirmation();
    }
}

quint64 MappingNode::supersedeComputations()
{
    quint64 generation;
    {
        std::lock_guard<std::mutex> lock(m_generationMutex);
        generation = ++m_generation;
    }
    m_mapper.stop();
    return generation;
}

void MappingNode::redraw()
{
    if (m_dataset.isNull())
        return;
    const quint64 generation = supersedeComputations();
    m_form->label_progress->show();
    m_form->progressBar->show();
    m_form->progressBar->setValue(0);
    m_chart->clearLegends();
    m_chart->clearPlotsData();
    QCoreApplication::processEvents();
    // Something handled just now may have started a newer computation or stopped this one.
    if (!isCurrent(generation))
        return;

    m_chart->setTitle(m_title);
    m_chart->axis(Charts::Axis::LEFT)->setTitle(m_yAxis);
    m_chart->axis(Charts::Axis::BOTTOM)->setTitle(m_xAxis);
    m_mapper.setMatrix(m_dataset);
    m_mapper.setPlot(m_plot);
    m_mapper.setXColumn(m_xAxis);
    m_mapper.setYColumn(m_yAxis);
    m_mapper.setZColumn(m_zAxis);
    m_mapper.setScale(m_xScale, m_yScale);

    {
        std::lock_guard<std::mutex> lock(m_liveTasksMutex);
        ++m_liveTasks;
    }
    // The raster's size needs a pass over all rows: done by the task, off the GUI thread.
    RasterSizeCheck sizeCheck;
    if (!m_confirmed)
        sizeCheck = RasterSizeCheck{true, m_dataset, m_xAxis, m_yAxis};
    QThreadPool::globalInstance()->start(new Runnable([this, generation, sizeCheck] {
                                             computeTask(generation, sizeCheck);
                                             // Notified under the lock: the destructor may return as soon as it is
                                             // released.
                                             std::lock_guard<std::mutex> lock(m_liveTasksMutex);
                                             --m_liveTasks;
                                             m_liveTasksDone.notify_all();
                                         }),
                                         0);
}

void MappingNode::computeTask(quint64 generation, const RasterSizeCheck& sizeCheck)
{
    std::lock_guard<std::mutex> order(m_taskOrder);
    try {
        {
            std::lock_guard<std::mutex> lock(m_generationMutex);
            if (!isCurrent(generation))
                return;
            m_taskGeneration = generation;
        }
        if (sizeCheck.enabled) {
            const RasterCheck check = checkRasterSize(sizeCheck.dataset, sizeCheck.xColumn, sizeCheck.yColumn,
                                                      generation);
            if (check == RasterCheckStale)
                return;
            if (check == RasterTooLarge) {
                // The same question as for the other risky settings, asked once this
                // computation is still the current one on the GUI thread.
                QMetaObject::invokeMethod(
                    this,
                    [this, generation] {
                        if (isCurrent(generation))
                            showConfirmation();
                    },
                    Qt::QueuedConnection);
                return;
            }
        }
        m_mapper.stopAndWait();
        m_mapper.start();
        // Not the running flag: the mapper's final report of 1.0 clears it as well.
        if (!isCurrent(generation) || isDisabled())
            return;
        m_completedGeneration = generation;
        emit fillingCompleted();
    } catch (ComputationAborted* aborted) {
        delete aborted;
    } catch (const AlgorithmOperationStopped&) {
    } catch (const std::bad_alloc& e) {
        emit error(QStringLiteral("Not enough free memory for this settings. Error description: ")
                   + QString::fromUtf8(e.what()));
    } catch (const std::length_error& e) {
        emit error(QStringLiteral("Not enough free memory for this settings. Error description: ")
                   + QString::fromUtf8(e.what()));
    } catch (const std::exception& e) {
        emit error(QStringLiteral("Can not make a map ") + QString::fromUtf8(e.what()));
    } catch (...) {
        emit error(QStringLiteral("Can not make a map"));
    }
}

void MappingNode::onFillingCompleted()
{
    // Delivered late: a newer computation or a stop came after the task finished.
    if (m_completedGeneration.load() != m_generation.load())
        return;
    setComputationProgress(1.0);
    Charts::Legend* legend = m_chart->addLegend(Charts::Axis::RIGHT);
    legend->setTitle(m_zAxis);
    m_mapper.colorModel().fillLegend(legend);
    m_chart->autoscale({Charts::Axis::BOTTOM, Charts::Axis::TOP, Charts::Axis::LEFT, Charts::Axis::RIGHT});
    m_form->label_progress->hide();
    m_form->progressBar->hide();
}

void MappingNode::stopComputation()
{
    CommonNode::stopComputation();
    supersedeComputations();
    m_mapper.stopAndWait();
}

void MappingNode::onProgressChanged(double d)
{
    m_form->progressBar->setValue(static_cast<int>(d * 100));
}

void MappingNode::onXAxisChanged(QString xAxis)
{
    stopComputation();
    m_xAxis = xAxis;
    computationStarted();
    checkSettings();
}

void MappingNode::onYAxisChanged(QString yAxis)
{
    stopComputation();
    m_yAxis = yAxis;
    computationStarted();
    checkSettings();
}

void MappingNode::onZAxisChanged(QString zAxis)
{
    stopComputation();
    m_zAxis = zAxis;
    computationStarted();
    checkSettings();
}

void MappingNode::onXScaleChanged(double x)
{
    m_xScale = x;
    m_plot->setScale(x, m_plot->yScale());
    emit m_plot->redrawRequest();
}

void MappingNode::onYScaleChanged(double y)
{
    m_yScale = y;
    m_plot->setScale(m_plot->xScale(), y);
    emit m_plot->redrawRequest();
}

void MappingNode::onSmoothChanged(bool smooth)
{
    if (smooth == m_plot->smooth())
        return;
    m_plot->setSmooth(smooth);
    emit m_plot->redrawRequest();
}

void MappingNode::showConfirmation()
{
    m_form->label_warning->show();
    m_form->button_compute->show();
}

void MappingNode::hideConfirmation()
{
    m_form->label_warning->hide();
    m_form->button_compute->hide();
}

void MappingNode::onTitleEdited(const QString& text)
{
    m_title = text;
    m_widget->setWindowTitle(text);
    m_chart->setTitle(text);
    emit configurationChanged();
}
