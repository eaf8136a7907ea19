#pragma once
#include "VelPainter.h"
#include "VelPoint.h"

#include <climits>
#include <map>

class VelCanvas;
class VelGridLayout;
class VelGridView;
class VelGroupItem;
class VelItem;

// Paints a grid view from its layout: rows of cell items, groups that take a
// whole row, a floating label naming the group at the top. A scroll moves
// the pixels already painted and repaints only the rows it uncovered. Runs
// under the grid's lock.
class VelGridViewPainter : public VelPainter {
public:
    enum : int { kNoCell = INT_MAX };

    VelGridViewPainter(VelGridView* grid, const RECT& rect);

    void Paint(VelCanvas* canvas) override;

    // Lays the grid out (see VelGridLayout::Layout), builds the labels and
    // sets the scroll range; returns the cell width.
    int Layout(VelCanvas* canvas);
    // The view's size changed: a new width lays every row out again; a new
    // height alone leaves the rows where they are, and the next layout only
    // sets the scroll range.
    void NoteResized();
    // (column, row) of a content point (view y plus the scroll position), or
    // (kNoCell, kNoCell) past the last row or column; `rect`, when given,
    // receives the cell's rectangle in view coordinates.
    VelPoint CellAtPoint(const VelPoint& point, RECT* rect = nullptr);
    // The cell's rectangle in view coordinates at the current scroll position.
    VelRect GetCellRect(const VelItem* item, const VelPoint& cell) const;
    // Invalidates where the group's label is drawn (null: the label on screen);
    // false when there is nothing to invalidate.
    bool InvalidateLabel(VelGroupItem* group);
    void InvalidateTopLabel();
    void SetFullRepaint(bool full) { m_fullRepaint = full ? 1 : 0; }

    const VelGridLayout& GetLayout() const { return m_layout; }
    int GetRowCount() const;
    // Where row `row` ends, in content coordinates.
    int GetRowBottom(int row) const;
    int GetCellWidth() const;
    VelGroupItem* GetCurrentLabel() const { return m_currentLabel; }
    void SetPendingScrollItem(VelItem* item) { m_pendingScrollItem = item; }
    // Drops every reference to an item that is about to go, so that nothing
    // reaches it before the next layout.
    void ForgetItem(const VelItem* item);
    // Drops the whole table until the next layout.
    void ForgetAll();

private:
    void BuildLabels(VelCanvas* canvas);
    void ApplyScrollRange();
    void PaintVisible(VelCanvas* canvas);
    // The rows a paint at `position` moved `delta` from the last one must paint.
    void RowsToPaint(int position, int delta, int& first, int& last) const;
    void PaintQueued(VelCanvas* canvas, int position, bool anyRows, int first, int last);
    void PaintRows(VelCanvas* canvas, int position, int first, int last);
    void PaintRowSeparator(VelCanvas* canvas, int row, int y, const VelItem* lastPainted);
    void PaintLabel(VelCanvas* canvas, int position, int delta, int first, int last);
    // True when the canvas may move what it shows: nothing else is drawn over the view.
    bool CanScroll(VelCanvas* canvas) const;
    VelRect ViewRect() const;

    VelGridView* m_grid;
    VelGridLayout& m_layout;
    int m_lastPosition;
    BYTE m_fullRepaint;
    VelGroupItem* m_currentLabel;
    VelItem* m_pendingScrollItem;
    std::map<VelGroupItem*, VelRect> m_labelRects;
};
