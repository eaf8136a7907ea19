#pragma once
// What every case of this process leans on: fake clock, pump, run folders, store scope, table reads.
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "BenchStats.h"
#include "VelCreateDataTable.h"
#include "VelDataTable.h"

namespace klbench {

// The toolkit's tick, moved on by the cases themselves.
DWORD& Now();
DWORD WINAPI FakeTick();

void Pump();
void Settle(HWND window);

// The run's own folder in the temporary folder, and a folder of it by name.
const std::wstring& RunFolder();
std::wstring TempFolder(const std::wstring& stem);

// The folder this program was started from, with its trailing separator.
std::wstring ModuleFolder();
// Runs a program of the build's folder to its end; false when it did not start or end.
bool RunToEnd(const std::wstring& program, const std::wstring& arguments, DWORD timeoutMs);
std::string ReadFileText(const std::wstring& path);
std::wstring Widen(const std::string& text);

// Points the stand-ins at a store folder for one scope.
class StoreScope {
public:
    explicit StoreScope(const std::wstring& folder);
    ~StoreScope();
    StoreScope(const StoreScope&) = delete;
    StoreScope& operator=(const StoreScope&) = delete;
};

// Reads up to `limit` entries of a table kind; the time per entry in µs.
// Stops early past the budget: the figure is per entry either way.
template <typename Item>
double ReadTable(int kind, int limit, std::vector<Item*>* out, double budgetMs = 1e12, int* count = nullptr)
{
    const double start = NowMs();
    std::unique_ptr<VelDataTable> table(CreateDataTable(kind));
    int read = 0;
    if (table) {
        table->GetCount();
        while (read < limit && NowMs() - start < budgetMs) {
            VelDataItem* entry = table->GetEntry();
            if (!entry)
                break;
            ++read;
            Item* item = dynamic_cast<Item*>(entry);
            if (out && item)
                out->push_back(item);
            else
                delete entry;
            if (kind != kMessagesTable)
                table->Seek(1, VelDataTable::kSeekCurrent);
        }
    }
    const double ms = NowMs() - start;
    if (count)
        *count = read;
    return read ? ms * 1000.0 / read : -1;
}

}  // namespace klbench
