// LeakSanitizer's suppressions for the graphical display, built into the binary under the
// sanitizers only (the sanitizer asks the executable for them when the process starts, before
// the module is loaded).
//
// SDL opens the session bus through libdbus for the input method. With no session bus named
// (DBUS_SESSION_BUS_ADDRESS unset) libdbus tries to start one itself; when that fails it leaves
// one buffer of its own behind, which nothing frees and which SDL gives no way to avoid. Only
// that system library is named, so any leak of ours is still reported.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\n";
}
