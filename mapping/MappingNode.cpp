/*
 * Takes a matrix on its input, offers three of its metadata columns as X, Y and colour, and turns
 * them into a raster on the chart of the node's own window. checkSettings() either computes at
 * once or shows the warning with its "Compute" button, as MappingCheck decides. redraw() clears
 * the chart, sets up the mapper on the node's thread and queues computeTask() on the global thread
 * pool. A generation counter, bumped by each redraw and stop, lets stale runs, completions and
 * failures be dropped. The finished map comes back through the queued fillingCompleted() signal.
 * The view options found in the container set the grid, equal scale, scale bar and colours, and a
 * colour change repaints the cells without computing again.
 */
#include "mapping/MappingNode.h"

#include "ui_MappingNode.h"

#include "charts/AxisGraphicsWidget.h"
#include "charts/ChartXY.h"
#include "charts/Legend.h"
#include "charts/PlotMap.h"
#include "data/AlgorithmOperationStopped.h"
#include "data/CommonException.h"
#include "data/ComputationAborted.h"
#include "data/MetadataTable.h"
#include "data/MetadataValues.h"
#include "data/Runnable.h"
#include "data/ViewOptions.h"
#include "plugin/DIContainer.h"
#include "plugin/static_string.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThreadPool>

#include <limits>
#include <new>
#include <optional>
#include <stdexcept>

MappingNode::MappingNode()
    : m_form(std::make_unique<Ui::MappingNode>())
    , m_widget(std::make_unique<QWidget>())
{
    // The form must be set up before the chart is taken from its container below.
    m_form->setupUi(m_widget.get());
    // Slots run in the order they were connected, so the surface container gets the new container
    // before takeOptions() and onDependencyInjectorChanged() read from it.
    connect(this, &nodeweft::Node::dependencyInjectorChanged, m_form->paintingSurfaceContainer,
            &PaintingSurfaceContainer::setDependencyInjector);
    connect(this, &nodeweft::Node::dependencyInjectorChanged, this, &MappingNode::takeOptions);
    connect(this, &nodeweft::Node::dependencyInjectorChanged, this, &MappingNode::onDependencyInjectorChanged);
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
    // Queued because computeTask() emits this on a pool thread, while onFillingCompleted() touches
    // the chart and the form and must run on the node's thread.
    connect(this, &MappingNode::fillingCompleted, this, &MappingNode::onFillingCompleted, Qt::QueuedConnection);
    // Queued for the same reason: onProgressChanged() sets the progress bar.
    connect(this, &nodeweft::Node::progressChanged, this, &MappingNode::onProgressChanged, Qt::QueuedConnection);
    // The two slots run in this order: the map is recomputed, then the warning and button are
    // hidden.
    connect(m_form->button_compute, &QPushButton::clicked, this, &MappingNode::redraw);
    connect(m_form->button_compute, &QPushButton::clicked, this, &MappingNode::hideConfirmation);

    // Runs inside the mapper's start(), on the task's thread, once its running flag is set: a
    // run that became stale between its task's check and this point is stopped here.
    connect(
        &m_mapper, &AlgorithmOperation::started, this,
        [this] {
            // Holding the same mutex as supersedeComputations() while it increments means the
            // comparison cannot fall between a new generation and its stop of the mapper.
            std::lock_guard<std::mutex> lock(m_generationMutex);
            if (m_taskGeneration != m_generation.load())
                m_mapper.stop();
        },
        Qt::DirectConnection);

    // The form's own text is kept so that checkSettings() always appends the detail to it, never
    // to an earlier detail.
    m_warningText = m_form->label_warning->text();
    // Read by hosts through the meta-object: a completion that leaves it alone was not shown.
    setProperty("completedRuns", m_completedRuns);
    // Hidden until checkSettings() asks for confirmation.
    m_form->label_warning->hide();
    m_form->button_compute->hide();
}

void MappingNode::takeOptions(DIContainer* container)
{
    // Reset first, so a container without the entry, or no container at all, does not keep the
    // previous container's options.
    m_options = MappingOptions();
    if (!container)
        return;
    try {
        // A null object leaves the defaults in place, just as a thrown exception does.
        if (const auto* options = static_cast<const MappingOptions*>(
                container->entry(type_name<MappingOptions>(), false).object))
            m_options = *options;
    } catch (const std::exception&) {
        // Not registered: the node's own behaviour.
    }
    // The mapper gets the option here because it reads it while computing, whereas settingsCheck()
    // reads m_options directly.
    m_mapper.setLeaveOutUnreadable(m_options.leaveOutUnreadable);
}

