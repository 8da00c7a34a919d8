#pragma once

#include "data/PlatformExport.h"

#include <exception>

// Thrown, by pointer, by a node's checkpoint once the node stopped running or was disabled.
// Whoever catches the pointer owns it and must delete it.
class PLATFORM_EXPORT ComputationAborted : public std::exception
{
public:
    const char* what() const noexcept override { return "Computation aborted"; }
};
