#pragma once

#include "data/AlgorithmOperation.h"
#include "data/Matrix.h"
#include "data/MetadataColorModel.h"

#include <QString>

#include <mutex>

namespace Charts {
class PlotMap;
}

// Turns three metadata columns into a raster: the X and Y values, taken as integers, are cell
// coordinates and the colour column colours each cell (through the colour model) and gives its
// value. Runs on a pool thread through start(); the setters may be called from any thread, also
// during a run, which goes on with the settings it started with.
class Map2DInteger : public AlgorithmOperation
{
    Q_OBJECT
public:
    explicit Map2DInteger(QObject* parent = nullptr);
    ~Map2DInteger() override;

    void setMatrix(const Matrix& matrix);
    void setPlot(Charts::PlotMap* plot); // not owned
    void setXColumn(const QString& name);
    void setYColumn(const QString& name);
    void setZColumn(const QString& name);
    void setScale(double xScale, double yScale);

    MetadataColorModel& colorModel() { return m_colorModel; }

    // The bytes a width x height raster needs while it is computed and first shown (cells, image
    // and the pixmap made from it); saturates instead of wrapping.
    static quint64 rasterBytes(qint64 width, qint64 height);
    // The memory the system can still hand out without swapping, in bytes (0 when unknown).
    static quint64 availableMemory();

protected:
    void run() override;

private:
    // Reports progress only when it moved by at least this much, so that a computation sends at
    // most about a thousand progress events across threads whatever the number of rows.
    static constexpr double progressStep = 0.001;
    void reportProgress(double p);
    qint64 nextReportedRow(qint64 from, double share) const;
    void checkRasterFits(qint64 width, qint64 height) const;

    // What one run works with; run() copies it once at its start.
    struct Settings
    {
        Charts::PlotMap* plot = nullptr;
        QString xColumn;
        QString yColumn;
        QString zColumn;
        Matrix matrix;
        double xScale = 1.0;
        double yScale = 1.0;
    };
    Settings settings() const;

    MetadataColorModel m_colorModel;
    // The setters may be called while a run is under way: the run keeps its own copy.
    mutable std::mutex m_settingsMutex; // guards m_settings
    Settings m_settings;
    double m_lastReported = 0.0; // the computing thread's own
};
