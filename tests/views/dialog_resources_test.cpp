// Dialogs built from "DLOG" and "DITL" resources: window kinds, items and their view IDs and
// commands, the special items declared by item texts, button rows, and dialogs with pages.
#include "dialog_library_fixture.h"

#include "platform/pictures/pictures.h"
#include "platform/windows/windows.h"
#include "views/BGColEnvironment.h"
#include "views/Buttons.h"
#include "views/IconButton.h"
#include "views/MarginsPane.h"
#include "views/PDLOGDirector.h"
#include "views/PDialogText.h"
#include "views/PFramePane.h"
#include "views/PMPDialog.h"
#include "views/PPopupPane.h"
#include "views/PScrollPane.h"
#include "views/PTextPages.h"
#include "views/PatternPanes.h"
#include "views/Picture.h"

namespace vtest {
namespace {

using qb::dialogs::DITLItem;

TEST_F(DialogLibraryTest, ItemsBecomePanesWithTheirIDsCommandsAndTexts)
{
    // A Pascal string whose length is the \x05. The escape ends there because 'N' is not a hex
    // digit.
    Str255 p0 = "\x05Notes";
    ParamText(p0, nullptr, nullptr, nullptr);
    // View IDs follow the place in the list, counted from 1. The control item is the seventh, so
    // looking up 7 must give null; an item put in earlier would shift the numbers used below.
    AddDialog(700, R(0, 0, 300, 160), 5,
        {
            Button(R(220, 120, 284, 140), "OK#100"), // 1: ends at the right edge with 2
            Button(R(144, 120, 208, 140), "Cancel#101"),
            Item(kCheckBoxDialogItem, R(20, 20, 250, 36), "Keep a copy#12"),
            Item(kStaticTextDialogItem | kItemDisableBit, R(20, 44, 250, 60), "Name of ^0:"),
            Item(kStaticTextDialogItem, R(20, 64, 250, 80), "Clickable"),
            Item(kEditTextDialogItem, R(20, 88, 250, 104), "first"),
            Item(7, R(0, 0, 10, 10), ""), // a control item makes nothing
        });
    CPDLOGDirector* director = MakeDirector(700);
    auto* dialog = dynamic_cast<CPDLOGDialog*>(director->GetDialog());
    ASSERT_NE(dialog, nullptr);

    // A movable modal dialog is a document window without size box, with a close box and no
    // collapse box.
    EXPECT_EQ(dialog->GetProcID(), noGrowDocProc);
    WindowAttributes attributes = 0;
    GetWindowAttributes(dialog->GetMacWindow(), &attributes);
    EXPECT_TRUE(attributes & kWindowCloseBoxAttribute);
    EXPECT_FALSE(attributes & kWindowCollapseBoxAttribute);
    EXPECT_TRUE(CPDLOGDialog::OpenDialogs()->Contains(dialog));

    auto* ok = Find<CButton>(director, 1);
    auto* cancel = Find<CButton>(director, 2);
    ASSERT_TRUE(ok && cancel);
    EXPECT_EQ(ok->GetClickCommand(), 100);
    EXPECT_EQ(cancel->GetClickCommand(), 101);
    EXPECT_EQ(TitleOf(ok), "OK");
    // The row keeps its right edge and the gap between its buttons.
    short okWidth, cancelWidth, h;
    ok->GetSize(okWidth, h);
    cancel->GetSize(cancelWidth, h);
    // The right edge is still the template's 284, and the gap is 220 - 208 = 12. The widths are
    // read back because the buttons need not keep the 64 pixels of their items.
    EXPECT_EQ(ok->GetHEncl() + okWidth, 284);
    EXPECT_EQ(ok->GetHEncl() - (cancel->GetHEncl() + cancelWidth), 12);

    auto* box = Find<CCheckBox>(director, 3);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->GetClickCommand(), 12);
    EXPECT_EQ(TitleOf(box), "Keep a copy");

    auto* label = Find<CPDialogText>(director, 4);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(AllTextOf(label), "Name of Notes:");
    EXPECT_FALSE(label->WantsClicks()); // disabled item
    EXPECT_EQ(label->GetBorder(), nullptr); // read-only
    EXPECT_TRUE(Find<CPDialogText>(director, 5)->WantsClicks());

