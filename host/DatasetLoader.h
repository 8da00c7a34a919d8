#pragma once

#include "data/Matrix.h"

#include <QObject>
#include <QString>
#include <QThreadPool>

#include <atomic>
#include <memory>

// Reads dataset files on a worker thread of its own, one at a time, and hands the result back on
// the GUI thread. A new load or cancel() drops the running one: its result never arrives.
class DatasetLoader : public QObject
{
    Q_OBJECT
public:
    explicit DatasetLoader(QObject* parent = nullptr);
    // Cancels and waits for the worker.
    ~DatasetLoader() override;

    void load(const QString& fileName);
    void cancel();
    bool isLoading() const { return m_loading; }

signals:
    void loaded(const QString& fileName, Matrix dataset);
    void failed(const QString& fileName, const QString& message);
    void cancelled(const QString& fileName);
    // 0 to 1; a negative value while the reader cannot tell how far it is.
    void progressChanged(double progress);

private:
    QThreadPool m_pool;
    quint64 m_generation = 0; // the load whose result is still wanted
    std::shared_ptr<std::atomic<bool>> m_cancel;
    QString m_fileName;
    bool m_loading = false;
};
