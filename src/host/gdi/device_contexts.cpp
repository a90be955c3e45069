// Device contexts: the machine paints nothing itself, but a context remembers its window and
// its mapping mode, which is what the program relies on.
#include "gdi/device_contexts.h"

#include "base/machine_tables.h"
#include "kernel/handle_table.h"

#include <map>

namespace host {
namespace {

struct DeviceContext {
    HWND window = 0;
    int16_t mapMode = MM_TEXT;
};

struct ContextTable {
    std::map<HDC, DeviceContext> contexts;
    HDC next = 0x3000;
};

ContextTable& Contexts() {
    return MachineTable<ContextTable>();
}

DeviceContext* FindContext(HDC hdc) {
    auto it = Contexts().contexts.find(hdc);
    return it == Contexts().contexts.end() ? nullptr : &it->second;
}

} // namespace

HDC CreatePaintContext(HWND hwnd) {
    ContextTable& table = Contexts();
    const HDC hdc = AllocateHandle(table.contexts, table.next);
    if (hdc != 0) {
        table.contexts[hdc] = {hwnd, MM_TEXT};
    }
    return hdc;
}

void ReleasePaintContext(HDC hdc) {
    Contexts().contexts.erase(hdc);
}

HWND PaintContextWindow(HDC hdc) {
    DeviceContext* context = FindContext(hdc);
    return context == nullptr ? 0 : context->window;
}

} // namespace host

// Returns the previous mode; 0 for an unknown context or a mode outside MM_TEXT..MM_ANISOTROPIC.
int16_t SetMapMode(HDC hdc, int16_t mode) {
    host::DeviceContext* context = host::FindContext(hdc);
    constexpr int16_t MM_ANISOTROPIC = 8;
    if (context == nullptr || mode < MM_TEXT || mode > MM_ANISOTROPIC) {
        return 0;
    }
    int16_t previous = context->mapMode;
    context->mapMode = mode;
    return previous;
}

int16_t GetMapMode(HDC hdc) {
    host::DeviceContext* context = host::FindContext(hdc);
    return context == nullptr ? 0 : context->mapMode;
}
