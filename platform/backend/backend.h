// The window-system backend: the one internal interface between the toolkit layer and the
// display, with two implementations: "gtk" (GTK 3 on X11) and "headless" (offscreen buffers,
// injected input, a virtual clock). The toolkit's own lists are the truth for window order;
// a backend only shows native windows, pumps native input and answers settings.
#pragma once

#include "platform/base/types.h"

#include <cstdint>
#include <string>

namespace qb::backend {

// A native window, owned by the backend that made it (each backend derives its own).
struct NativeWindow {
    virtual ~NativeWindow() = default;
};

// What kind of native window to make (decides decorations and window-manager hints).
enum class WindowRole {
    Document, // decorated, normal stacking
    Dialog, // decorated dialog
    Utility, // floating palette: keep-above, utility hint
    Sheet, // undecorated, transient for its parent
    Plain, // undecorated (plain boxes, pop-up windows)
};

// 32-bit pixels (native-endian 0xAARRGGBB, opaque), `rowBytes` bytes per row. Not owned.
struct PixelBuffer {
    uint32_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    int rowBytes = 0;
};

struct WindowSpec {
    WindowRole role = WindowRole::Document;
    NativeWindow* transientFor = nullptr; // parent of a sheet
    void* owner = nullptr; // the toolkit window, given back with every input
    Rect client; // area we draw (strip + content), global coordinates
    bool resizable = true;
    bool closable = true;
};

// Widths of the window manager's frame around the client area.
struct FrameExtents {
    int left = 0, top = 0, right = 0, bottom = 0;
};

// Native input, already in the toolkit's terms: global points, classic modifier bits,
// classic virtual key codes, Mac Roman characters.
struct InputEvent {
    enum class Type {
        ButtonDown,
        ButtonUp,
        Motion,
        KeyDown,
        KeyUp,
        Wheel,
        FocusIn, // one of our windows got the keyboard focus
        FocusOut, // one of our windows lost it
        BoundsChanged, // the window manager (the user) moved or resized a window
        CloseRequest, // the window manager's close button
        ZoomRequest, // the window manager's maximize button
        Iconify, // the window manager minimised a window
        ScreensChanged, // monitors came, went or changed
    };
    Type type = Type::Motion;
    NativeWindow* window = nullptr; // the native window concerned, or null
    void* owner = nullptr; // its WindowSpec::owner
    Point where; // pointer, global
    UInt16 modifiers = 0; // cmdKey, shiftKey, ... (btnState clear while a button is down)
    int button = 0; // 1 primary, 2 secondary (already carries controlKey)
    UInt16 keyCode = 0; // classic virtual key code
    UInt8 charCode = 0; // Mac Roman, 0 when the key has none
    UInt32 unicode = 0; // the key's character as Unicode, 0 when none
    bool repeat = false; // an auto-repeated key press
    int wheelAxis = 1; // 1 vertical, 0 horizontal
    int wheelDelta = 0; // whole notches, positive = up/left
    Rect bounds; // BoundsChanged: new client area, global
    int64_t micros = 0; // when, on the tick clock (microseconds)
};

using InputSink = void (*)(const InputEvent& event, void* data);

// The pointer's look over our windows: a theme cursor by name when given (and the theme has
// it), else the image (0xAARRGGBB, `width` x `height`) with its hot spot.
struct CursorSpec {
    bool visible = true;
    std::string themeName;
    const uint32_t* argb = nullptr;
    int width = 0;
    int height = 0;
    Point hotSpot;
};

// Where native input goes. Sinks are called in the order they were added; each ignores
// the types it does not handle. Sinks never throw.
void AddInputSink(InputSink sink, void* data);
void RemoveInputSink(InputSink sink, void* data);
void Deliver(const InputEvent& event); // used by backends

class Backend {
public:
    virtual ~Backend() = default;
    virtual const char* Name() const = 0;
    virtual bool HasWindowManager() const = 0; // false: no frames, no WM drags (headless)

