/*
 * Keeps the message as text and as Latin-1 bytes for what(); raise() throws a copy and clone()
 * heap-allocates one.
 */
#include "data/CommonException.h"

CommonException::CommonException(const QString& message)
    : m_message(message)
    , m_latin1(message.toLatin1())
{
}

CommonException::~CommonException() = default;

const char* CommonException::what() const noexcept
{
    return m_latin1.constData();
}

void CommonException::raise() const
{
    throw *this;
}

CommonException* CommonException::clone() const
{
    return new CommonException(*this);
}
