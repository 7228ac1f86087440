// The application's bar window: while no window with a menu bar strip is shown, the menu bar
// lives in a small window of its own at the top left of the main screen's work area, so the
// menus stay reachable. Its clicks answer inMenuBar in FindWindow.
#include "platform/menus/menus_internal.h"

#include <glib.h>

namespace qb::menus {
namespace {

struct AppWindow {
    qb::backend::NativeWindow* native = nullptr;
    std::vector<uint32_t> pixels;
    Rect bounds; // global; the bar fills it
    bool shown = false;
};

AppWindow& App()
{
    static AppWindow app;
    return app;
}

bool AnyStripShown()
{
    for (WindowRef w : qb::windows::AllWindows())
        if (IsWindowVisible(w) && qb::windows::StripHeight(w) > 0)
            return true;
    return false;
}

void Show(AppWindow& a)
{
    auto& b = qb::backend::Current();
    Rect work = b.WorkArea(0);
    short width = std::max<short>(BarWidth(), 160);
    Rect bounds { work.top, work.left, short(work.top + qb::chrome::kMenuBarHeight),
        short(work.left + width) };
    if (a.native && a.bounds.right - a.bounds.left == width)
        bounds = a.bounds; // where the window manager put it
    if (!a.native || !EqualRect(&bounds, &a.bounds)) {
        if (a.native)
            b.DestroyWindow(a.native);
        a.bounds = bounds;
        a.pixels.assign(size_t(width) * size_t(qb::chrome::kMenuBarHeight), 0xFFFFFFFFu);
        qb::backend::WindowSpec spec;
        spec.role = qb::backend::WindowRole::Document;
        spec.owner = &a;
        spec.client = bounds;
        spec.resizable = false;
        spec.closable = false;
        a.native = b.CreateWindow(spec);
        if (!a.native)
            return;
        const char* name = g_get_application_name();
        b.SetTitle(a.native, name ? name : "");
        b.SetBuffer(a.native,
            qb::backend::PixelBuffer { a.pixels.data(), width, qb::chrome::kMenuBarHeight, width * 4 });
    }
    a.shown = true;
    RepaintApplicationBar();
    b.SetVisible(a.native, true);
}

void Hide(AppWindow& a)
{
    if (a.native)
        qb::backend::Current().SetVisible(a.native, false);
    a.shown = false;
}

bool HitTest(Point global)
{
    AppWindow& a = App();
    return a.shown && PtInRect(global, &a.bounds);
}

// The window manager placed or moved the bar window: clicks are tested where it is now.
void OnInput(const qb::backend::InputEvent& e, void*)
{
    AppWindow& a = App();
    if (e.type == qb::backend::InputEvent::Type::BoundsChanged && e.owner == &a && !EmptyRect(&e.bounds))
        a.bounds = e.bounds;
}

void OnTimer(EventLoopTimerRef, void*)
{
    if (!Tracking())
        SyncApplicationWindow();
}

} // namespace

Rect ApplicationBarRect() { return App().shown ? App().bounds : Rect {}; }

void RepaintApplicationBar()
{
    AppWindow& a = App();
    if (!a.shown || !a.native)
        return;
    if (BarWidth() > a.bounds.right - a.bounds.left) {
        Show(a); // grown: made again wider
        return;
    }
    short width = short(a.bounds.right - a.bounds.left);
    PaintBar(qb::backend::PixelBuffer { a.pixels.data(), width, qb::chrome::kMenuBarHeight, width * 4 });
    auto& b = qb::backend::Current();
    b.Damage(a.native, Rect { 0, 0, qb::chrome::kMenuBarHeight, width });
    b.Flush(a.native);
}

void SyncApplicationWindow()
{
    static bool hooked = false;
    if (!hooked) {
        hooked = true;
        qb::windows::SetMenuBarHitTest(HitTest);
    }
    AppWindow& a = App();
    bool wanted = !AnyStripShown() && !TheBar().menus.empty();
    if (wanted && !a.shown)
        Show(a);
    else if (!wanted && a.shown)
        Hide(a);
}

const void* ApplicationWindowOwner() { return &App(); }

void StartApplicationWindow()
{
    qb::windows::SetMenuBarHitTest(HitTest);
    if (qb::backend::IsHeadless())
        return; // tests drive it
    qb::backend::AddInputSink(OnInput, nullptr);
    EventLoopTimerRef timer = nullptr;
    InstallEventLoopTimer(GetMainEventLoop(), 0.25, 0.25, OnTimer, nullptr, &timer);
}

} // namespace qb::menus
