#pragma once

#include <windows.h>

#include <stdexcept>
#include <utility>
#include <vector>

/** A top-level window of the host's own, made as a Windows host makes it, that a plug-in's
    editor is embedded in; each test host names its own window class. */
class Win32HostWindow
{
public:
    Win32HostWindow (const wchar_t* className, const wchar_t* title)
    {
        WNDCLASSW windowClass {};
        windowClass.lpfnWndProc = ::DefWindowProcW;
        windowClass.hInstance = ::GetModuleHandleW (nullptr);
        windowClass.lpszClassName = className;
        ::RegisterClassW (&windowClass);

        handle = ::CreateWindowExW (0, className, title, WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 800, 800, nullptr, nullptr, windowClass.hInstance, nullptr);

        if (handle == nullptr)
            throw std::runtime_error ("no host window");
    }

    ~Win32HostWindow() { ::DestroyWindow (handle); }

    Win32HostWindow (const Win32HostWindow&) = delete;
    Win32HostWindow& operator= (const Win32HostWindow&) = delete;

    std::vector<HWND> children() const
    {
        std::vector<HWND> result;
        for (auto child = ::GetWindow (handle, GW_CHILD); child != nullptr; child = ::GetWindow (child, GW_HWNDNEXT))
            result.push_back (child);
        return result;
    }

    static std::pair<unsigned int, unsigned int> sizeOf (HWND child)
    {
        RECT client {};
        ::GetClientRect (child, &client);
        return {static_cast<unsigned int> (client.right - client.left), static_cast<unsigned int> (client.bottom - client.top)};
    }

    HWND handle = nullptr;
};
