#pragma once

#include "charts/RasterCells.h"
#include "data/Map2DInteger.h"
#include "data/MappingCheck.h"
#include "data/MappingOptions.h"
#include "data/Matrix.h"
#include "data/ViewOptions.h"
#include "nodegraph/CommonNode.h"

#include <QString>
#include <QVariant>
#include <QVector>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

class DIContainer;
class QWidget;

namespace Ui {
class MappingNode;
}

namespace Charts {
class ChartXY;
class PlotMap;
} // namespace Charts

// The "Mapping plot" node: turns three metadata columns of the dataset on its input into a
// raster (X and Y as cell coordinates, the colour column as the cell colour) computed on the
// global thread pool, and shows it in the chart of its own window.
//
// Owns its window (and through it the chart and the raster plot) and its mapper. Every compute
// task it queues is joined before the node is destroyed.
class MappingNode : public CommonNode
{
    Q_OBJECT
public:
    MappingNode();
    ~MappingNode() override;

    QVector<NodeDescription> descriptions() override;
    void valueChanged(QString key, QVariant value) override;
    void setComputationProgress(double p) override;

    // The node's window, as handed to the host through show().
    QWidget* widget() const { return m_widget.get(); }
    Charts::ChartXY* chart() const { return m_chart; }
    Charts::PlotMap* plot() const { return m_plot; }

    // What checkSettings() decides for the current dataset and columns: compute at once, or show
    // the warning and wait for "Compute anyway" (and why).
    MappingCheck settingsCheck() const;
    bool settingsNeedConfirmation() const { return settingsCheck().asks(); }

    // The mapper, for watching its runs.
    const Map2DInteger& mapper() const { return m_mapper; }
    // Completions shown so far (each computation's map reaching the chart counts once); also the
    // dynamic property "completedRuns", for hosts that know the node by its meta-object only.
    quint64 completedRuns() const { return m_completedRuns; }

signals:
    void fillingCompleted();

public slots:
    void input(Matrix m);
    void runProcedure();

private slots:
    void stopComputation() override;
    void onProgressChanged(double d);
    void onXAxisChanged(QString xAxis);
    void onYAxisChanged(QString yAxis);
    void onZAxisChanged(QString zAxis);
    void onXScaleChanged(double);
    void onYScaleChanged(double);
    void onSmoothChanged(bool smooth);
    void redraw();
    void checkSettings();
    void showConfirmation();
    void hideConfirmation();
    void onFillingCompleted();

private:
    // The computation queued by redraw() for the given generation, on a pool thread.
    void computeTask(quint64 generation);
    // Starts a new generation: any computation queued or running before it is stale from now on
    // and is stopped at its next checkpoint. Returns the new generation.
    quint64 supersedeComputations();
    bool isCurrent(quint64 generation) const { return m_generation.load() == generation; }
    void onTitleEdited(const QString& text);
    // Emits error() for the current generation only.
    void reportFailure(quint64 generation, const QString& message);
    // Reads what the host switched on (MappingOptions) from its container.
    void takeOptions(DIContainer* container);

    std::unique_ptr<Ui::MappingNode> m_form;
    std::unique_ptr<QWidget> m_widget;
    Matrix m_dataset;
    Charts::ChartXY* m_chart = nullptr; // owned by the form's container
    Charts::PlotMap* m_plot = nullptr;  // owned by the chart
    QString m_xAxis = QStringLiteral("x");
    QString m_yAxis = QStringLiteral("y");
    QString m_zAxis;
    QString m_title = QStringLiteral("Mapping");
    double m_xScale = 1.0;
    double m_yScale = 1.0;
    MappingOptions m_options;
    // The form's own warning, to which the raster size is added when that is the reason.
    QString m_warningText;
    quint64 m_completedRuns = 0;
    Map2DInteger m_mapper;
    // The host's view options, when it registered them in the node's container; not owned.
    ViewOptions* m_viewOptions = nullptr;
    bool m_mapShown = false;           // the last computation's map and legend are on the chart
    bool m_recolorPending = false;     // the view options changed while a map was being computed
    ViewOptions::Values m_colorValues; // the view options the cells were last coloured with
    // Fills the legend of a finished map and tells the host what the colour column held.
    void showColorKey();
    // Not slots: the node's slots are fixed. Connected by member pointer.
    void onDependencyInjectorChanged(DIContainer* container);
    void onViewOptionsChanged();
    // The chart's scale bar for the current columns and view options (none without the service).
    void showScaleBar();
    // The colours of cell values on the colour model's current scale.
    Charts::RasterCells::ColorFunction recolorFunction();

    // Bumped by every redraw() and stop: a task computes and reports completion only while its
    // generation is current. The running flag cannot tell a stop from a finished computation,
    // since the mapper's final progress report clears it too.
    std::atomic<quint64> m_generation{0};
    // The generation of the last completed task, read when its fillingCompleted() arrives.
    std::atomic<quint64> m_completedGeneration{0};
    // Compute tasks run one after the other, in the order they get it.
    std::mutex m_taskOrder;
    // Makes "is this run's generation current" and a new generation's stop of the mapper one
    // step each, so that a run starting just as it becomes stale is still stopped.
    std::mutex m_generationMutex;
    quint64 m_taskGeneration = 0; // guarded by m_generationMutex: the task holding m_taskOrder

    std::mutex m_liveTasksMutex; // guards m_liveTasks
    std::condition_variable m_liveTasksDone;
    int m_liveTasks = 0; // queued or running compute tasks
};
