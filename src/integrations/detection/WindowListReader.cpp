#include "integrations/detection/DetectionReaders.h"

#include <xcb/xcb.h>
#include <xcb/xcb_ewmh.h>

#include <cstdlib>
#include <cstring>

namespace tanvo {

namespace {

struct Cookies {
    xcb_window_t window = 0;
    xcb_get_window_attributes_cookie_t attributes;
    xcb_get_geometry_cookie_t geometry;
    xcb_translate_coordinates_cookie_t position;
    xcb_get_property_cookie_t netName;
    xcb_get_property_cookie_t legacyName;
    xcb_get_property_cookie_t windowClass;
    xcb_get_property_cookie_t pid;
    xcb_get_property_cookie_t windowType;
    xcb_get_property_cookie_t state;
};

template <typename T>
struct Reply {
    T* value = nullptr;
    explicit Reply(T* reply) : value(reply) {}
    ~Reply() { std::free(value); }
    Reply(const Reply&) = delete;
    Reply& operator=(const Reply&) = delete;
    T* operator->() const { return value; }
    explicit operator bool() const { return value != nullptr; }
};

QByteArray propertyBytes(xcb_connection_t* connection, xcb_get_property_cookie_t cookie)
{
    Reply reply(xcb_get_property_reply(connection, cookie, nullptr));
    if (!reply || reply->format != 8)
        return {};
    return QByteArray(static_cast<const char*>(xcb_get_property_value(reply.value)), xcb_get_property_value_length(reply.value));
}

std::vector<xcb_atom_t> propertyAtoms(xcb_connection_t* connection, xcb_get_property_cookie_t cookie)
{
    Reply reply(xcb_get_property_reply(connection, cookie, nullptr));
    if (!reply || reply->format != 32 || reply->type != XCB_ATOM_ATOM)
        return {};
    const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.value));
    return std::vector<xcb_atom_t>(atoms, atoms + xcb_get_property_value_length(reply.value) / 4);
}

}  // namespace

struct WindowListReader::Connection {
    xcb_connection_t* connection = nullptr;
    xcb_ewmh_connection_t ewmh {};
    bool hasEwmh = false;
    int screenNumber = 0;
    xcb_window_t root = 0;

    ~Connection()
    {
        if (hasEwmh)
            xcb_ewmh_connection_wipe(&ewmh);
        if (connection)
            xcb_disconnect(connection);
    }

