#pragma once

#include <QString>

#include <vector>

// What the header row says about the columns: the delimiter, the names, which columns hold
// spectral values (a header that is a number, such as a wavenumber 1001.5, whose values form
// the leading row) and which hold metadata.
struct DatasetLayout
{
    char delimiter = ',';
    std::vector<QString> names;
    std::vector<int> spectralIndex; // per column: index among the spectral columns, or -1
    std::vector<int> metadataIndex; // per column: index among the metadata columns, or -1
    std::vector<float> leadingRow;
    int metadataColumns = 0;

    // The delimiter whose header field count the first rows of [p, end) repeat; among those the
    // one that splits the most fields, then the one whose fields read as numbers and not as texts
    // holding another delimiter, then comma, semicolon, tab. When no candidate is consistent, the
    // one with the most header fields (rows then fail with a field count error).
    static char chooseDelimiter(const char* p, const char* end);
    // Reads the header record at p (moving p past it, `lines` grows by the line ends passed);
    // returns the reason when the header is refused, else an empty string.
    QString readHeader(const char*& p, const char* end, qint64& lines);
};
