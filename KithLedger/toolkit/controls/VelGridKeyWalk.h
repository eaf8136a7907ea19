#pragma once
// The arrow keys' walk over a grid's cells: the cell each key presses next and the scroll that shows it.
#include "VelPoint.h"

#include <windows.h>

#include <functional>

class VelGridLayout;
class VelItem;

// Up and down walk the pressed cell's column to the next cell item, scrolled
// into view; left walks its row; Enter and right activate it. The first key
// with no cell pressed presses the first cell item from the top row shown.
// It reads the layout it is given and moves through the functions it is handed.
class VelGridKeyWalk {
public:
    struct Moves {
        std::function<void(int column, int row)> press;
        std::function<void(const VelPoint& cell)> scrollToCell;
        // Shows the group label as a scroll by the finger would.
        std::function<void(int position)> scrollTo;
        // Measured when the layout does not know it yet.
        std::function<int(int row)> rowHeight;
        std::function<void(VelItem* item, const VelPoint& cell)> activate;
    };

    VelGridKeyWalk(const VelGridLayout& layout, Moves moves);

    // `pressed` is the item shown pressed at `cell`, or null; the view shows
    // the content from `position` down, `height` high.
    void OnKey(UINT virtualKey, VelItem* pressed, const VelPoint& cell, int position, int height);

private:
    void PressFirstShown(int from);
    void PressLeft(int column, int row);
    void PressAbove(int column, int row, int first, int last);
    void PressBelow(int column, int row, int first, int last, int position);
    // A cell item at the cell, not a whole-row one.
    VelItem* CellItemAt(int column, int row) const;

    const VelGridLayout& m_layout;
    Moves m_moves;
};
