#pragma once

#include <QtGlobal>

// The bytes of a dataset, read once from the first to the last into the caller's buffers: a
// file, a pipe, or bytes made up by a test.
class ByteSource
{
public:
    virtual ~ByteSource() = default;

    // Up to `capacity` bytes into `into`: the number read, 0 at the end, -1 when the wait for
    // bytes was stopped. Throws CommonException with a message a user reads when the bytes
    // cannot be read.
    virtual qint64 read(char* into, qint64 capacity) = 0;
    // The number of bytes when known before reading (a regular file), else -1.
    virtual qint64 size() const = 0;
    // Called after the end was read: throws CommonException when what was read is no longer
    // what the source holds.
    virtual void finish() {}
    // Throws CommonException when the source is known to have changed since it was opened.
    virtual void checkUnchanged() const {}
};
