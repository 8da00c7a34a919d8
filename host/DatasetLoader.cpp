/*
 * Runs DatasetReader::read on a one-thread pool and posts its progress and outcome back as queued
 * calls to this object's thread. Each load takes a new generation number and its own cancel flag.
 * Queued calls act only while their generation is current and m_loading is set, so cancel() or a
 * newer load silently drops older results.
 */
#include "host/DatasetLoader.h"

#include "data/CommonException.h"
#include "host/DatasetReader.h"

#include <QCoreApplication>
#include <QRunnable>
#include <QThread>

#include <exception>

DatasetLoader::DatasetLoader(QObject* parent) : QObject(parent)
{
    // With one thread, a new load waits behind a cancelled read until that read sees its flag and
    // stops.
    m_pool.setMaxThreadCount(1);
}

DatasetLoader::~DatasetLoader()
{
    cancel();
    // The queued task captures this, so it must finish before the object is destroyed.
    m_pool.waitForDone();
}

void DatasetLoader::load(const QString& fileName)
{
    cancel();
    const quint64 generation = ++m_generation;
    // Each load gets a fresh flag, and the old task keeps the old flag through its own copy, so
    // cancelling the old read leaves the new one running.
    m_cancel = std::make_shared<std::atomic<bool>>(false);
    m_fileName = fileName;
    m_loading = true;
    emit progressChanged(-1.0);

    QThread* guiThread = thread();
    std::shared_ptr<std::atomic<bool>> cancelFlag = m_cancel;
    m_pool.start(QRunnable::create([this, fileName, generation, guiThread, cancelFlag] {
        Matrix dataset;
        QString error;
        int reported = -1; // percent, so the GUI thread gets at most a hundred updates
        const auto progress = [this, generation, &reported](double fraction) {
            const int percent = int(fraction * 100.0);
            // Fractions 0.501 and 0.509 both give 50, so only the first of them is posted.
            if (percent == reported)
                return;
            reported = percent;
            QMetaObject::invokeMethod(this, [this, generation, fraction] {
                if (generation == m_generation && m_loading)
                    emit progressChanged(fraction);
            }, Qt::QueuedConnection);
        };
        try {
            dataset = DatasetReader::read(fileName, progress, cancelFlag.get());
            // The metadata is an item model the window shows: it must live on the GUI thread.
            dataset.metadata().moveToThread(guiThread);
        } catch (const DatasetReader::Cancelled&) {
            return;
        } catch (const CommonException& e) {
            error = e.message();
        } catch (const std::bad_alloc&) {
            error = QStringLiteral("%1: not enough memory to read the file").arg(fileName);
        } catch (const std::exception& e) {
            error = QStringLiteral("%1: %2").arg(fileName, QString::fromUtf8(e.what()));
        }
        // If the flag was set after the read ended, nothing is posted.
        if (cancelFlag->load())
            return;
        // Queued to this object: dropped with it, and run on the GUI thread otherwise.
        QMetaObject::invokeMethod(this, [this, fileName, generation, dataset, error] {
            if (generation != m_generation || !m_loading)
                return;
            m_loading = false;
            if (error.isEmpty())
                emit loaded(fileName, dataset);
            else
                emit failed(fileName, error);
        }, Qt::QueuedConnection);
    }));
}

void DatasetLoader::cancel()
{
    if (!m_loading)
        return;
    m_loading = false;
    m_cancel->store(true);
    emit cancelled(m_fileName);
}
