#pragma once

#include "data/Matrix.h"
#include "host/analysis/MapDataExport.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <thread>

// Writes a map's cells (MapDataExport) into a CSV file on a worker thread of its own, so that
// a map of millions of cells keeps the window answering. One file at a time; the end, written
// or not, comes back on the GUI thread as finished(). Stops and waits for the worker when
// destroyed: the file is then left as it was before.
class MapDataSaver : public QObject
{
    Q_OBJECT
public:
    explicit MapDataSaver(QObject* parent = nullptr);
    ~MapDataSaver() override;

    bool isRunning() const { return m_worker.joinable(); }
    // False, with nothing started, while a file is being written.
    bool start(const Matrix& dataset, const MapDataExport::Columns& columns, const QString& fileName);

signals:
    // `error` is empty when the file was written.
    void finished(const QString& fileName, const QString& error);

private:
    void onWorkerDone(const QString& fileName, const QString& error);

    std::thread m_worker;
    std::atomic_bool m_stop{false}; // read by the worker
};
