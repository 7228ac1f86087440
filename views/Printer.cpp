/*
 * Runs page setup and printing for a document and keeps its page layout as two run arrays, column
 * widths and row heights, both counted from 1. PageToStrips turns a page number into a row and
 * column, and the sums of the strips before them give the page's origin and rectangle. Setters
 * that take a position store a size, the position less the sum of the earlier strips, so strips
 * are to be set in ascending order. An accepted page setup empties both arrays, and pages cannot
 * be located until they are filled again.
 */
#include "views/Printer.h"

#include "framework/Application.h"
#include "framework/Exceptions.h"
#include "framework/RunArray.h"
#include "framework/ToolboxCalls.h"
#include "platform/resources/resources.h"

namespace {
constexpr const char* kSource = "CPrinter_";
// Limits each direction, which also keeps the counts within the short results of GetStripCounts.
constexpr long kMaxStrips = 10000;
} // namespace

CPrinter::CPrinter(CDocument* document)
    : itsDocument(document)
    , itsStripWidths(new CRunArray(3))
    , itsStripHeights(new CRunArray(3))
{
}

CPrinter::~CPrinter()
{
    delete AssertValidObject(itsStripWidths);
    delete AssertValidObject(itsStripHeights);
}

void CPrinter::UsePrintResFile() const
{
    // The value -1 means there is no print resource file, and the current one then stays in use.
    if (printResFile != -1)
        UseResFile(printResFile);
}

bool CPrinter::DoPageSetup()
{
    if (!FW_CHECK(printMgrOpen, kSource))
        return false;
    UsePrintResFile();
    bool accepted = RunPageSetupDialog();
    // The paper or its orientation may have changed, so strips measured for the old page no longer
    // hold. A cancelled dialog keeps them.
    if (accepted)
        ClearPagination();
    return accepted;
}

bool CPrinter::DoPrint()
{
    if (!FW_CHECK(printMgrOpen, kSource))
        return false;
    UsePrintResFile();
    // The dialog appears only when there is an application and it allows interaction; otherwise
    // the settings are reset. In both cases a false result stops before printing.
    bool go = gApplication && gApplication->InteractWithUser(false) ? RunPrintDialog() : ResetPrintSettings();
    if (!go)
        return false;
    fw::SetWatchCursor();
    PrintDocument();
    return true;
}

bool CPrinter::DoPrintWithoutDialog()
{
    if (!FW_CHECK(printMgrOpen, kSource))
        return false;
    UsePrintResFile();
    ResetPrintSettings();
    fw::SetWatchCursor();
    PrintDocument();
    return true;
}

void CPrinter::SetPageOrder(UInt8 order) { pageOrder = order; }

bool CPrinter::HavePagination()
{
    return itsStripWidths && itsStripHeights && itsStripWidths->GetNumItems() > 0
        && itsStripHeights->GetNumItems() > 0;
}

void CPrinter::ClearPagination()
{
    itsStripWidths->DeleteAllItems();
    itsStripHeights->DeleteAllItems();
}

void CPrinter::SetUniformStrips(long rows, long columns)
{
    if (!FW_CHECK(printMgrOpen, kSource))
        return;
    // Clearing comes first, so a count of zero or less leaves that direction empty and
    // HavePagination false. With a page 576 wide, 3 columns become three strips of 576.
    ClearPagination();
    Rect page { 0, 0, 0, 0 };
    GetPageRects(nullptr, &page, nullptr, nullptr);
    columns = std::min(columns, kMaxStrips);
    rows = std::min(rows, kMaxStrips);
    if (columns > 0)
        itsStripWidths->InsertItems(1, page.right - page.left, columns);
    if (rows > 0)
        itsStripHeights->InsertItems(1, page.bottom - page.top, rows);
}

namespace {

void SetStrip(CRunArray* strips, long strip, long size)
{
    if (strip > kMaxStrips)
        return;
    // An existing strip is changed in place, while any number past the end appends just one strip:
    // with 3 strips, number 7 becomes the fourth. Numbers below 1 do nothing.
    if (strip >= 1 && strip <= strips->GetNumItems())
        strips->SetItemValue(strip, size);
    else if (strip > strips->GetNumItems())
        strips->InsertItems(strips->GetNumItems() + 1, size, 1);
}

} // namespace

void CPrinter::SetStripWidth(long strip, long width)
{
    if (!FW_CHECK(width > 0, kSource))
        return;
    SetStrip(itsStripWidths, strip, width);
}

