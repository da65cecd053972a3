// The software Vulkan driver leaks a few hundred bytes from a module the
// loader unloads when the instance goes; no suppression by name can match
// an unloaded module, so leak detection is off for this program only. The
// rest of AddressSanitizer stays on.
extern "C" const char* __lsan_default_options() {
    return "detect_leaks=0";
}
