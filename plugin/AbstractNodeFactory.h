#pragma once

#include "data/PlatformExport.h"

namespace nodeweft {

class Node;

// Makes nodes of one type. Factories live for the whole process and are never deleted, so
// there is deliberately no virtual destructor.
class PLATFORM_EXPORT AbstractNodeFactory
{
public:
    // A new node without a Qt parent; the caller owns it.
    virtual Node* create() = 0;
};

} // namespace nodeweft
