// The program's resources: dialog templates and icons, found by name or id for an instance.
#include "user/window_system.h"

#include <cstring>
#include <map>
#include <vector>

#include "base/machine_tables.h"
#include "kernel/handle_table.h"
#include "user/module_resources.h"

namespace host {
namespace {

struct IconEntry {
    HINSTANCE instance = 0;
    WORD id = 0;
};

struct ResourceTable {
    std::map<HINSTANCE, const MODULERESOURCES*> modules;
    std::map<HICON, IconEntry> icons;
    HICON nextIcon = 0x2000;
};

ResourceTable& Resources() {
    return MachineTable<ResourceTable>();
}

const MODULERESOURCES* ModuleOf(HINSTANCE instance) {
    auto it = Resources().modules.find(instance);
    return it == Resources().modules.end() ? nullptr : it->second;
}

} // namespace

const DLGDEF* FindDialogTemplate(HINSTANCE instance, LPCSTR name) {
    const MODULERESOURCES* module = ModuleOf(instance);
    if (module == nullptr || name == nullptr || IS_INTRESOURCE(name)) {
        return nullptr;
    }
    for (WORD i = 0; i < module->dialogCount; ++i) {
        const DLGDEF& candidate = module->dialogs[i];
        if (candidate.name != nullptr && std::strcmp(candidate.name, name) == 0) {
            return &candidate;
        }
    }
    return nullptr;
}

std::vector<const DLGDEF*> RegisteredDialogTemplates() {
    std::vector<const DLGDEF*> templates;
    for (const auto& [instance, module] : Resources().modules) {
        for (WORD i = 0; i < module->dialogCount; ++i) {
            templates.push_back(&module->dialogs[i]);
        }
    }
    return templates;
}

const ICONDEF* FindIconResource(WORD id) {
    for (const auto& [instance, module] : Resources().modules) {
        for (WORD i = 0; i < module->iconCount; ++i) {
            if (module->icons[i].id == id) {
                return &module->icons[i];
            }
        }
    }
    return nullptr;
}

} // namespace host

// Replaces what the instance had before; null forgets it.
void RegisterModuleResources(HINSTANCE hInstance, const MODULERESOURCES* resources) {
    if (resources == nullptr) {
        host::Resources().modules.erase(hInstance);
        return;
    }
    host::Resources().modules[hInstance] = resources;
}

// Icons by number (MAKEINTRESOURCE); 0 when the instance carries no such icon.
HICON LoadIcon(HINSTANCE hInstance, LPCSTR iconName) {
    const MODULERESOURCES* module = host::ModuleOf(hInstance);
    if (module == nullptr || iconName == nullptr || !IS_INTRESOURCE(iconName)) {
        return 0;
    }
    WORD id = static_cast<WORD>(reinterpret_cast<uintptr_t>(iconName));
    for (WORD i = 0; i < module->iconCount; ++i) {
        if (module->icons[i].id == id) {
            host::ResourceTable& table = host::Resources();
            const HICON handle = host::AllocateHandle(table.icons, table.nextIcon);
            if (handle != 0) {
                table.icons[handle] = {hInstance, id};
            }
            return handle;
        }
    }
    return 0;
}

// FALSE for a handle that is not (or no longer) an icon.
BOOL DestroyIcon(HICON hIcon) {
    return host::Resources().icons.erase(hIcon) != 0 ? TRUE : FALSE;
}

// Shows the icon on the window the painting context belongs to; FALSE for a bad icon or context.
BOOL DrawIcon(HDC hdc, int16_t x, int16_t y, HICON hIcon) {
    HWND window = host::PaintContextWindow(hdc);
    if (window == 0 || host::Resources().icons.count(hIcon) == 0) {
        return FALSE;
    }
    host::CurrentDisplay().IconDrawn(window, hIcon, x, y, GetMapMode(hdc));
    return TRUE;
}

// Painting happens in the display; BeginPaint validates the window and erases its background.
HDC BeginPaint(HWND hwnd, PAINTSTRUCT* paint) {
    host::Window* window = host::FindWindow(hwnd);
    if (window == nullptr || paint == nullptr) {
        return 0;
    }
    bool erase = window->needsErase;
    window->needsPaint = false;
    window->needsErase = false;
    std::memset(paint, 0, sizeof *paint);
    paint->hdc = host::CreatePaintContext(hwnd);
    if (erase) {
        paint->fErase = SendMessage(hwnd, WM_ERASEBKGND, paint->hdc, 0) == 0 ? TRUE : FALSE;
    }
    GetClientRect(hwnd, &paint->rcPaint);
    return paint->hdc;
}

void EndPaint(HWND, const PAINTSTRUCT* paint) {
    if (paint != nullptr) {
        host::ReleasePaintContext(paint->hdc);
    }
}

LRESULT SendDlgItemMessage(HWND hDlg, int16_t id, UINT message, WPARAM wParam, LPARAM lParam) {
    return SendMessage(GetDlgItem(hDlg, id), message, wParam, lParam);
}
