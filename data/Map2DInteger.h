#pragma once

#include "data/AlgorithmOperation.h"
#include "data/Matrix.h"
#include "data/MetadataColorModel.h"
#include "data/RasterSize.h"

#include <QString>

#include <atomic>
#include <mutex>
#include <vector>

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

    // Also releases the datasets of finished runs, on the calling thread.
    void setMatrix(const Matrix& matrix);
    void setPlot(Charts::PlotMap* plot); // not owned
    void setXColumn(const QString& name);
    void setYColumn(const QString& name);
    void setZColumn(const QString& name);
    void setScale(double xScale, double yScale);

    MetadataColorModel& colorModel() { return m_colorModel; }

    // Off by default, where an empty X or Y cell, or a text that is not a whole number, reads as
    // 0 (QVariant::toLongLong()); on, such rows have no cell and are left out, as NaN rows are.
    void setLeaveOutUnreadable(bool leaveOut);

    // The rows of the last run whose X or Y value is NaN (or unreadable, see above): they have no
    // cell and are left out (never placed at 0). Safe to ask from any thread; final once the run
    // has finished.
    qint64 skippedRows() const { return m_skippedRows; }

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
    static void checkRasterFits(const RasterSize& size);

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
        bool leaveOutUnreadable = false;
    };
    Settings settings() const;

    MetadataColorModel m_colorModel;
    // The setters may be called while a run is under way: the run keeps its own copy.
    mutable std::mutex m_settingsMutex; // guards m_settings and m_finishedMatrices
    Settings m_settings;
    // The datasets a run held, handed back when it ends so that the last copy of a dataset (a
    // QObject tree living on the thread that made it) never goes on a pool thread: released by
    // the next setMatrix() or the destructor, on the thread that calls them.
    std::vector<Matrix> m_finishedMatrices;
    double m_lastReported = 0.0; // the computing thread's own
    std::atomic<qint64> m_skippedRows{0};
};