    auto* edit = Find<CPDialogText>(director, 6);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(AllTextOf(edit), "first");
    EXPECT_EQ(edit->GetMaxLength(), 16000);
    EXPECT_EQ(RegisteredKind(dialog, edit), kPatternWhite);
    EXPECT_EQ(director->FindViewByID(7), nullptr);
    delete director;
    // After the deletion the pointer must not be followed; here it is just the value to look for.
    EXPECT_FALSE(CPDLOGDialog::OpenDialogs()->Contains(dialog));
}

TEST_F(DialogLibraryTest, ASingleFirstButtonStaysCentredAndADialogWithAParentIsASheet)
{
    // The item's middle is (110 + 190) / 2 = 150. The check below uses the middle and not the
    // edges, since the button's width may change.
    AddDialog(701, R(0, 0, 300, 100), 1, { Button(R(110, 60, 190, 80), "Go#7") });
    CWindow* parent = NewDirector("parent")->OpenWindow(R(100, 100, 600, 500));
    auto* director = new CPDLOGDirector;
    // The parent makes the difference: the resource asks for window kind 1, but a dialog opened
    // with a parent becomes a sheet.
    director->InitFromResource(701, app, parent);
    CDialog* dialog = director->GetDialog();
    EXPECT_EQ(dialog->GetProcID(), kWindowSheetProc);
    EXPECT_EQ(dialog->GetSheetParent(), parent);
    auto* go = Find<CButton>(director, 1);
    short w, h;
    go->GetSize(w, h);
    // Centred: the button's middle stays at 150, give or take the odd pixel of halving.
    EXPECT_NEAR(go->GetHEncl() + w / 2.0, 150, 1);
    delete director;
}

TEST_F(DialogLibraryTest, SpecialItemsAreDeclaredByTheirTexts)
{
    // Two pages separated by a blank line, which GetPageCount reports as 2 below. The text must be
    // there before the dialog is built, since a missing one raises, as MissingResourcesRaise
    // shows.
    AddText(900, "02\r\r00>Title\r00:Body\r\r00:Second\r\r");
    // The word after the first '@' is the kind, and a further '@' starts a parameter: "@pOpUp@3@*"
    // is a popup of menu 3 marked with '*', while "@Popup@3#77" names no mark and gets 18.
    AddDialog(702, R(0, 0, 400, 420), 1,
        {
            Item(kEditTextDialogItem, R(10, 10, 200, 26), "@!!"),
            Item(kEditTextDialogItem, R(10, 30, 200, 46), "@!40"),
            Item(kEditTextDialogItem, R(10, 50, 200, 66), "@!!40"),
            Item(kEditTextDialogItem, R(10, 70, 200, 86), "@SecretText"),
            Item(kStaticTextDialogItem, R(10, 90, 200, 106), "@URL@https://example.org/"),
            Item(kEditTextDialogItem, R(10, 110, 40, 126), "@CmdKeyText"),
            Item(kStaticTextDialogItem, R(10, 130, 200, 150), "@Popup@3#77"),
            Item(kStaticTextDialogItem, R(210, 130, 390, 150), "@pOpUp@3@*"),
            Item(kStaticTextDialogItem, R(10, 160, 200, 260), "@ScrollPane"),
            Item(kStaticTextDialogItem, R(210, 160, 390, 260), "@TextPages@900"),
            Item(kStaticTextDialogItem, R(10, 270, 200, 330), "@MarginsPane"),
            Item(kStaticTextDialogItem, R(210, 270, 390, 330), "@Pane"),
            Item(kStaticTextDialogItem, R(10, 340, 200, 356), "@TextPages"),
            Item(kStaticTextDialogItem, R(10, 360, 200, 376), "@"),
            Item(kStaticTextDialogItem, R(10, 380, 200, 396), "@Gadget"),
        });
    CPDLOGDirector* director = MakeDirector(702);
    auto* dialog = dynamic_cast<CPDLOGDialog*>(director->GetDialog());

    struct Rule {
        long id;
        bool required;
        long maxLength;
    };
    // A second '!' makes the field required and the number is its longest text: "@!40" is optional
    // with 40 characters, while "@!!" is required and has the largest signed 32-bit value, in
    // effect no limit.
    for (const Rule& rule : { Rule { 1, true, 2147483647 }, Rule { 2, false, 40 }, Rule { 3, true, 40 } }) {
        auto* field = Find<CPDialogText>(director, rule.id);
        ASSERT_NE(field, nullptr) << rule.id;
        EXPECT_EQ(field->IsRequired(), rule.required) << rule.id;
        EXPECT_EQ(field->GetMaxLength(), rule.maxLength) << rule.id;
        EXPECT_EQ(RegisteredKind(dialog, field), kPatternWhite);
    }
    EXPECT_TRUE(Find<CPDialogText>(director, 4)->IsPassword());

    auto* link = Find<CPURLText>(director, 5);
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(AllTextOf(link), "https://example.org/");
    short mode = 15;
    TextStyleRecord style;
    link->GetContinuousStyle(mode, style);
    EXPECT_TRUE(style.tsFace & underline);
    EXPECT_EQ(style.tsColor.blue, 0xCCCC);
    EXPECT_EQ(style.tsColor.red, 0);
    EXPECT_FALSE(link->IsEditable());

    EXPECT_NE(Find<CPCmdKeyText>(director, 6), nullptr);
    auto* popup = Find<CPPopupPane>(director, 7);
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->GetMenuID(), 3);
    // The popup reports a menu of the bar, without the delete and release flags it gets for a menu
    // loaded with UseResourceMenu.
    EXPECT_EQ(popup->GetOwnership(), kPopupMenuOfBar);
    EXPECT_EQ(popup->GetMarkChar(), 18);
    EXPECT_EQ(RegisteredKind(dialog, popup), kPatternCutOut);
    auto* lower = Find<CPPopupPane>(director, 8);
    ASSERT_NE(lower, nullptr); // the kind ignores case
    EXPECT_EQ(lower->GetMarkChar(), '*');