    // Native windows. `client` rectangles are in global coordinates.
    virtual NativeWindow* CreateWindow(const WindowSpec& spec) = 0;
    virtual void DestroyWindow(NativeWindow* w) = 0;
    virtual void SetTitle(NativeWindow* w, const std::string& utf8) = 0;
    virtual void SetBuffer(NativeWindow* w, const PixelBuffer& buffer) = 0; // what it shows
    virtual void SetClientBounds(NativeWindow* w, const Rect& client) = 0; // a request
    virtual void SetSizeLimits(NativeWindow* w, int minW, int minH, int maxW, int maxH) = 0;
    virtual void SetVisible(NativeWindow* w, bool visible) = 0;
    virtual void SetTransientFor(NativeWindow* w, NativeWindow* parent) = 0; // sheets
    virtual void Restack(NativeWindow* const* frontToBack, size_t count) = 0;
    virtual void Focus(NativeWindow* w, uint32_t ticks) = 0; // raise and give the keyboard focus
    virtual void Damage(NativeWindow* w, const Rect& area) = 0; // buffer pixels changed (local)
    virtual void Flush(NativeWindow* w) = 0; // show the damaged areas now
    virtual FrameExtents Frame(NativeWindow* w) = 0;
    // Hand a move or resize of the window to the window manager (HasWindowManager only).
    virtual void BeginMoveDrag(NativeWindow* w, Point global, uint32_t ticks) = 0;
    virtual void BeginResizeDrag(NativeWindow* w, Point global, uint32_t ticks) = 0;

    // Screens: bounds and work areas (without panels), global coordinates. Index 0 is the main one.
    virtual int ScreenCount() = 0;
    virtual Rect ScreenBounds(int index) = 0;
    virtual Rect WorkArea(int index) = 0;

    // The loop. Delivers pending native input to the sinks. With `block`, waits until some
    // input arrived or the tick clock reached `deadlineMicros`.
    virtual void Pump(bool block, int64_t deadlineMicros) = 0;
    // A tracking loop's look at the input: like Pump(false) with gtk; headless, the virtual
    // clock moves one tick first unless scripted input is due, so polling loops see time pass.
    virtual void Poll() = 0;
    virtual bool GrabPointer(NativeWindow* w) = 0;
    virtual void UngrabPointer() = 0;
    virtual UInt16 ModifierState() = 0; // modifier keys held now (classic bits)
    virtual Point PointerPosition() = 0; // global

    // Settings, in milliseconds / pixels.
    virtual int DoubleClickMillis() = 0;
    virtual int DoubleClickDistance() = 0;
    virtual int CursorBlinkMillis() = 0; // a full on+off cycle
    virtual int DragThreshold() = 0;

    // The keyboard layout: character(s) of a virtual key with classic modifiers. Returns
    // (char1 << 16) | char2 like the classic translation; `state` carries a dead key.
    virtual UInt32 TranslateKey(UInt16 keyCode, UInt16 modifiers, bool keyUp, UInt32* state) = 0;
    virtual void Beep() = 0;
    // Zooming outlines: each rectangle's outline (global) shown in turn over every window,
    // about a tick apart, then taken away; the pointer's input passes through. Nothing
    // without a screen.
    virtual void ShowZoomFrames(const Rect* frames, size_t count)
    {
        (void)frames;
        (void)count;
    }
    virtual void SetCursor(const CursorSpec& cursor) = 0;
    // The toolkit object behind a native window (gtk: its GtkWindow*; headless: null), for the
    // services that attach to it (drag and drop, input methods, file dialogs).
    virtual void* NativeHandle(NativeWindow* w) = 0;
};

// A look at native key events before they are translated (input methods): the filter gets the
// toolkit's key event (gtk: GdkEventKey*) and the window's owner, and returns true when it
// consumed the key. Null removes it.
using NativeKeyFilter = bool (*)(void* nativeKeyEvent, void* owner);
void SetNativeKeyFilter(NativeKeyFilter filter);
NativeKeyFilter GetNativeKeyFilter();

// The backend of this process: made on first use. QUILLBOX_BACKEND=headless or gtk chooses;
// otherwise gtk when DISPLAY is set, else headless. A gtk backend that cannot open its display
// falls back to headless (with a message on stderr).
Backend& Current();
bool IsHeadless();
// The choice Current() makes (or made), without making it.
bool WantsHeadless();

// Writes a buffer as a PNG file; false on failure.
bool WritePng(const PixelBuffer& buffer, const std::string& path);

} // namespace qb::backend
