// The X server's view of the program's windows, for the tour and the close
// probe: where a window is (its frame as a window manager announces it) and
// how the windows are stacked.
#pragma once

#include <xcb/xcb.h>

#include <QApplication>
#include <QGuiApplication>
#include <QRect>
#include <QWidget>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

namespace phxtest {

inline xcb_connection_t* Connection() {
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

inline xcb_window_t Root() {
    return xcb_setup_roots_iterator(xcb_get_setup(Connection())).data->root;
}

inline xcb_atom_t Atom(const char* name) {
    xcb_connection_t* c = Connection();
    const xcb_intern_atom_cookie_t cookie =
        xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name);
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(c, cookie, nullptr), &std::free);
    return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

// A window as the X server has it: the frame a window manager announces
// (_NET_FRAME_EXTENTS) around the client area.
struct XPlace {
    QRect frame;
    QSize client;
    bool framed = false;
    bool operator==(const XPlace& o) const { return frame == o.frame && client == o.client; }
};

inline std::optional<XPlace> XPlaceOf(const QWidget* window) {
    xcb_connection_t* c = Connection();
    const auto id = static_cast<xcb_window_t>(window->winId());
    std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> attributes(
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, id), nullptr), &std::free);
    if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE) return std::nullopt;
    std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> geometry(
        xcb_get_geometry_reply(c, xcb_get_geometry(c, id), nullptr), &std::free);
    std::unique_ptr<xcb_translate_coordinates_reply_t, decltype(&std::free)> corner(
        xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, id, Root(), 0, 0), nullptr),
        &std::free);
    if (!geometry || !corner) return std::nullopt;
    static const xcb_atom_t extentsAtom = Atom("_NET_FRAME_EXTENTS");
    std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> extents(
        xcb_get_property_reply(c, xcb_get_property(c, 0, id, extentsAtom, XCB_ATOM_CARDINAL, 0, 4),
                               nullptr),
        &std::free);
    uint32_t e[4] = {0, 0, 0, 0};  // left, right, top, bottom
    XPlace place;
    if (extents && xcb_get_property_value_length(extents.get()) == 16) {
        std::memcpy(e, xcb_get_property_value(extents.get()), sizeof e);
        place.framed = true;
    }
    const int left = static_cast<int>(e[0]), right = static_cast<int>(e[1]);
    const int top = static_cast<int>(e[2]), bottom = static_cast<int>(e[3]);
    place.client = QSize(geometry->width, geometry->height);
    place.frame = QRect(corner->dst_x - left, corner->dst_y - top, geometry->width + left + right,
                        geometry->height + top + bottom);
    return place;
}

// The program's top-level X windows, bottom to top: the window manager's
// stacking list when there is one, else the root's children in their order.
inline std::vector<xcb_window_t> StackingOrder() {
    xcb_connection_t* c = Connection();
    std::vector<xcb_window_t> order;
    static const xcb_atom_t stackingAtom = Atom("_NET_CLIENT_LIST_STACKING");
    std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> list(
        xcb_get_property_reply(
            c, xcb_get_property(c, 0, Root(), stackingAtom, XCB_ATOM_WINDOW, 0, 1024), nullptr),
        &std::free);
    if (list && xcb_get_property_value_length(list.get()) > 0) {
        const auto* ids = static_cast<const xcb_window_t*>(xcb_get_property_value(list.get()));
        order.assign(ids, ids + xcb_get_property_value_length(list.get()) / 4);
        return order;
    }
    std::unique_ptr<xcb_query_tree_reply_t, decltype(&std::free)> tree(
        xcb_query_tree_reply(c, xcb_query_tree(c, Root()), nullptr), &std::free);
    if (!tree) return order;
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    order.assign(children, children + xcb_query_tree_children_length(tree.get()));
    return order;
}

// True when `upper` is stacked above `lower`.
inline bool StackedAbove(const QWidget* upper, const QWidget* lower) {
    const std::vector<xcb_window_t> order = StackingOrder();
    const auto at = [&order](const QWidget* w) {
        const auto id = static_cast<xcb_window_t>(w->winId());
        for (size_t i = 0; i < order.size(); ++i)
            if (order[i] == id) return static_cast<long>(i);
        return -1L;
    };
    const long u = at(upper), l = at(lower);
    return u >= 0 && l >= 0 && u > l;
}

}  // namespace phxtest
