#pragma once

#include "data/Matrix.h"

#include <QString>

#include <vector>

// A selection of raster cells as a union of rectangles in the units of the X and Y columns, and
// the dataset rows that lie in it: every row whose coordinates fall in a rectangle, not only the
// row each cell shows. Rows are placed as the mapping places them (see PlacedRows).
class CellSelection
{
public:
    // Inclusive bounds, left <= right and bottom <= top.
    struct Rectangle
    {
        qint64 left = 0;
        qint64 bottom = 0;
        qint64 right = 0;
        qint64 top = 0;

        bool contains(qint64 x, qint64 y) const { return x >= left && x <= right && y >= bottom && y <= top; }
        bool operator==(const Rectangle& other) const
        {
            return left == other.left && bottom == other.bottom && right == other.right && top == other.top;
        }
    };

    // The cells from one corner to the other, both included, corners in any order.
    void add(qint64 x1, qint64 y1, qint64 x2, qint64 y2);
    void clear() { m_rectangles.clear(); }
    bool isEmpty() const { return m_rectangles.empty(); }
    const std::vector<Rectangle>& rectangles() const { return m_rectangles; }
    bool contains(qint64 x, qint64 y) const;

    // Follows the mapping options: rows with an empty or unreadable coordinate are left out
    // instead of placed at 0. Off by default, as the plug-in maps.
    void setLeaveOutUnreadable(bool leaveOut) { m_leaveOutUnreadable = leaveOut; }

    // The selected rows in ascending order. Throws CommonException when the dataset has no
    // column of either name (exact names).
    std::vector<qint64> rows(const Matrix& matrix, const QString& xColumn, const QString& yColumn) const;

private:
    std::vector<Rectangle> m_rectangles;
    bool m_leaveOutUnreadable = false;
};
