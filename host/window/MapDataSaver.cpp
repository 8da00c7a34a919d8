#include "host/window/MapDataSaver.h"

#include <new>

MapDataSaver::MapDataSaver(QObject* parent)
    : QObject(parent)
{
}

MapDataSaver::~MapDataSaver()
{
    m_stop = true;
    if (m_worker.joinable())
        m_worker.join();
}

bool MapDataSaver::start(const Matrix& dataset, const MapDataExport::Columns& columns, const QString& fileName)
{
    if (isRunning())
        return false;
    m_stop = false;
    // The worker holds its own handle of the dataset and copies of the rest.
    m_worker = std::thread([this, dataset, columns, fileName] {
        QString error;
        try {
            error = MapDataExport::writeFile(dataset, columns, fileName, &m_stop);
        } catch (const std::bad_alloc&) {
            error = QStringLiteral("not enough memory to write %1").arg(fileName);
        }
        // Dropped by Qt if this object is gone by then; its destructor waited for the worker.
        QMetaObject::invokeMethod(
            this, [this, fileName, error] { onWorkerDone(fileName, error); }, Qt::QueuedConnection);
    });
    return true;
}

void MapDataSaver::onWorkerDone(const QString& fileName, const QString& error)
{
    if (m_worker.joinable())
        m_worker.join();
    emit finished(fileName, error);
}
