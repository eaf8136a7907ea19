// The main window's views and lists, resolved once when the window is wired, and the tab each list is on.
#pragma once

class VelCallListView;
class VelCallView;
class VelContactListView;
class VelContactView;
class VelFavoritesView;
class VelKlView;
class VelListTabView;
class VelListView;
class VelMainView;
class VelMainWindow;
class VelSmsListView;
class VelSmsView;

// Set on the UI thread when the window is wired and forgotten when it goes;
// read on the data thread and the message sink's between the two, which the
// data thread's stop before the window's end keeps so. A view's list exists
// once the view's window does: it is asked of the view each time.
class VelShellViews {
public:
    VelShellViews();
    VelShellViews(const VelShellViews&) = delete;
    VelShellViews& operator=(const VelShellViews&) = delete;

    void Resolve(VelMainWindow* window);
    void Forget();

    VelMainWindow* Window() const { return m_window; }
    VelMainView* Main() const { return m_main; }
    VelFavoritesView* Favorites() const { return m_favorites; }
    VelContactListView* Contacts() const { return m_contacts; }
    VelCallListView* Calls() const { return m_calls; }
    VelSmsListView* Sms() const { return m_sms; }
    VelContactView* ContactView() const { return m_contactView; }
    VelCallView* CallView() const { return m_callView; }
    VelSmsView* SmsView() const { return m_smsView; }

    VelListView* FavoritesList() const;
    VelListView* ContactsList() const;
    VelListView* CallsList() const;
    VelListView* SmsList() const;
    // The list on that tab; null for none.
    VelListView* ListOfTab(int tab) const;
    static VelListView* ListOf(VelKlView* view);

    // The tab last made current.
    int GetCurrentTab() const { return m_currentTab; }
    void SetCurrentTab(int tab) { m_currentTab = tab; }

private:
    enum : int { kTabCount = 4 };

    VelMainWindow* m_window;
    VelMainView* m_main;
    // By tab number: favourites, contacts, calls, messages.
    VelListTabView* m_tabs[kTabCount];
    VelFavoritesView* m_favorites;
    VelContactListView* m_contacts;
    VelCallListView* m_calls;
    VelSmsListView* m_sms;
    VelContactView* m_contactView;
    VelCallView* m_callView;
    VelSmsView* m_smsView;
    int m_currentTab;
};
