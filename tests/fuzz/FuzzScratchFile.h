#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>

// One file in a private temporary folder that each fuzz input is written to, for code that reads
// files by name. The folder lives as long as the process and is removed at its end.
class FuzzScratchFile
{
public:
    // Writes the bytes over the previous content and returns the file's name; aborts when it
    // cannot, since every later input would be lost.
    static QString write(const uint8_t* data, std::size_t size);
};