MappingNode::~MappingNode()
{
    // Bumping the generation stops the running task, and any queued task returns at its generation
    // check; the wait then lasts until every counted task has decremented m_liveTasks.
    supersedeComputations();
    std::unique_lock<std::mutex> lock(m_liveTasksMutex);
    m_liveTasksDone.wait(lock, [this] { return m_liveTasks == 0; });
}

QVector<NodeDescription> MappingNode::descriptions()
{
    NodeDescription description;
    // The input's name is the slot's normalized signature with Qt's '1' slot prefix, giving
    // "1input(Matrix)".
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

// Unknown keys return without emitting anything; the change is announced only when a non-null
// previous value was recorded and emitValueChanges() allows it.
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
        // Only a real change redraws; the plot repaints without the map being computed again.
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
        // Without the blocker, setValue() would call onXScaleChanged() or onYScaleChanged(), which
        // would apply the scale to the plot and redraw at once.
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
    // configurationChanged() is emitted only for a different matrix, but a non-null one is mapped
    // again even when it is the same.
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
            // Blocked so that setting the current texts does not call onXAxisChanged() and the
            // others, each of which would stop and recheck; checkSettings() runs once below
            // instead.
            const QSignalBlocker blockX(m_form->comboBox_xValues);
            const QSignalBlocker blockY(m_form->comboBox_yValues);
            const QSignalBlocker blockZ(m_form->comboBox_zValues);
            const QSignalBlocker blockSmooth(m_form->checkBox_smooth);
            const MetadataTable& metadata = dataset.metadata();
            const QString firstColumn = metadata.headerData(0, Qt::Horizontal, Qt::DisplayRole).toString();
            // A chosen column the metadata lacks falls back to the first column: the default "x"
            // on a dataset without an "x" column becomes that first column.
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

MappingCheck MappingNode::settingsCheck() const
{
    return MappingCheck::of(m_dataset, m_xAxis, m_yAxis, m_options.leaveOutUnreadable);
}

void MappingNode::checkSettings()
{
    if (m_dataset.isNull())
        return;
    // The whole decision is taken here, before anything is cleared or started: when the node
    // asks, the chart keeps what it shows.
    const MappingCheck check = settingsCheck();
    if (!check.asks()) {
        hideConfirmation();
        redraw();
        return;
    }
    const QString detail = check.warningDetail();
    // With the form's text "W" and a detail "D", the label reads "W D".
    m_form->label_warning->setText(detail.isEmpty() ? m_warningText : m_warningText + QLatin1Char(' ') + detail);
    showConfirmation();
}

quint64 MappingNode::supersedeComputations()
{
    quint64 generation;
    {
        std::lock_guard<std::mutex> lock(m_generationMutex);
        // Incremented under the mutex that the mapper's started handler compares under, then the
        // mapper is stopped once the lock is released.
        generation = ++m_generation;
    }
    m_mapper.stop();
    return generation;
}

void MappingNode::redraw()
{
    if (m_dataset.isNull())
        return;
    // The earlier run is superseded before the chart is cleared, so it cannot go on filling the
    // plot afterwards.
    const quint64 generation = supersedeComputations();
    m_form->label_progress->show();
    m_form->progressBar->show();
    m_form->progressBar->setValue(0);
    m_chart->clearLegends();
    m_chart->clearPlotsData();
    // Reset so that a colour change arriving from now on is deferred until this run completes.
    m_mapShown = false;
    m_recolorPending = false;
    // Lets the cleared chart and the progress bar repaint before the computation is queued.
    QCoreApplication::processEvents();
    // Something handled just now may have started a newer computation or stopped this one.
    if (!isCurrent(generation))
        return;

    m_chart->setTitle(m_title);
    m_chart->axis(Charts::Axis::LEFT)->setTitle(m_yAxis);
    m_chart->axis(Charts::Axis::BOTTOM)->setTitle(m_xAxis);
    showScaleBar();
    // The host may answer by changing the view options (equal scale by the columns' unit).
    if (m_viewOptions)
        m_viewOptions->reportAxes(m_xAxis, m_yAxis);
    // The mapper is configured on the node's thread before the task is queued; m_taskOrder makes a
    // task wait until any earlier one has released it.
    m_mapper.setMatrix(m_dataset);
    m_mapper.setPlot(m_plot);
    m_mapper.setXColumn(m_xAxis);
    m_mapper.setYColumn(m_yAxis);
    m_mapper.setZColumn(m_zAxis);
    m_mapper.setScale(m_xScale, m_yScale);
    // Columns the dataset lacks are added here, where the table's views may hear of them,
    // rather than by the mapper on its pool thread (it reads them as empty cells either way).
    if (m_dataset.rows() > 0) {
        for (const QString& column : {m_xAxis, m_yAxis, m_zAxis})
            MetadataValues::columnForReading(m_dataset.metadata(), column);
    }

    {
        // Counted before queueing, so the destructor also waits for a task that has not started
        // yet.
        std::lock_guard<std::mutex> lock(m_liveTasksMutex);
        ++m_liveTasks;
    }
    QThreadPool::globalInstance()->start(new Runnable([this, generation] {
                                             computeTask(generation);
                                             // Notified under the lock: the destructor may return as soon as it is
                                             // released.
                                             std::lock_guard<std::mutex> lock(m_liveTasksMutex);
                                             --m_liveTasks;
                                             m_liveTasksDone.notify_all();
                                         }),
                                         0);
}

void MappingNode::computeTask(quint64 generation)
{
    // Blocks until the previous task has released it, so runs never overlap.
    std::lock_guard<std::mutex> order(m_taskOrder);
    try {
        {
            std::lock_guard<std::mutex> lock(m_generationMutex);
            if (!isCurrent(generation))
                return;
            // Recorded under the lock for the mapper's started handler, which compares it with the
            // current generation.
            m_taskGeneration = generation;
        }
        // Makes sure any earlier run of the mapper has ended before this one starts.
        m_mapper.stopAndWait();
        m_mapper.start();
        // Not the running flag: the mapper's final report of 1.0 clears it as well.
        if (!isCurrent(generation) || isDisabled())
            return;
        // Stored before the emit so that onFillingCompleted() can tell whether this completion is
        // still current when it arrives.
        m_completedGeneration = generation;
        emit fillingCompleted();
    } catch (ComputationAborted* aborted) {
        // This exception is thrown as a pointer, so it is deleted here.
        delete aborted;
    } catch (const AlgorithmOperationStopped&) {
    } catch (const std::bad_alloc& e) {
        // Allocation failures and oversized containers both get the out-of-memory message.
        reportFailure(generation, QStringLiteral("Not enough free memory for this settings. Error description: ")
                                      + QString::fromUtf8(e.what()));
    } catch (const std::length_error& e) {
        reportFailure(generation, QStringLiteral("Not enough free memory for this settings. Error description: ")
                                      + QString::fromUtf8(e.what()));
    } catch (const std::exception& e) {
        reportFailure(generation, QStringLiteral("Can not make a map ") + QString::fromUtf8(e.what()));
    } catch (...) {
        reportFailure(generation, QStringLiteral("Can not make a map"));
    }
}

void MappingNode::reportFailure(quint64 generation, const QString& message)
{
    // A run that a newer one replaced fails for nobody: only the current run's failure is told.
    if (isCurrent(generation))
        emit error(message);
}

void MappingNode::onFillingCompleted()
{
    // Delivered late: a newer computation or a stop came after the task finished.
    if (m_completedGeneration.load() != m_generation.load())
        return;
    ++m_completedRuns;
    setProperty("completedRuns", m_completedRuns);
    setComputationProgress(1.0);
    // Cells written before a colour change are repainted only when the model has a scale; the
    // pending flag is cleared either way.
    if (m_recolorPending && m_mapper.colorModel().hasScale())
        m_plot->recolor(recolorFunction());
    m_recolorPending = false;
    // The legend is added before m_mapShown is set, so later colour changes rebuild it instead of
    // deferring.
    showColorKey();
    m_mapShown = true;
    m_chart->autoscale({Charts::Axis::BOTTOM, Charts::Axis::TOP, Charts::Axis::LEFT, Charts::Axis::RIGHT});
    m_form->label_progress->hide();
    m_form->progressBar->hide();
    const qint64 leftOut = m_mapper.skippedRows();
    // Reported only when the leave-out option is on and rows were skipped, for example 3 of 100
    // rows.
    if (m_options.leaveOutUnreadable && leftOut > 0) {
        emit warning(QStringLiteral("%1 of %2 rows were left out: their %3 or %4 value is empty, NaN or not a number")
                         .arg(RasterSize::grouped(static_cast<quint64>(leftOut)),
                              RasterSize::grouped(m_dataset.isNull() ? 0 : m_dataset.rows()), m_xAxis, m_yAxis));
    }
}

Charts::RasterCells::ColorFunction MappingNode::recolorFunction()
{
    // The colour model is read when the plot calls this, so the cells get the model's scale at
    // that moment.
    return [this](const double* values, std::size_t count, QRgb* out) {
        m_mapper.colorModel().scaleColors(values, count, out);
    };
}

void MappingNode::showColorKey()
{
    // A new legend is added on each call; redraw() and onViewOptionsChanged() clear the old ones
    // first.
    Charts::Legend* legend = m_chart->addLegend(Charts::Axis::RIGHT);
    legend->setTitle(m_zAxis);
    m_mapper.colorModel().fillLegend(legend);
    if (m_viewOptions)
        m_viewOptions->reportMap(m_mapper.colorModel().rowsWithoutFiniteValue());
}

void MappingNode::onDependencyInjectorChanged(DIContainer* container)
{
    // Also drops the destroyed() lambda, whose context is this node.
    if (m_viewOptions)
        disconnect(m_viewOptions, nullptr, this, nullptr);
    m_viewOptions = nullptr;
    // The service is optional: without it the map keeps its plain look.
    try {
        // get() may throw when the service is not registered; that is caught and treated as no
        // service.
        if (container)
            m_viewOptions = container->get<ViewOptions>();
    } catch (const std::exception&) {
        m_viewOptions = nullptr;
    }
    if (m_viewOptions) {
        connect(m_viewOptions, &ViewOptions::changed, this, &MappingNode::onViewOptionsChanged);
        // Clears the pointer so that later calls do not use a destroyed service.
        connect(m_viewOptions, &QObject::destroyed, this, [this] { m_viewOptions = nullptr; });
        // Remembered so onViewOptionsChanged() can tell a colour change from one to the grid or
        // scale.
        m_colorValues = m_viewOptions->values();
        m_mapper.colorModel().setViewOptions(m_colorValues);
        // The grid is drawn beneath the map unless the options put it over.
        m_chart->setGridBeneath(!m_viewOptions->values().gridOver);
        m_chart->setEqualScale(m_viewOptions->values().equalScale);
    } else {
        m_mapper.colorModel().setViewOptions(std::nullopt);
    }
    // Redone in both cases: without the service the unit is empty.
    showScaleBar();
}

void MappingNode::showScaleBar()
{
    QString unit;
    // The unit stays empty when there is no service or the scale bar is switched off.
    if (m_viewOptions && m_viewOptions->values().scaleBar)
        unit = m_viewOptions->values().scaleBarUnitFor(m_xAxis, m_yAxis);
    m_chart->setScaleBarUnit(unit);
}

void MappingNode::onViewOptionsChanged()
{
    if (!m_viewOptions)
        return;
    const ViewOptions::Values values = m_viewOptions->values();
    m_chart->setGridBeneath(!values.gridOver);
    m_chart->setEqualScale(values.equalScale);
    showScaleBar();
    // The grid, the scale and the scale bar leave the cells' colours and the legend as they are.
    if (values.sameColors(m_colorValues))
        return;
    m_colorValues = values;
    MetadataColorModel& model = m_mapper.colorModel();
    model.setViewOptions(values);
    // Before the first completion, or while a run is under way, the map is not yet shown.
    if (!m_mapShown) {
        // The computation under way colours its remaining cells with the new scale; the cells
        // it wrote before are repainted once it has finished.
        m_recolorPending = true;
        return;
    }
    // Repainted from the cells' values: the map is not computed again.
    if (model.hasScale())
        m_plot->recolor(recolorFunction());
    m_chart->clearLegends();
    showColorKey();
}

void MappingNode::stopComputation()
{
    // After the base stop and the new generation, stopAndWait() blocks until the mapper has
    // actually halted.
    CommonNode::stopComputation();
    supersedeComputations();
    m_mapper.stopAndWait();
}

void MappingNode::onProgressChanged(double d)
{
    // The fraction becomes a percentage, truncated: 0.375 gives 37.
    m_form->progressBar->setValue(static_cast<int>(d * 100));
}

void MappingNode::onXAxisChanged(QString xAxis)
{
    // Any run for the old column is stopped first; checkSettings() then either computes at once or
    // asks for confirmation.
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
    // The plot is rescaled and repainted at once; redraw() passes the same value to the mapper on
    // the next computation.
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
    // A click that leaves the value as it is does nothing.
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
    // Announced as configurationChanged() rather than through valuesChanged().
    m_title = text;
    m_widget->setWindowTitle(text);
    m_chart->setTitle(text);
    emit configurationChanged();
}
