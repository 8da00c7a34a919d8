#pragma once

// Root of the sequence interfaces; it carries no operations of its own. Derived interfaces
// inherit it virtually so that a class may name it beside a derived interface.
template <typename T>
class IIterateable
{
public:
    virtual ~IIterateable() = default;
};
