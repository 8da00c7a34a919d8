/*
 * Runs one dataset export at a time on its own thread and reports its end to the GUI thread
 * through a queued call to onEnded(). A generation counter, raised by every cancel and start,
 * marks which export's end is still wanted. The worker stores its generation and error under
 * m_endMutex, and onEnded() compares that generation before emitting.
 */
#include "host/session/SelectionExport.h"

#include "data/AlgorithmOperationStopped.h"
#include "data/CommonException.h"
#include "host/reading/DatasetWriter.h"

#include <exception>
#include <new>
#include <utility>

SelectionExport::SelectionExport(QObject* parent)
    : QObject(parent)
{
}

SelectionExport::~SelectionExport()
{
    // Joining here means the worker never touches this object after it is freed.
    cancel();
}

void SelectionExport::cancel()
{
    // Example: export 1 is running and start() is called. cancel() raises the counter to 2 and
    // start() raises it to 3, so a late report from export 1 no longer matches.
    ++m_generation; // whatever the running export reports is no longer wanted
    m_cancel = true;
    join();
}

void SelectionExport::join()
{
    if (m_worker.joinable())
        m_worker.join();
}

void SelectionExport::start(const Matrix& dataset, std::vector<qint64> rows, const QString& fileName)
{
    cancel();
    // This is reset only after join(), so no old worker can see the flag cleared.
    m_cancel = false;
    const quint64 generation = ++m_generation;
    m_fileName = fileName;
    m_rows = static_cast<qint64>(rows.size());
    m_worker = std::thread([this, dataset, rows = std::move(rows), fileName, generation] {
        QString error;
        bool stopped = false;
        try {
            // The writer polls m_cancel and throws AlgorithmOperationStopped when it is set.
            DatasetWriter::write(dataset, rows, fileName, DatasetWriter::Progress(), &m_cancel);
        } catch (const AlgorithmOperationStopped&) {
            stopped = true;
        } catch (const CommonException& e) {
            error = e.message();
        } catch (const std::bad_alloc&) {
            error = QStringLiteral("%1: not enough memory").arg(fileName);
        } catch (const std::exception& e) {
            error = QStringLiteral("%1: %2").arg(fileName, QString::fromUtf8(e.what()));
        }
        if (stopped)
            return; // cancelled by the GUI thread, which wants no report
        {
            std::lock_guard<std::mutex> lock(m_endMutex);
            m_endedGeneration = generation;
            m_error = error;
        }
        // Queued, so onEnded() runs on this object's thread, not on the worker.
        QMetaObject::invokeMethod(this, "onEnded", Qt::QueuedConnection);
    });
}

void SelectionExport::onEnded()
{
    quint64 generation;
    QString error;
    {
        std::lock_guard<std::mutex> lock(m_endMutex);
        // Resetting to 0 means a second queued call finds nothing that matches.
        generation = std::exchange(m_endedGeneration, 0);
        error = m_error;
    }
    if (generation != m_generation)
        return;
    // The worker has already posted its report, so this join waits only for the thread to return.
    join();
    if (error.isEmpty())
        emit finished(m_fileName, m_rows);
    else
        emit failed(error);
}
