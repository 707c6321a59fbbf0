/*
 * Lists a dialog's visible child windows with their class, style and rectangle, then checks each
 * one in three ways. Its text, measured in the control's own font, must fit the room left beside
 * any check mark or button edges. The control must lie wholly inside the dialog's client area. It
 * must not overlap any later control, with frames and group boxes excepted. Each problem becomes
 * one line of the returned text.
 */
#include "LayoutCheck.h"

#include <sstream>
#include <vector>

namespace ui {

namespace {

struct Control {
    HWND window;
    int id;
    std::string className;
    LONG style;
    RECT place; // in the dialog's client coordinates
};

std::vector<Control> visibleControls(HWND dialog)
{
    std::vector<Control> controls;
    // Walks the direct children in Z order. Hidden children are neither measured nor compared.
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (!IsWindowVisible(child))
            continue;
        char name[64] = "";
        GetClassNameA(child, name, sizeof name);
        RECT place;
        GetWindowRect(child, &place);
        // Converting both corners into the dialog's client coordinates puts the rectangle in the
        // same frame as GetClientRect, which the bounds check compares against.
        MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&place), 2);
        controls.push_back({child, GetDlgCtrlID(child), name, GetWindowLongA(child, GWL_STYLE), place});
    }
    return controls;
}

bool isFrame(const Control& control)
{
    if (control.className == "Static") {
        LONG type = control.style & SS_TYPEMASK;
        return type == SS_BLACKFRAME || type == SS_GRAYFRAME || type == SS_WHITEFRAME ||
               type == SS_ETCHEDFRAME;
    }
    // Frames and group boxes are skipped in the overlap test because they enclose other controls
    // by design.
    return control.className == "Button" && (control.style & BS_TYPEMASK) == BS_GROUPBOX;
}

bool showsText(const Control& control)
{
    if (control.className == "Static") {
        LONG type = control.style & SS_TYPEMASK;
        return type == SS_LEFT || type == SS_RIGHT || type == SS_CENTER || type == SS_LEFTNOWORDWRAP;
    }
    if (control.className != "Button")
        return false;
    LONG type = control.style & BS_TYPEMASK;
    // Every button kind except owner-drawn and group box is measured, including push buttons,
    // check boxes and radio buttons.
    return type != BS_OWNERDRAW && type != BS_GROUPBOX;
}

// Room the control itself takes beside its text: the check mark of a check box or radio
// button, the edges of a push button.
int widthBesideText(const Control& control)
{
    if (control.className != "Button")
        return 0;
    LONG type = control.style & BS_TYPEMASK;
    bool mark = type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_RADIOBUTTON ||
                type == BS_AUTORADIOBUTTON || type == BS_3STATE || type == BS_AUTO3STATE;
    // A check box or radio button loses the mark width plus a 4 px gap. Any other button loses
    // four edge widths, for example 8 px with a 2 px edge.
    return mark ? GetSystemMetrics(SM_CXMENUCHECK) + 4 : 4 * GetSystemMetrics(SM_CXEDGE);
}

void checkText(const Control& control, std::ostream& out)
{
    char text[1024] = "";
    GetWindowTextA(control.window, text, sizeof text);
    if (!text[0])
        return;
    RECT client;
    GetClientRect(control.window, &client);
    // The room is the client width less the control's own parts. A 100 px check box with a 13 px
    // mark has 100 - 17 = 83 px for its text.
    int room = client.right - widthBesideText(control);
    HDC dc = GetDC(control.window);
    HGDIOBJ font = reinterpret_cast<HGDIOBJ>(SendMessageA(control.window, WM_GETFONT, 0, 0));
    // When WM_GETFONT returns null, the DC's default font stays selected and the text is measured
    // in it.
    HGDIOBJ previous = font ? SelectObject(dc, font) : nullptr;
    // Wrapping statics are measured with word breaks within the room's width, so they mostly fail
    // on height. Every other control is measured as one line, so it fails on width.
    bool wraps = control.className == "Static" && (control.style & SS_TYPEMASK) != SS_LEFTNOWORDWRAP;
    RECT needed = {0, 0, room, 0};
    DrawTextA(dc, text, -1, &needed, DT_CALCRECT | (wraps ? DT_WORDBREAK : DT_SINGLELINE));
    if (previous)
        SelectObject(dc, previous);
    ReleaseDC(control.window, dc);
    if (needed.right > room)
        out << control.id << ": \"" << text << "\" needs " << needed.right << " px wide, has " << room
            << "\n";
    if (needed.bottom > client.bottom)
        out << control.id << ": \"" << text << "\" needs " << needed.bottom << " px high, has "
            << client.bottom << "\n";
}

bool overlap(const RECT& a, const RECT& b)
{
    RECT common;
    return IntersectRect(&common, &a, &b) != FALSE;
}

} // namespace

std::string layoutProblems(HWND dialog)
{
    std::ostringstream out;
    std::vector<Control> controls = visibleControls(dialog);
    RECT client;
    GetClientRect(dialog, &client);
    for (size_t i = 0; i < controls.size(); ++i) {
        const Control& control = controls[i];
        if (showsText(control))
            checkText(control, out);
        RECT inside;
        // A control lies inside only when its intersection with the client area equals its own
        // rectangle. A control wholly outside makes IntersectRect fail.
        if (!IntersectRect(&inside, &control.place, &client) || !EqualRect(&inside, &control.place))
            out << control.id << ": reaches out of the dialog\n";
        // Each pair is compared once, with j after i, and the earlier control's id is reported
        // first. Rectangles that only share an edge do not count as overlapping.
        for (size_t j = i + 1; j < controls.size(); ++j)
            if (!isFrame(control) && !isFrame(controls[j]) && overlap(control.place, controls[j].place))
                out << control.id << " and " << controls[j].id << " overlap\n";
    }
    return out.str();
}

} // namespace ui
