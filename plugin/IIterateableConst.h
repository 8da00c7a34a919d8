#pragma once

#include "plugin/IIterateable.h"

#include <QtGlobal>

// A read-only sequence of T with a stored default element.
template <typename T>
class IIterateableConst : public virtual IIterateable<T>
{
public:
    virtual qint64 count() const = 0;
    // Only the low 32 bits of the index address the element.
    virtual T value(qint64 index) const = 0;
    virtual const T& defaultItem() const { return m_defaultItem; }

protected:
    T m_defaultItem{};
};
