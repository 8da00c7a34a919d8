#pragma once

#include "data/Matrix.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

// Writes selected rows of a dataset to a file (DatasetWriter) on a worker thread, one export at
// a time, and tells the GUI thread how it ended: finished() or failed(). A new export or the
// owner's end cancels the running one, which ends without a word and leaves no file behind.
class SelectionExport : public QObject
{
    Q_OBJECT
public:
    explicit SelectionExport(QObject* parent = nullptr);
    // Cancels the running export and waits for it.
    ~SelectionExport() override;

    bool isRunning() const { return m_worker.joinable(); }
    void start(const Matrix& dataset, std::vector<qint64> rows, const QString& fileName);
    void cancel();

signals:
    void finished(const QString& fileName, qint64 rows);
    void failed(const QString& message);

private slots:
    void onEnded();

private:
    void join();

    std::thread m_worker;
    std::atomic<bool> m_cancel{false};
    quint64 m_generation = 0; // GUI thread: the export whose end is wanted
    QString m_fileName;
    qint64 m_rows = 0;

    std::mutex m_endMutex; // guards the two below
    quint64 m_endedGeneration = 0;
    QString m_error; // of the export that ended; empty when it wrote the file
};
