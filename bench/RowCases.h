#pragma once
// The cases on rows read in this process, and the data they share.
#include <string>
#include <vector>

#include "BenchOptions.h"
#include "BenchRows.h"
#include "BenchScreen.h"
#include "BenchStats.h"
#include "CaseTargets.h"

class QuietWindow;
class VelCallItem;
class VelContactItem;

namespace klbench {

// The contacts and calls read through the stand-ins, each size's rows the
// first of them, and their rows as the loaders make them.
struct RowData {
    std::vector<VelContactItem*> contacts;
    std::vector<VelCallItem*> calls;
    std::vector<RowPtr> contactRows, callRows;
    RowTexts contactTexts, callTexts;
    std::wstring lastContactPart;  // the store the last contacts were read from
};

// The contacts read as the program reads them, in parts of stores of their own.
void ReadContacts(const Options& o, QuietWindow& quiet, RowData& data);
void ReadCalls(const Options& o, RowData& data);
void MakeRows(RowData& data);
// The read cases on stores of the sizes up to 10,000, each table within a budget.
void ReadCases(Report& report, const Options& o, QuietWindow& quiet);

void FillCase(Report& report, const Options& o, Screen& screen, int page, const std::string& name,
              const std::vector<RowPtr>& rows, const RowTexts& texts, size_t count, double ratio, Growth& growth);
void ScrollCase(Report& report, const Options& o, Screen& screen, const std::vector<RowPtr>& rows,
                const RowTexts& texts, size_t count);
void KeypadCase(Report& report, const Options& o, Screen& screen, const std::vector<RowPtr>& rows,
                const std::vector<VelContactItem*>& items, size_t count, Growth& growth);
void GroupingCase(Report& report, const Options& o, Screen& screen, const std::vector<RowPtr>& rows,
                  const std::vector<VelContactItem*>& items, size_t count, Growth& growth);
void CallFilterCase(Report& report, const Options& o, Screen& screen, const std::vector<RowPtr>& rows,
                    const RowTexts& texts, size_t count, Growth& growth);
// Reloads of every list and detail views opened and closed: what the process holds after them.
void LeakCases(Report& report, const Options& o, Screen& screen, const RowData& data, QuietWindow& quiet);

}  // namespace klbench