    auto* scroll = Find<CPScrollPane>(director, 9);
    ASSERT_NE(scroll, nullptr);
    EXPECT_NE(scroll->GetVBar(), nullptr);
    EXPECT_EQ(scroll->GetHBar(), nullptr);
    auto* pages = Find<CPTextPages>(director, 10);
    ASSERT_NE(pages, nullptr);
    EXPECT_EQ(pages->GetPageCount(), 2);
    auto* margins = Find<CMarginsPane>(director, 11);
    ASSERT_NE(margins, nullptr);
    EXPECT_TRUE(margins->WantsClicks());
    EXPECT_EQ(RegisteredKind(dialog, margins), kPatternCutOut);
    EXPECT_NE(director->FindViewByID(12), nullptr);
    // No ID, an empty kind and an unknown kind make nothing; only the unknown one is reported.
    EXPECT_EQ(director->FindViewByID(13), nullptr);
    EXPECT_EQ(director->FindViewByID(14), nullptr);
    EXPECT_EQ(director->FindViewByID(15), nullptr);
    ASSERT_EQ(gFailedChecks.size(), 1u);
    // The recorded string is the text of the failed condition, a plain 0. The list is cleared
    // afterwards because this one report was expected.
    EXPECT_EQ(gFailedChecks[0], "0");
    gFailedChecks.clear();
    delete director;
}

TEST_F(DialogLibraryTest, RadioButtonsInAFrameAreSupervisedByIt)
{
    // The radio buttons lie wholly inside the user item, so its frame becomes their enclosure and
    // supervisor. The check box runs from 12 to 28, across the frame's top edge at 20, so it stays
    // in the root pane and serves as the frame's title.
    AddDialog(703, R(0, 0, 300, 200), 1,
        {
            Item(kUserDialogItem, R(10, 20, 290, 120), ""),
            Item(kRadioButtonDialogItem, R(20, 30, 200, 46), "One#31"),
            Item(kRadioButtonDialogItem, R(20, 50, 200, 66), "Two#32"),
            Item(kCheckBoxDialogItem, R(20, 12, 120, 28), "Group"),
        });
    CPDLOGDirector* director = MakeDirector(703);
    auto* frame = Find<CPFramePane>(director, 1);
    auto* one = Find<CRadioControl>(director, 2);
    auto* two = Find<CRadioControl>(director, 3);
    ASSERT_TRUE(frame && one && two);
    EXPECT_EQ(one->GetEnclosure(), frame);
    EXPECT_EQ(one->GetSupervisor(), frame);
    EXPECT_EQ(one->GetGroupID(), 1);
    one->SetValue(1);
    two->SetValue(1);
    EXPECT_EQ(one->GetValue(), 0);
    // The check box across the frame's top edge leaves a gap as wide as its box and title.
    auto* title = Find<CCheckBox>(director, 4);
    EXPECT_EQ(title->GetEnclosure(), dialog_root(director));
    Rect gap;
    GetRegionBounds(frame->GetFrameRegion(), &gap);
    EXPECT_EQ(gap.right - gap.left, title->GetTitleWidthForBox() + 3);
    delete director;
}

