#pragma once

#include "host/reading/ByteSource.h"

#include <QString>

#include <functional>

#include <sys/stat.h>

// A dataset file read with plain reads, never mapped: a file that another program truncates
// or rewrites while it is read becomes an error, not a fault of the process. A regular file is
// read up to the size it had when opened; a FIFO, a pipe or a device is read as a stream until
// its end, waiting for bytes in short steps so that a stop is heard.
class FileSource : public ByteSource
{
public:
    // `stopped` is asked while a stream is waited for; `firstByteWaitMs` bounds the wait for a
    // FIFO that no program has opened for writing yet (its end then comes). Throws
    // CommonException when the file cannot be opened or is a folder.
    FileSource(const QString& fileName, std::function<bool()> stopped, int firstByteWaitMs);
    ~FileSource() override;

    FileSource(const FileSource&) = delete;
    FileSource& operator=(const FileSource&) = delete;

    qint64 read(char* into, qint64 capacity) override;
    qint64 size() const override { return m_regular ? m_size : -1; }
    void finish() override;
    void checkUnchanged() const override;

private:
    [[noreturn]] void changed() const;
    qint64 readStream(char* into, qint64 capacity);

    QString m_fileName;
    std::function<bool()> m_stopped;
    int m_firstByteWaitMs;
    int m_fd = -1;
    bool m_regular = false;
    bool m_fifo = false;
    bool m_writerSeen = false; // a FIFO: some program has had it open for writing
    qint64 m_size = 0;
    qint64 m_read = 0;
    struct stat m_opened
    {
    };
};
