// The small objects the shell's collaborators share: the views' tab table, the counts and the data thread's queue.
#include "ShellTestKit.h"

#include <thread>
#include <vector>

#include "VelCallListView.h"
#include "VelDataTable.h"
#include "VelDataThreadQueue.h"
#include "VelMainView.h"
#include "VelRunState.h"
#include "VelShellCounts.h"
#include "VelShellMessage.h"
#include "VelShellViews.h"
#include "VelSmsListView.h"

namespace {

using namespace shell_test;

// Every tab's list is found through the one table, and nothing past it.
TEST_F(ShellTest, TheViewsFindEachTabsListAndForgetThemWithTheWindow)
{
    Start();
    VelShellViews views;
    views.Resolve(app->GetMainKlWindow());
    VelKlView* byTab[] = {app->GetFavoritesView(), app->GetContactListView(), app->GetCallListView(),
                          app->GetSmsListView()};
    const int tabs[] = {VelMainView::kFavoritesPageId, VelMainView::kContactsPageId, VelMainView::kCallsPageId,
                        VelMainView::kSmsPageId};
    for (int i = 0; i < 4; ++i) {
        ASSERT_NE(byTab[i], nullptr) << i;
        ASSERT_NE(byTab[i]->GetList(), nullptr) << i;
        EXPECT_EQ(views.ListOfTab(tabs[i]), byTab[i]->GetList()) << tabs[i];
    }
    EXPECT_EQ(views.FavoritesList(), byTab[0]->GetList());
    EXPECT_EQ(views.ContactsList(), byTab[1]->GetList());
    EXPECT_EQ(views.CallsList(), byTab[2]->GetList());
    EXPECT_EQ(views.SmsList(), byTab[3]->GetList());
    EXPECT_EQ(views.ListOfTab(-1), nullptr);
    EXPECT_EQ(views.ListOfTab(4), nullptr);
    views.Forget();
    for (int tab : tabs)
        EXPECT_EQ(views.ListOfTab(tab), nullptr) << tab;
    EXPECT_EQ(views.Window(), nullptr);
    EXPECT_EQ(views.Calls(), nullptr);
}

// Hears the messages the counts send.
class MessageLog : public VelObject {
public:
    int OnUserMessage(const VelUserMessageEventArgs* args) override
    {
        codes.push_back(args->code);
        return 0;
    }
    std::vector<int> codes;
};

// A message seen twice is counted once; a change is heard at once on the UI
// thread, and from another thread only once the UI thread's queue runs.
TEST_F(ShellTest, TheUnreadCountCountsEachMessageOnceAndSendsItsChangeToTheUiThread)
{
    Start();
    MessageLog log;
    VelShellPost post(&log);
    VelShellCounts counts(post);
    const std::vector<BYTE> a = {1, 2}, b = {3};
    EXPECT_TRUE(counts.TrackUnread(a, true));
    EXPECT_FALSE(counts.TrackUnread(a, true));
    EXPECT_TRUE(counts.TrackUnread(b, true));
    EXPECT_EQ(counts.GetUnread(), 2);
    EXPECT_FALSE(counts.TrackUnread({9}, false));
    EXPECT_TRUE(counts.TrackUnread(a, false));
    EXPECT_EQ(counts.GetUnread(), 1);
    EXPECT_EQ(counts.ResetUnread(), 1);
    EXPECT_EQ(counts.GetUnread(), 0);

    counts.SendUnreadChanged();
    EXPECT_EQ(log.codes, std::vector<int>{static_cast<int>(VelShellMessage::kUnreadSms)});
    log.codes.clear();
    std::thread([&counts] { counts.SendUnreadChanged(); }).join();
    EXPECT_TRUE(log.codes.empty());
    EXPECT_TRUE(PumpUntil([&] { return !log.codes.empty(); }));
    EXPECT_EQ(log.codes, std::vector<int>{static_cast<int>(VelShellMessage::kUnreadSms)});
}

class NotedTable : public VelDataTable {
public:
    explicit NotedTable(int* deleted) : m_deleted(deleted) {}
    ~NotedTable() override { ++*m_deleted; }
    VelDataItem* GetEntry() override { return nullptr; }
    int32_t GetCount() override { return 0; }
    bool Seek(int32_t, int) override { return false; }

private:
    int* m_deleted;
};

// A finished table goes at once when there is no thread to take it or the
// program closes; one posted is freed by whoever takes it first, once.
TEST(DataThreadQueueTest, FinishedTablesAreFreedExactlyOnce)
{
    VelRunState run;
    VelDataThreadQueue queue(run);
    int deleted = 0;
    queue.RetireTable(new NotedTable(&deleted));
    EXPECT_EQ(deleted, 1);

    MSG msg;
    ::PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);  // this thread's queue
    queue.SetThreadId(::GetCurrentThreadId());
    NotedTable* posted = new NotedTable(&deleted);
    queue.RetireTable(posted);
    EXPECT_EQ(deleted, 1);
    ASSERT_TRUE(::PeekMessageW(&msg, nullptr, VelDataThreadQueue::kRetiredTableMessage,
                               VelDataThreadQueue::kRetiredTableMessage, PM_REMOVE));
    EXPECT_EQ(reinterpret_cast<NotedTable*>(msg.lParam), posted);
    EXPECT_TRUE(queue.TakeRetiredTable(posted));
    EXPECT_FALSE(queue.TakeRetiredTable(posted));
    delete posted;
    EXPECT_FALSE(queue.TakeRetiredTable(reinterpret_cast<VelDataTable*>(&deleted)));

    // Left posted and never taken: the queue frees it as it goes.
    queue.RetireTable(new NotedTable(&deleted));
    EXPECT_EQ(deleted, 2);
    run.SetClosing();
    queue.RetireTable(new NotedTable(&deleted));
    EXPECT_EQ(deleted, 3);
    queue.DeleteRetiredTables();
    EXPECT_EQ(deleted, 4);
    ::PeekMessageW(&msg, nullptr, VelDataThreadQueue::kRetiredTableMessage, VelDataThreadQueue::kRetiredTableMessage,
                   PM_REMOVE);
}

}  // namespace
