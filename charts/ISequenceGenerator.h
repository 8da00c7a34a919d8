#pragma once

#include "plugin/IIterateableConst.h"

// A numeric sequence defined by its two ends; count() and value(index) come from the read-only
// sequence interface.
template <typename T>
class ISequenceGenerator : public virtual IIterateableConst<T>, public virtual IIterateable<T>
{
public:
    virtual T start() const = 0;
    virtual void setStart(T start) = 0;
    virtual T end() const = 0;
    virtual void setEnd(T end) = 0;
};