TEST_F(DialogLibraryTest, PagesAreNumberedAfterTheBaseListAndShownOneAtATime)
{
    AddDialog(710, R(0, 0, 400, 300), 1,
        { Button(R(320, 260, 390, 280), "OK#100"), Button(R(240, 260, 310, 280), "Cancel#101"),
            Item(kStaticTextDialogItem | kItemDisableBit, R(10, 10, 200, 26), "Pages") });
    // The first item of a page covers the page's area and becomes its root; the items after it are
    // enclosed in that root.
    std::vector<DITLItem> page1 { Item(kUserDialogItem, R(10, 40, 390, 250), "") };
    for (short i = 0; i < 4; ++i)
        page1.push_back(Item(kEditTextDialogItem, R(20, short(50 + 30 * i), 200, short(66 + 30 * i)), ""));
    std::vector<DITLItem> page2 { Item(kUserDialogItem, R(10, 40, 390, 250), "") };
    for (short i = 0; i < 3; ++i)
        page2.push_back(Item(kCheckBoxDialogItem, R(20, short(50 + 30 * i), 200, short(66 + 30 * i)), "Box"));
    AddItems(711, page1);
    AddItems(712, page2);
    auto* director = new CPDLOGDirector;
    // Dialog 710 takes its pages from the item lists 711 and 712. View IDs run on through the
    // lists: 1 to 3 for the base, 4 to 8 for the first page and 9 to 12 for the second, so 13
    // finds nothing.
    director->InitMultiPage(710, 2, app);
    auto* dialog = dynamic_cast<CPMPDialog*>(director->GetDialog());
    ASSERT_NE(dialog, nullptr);
    // -1 stands for no page, which is the state until SetPage is called.
    EXPECT_EQ(dialog->GetCurrentPage(), -1);
    EXPECT_EQ(dialog->GetPageRoot(0), director->FindViewByID(4));
    EXPECT_EQ(dialog->GetPageRoot(1), director->FindViewByID(9));
    EXPECT_NE(Find<CPDialogText>(director, 8), nullptr);
    EXPECT_NE(Find<CCheckBox>(director, 12), nullptr);
    EXPECT_EQ(director->FindViewByID(13), nullptr);
    EXPECT_EQ(director->FindViewByID(8)->GetEnclosure(), dialog->GetPageRoot(0));
    EXPECT_FALSE(dialog->GetPageRoot(0)->IsVisible());
    EXPECT_FALSE(dialog->GetPageRoot(1)->IsVisible());

    dialog->SetPage(1);
    EXPECT_TRUE(dialog->GetPageRoot(1)->IsVisible());
    EXPECT_FALSE(dialog->GetPageRoot(0)->IsVisible());
    dialog->SetPage(0);
    EXPECT_TRUE(dialog->GetPageRoot(0)->IsVisible());
    EXPECT_FALSE(dialog->GetPageRoot(1)->IsVisible());
    // A field of the page that goes away hands the focus to the dialog.
    dialog->Select();
    RunSteps(3);
    auto* field = Find<CPDialogText>(director, 5);
    ASSERT_TRUE(field->BecomeTarget(true));
    ASSERT_EQ(gTarget, field);
    // Going to -1 hides the page whose field has the focus at this moment, so the target must move
    // to the dialog and not stay on a pane that cannot be seen.
    dialog->SetPage(-1);
    EXPECT_EQ(gTarget, dialog);
    EXPECT_FALSE(dialog->GetPageRoot(0)->IsVisible());
    EXPECT_FALSE(dialog->GetPageRoot(1)->IsVisible());
    // Pages are numbered from 0, so with two pages 2 is the first number out of range. It is
    // reported as a failed check, and no exception is expected.
    dialog->ShowPage(2);
    ASSERT_EQ(gFailedChecks.size(), 1u);
    EXPECT_EQ(gFailedChecks[0], "aPageNum >= 0 && aPageNum < numPages");
    gFailedChecks.clear();
    delete director;
}

