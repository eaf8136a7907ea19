#pragma once
#include "VelContactGrouping.h"
#include "VelListTabView.h"
#include "VelListView.h"
#include "VelSignal.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

class VelContactItem;

// The contacts tab: every contact in a list grouped by the first letter of
// the name, by company or by category. A tap on the tab while it is current
// moves to the next of these three tab states.
class VelContactListView : public VelListTabView {
public:
    enum : int { kViewId = 1, kPageId = 1 };
    enum : int { kNewContactButtonId = 11, kMenuButtonId = 12 };
    enum : int { kByName = 0, kByCompany = 1, kByCategory = 2 };

    VelContactListView(VelObject* parent, const std::string& name);
    ~VelContactListView() override;

    const wchar_t* GetClassName() const override;
    VelContactListViewItem* FindContactRow(int32_t id) const override;
    virtual void SetReserved(int value);
    virtual int GetReserved() const;

    void SelectFirstTabState();
    void SelectNextTabState();
    // -1 until the window has been created.
    int GetTabState() const { return m_tabState; }

    // A contact row tapped.
    VelSignal<VelContactListViewItem*> ContactActivated;

protected:
    void OnTabTappedAgain() override;
    void SetUpList(VelListView& list) override;

private:
    struct TabState {
        TabLook look;
        VelListGrouping* grouping;
    };

    void ApplyTabState();
    void RaiseContactActivated(VelItem* item);

    int m_tabState;
    std::vector<TabState> m_tabStates;
    int m_reserved;
    std::vector<std::unique_ptr<VelListGrouping>> m_groupings;
};

// Finds the row whose contact has that object id.
VelListView::Predicate FindContactItemId(int32_t id);
// That row in the list, or null; the favourites' rows are found the same way.
VelContactListViewItem* FindContactRowIn(VelListView* list, int32_t id);

// The row when it is a contact row with its contact, else null.
VelContactListViewItem* ContactRowOf(VelItem* item);
// The contacts of the list's selected rows, in the order selected.
std::vector<VelContactItem*> SelectedContacts(const VelListView* list);