void CPrinter::SetStripHeight(long strip, long height)
{
    if (!FW_CHECK(height > 0, kSource))
        return;
    SetStrip(itsStripHeights, strip, height);
}

void CPrinter::SetStripWidthToPosition(long strip, long position)
{
    if (strip > kMaxStrips)
        return;
    long vStripNum = strip;
    // One past the last strip is allowed, since that appends. Anything further would leave a gap
    // in the sum of earlier strips.
    if (!FW_CHECK((vStripNum >= 1) && (vStripNum <= itsStripWidths->GetNumItems() + 1), kSource))
        return;
    // The position is the strip's far edge: after widths of 200 and 300, position 650 makes strip
    // 3 150 wide. A position not beyond the earlier strips gives no positive width, and
    // SetStripWidth refuses it.
    SetStripWidth(strip, position - itsStripWidths->SumValues(1, strip - 1));
}

void CPrinter::SetStripHeightToPosition(long strip, long position)
{
    if (strip > kMaxStrips)
        return;
    long hStripNum = strip;
    if (!FW_CHECK((hStripNum >= 1) && (hStripNum <= itsStripHeights->GetNumItems() + 1), kSource))
        return;
    // Only the height is stored, so changing an earlier strip later also shifts the edges of the
    // rows below it.
    SetStripHeight(strip, position - itsStripHeights->SumValues(1, strip - 1));
}

void CPrinter::SetAllStripWidths(long width)
{
    // The count must be read before the deletion, or there would be nothing to tell how many
    // strips to put back.
    long count = itsStripWidths->GetNumItems();
    itsStripWidths->DeleteAllItems();
    itsStripWidths->InsertItems(1, width, count);
}

void CPrinter::SetAllStripHeights(long height)
{
    long count = itsStripHeights->GetNumItems();
    itsStripHeights->DeleteAllItems();
    itsStripHeights->InsertItems(1, height, count);
}

void CPrinter::GetStripCounts(short* rows, short* columns)
{
    *rows = itsStripHeights ? short(itsStripHeights->GetNumItems()) : 0;
    *columns = itsStripWidths ? short(itsStripWidths->GetNumItems()) : 0;
}

bool CPrinter::PageToStrips(long page, long* row, long* column)
{
    *row = *column = 0;
    long hStrips = itsStripHeights->GetNumItems(), vStrips = itsStripWidths->GetNumItems();
    long pageNum = page;
    // Checking the pagination first also keeps the divisors below from being zero. The product is
    // taken as long because it can exceed a short. On failure row and column stay 0.
    if (!FW_CHECK(HavePagination(), kSource) || !FW_CHECK(pageNum <= (long)hStrips * vStrips, kSource)
        || !FW_CHECK(pageNum > 0, kSource))
        return false;
    // Order 0 fills a row before going down; any other value fills a column first. With 2 rows and
    // 3 columns, page 4 is row 2, column 1 in the first case and row 2, column 2 in the second.
    if (pageOrder == 0) {
        *row = (page - 1) / vStrips + 1;
        *column = (page - 1) % vStrips + 1;
    } else {
        *column = (page - 1) / hStrips + 1;
        *row = (page - 1) % hStrips + 1;
    }
    return true;
}

void CPrinter::GetPageOrigin(long page, Point32* out)
{
    *out = Point32 { 0, 0 };
    long row, column;
    if (!PageToStrips(page, &row, &column))
        return;
    // Sums only the strips before the page, so with two columns of 500 a page in column 2 starts
    // at 500. A page that does not exist leaves the origin at 0, 0.
    out->h = int32_t(itsStripWidths->SumValues(1, column - 1));
    out->v = int32_t(itsStripHeights->SumValues(1, row - 1));
}

void CPrinter::GetPageRect(long page, Rect32* out)
{
    *out = Rect32 { 0, 0, 0, 0 };
    long row, column;
    if (!PageToStrips(page, &row, &column))
        return;
    out->left = int32_t(itsStripWidths->SumValues(1, column - 1));
    out->top = int32_t(itsStripHeights->SumValues(1, row - 1));
    // The far edges add the page's own strip: with rows of 700 and 400, a page in row 2 runs from
    // 700 to 1100. An invalid page gives an empty rectangle.
    out->right = out->left + int32_t(itsStripWidths->GetItemValue(column));
    out->bottom = out->top + int32_t(itsStripHeights->GetItemValue(row));
}
