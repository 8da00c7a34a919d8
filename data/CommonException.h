#pragma once

#include "data/PlatformExport.h"

#include <QByteArray>
#include <QException>
#include <QString>

// An error with a user-readable message, which can cross threads through QtConcurrent.
class PLATFORM_EXPORT CommonException : public QException
{
public:
    explicit CommonException(const QString& message);
    ~CommonException() override;

    // The message in Latin-1, valid while this object lives.
    const char* what() const noexcept override;
    void raise() const override;
    CommonException* clone() const override;

    QString message() const { return m_message; }

private:
    QString m_message;
    QByteArray m_latin1;
};