TEST_F(DialogLibraryTest, IconAndPictureItemsShowTheirResources)
{
    // An "IBut" template: the pane's fields (visible, active, clicks; 34 by 34 at 0, 0), then
    // view ID, click mode, hit by region, icon 700, command 61 and the options.
    std::vector<uint8_t> ibut;
    // Resource numbers are stored high byte first: 700 becomes 0x02, 0xBC.
    auto put16 = [&ibut](int v) { ibut.insert(ibut.end(), { uint8_t(v >> 8), uint8_t(v) }); };
    for (int v : { 1, 1, 1, 34, 34, 0, 0, int(sizFIXEDSTICKY), int(sizFIXEDSTICKY), 0, 0 })
        put16(v);
    for (int v : { 0, 0, 0, 0, 700, 0, 61, 0, 0, 0, 0, 0, 0 })
        put16(v);
    resources->Add(FourCC("IBut"), 740, ibut);
    resources->Add(FourCC("cicn"), 700, MakeColourIcon(32, 1, [](int, int) { return true; }));
    CWindow* window = NewDirector("picture")->OpenWindow(R(0, 0, 100, 100));
    window->SetPreparedView();
    Rect bounds = R(0, 0, 20, 10);
    // The clip is narrowed before OpenPicture, because a picture records the clipping in force
    // when it is opened.
    ClipRect(&bounds);
    PicHandle picture = OpenPicture(&bounds);
    PaintRect(&bounds);
    ClosePicture();
    auto* bytes = reinterpret_cast<uint8_t*>(*picture);
    resources->Add(FourCC("PICT"), 741,
        std::vector<uint8_t>(bytes, bytes + GetHandleSize(reinterpret_cast<Handle>(picture))));
    KillPicture(picture);

    // The data of an icon or picture item is a resource ID, high byte first: 0x02E4 is 740 and
    // 0x02E5 is 741. The casts are there because 0xE4 and 0xE5 do not fit a signed char.
    const std::string icon { 0x02, char(0xE4) }, pict { 0x02, char(0xE5) }; // IDs 740 and 741
    AddDialog(740, R(0, 0, 200, 100), 1,
        { Item(kIconDialogItem, R(20, 30, 54, 64), icon),
            Item(kPictureDialogItem, R(80, 30, 100, 40), pict) });
    CPDLOGDirector* director = MakeDirector(740);
    auto* button = Find<CIButton>(director, 1);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->GetHEncl(), 20); // placed at the item, whatever the template said
    EXPECT_EQ(button->GetVEncl(), 30);
    EXPECT_EQ(button->command, 61);
    EXPECT_NE(button->GetIcon(), nullptr);
    auto* shown = Find<CPicture>(director, 2);
    ASSERT_NE(shown, nullptr);
    // GetResource gives back the handle that is already loaded, so equal handles show that the
    // pane uses the resource itself and not a copy.
    EXPECT_EQ(shown->GetPicture(), reinterpret_cast<PicHandle>(GetResource(FourCC("PICT"), 741)));
    delete director;

    // A template that is missing raises while the dialog is built.
    AddDialog(
        742, R(0, 0, 200, 100), 1, { Item(kIconDialogItem, R(20, 30, 54, 64), std::string { 0x02, 0x00 }) });
    // The item's two bytes, 0x0200, name template 512, which was not added. MakeDirector deletes
    // the half-built director before it passes the exception on.
    EXPECT_THROW(MakeDirector(742), CException);
}

TEST_F(DialogLibraryTest, MissingResourcesRaise)
{
    auto* director = new CPDLOGDirector;
    // InitFromResource is called directly here, so the test still holds the director after the
    // failure and can check that deleting it works.
    EXPECT_THROW(director->InitFromResource(799, app, nullptr), CException);
    delete director;
    AddDialog(
        720, R(0, 0, 200, 100), 1, { Item(kStaticTextDialogItem, R(10, 10, 100, 30), "@TextPages@901") });
    director = new CPDLOGDirector;
    // This time the dialog and its item list exist, and the failure comes from the text 901 while
    // the items are being made. Deleting the director must cope with that partly built state.
    EXPECT_THROW(director->InitFromResource(720, app, nullptr), CException);
    delete director;
}

TEST_F(DialogLibraryTest, ValuesAreSetAndReadByItemAroundAModalRun)
{
    AddDialog(730, R(0, 0, 300, 140), 1,
        { Button(R(220, 100, 284, 120), "OK#100"), Button(R(140, 100, 204, 120), "Cancel#101"),
            Item(kCheckBoxDialogItem, R(20, 50, 250, 66), "Wrap"),
            Item(kEditTextDialogItem, R(20, 20, 250, 36), "") });
    CPDLOGDirector* director = MakeDirector(730);
    Find<CDialogText>(director, 4)->SetTextFromStr255(qb::text::PStr("old").s);
    Find<CCheckBox>(director, 3)->SetValue(1);
    // The keys are queued before the modal loop starts and the loop takes them, so it ends without
    // a scripted step. A wait with nothing left to deliver would be counted and fail TearDown.
    Type("new name");
    PressReturn();
    EXPECT_EQ(director->RunModalDefault(100), 100);
    // The typed text has replaced "old" and does not follow it, so the field's text must be
    // selected when the run starts.
    EXPECT_EQ(AllTextOf(Find<CGeneralText>(director, 4)), "new name");
    EXPECT_EQ(Find<CCheckBox>(director, 3)->GetValue(), 1);
    delete director;
}

} // namespace
} // namespace vtest