    bool open()
    {
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display)
            return false;
        connection = xcb_connect(display, &screenNumber);
        if (xcb_connection_has_error(connection))
            return false;
        xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
        for (int index = 0; index < screenNumber && screens.rem; ++index)
            xcb_screen_next(&screens);
        if (!screens.rem)
            return false;
        root = screens.data->root;
        xcb_intern_atom_cookie_t* cookies = xcb_ewmh_init_atoms(connection, &ewmh);
        hasEwmh = xcb_ewmh_init_atoms_replies(&ewmh, cookies, nullptr);
        return hasEwmh;
    }

    // Top-level windows, frontmost first.
    std::vector<xcb_window_t> clients()
    {
        std::vector<xcb_window_t> windows;
        xcb_ewmh_get_windows_reply_t list;
        if (xcb_ewmh_get_client_list_stacking_reply(&ewmh, xcb_ewmh_get_client_list_stacking(&ewmh, screenNumber), &list, nullptr)
            || xcb_ewmh_get_client_list_reply(&ewmh, xcb_ewmh_get_client_list(&ewmh, screenNumber), &list, nullptr)) {
            windows.assign(list.windows, list.windows + list.windows_len);
            xcb_ewmh_get_windows_reply_wipe(&list);
        } else {
            Reply tree(xcb_query_tree_reply(connection, xcb_query_tree(connection, root), nullptr));
            if (tree) {
                const xcb_window_t* children = xcb_query_tree_children(tree.value);
                windows.assign(children, children + xcb_query_tree_children_length(tree.value));
            }
        }
        // Both lists run bottom to top.
        return std::vector<xcb_window_t>(windows.rbegin(), windows.rend());
    }

    std::vector<WindowInfo> read()
    {
        std::vector<Cookies> pending;
        for (xcb_window_t window : clients()) {
            Cookies cookies;
            cookies.window = window;
            cookies.attributes = xcb_get_window_attributes(connection, window);
            cookies.geometry = xcb_get_geometry(connection, window);
            cookies.position = xcb_translate_coordinates(connection, window, root, 0, 0);
            cookies.netName = xcb_get_property(connection, 0, window, ewmh._NET_WM_NAME, ewmh.UTF8_STRING, 0, 1024);
            cookies.legacyName = xcb_get_property(connection, 0, window, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024);
            cookies.windowClass = xcb_get_property(connection, 0, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 256);
            cookies.pid = xcb_ewmh_get_wm_pid(&ewmh, window);
            cookies.windowType = xcb_get_property(connection, 0, window, ewmh._NET_WM_WINDOW_TYPE, XCB_ATOM_ATOM, 0, 32);
            cookies.state = xcb_get_property(connection, 0, window, ewmh._NET_WM_STATE, XCB_ATOM_ATOM, 0, 32);
            pending.push_back(cookies);
        }
        std::vector<WindowInfo> windows;
        for (const Cookies& cookies : pending) {
            Reply attributes(xcb_get_window_attributes_reply(connection, cookies.attributes, nullptr));
            Reply geometry(xcb_get_geometry_reply(connection, cookies.geometry, nullptr));
            Reply position(xcb_translate_coordinates_reply(connection, cookies.position, nullptr));
            const QByteArray netName = propertyBytes(connection, cookies.netName);
            const QByteArray legacyName = propertyBytes(connection, cookies.legacyName);
            const QByteArray windowClass = propertyBytes(connection, cookies.windowClass);
            uint32_t pid = 0;
            const bool hasPid = xcb_ewmh_get_wm_pid_reply(&ewmh, cookies.pid, &pid, nullptr);
            const std::vector<xcb_atom_t> types = propertyAtoms(connection, cookies.windowType);
            const std::vector<xcb_atom_t> states = propertyAtoms(connection, cookies.state);
            // Unmapped, minimised and input-only windows are not on screen.
            if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE || attributes->_class == XCB_WINDOW_CLASS_INPUT_ONLY)
                continue;
            bool hidden = false;
            for (xcb_atom_t state : states)
                hidden = hidden || state == ewmh._NET_WM_STATE_HIDDEN;
            if (hidden)
                continue;
            WindowInfo info;
            info.ownerPID = hasPid ? int32_t(pid) : 0;
            // Ordinary windows (and dialogs) are layer 0; docks, panels, menus, desktops and the
            // like sit on other layers.
            if (!types.empty() && types.front() != ewmh._NET_WM_WINDOW_TYPE_NORMAL && types.front() != ewmh._NET_WM_WINDOW_TYPE_DIALOG)
                info.layer = 1;
            if (!netName.isNull())
                info.name = QString::fromUtf8(netName);
            else if (!legacyName.isNull())
                info.name = QString::fromLatin1(legacyName);
            // WM_CLASS holds the instance and the class, each ending in a zero byte.
            const QList<QByteArray> classParts = windowClass.split('\0');
            if (classParts.size() >= 2 && !classParts.at(1).isEmpty())
                info.ownerName = QString::fromUtf8(classParts.at(1));
            else if (!classParts.isEmpty() && !classParts.at(0).isEmpty())
                info.ownerName = QString::fromUtf8(classParts.at(0));
            if (geometry && position)
                info.bounds = QRectF(position->dst_x, position->dst_y, geometry->width, geometry->height);
            windows.push_back(info);
        }
        return windows;
    }
};

WindowListReader::WindowListReader() = default;
WindowListReader::~WindowListReader() = default;

std::optional<std::vector<WindowInfo>> WindowListReader::read()
{
    if (m_connection && xcb_connection_has_error(m_connection->connection))
        m_connection.reset();
    if (!m_connection) {
        auto connection = std::make_unique<Connection>();
        if (!connection->open())
            return std::nullopt;
        m_connection = std::move(connection);
    }
    std::vector<WindowInfo> windows = m_connection->read();
    if (xcb_connection_has_error(m_connection->connection)) {
        m_connection.reset();
        return std::nullopt;
    }
    return windows;
}

}  // namespace tanvo
