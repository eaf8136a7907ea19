#pragma once
// The grid's selection and its pressed cell, and what a tap or a hold on a cell does to them.
#include "VelPoint.h"

#include <functional>
#include <vector>

class VelGridLayout;
class VelItem;

// Which items are selected, which cell shows pressed, and the press a finger
// is making: the candidate a release would activate and the item a hold
// selected. It finds cells in the layout it is given and tells its owner
// through the two functions it is handed: an item to redraw at a cell
// ((-1, -1) for wherever it is), and the selection changed.
class VelGridSelection {
public:
    typedef std::function<void(VelItem* item, const VelPoint& cell, bool invalidate)> Redraw;
    typedef std::function<void()> Changed;

    VelGridSelection(const VelGridLayout& layout, Redraw redraw, Changed changed);

    void SetMode(bool selectable, bool multi);
    bool IsSelectable() const { return m_selectable; }
    void SetSelectOnClick(bool selectOnClick) { m_selectOnClick = selectOnClick; }
    bool SelectsOnClick() const { return m_selectOnClick; }
    void SelectOnly(VelItem* item);
    // Only a cell item of a selectable grid, once.
    void Select(VelItem* item);
    void Unselect(VelItem* item);
    bool IsSelected(const VelItem* item) const;
    void Clear();
    VelItem* GetFirst() const { return m_items.empty() ? nullptr : m_items.front(); }
    const std::vector<VelItem*>& GetItems() const { return m_items; }

    // The cell table's entry shows pressed; nothing past the table.
    void PressCell(int column, int row);
    // Redrawn as not pressed, and forgotten.
    void ReleasePressed();
    // Forgotten without a redraw: the layout that shows it is going.
    void DropPressed() { m_pressedItem = nullptr; }
    VelItem* GetPressedItem() const { return m_pressedItem; }
    const VelPoint& GetPressedCell() const { return m_pressedCell; }

    // A finger went down: no candidate and no hold yet.
    void BeginPress();
    // A press held past the hold time, the finger `nearby` its spot at
    // content point `point`: the first time, the cell item there is selected,
    // or unselected when it was; leaving the spot later undoes what the hold
    // selected. True when the selection changed; `stopTimer` when nothing is
    // left for the press timer to watch.
    bool Hold(bool nearby, const VelPoint& point, bool& stopTimer);
    // A press shown at content point `point`: a cell item there shows pressed
    // and becomes the candidate, a whole-row item only the candidate. True
    // when what shows changed; `pressChanged` when another cell shows pressed.
    bool Touch(const VelPoint& point, bool& pressChanged);
    // The finger moved off: the pressed cell is redrawn (invalidated when
    // `invalidate`) and forgotten, and the candidate with it.
    void CancelPress(bool invalidate);
    // The candidate a release activates, forgotten here; null when none.
    VelItem* TakeCandidate(VelPoint& cell);
    // The press is over: a later hold tick does nothing.
    void EndPress() { m_holdHandled = true; }
    // Every reference to an item that is about to go.
    void Forget(const VelItem* item);
    // The pressed cell, the candidate and the hold, all at once.
    void ForgetPress();

private:
    VelItem* ItemAt(const VelPoint& point, VelPoint& cell) const;

    const VelGridLayout& m_layout;
    Redraw m_redraw;
    Changed m_changed;
    bool m_selectable;
    bool m_multiSelect;
    bool m_selectOnClick;
    std::vector<VelItem*> m_items;
    VelItem* m_pressedItem;
    VelPoint m_pressedCell;
    VelItem* m_candidate;
    VelPoint m_candidateCell;
    bool m_holdHandled;
    VelItem* m_holdItem;
};
