#pragma once

#include "data/PlatformExport.h"

#include <QString>

#include <stdexcept>

// Thrown by a checkpoint of an operation that was asked to stop; callers end quietly on it.
class PLATFORM_EXPORT AlgorithmOperationStopped : public std::runtime_error
{
public:
    explicit AlgorithmOperationStopped(const QString& message = QString())
        : std::runtime_error(message.toStdString())
    {
    }
};
